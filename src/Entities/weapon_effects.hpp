#pragma once
// Small pieces shared by the weapon, projectile and ship sources: moving
// probe points, muzzle points, whether a ship is played or run on this
// instance, and acting on a ship where it stood some steps ago. Which ship a
// slot holds is asked of the slots (Entities/player_wrap.hpp).

#include <cstdlib>

#include "Basic/particle.hpp"
#include "Basic/primitives.hpp"
#include "Entities/player.hpp"
#include "Graphics/draw_types.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

namespace weapon_fx {

// A point moving like a particle: each advance adds its velocity scaled by
// the physics time multiplier.
struct probe {
    CVector pos;
    CVector vel;
    void advance() { pos += vel * CPhysics::time_multiplier; }
};

// The ship's muzzle when it points at heading `ang`: its muzzle point is
// stored mirrored.
inline CVector muzzle(const CPlayer* ship, float ang) { return ship->pos - ship->shoot_point.rotate(ang); }

// Index 0 or 1 of the ship among global::local_players, -1 for neither.
int local_index(const CPlayer* ship);

// The ship is one of this instance's local players or a bot it runs.
bool runs_here(const CPlayer* ship);

// Runs `act` on the ship as it stood `time` steps ago and brings the ship
// back to the present afterwards, through its slot's history. A ship that
// is not its slot's acts as it stands now.
template <class Act>
void in_past(CPlayer* ship, int time, Act&& act) {
    if (CPlayerWrap* slot = holding_slot(ship))
        slot->at_past(time, act);
    else
        act();
}

}  // namespace weapon_fx
