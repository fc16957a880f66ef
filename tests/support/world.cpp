/*
 * Both ends of a test share one static reset of the global physics state, which a test can also
 * call midway to start afresh.
 */
#include "world.hpp"

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Physics/physics.hpp"

namespace testkit {

void WorldTest::clear_world() {
    CPhysics::reset();
    for (figure_cursor it = figures.begin(); it != figures.end(); ++it) erase_figure(&it);
    for (particle_cursor it = particles.begin(); it != particles.end(); ++it) erase_particle(&it);
    CPhysics::gravity = -0.007f;
    CPhysics::damping = 0.003f;
    CPhysics::time_multiplier = 1.0f;
}

void WorldTest::SetUp() { clear_world(); }

// Keeps changed settings and leftover bodies from reaching later tests that lack this fixture.
void WorldTest::TearDown() { clear_world(); }

}  // namespace testkit
