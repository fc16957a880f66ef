#pragma once
// Timed player actions: records stamped with the match clock that the
// network thread queues and the logic step applies once they are due.

#include <cstdint>

#include "Basic/primitives.hpp"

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
};

// Order of the incoming queue: a comes before b when a is later by the match
// clock, so the earliest stamp is on top.
struct ActionCompare {
    bool operator()(const CNetworkAction* a, const CNetworkAction* b) const {
        if (a->seconds != b->seconds) return a->seconds > b->seconds;
        return a->ticks > b->ticks;
    }
};
