#pragma once
// Refused messages and actions, counted per peer. A hostile or broken peer
// may send hundreds of bad messages a second: each is counted, and at most
// one line a second per peer says how many there were and why the last one
// was refused.

#include <chrono>
#include <cstdint>
#include <string>

#include "global.hpp"

namespace CNetplay {

class CRefusals {
public:
    using clock_type = std::chrono::steady_clock;
    // Peers: the slots 0..15 on the host, and the host itself on a client.
    static constexpr int host_peer = global::player_slots;
    static constexpr int peers = global::player_slots + 1;

    // Counts one refusal of `peer` for the reason `why` (a text that lives
    // as long as the program). Prints the line of the peer when its last
    // one is a second old or more.
    void note(int who, const char* why, clock_type::time_point now = clock_type::now());
    // Prints the line of every peer whose count waits and whose last line
    // is a second old or more.
    void flush(clock_type::time_point now = clock_type::now());
    // Refusals of `peer` since the start (or the last reset).
    uint64_t total(int who) const;
    // Forgets every count and every time of a last line.
    void reset();

    // The line printed for a count of refusals of a peer.
    static std::string line(int who, int count, const char* why);

private:
    struct Peer {
        int waiting = 0;           // counted since the last line
        const char* why = nullptr; // reason of the latest refusal
        bool printed = false;      // a line was printed, at `last`
        clock_type::time_point last;
        uint64_t total = 0;
    };
    void print(int who, clock_type::time_point now);

    Peer peers_[peers];
};

// The refusals of this instance's peers. Touched only while holding net_lock.
extern CRefusals refusals;

}  // namespace CNetplay
