// Firing and the per-step weapon update. The ship's update calls both every
// step; the fire rules, heat, ammunition and projectiles are not built yet,
// so for now a weapon neither fires nor cools.
#include "Entities/weapon.hpp"

// Will fire the weapon for `owner` when its fire rules allow a shot.
void CWeapon::shoot(CPlayer* /*owner*/) {}

// Will count down the fire rate, cool a primary and release its reload lock,
// and keep sound_src at the owner's position.
void CWeapon::update_weapon(CPlayer* /*owner*/) {}
