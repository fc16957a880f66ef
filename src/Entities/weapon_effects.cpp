/*
 * Decides whether a ship is flown from this instance: first by its place among the two local
 * players, then by its slot's bot flag.
 */
#include "Entities/weapon_effects.hpp"

#include "Graphics/graphics.hpp"
#include "global.hpp"

namespace weapon_fx {

int local_index(const CPlayer* ship) {
    if (ship == nullptr) return -1;
    for (int i = 0; i < 2; ++i)
        if (global::local_players[i] == ship) return i;
    return -1;
}

bool runs_here(const CPlayer* ship) {
    if (local_index(ship) >= 0) return true;
    const CPlayerWrap* slot = holding_slot(ship);
    return slot != nullptr && slot->local_bot;
}

}  // namespace weapon_fx
