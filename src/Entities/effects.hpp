#pragma once
// Effect particles: the flames, sparks, smoke, lights and pieces that
// weapons, projectiles, ships, wrecks and pickups leave in the world. Each
// is a plain particle that `particles` owns from the start; the particle
// pass runs it by its kind until that kind's life is over.

#include "Basic/particle.hpp"
#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"

// A new effect particle of radius r at (at.x, at.y), drawn with texture tex
// in colour col and blend mode blend, of kind `kind`. A loop that makes many
// looks its texture up once and passes the number.
CParticle* effect_particle(CVector at, float r, int tex, s_color col, int blend, int kind);
// The same with the texture looked up by name.
CParticle* effect_particle(CVector at, float r, const char* tex, s_color col, int blend, int kind);

// A white spark of radius r with texture tex, its square's height `ratio`
// times its width, of kind `kind`, flying at vel and turned to face its
// flight every step.
CParticle* flying_spark(CVector at, float r, float ratio, int tex, int kind, CVector vel);

// A blast's flames: `count` flames of radius r at `at`, each thrown off at
// speed (draw mod n) / d in a random direction and starting at a random
// heading, drawn in that order.
void flame_burst(CVector at, int count, float r, int n, float d);
// A blast's sparks: `count` flying sparks of radius 2 and kind `kind` at
// `at`, each at speed ((draw mod 10) + 10) / d in a random direction.
void spark_burst(CVector at, int count, int kind, float d);
