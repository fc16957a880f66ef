#pragma once
// Program-wide state shared by every subsystem.

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"

namespace global {
// Logic steps per second.
inline constexpr int LPS = 100;

// Shared cursors of the passes over `figures` and `particles`; erasing
// through them (erase_figure(&it), erase_particle(&it2)) keeps the pass going.
inline figure_cursor it;
inline particle_cursor it2;
}  // namespace global
