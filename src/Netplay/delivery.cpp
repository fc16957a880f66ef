// What each remote player had heard from the host, and when.
#include "Netplay/delivery.hpp"

#include <algorithm>

#include "Netplay/net_internal.hpp"
#include "Netplay/slot_record.hpp"

namespace CNetplay {

namespace {

// Queries reach back 300 steps (the latest a shot may come); what was
// heard longer ago than this is let go.
constexpr int kept_steps = 1000;
// A peer that leaves this many packets unacknowledged is cut off by ENet
// long before; the oldest records go rather than grow without bound.
constexpr std::size_t max_records = 8192;

}  // namespace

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
    // A step's record stands for its last packet: the step was heard once
    // that packet lies before the oldest one not acknowledged. The oldest
    // may be an earlier packet of the step, or of one before it. Sequence
    // numbers wrap, and far fewer than half their range are ever on record,
    // so their difference tells which comes first.
    auto heard = [&](uint16_t seq) { return !oldest || static_cast<int16_t>(static_cast<uint16_t>(seq - *oldest)) < 0; };
    while (!unheard_.empty() && heard(unheard_.front().seq)) {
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

int CDelivery::heard_at(int clock) const {
    if (!any_) return clock;
    // Records let go of were heard before the oldest kept one.
    for (const CHeard& h : heard_)
        if (h.sent >= clock) return h.heard;
    return INT_MAX;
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
    ++era_;
    held_.clear();
    held_from_ = next_number_;
}

uint16_t CDelivery::number_packet() {
    if (held_.empty()) held_from_ = next_number_;
    held_.push_back(false);
    if (held_.size() > max_records) {
        held_.pop_front();
        ++held_from_;
    }
    return next_number_++;
}

void CDelivery::let_go(uint16_t seq, uint32_t era) {
    const std::size_t i = static_cast<uint16_t>(seq - held_from_);
    if (era != era_ || i >= held_.size()) return;
    held_[i] = true;
    while (!held_.empty() && held_.front()) {
        held_.pop_front();
        ++held_from_;
    }
}

std::optional<uint16_t> CDelivery::oldest_held() const {
    if (held_.empty()) return std::nullopt;
    return held_from_;
}

namespace {

// What a packet to a slot carries for its end.
struct CNumbered {
    int slot;
    uint16_t seq;
    uint32_t era;
    bool queued = false;
};

// ENet lets go of a packet: the peer acknowledged it (or is gone). Called
// within ENet's calls, which are made holding net_lock.
void on_let_go(ENetPacket* packet) {
    auto* n = static_cast<CNumbered*>(packet->userData);
    packet->userData = nullptr;
    if (n != nullptr && n->queued) slot_records[n->slot].delivery.let_go(n->seq, n->era);
    delete n;
}

}  // namespace

bool send_noted(int slot, ENetPeer* peer, const uint8_t* data, std::size_t length, int clock) {
    if (!valid_slot(slot) || peer == nullptr) return false;
    ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return false;
    CDelivery& d = slot_records[slot].delivery;
    auto* n = new CNumbered{slot, 0, d.era()};
    packet->userData = n;
    packet->freeCallback = on_let_go;
    if (enet_peer_send(peer, channel_of(data, length), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    n->seq = d.number_packet();
    n->queued = true;
    d.sent(n->seq, clock);
    return true;
}

void note_acknowledged(int slot, ENetPeer* peer, int now) {
    if (!valid_slot(slot) || peer == nullptr) return;
    CDelivery& d = slot_records[slot].delivery;
    d.unacknowledged_from(d.oldest_held(), now);
}

}  // namespace CNetplay
