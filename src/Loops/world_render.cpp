#include "Loops/world_render.hpp"

// Seams: the world renderer and the heads-up display are built next.
void world_render(int) {}
void hud_render(int) {}
