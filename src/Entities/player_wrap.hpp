#pragma once
// The player slots of global::players and the records of the ships'
// histories: where a ship stood (CPlayerPos, kept by its slot) and which
// controls it held (CPlayerState, kept by the ship).

#include <cstdint>
#include <deque>

#include <enet/enet.h>

#include "Basic/primitives.hpp"

class CPlayer;


// One recorded kinematic state of a ship.
class CPlayerPos {
public:
    CVector pos;
    CVector vel;
    float ang = 0.0f;   // radians
    float angv = 0.0f;  // radians per step
};

// One recorded control state of a ship, stamped with the match clock.
class CPlayerState {
public:
    bool left = false;
    bool right = false;
    bool handbrake = false;
    bool forward = false;
    int left_tap = 0;
    int right_tap = 0;
    int boost_cooldown = 0;
    int seconds = 0;
    int ticks = 0;
};

// One player slot; the slot index is the player's network id.
class CPlayerWrap {
public:
    CPlayer* player = nullptr;   // the slot's ship, owned by `figures`; followed only while active
    bool active = false;
    ENetPeer* peer = nullptr;    // host only: the remote player's connection
    int16_t ping = 0;            // round-trip time in milliseconds
    int16_t last_input = 0;      // logic steps since the slot's last input
    std::deque<CPlayerPos> past_positions;  // newest first, at most 100
    bool local_bot = false;      // a bot run by this instance
};
