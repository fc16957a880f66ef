#pragma once
// Timed player actions: records stamped with the match clock that the
// network thread queues and the logic step applies once they are due.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "Basic/primitives.hpp"
#include "Entities/player_wrap.hpp"

// One timed action (kind: global::enum_action). A new one is all zero.
class CNetworkAction {
public:
    int action_type = 0;
    int num = 0;             // slot the action is about
    uint16_t flags = 0;
    int primary = 0;         // shots: 1 primary, 0 secondary
    int left_tap = 0;
    int right_tap = 0;
    int boost_cooldown = 0;
    uint8_t ticks = 0;       // stamp: ticks 0..99
    int16_t seconds = 0;     // stamp: match seconds
    CVector pos;
    CVector pos_alt;
    CVector vel;
    float ang_pos = 0.0f;
    float ang_vel = 0.0f;
    int health = 0;
    int score = 0;
    uint8_t destroy_timer = 0;
    int16_t ping = 0;
    int target = 0;
    uint64_t seq = 0;        // order of queueing, set by CActionQueue::push
    // Host: the clock value a client's action came at (INT_MIN: not known,
    // an action made here), which bounds how far back it may act.
    int arrived = INT_MIN;
};

// Order of the incoming queue: a comes before b when a is later by the match
// clock, so the earliest stamp is on top; of two equal stamps the one queued
// first comes out first.
struct ActionCompare {
    bool operator()(const CNetworkAction* a, const CNetworkAction* b) const {
        if (a->seconds != b->seconds) return a->seconds > b->seconds;
        if (a->ticks != b->ticks) return a->ticks > b->ticks;
        return a->seq > b->seq;
    }
};

// The incoming queue: earliest stamp on top, at most `cap_per_slot` actions
// about each slot. It owns what it holds until an action is taken off with
// pop (the taker then owns it); clear deletes what is left.
class CActionQueue {
public:
    static constexpr int cap_per_slot = 1000;

    // Takes ownership of a. An action about a slot outside 0..15, or about a
    // slot that has cap_per_slot actions waiting already, is deleted and
    // false returned.
    bool push(CNetworkAction* a);
    CNetworkAction* top() const { return queue_.top(); }
    void pop();
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    // Actions waiting about slot s.
    int count(int s) const { return valid_slot(s) ? counts_[s] : 0; }
    // Respawns (kind RESPAWN) waiting about slot s.
    int respawns(int s) const { return valid_slot(s) ? respawns_[s] : 0; }
    // Deletes every action about slot s; the others keep their order.
    void drop(int s);
    // Deletes every action.
    void clear();

private:
    std::priority_queue<CNetworkAction*, std::vector<CNetworkAction*>, ActionCompare> queue_;
    int counts_[global::player_slots] = {};
    int respawns_[global::player_slots] = {};
    uint64_t next_seq_ = 0;
};
