#pragma once
// The eight ship models: hit points, handling, collision outline, exhaust and
// muzzle points and the sprite offset. Filled once by make_ships().

#include "Basic/primitives.hpp"

class CShip {
public:
    int armor = 0;
    float mass = 0.0f;       // moment of inertia and scale of every control force
    float max_speed = 0.0f;  // world units per logic step
    float accel = 0.0f;      // thrust per unit of mass
    CVector pts[12];         // outline, nose towards +y; the first tri_num are used
    CVector exh[2];          // exhaust points, mirrored: world = pos - rotate(exh, heading)
    CVector shoot;           // muzzle point, mirrored like exh
    int tri_num = 0;
    float offset = 0.0f;     // sprites sit at pos + rotate((0, offset), heading)
};

namespace global {
inline constexpr int ship_models = 8;
extern CShip ships[ship_models];
}  // namespace global

// Fills global::ships; called once at start-up before any ship exists.
void make_ships();
