#pragma once
// What each remote player had heard from the host, and when. Everything the
// host sends but its clock replies goes on one reliable channel, so a player
// has taken in every packet up to one once ENet holds the acknowledgements
// of it and of all packets before it (the replies, on a channel of their
// own, are counted with the rest): a packet lost again and again holds back
// everything behind it, for seconds on a bad link. The host notes, per
// slot, the clock each packet went out at and the clock by which it and all
// before it were acknowledged, so that it can tell how old the host's
// newest word a player had could be at a given moment: a player who heard
// nothing new for seconds flies its ship on its own meanwhile, and may not
// yet know that the host's copy of it went down or came back elsewhere.
//
// The host numbers the packets to each slot itself and learns of each
// acknowledgement through ENet's public interface: ENet lets go of (frees)
// a reliable packet once the peer acknowledged it, or when the connection
// is gone, which ends the slot's records anyway.

#include <enet/enet.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "global.hpp"

namespace CNetplay {

class CDelivery {
public:
    // The packet numbered `seq` (number_packet) went out at the clock
    // value `clock`.
    void sent(uint16_t seq, int clock);
    // At the clock value `now`, `oldest` is the sequence number of the
    // oldest packet not yet acknowledged, or none when all are: every packet
    // noted before it counts as heard by now.
    void unacknowledged_from(std::optional<uint16_t> oldest, int now);
    // The clock value the newest packet heard by the clock value `t` went
    // out at (at most): t itself when nothing was ever sent (a slot without
    // a link), and one before the first packet noted when none noted was
    // heard by then.
    int newest_heard_by(int t) const;
    // The clock value by which a packet that went out at the clock value
    // `clock` was heard (at the latest), or INT_MAX while it is not: `clock`
    // itself when nothing was ever sent.
    int heard_at(int clock) const;
    // The sequence number of the oldest packet on record not yet heard.
    std::optional<uint16_t> oldest_unheard() const;
    // Forgets everything; packets numbered before no longer count.
    void reset();

    // The host's own numbering of the packets to the slot: the number of a
    // packet about to be queued, the end of a numbered packet (`era` is the
    // record's era when it was numbered), and the oldest numbered packet not
    // yet let go of, if any.
    uint16_t number_packet();
    void let_go(uint16_t seq, uint32_t era);
    std::optional<uint16_t> oldest_held() const;
    uint32_t era() const { return era_; }

private:
    struct CSent {
        uint16_t seq;
        int clock;
    };
    struct CHeard {
        int sent;   // the clock of the newest packet heard
        int heard;  // the clock by which it and all before it were acknowledged
    };
    std::deque<CSent> unheard_;
    std::deque<CHeard> heard_;
    bool any_ = false;     // a packet was noted since the reset
    int floor_ = INT_MIN;  // everything sent up to this clock counts as heard
    uint32_t era_ = 0;     // counts the resets
    uint16_t held_from_ = 0;   // the number of the oldest packet in held_
    std::deque<bool> held_;    // per numbered packet from held_from_ on: let go of
    uint16_t next_number_ = 0;
};

// Queues the message of `length` bytes at `data` to the slot's peer on its
// channel (channel_of), as a packet of its own noted as sent at the clock
// value `clock`. The packets of both channels are numbered in one count: a
// step counts as heard once every packet up to its own was acknowledged,
// whichever channel it went on. False when ENet did not take it.
bool send_noted(int slot, ENetPeer* peer, const uint8_t* data, std::size_t length, int clock);
// Takes the acknowledgements that came for the slot's packets (ENet let go
// of them), at the clock value `now`.
void note_acknowledged(int slot, ENetPeer* peer, int now);

}  // namespace CNetplay
