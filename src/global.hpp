#pragma once
// Program-wide state shared by every subsystem.

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Entities/assets.hpp"
#include "Entities/ships.hpp"
#include "Sound/sound.hpp"

namespace global {
// The one sound manager. Constant-initialised, so it exists before any other
// static object asks it for a source; it opens the audio device on first use.
inline constinit AUDX_Manager mixer;

// Logic steps per second.
inline constexpr int LPS = 100;

// Shared cursors of the passes over `figures` and `particles`; erasing
// through them (erase_figure(&it), erase_particle(&it2)) keeps the pass going.
inline figure_cursor it;
inline particle_cursor it2;
}  // namespace global
