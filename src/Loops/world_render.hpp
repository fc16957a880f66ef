#pragma once
// The world of a running match drawn into one view, and its heads-up display.

#include "Basic/primitives.hpp"

class CPlayer;

// The render pass's world callback: the level, ships, projectiles, effects
// and pickups of view `view`, in world units, back to front. Draws only in
// GAME and WINNER.
void world_render(int view);

// The render pass's heads-up display callback for view `view`: overlay, name
// bars, the own ship's health, heat and ammunition, the personal message and
// the hurt corners, in the view's pixels.
void hud_render(int view);

// The pixel position, in view p's heads-up display (origin at the view's
// bottom-left corner), at which the world point w is drawn while the view's
// camera, without its shake offset, is centred on the world point `player`.
// z of the result carries no meaning.
CVector world_to_screen(CVector w, CVector player, int p);

// Shared by the two passes.
namespace world_view {

// Local player `view` takes part: view 0 always (when it has a ship), view 1
// only in split screen.
CPlayer* local_ship(int view);
// Full health of a ship model (the ship table's armour), at least 1.
float full_armor(int model);

// Large additive sprites are drawn band by band, each band of the view cut
// to where their texture gives light (the same picture with less to blend).
// On by default; off, they are queued whole like any sprite.
extern bool light_bands;

}  // namespace world_view
