#pragma once
// What the network counts only for the tests and benchmarks to read: its
// traffic, the client's clock and view of the host's word, and the host's
// refusals of shots and the work of its replays. The game itself never
// reads them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "Entities/player_wrap.hpp"
#include "Netplay/rulings.hpp"

namespace CNetplay {

// Message bytes this instance has sent (counted once for each peer that
// takes the message) and received, for the traffic figures.
extern std::atomic<uint64_t> payload_sent;
extern std::atomic<uint64_t> payload_received;
// Client: the match clock was set by a clock reply since the welcome or the
// last level change; from then on a reply moves it by a few steps at most.
bool clock_is_set();
// Client: the moves of the match clock by the host's word that its own
// clock moved (it fell behind the wall clock): how many, and the largest
// (steps, forward positive). Every other move of a set clock is a few steps
// at most.
struct CFollowedMoves {
    int count = 0;
    int worst = 0;
};
extern CFollowedMoves followed_moves;
// Client: the host's clock now as the stamps of its messages tell, if any
// came lately.
std::optional<int> estimated_host_clock();
// Client: what the host's INPUT messages showed of the two views of the
// ships since the welcome: the largest distance between where the host had
// a ship at a message's stamp and where this side had it then (ships in
// play here), its slot, how many were compared and how many of them were
// more than 2 units apart. A message stamped before this side's clock
// jumped (by the host's word of its own move) is not compared.
struct CEchoGaps {
    float worst = 0.0f;
    int slot = -1;
    uint64_t count = 0;
    uint64_t over_two = 0;
};
extern CEchoGaps echo_gaps;
// Client: the projectile shots of each slot launched from the host's word.
extern uint64_t shots_applied[global::player_slots];
// Client: the ends (a state that says destroyed) and respawns of each
// slot's ship the host's word told of.
struct CLifeEvents {
    int deaths = 0;
    int respawns = 0;
};
extern CLifeEvents life_events[global::player_slots];
// Host: the shots and rays of slot s refused since hosting began (out of
// play, a weapon it does not carry, too far from the ship, too soon after
// the weapon's last pull).
uint64_t refused_shots(int slot);
// Client: the shots and rays of the own ship sent to the host since the
// welcome. Host: what came of slot s's shots and rays since it filled:
// acted on, refused (counted against the player, as refused_shots) and
// dropped without counting against it, each by why (rulings.hpp). Each
// pull is booked once, where its ruling ends.
extern uint64_t pulls_sent;
struct CPullFigures {
    uint64_t acted = 0;
    uint64_t refused = 0;
    uint64_t dropped = 0;
    uint64_t refused_by[refusal_kinds] = {};
    uint64_t dropped_by[drop_kinds] = {};
    uint64_t of(CRefusal why) const { return refused_by[static_cast<int>(why)]; }
    uint64_t of(CDrop why) const { return dropped_by[static_cast<int>(why)]; }
};
CPullFigures pull_figures(int slot);
// Host: what the replay budget did since hosting began: the ship-steps
// replayed in the last step and the most in one step, the steps after which
// actions still waited, the actions dropped because too many of their slot
// waited, those dropped because they had come (or waited) for longer than
// the host's records reach, and the actions waiting now.
struct CReplayFigures {
    int last = 0;
    int most = 0;
    uint64_t waited = 0;
    uint64_t dropped = 0;
    uint64_t aged = 0;
    std::size_t waiting = 0;
};
CReplayFigures replay_figures();
// Host: the wall clock, in steps of 10 ms, by which it measures how far its
// own steps fell behind (an empty function: the steady clock). Tests that
// step the host by hand set one that follows their steps.
void set_wall_clock(std::function<long long()> source);

}  // namespace CNetplay
