#pragma once
// The firefight workload, shared by the benchmark that times it and the test
// that holds it: sixteen ships on the largest shipped level flying about and
// firing projectile weapons, built up to a number of projectiles in flight
// and of particles alive and held there.
//
//     matchkit::Firefight f;
//     ASSERT_EQ(f.start(), 0);
//     ASSERT_EQ(f.build(), "");        // both counts in their band
//     for (...) { f.top_up(); f.step(); f.sample(); }
//     EXPECT_EQ(f.drift(), "");        // the means stayed in their band
//
// The top-up before each step keeps the fight at its target: every ship is
// kept at full armour (a burst of more in one step still destroys it, and
// it is back on a spawn point once its wreck is gone), magazines are full;
// while fewer projectiles than the target fly, every weapon but the rocket
// launchers is made ready to fire at once; the rocket launchers, whose trails
// and blasts make most of the particles, are made ready while the particles
// and the rockets in flight fall short of the particle target.

#include <cstddef>
#include <string>

#include "match_runner.hpp"

namespace matchkit {

struct FirefightTarget {
    std::size_t particles = 39000;
    std::size_t projectiles = 500;
    double band = 0.05;  // a count may be off its target by this share
};

class Firefight {
public:
    explicit Firefight(FirefightTarget target = {});

    // Loads the level, arms the ships and spawns them: the result of the
    // level load, 0 or -1.
    int start();
    // Tops up and steps for at least `min_steps`, then until both counts are
    // in their band, at most `max_steps` in all: "" or what is out of its
    // band at the end. Clears the samples.
    std::string build(int min_steps = 600, int max_steps = 3000);
    // What keeps the fight at its target; untimed in the benchmark.
    void top_up();
    // One logic step of the match.
    void step() { match_.step(); }
    // Adds the present counts to the means.
    void sample();

    // "" while the means of the samples (or, with none, the present counts)
    // are in their band, else the figure out of it, as in
    // "particles: 35170 alive on average, the band is 37050 to 40950".
    std::string drift() const;
    double mean_particles() const;
    double mean_projectiles() const;
    std::size_t least_particles() const { return least_particles_; }
    std::size_t most_particles() const { return most_particles_; }
    std::size_t least_projectiles() const { return least_projectiles_; }
    std::size_t most_projectiles() const { return most_projectiles_; }
    int samples() const { return samples_; }

    // Projectiles in flight (machine-gun tracers are drawn rays, not counted).
    static std::size_t projectiles();
    const FirefightTarget& target() const { return target_; }
    MatchRunner& match() { return match_; }

private:
    void clear_samples();

    FirefightTarget target_;
    MatchRunner match_;
    double shortfall_ = 0.0;  // the particles' lasting shortfall, summed up
    int samples_ = 0;
    double particle_sum_ = 0.0;
    double projectile_sum_ = 0.0;
    std::size_t least_particles_ = 0, most_particles_ = 0;
    std::size_t least_projectiles_ = 0, most_projectiles_ = 0;
};

}  // namespace matchkit
