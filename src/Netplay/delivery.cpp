// What each remote player had heard from the host, and when.
#include "Netplay/delivery.hpp"

#include <algorithm>

#include "Netplay/net_internal.hpp"

namespace CNetplay {

namespace {

// Queries reach back 300 steps (the latest a shot may come); what was
// heard longer ago than this is let go.
constexpr int kept_steps = 1000;
// A peer that leaves this many packets unacknowledged is cut off by ENet
// long before; the oldest records go rather than grow without bound.
constexpr std::size_t max_records = 8192;

}  // namespace

CDelivery deliveries[global::player_slots];

void CDelivery::sent(uint16_t seq, int clock) {
    if (!any_) {
        any_ = true;
        floor_ = clock - 1;
    }
    if (!unheard_.empty() && unheard_.back().seq == seq) return;  // nothing new was queued
    if (!unheard_.empty() && unheard_.back().clock == clock) {
        unheard_.back().seq = seq;  // the later packet of the same step stands for both
        return;
    }
    unheard_.push_back({seq, clock});
    if (unheard_.size() > max_records) unheard_.pop_front();
}

void CDelivery::unacknowledged_from(std::optional<uint16_t> oldest, int now) {
    if (unheard_.empty()) return;
    const uint16_t base = unheard_.front().seq;
    // Sequence numbers wrap: each is measured from the oldest on record.
    const int limit = oldest ? static_cast<uint16_t>(*oldest - base) : INT_MAX;
    while (!unheard_.empty() && static_cast<uint16_t>(unheard_.front().seq - base) < limit) {
        const int clock = unheard_.front().clock;
        unheard_.pop_front();
        if (!heard_.empty() && heard_.back().heard == now)
            heard_.back().sent = std::max(heard_.back().sent, clock);
        else
            heard_.push_back({clock, now});
    }
    while (heard_.size() > 1 && (heard_[1].heard < now - kept_steps || heard_.size() > max_records)) {
        floor_ = std::max(floor_, heard_.front().sent);
        heard_.pop_front();
    }
}

int CDelivery::newest_heard_by(int t) const {
    for (auto it = heard_.rbegin(); it != heard_.rend(); ++it)
        if (it->heard <= t) return it->sent;
    return any_ ? floor_ : t;
}

std::optional<uint16_t> CDelivery::oldest_unheard() const {
    if (unheard_.empty()) return std::nullopt;
    return unheard_.front().seq;
}

void CDelivery::reset() {
    unheard_.clear();
    heard_.clear();
    any_ = false;
    floor_ = INT_MIN;
}

void note_sent_to(int slot, ENetPeer* peer, int clock) {
    if (!valid_slot(slot) || peer == nullptr || peer->channelCount == 0) return;
    deliveries[slot].sent(peer->channels[0].outgoingReliableSequenceNumber, clock);
}

void note_acknowledged(int slot, ENetPeer* peer, int now) {
    if (!valid_slot(slot) || peer == nullptr) return;
    CDelivery& d = deliveries[slot];
    const std::optional<uint16_t> base = d.oldest_unheard();
    if (!base) return;
    // The reliable commands on channel 0 still waiting: sent and not yet
    // acknowledged, or queued (again) to be sent.
    std::optional<uint16_t> oldest;
    int nearest = INT_MAX;
    auto scan = [&](ENetList& list) {
        for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list); it = enet_list_next(it)) {
            const auto* c = reinterpret_cast<const ENetOutgoingCommand*>(it);
            if (c->command.header.channelID != 0 || (c->command.header.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) == 0)
                continue;
            const int from_base = static_cast<uint16_t>(c->reliableSequenceNumber - *base);
            if (from_base < nearest) {
                nearest = from_base;
                oldest = c->reliableSequenceNumber;
            }
        }
    };
    scan(peer->sentReliableCommands);
    scan(peer->outgoingCommands);
    d.unacknowledged_from(oldest, now);
}

}  // namespace CNetplay
