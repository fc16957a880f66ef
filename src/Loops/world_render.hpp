#pragma once
// The world of a running match drawn into one view, and its heads-up display.

// The render pass's world callback: the level, ships, projectiles, effects
// and pickups of view `view`, in world units.
void world_render(int view);

// The render pass's heads-up display callback for view `view`.
void hud_render(int view);
