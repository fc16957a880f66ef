#pragma once
// The workloads of the benchmarks whose figures depend on how a match plays
// out, built by the same code for the benchmark that times them and for the
// test that holds them. Each is held at counts of what a step works on
// (particles, projectiles, particles in view): a benchmark stops with an
// error naming the count that left its band, and the test fails, so a change
// to the simulation shows in a test run and not months later in a timing.
//
// The firefight: sixteen ships on the largest shipped level flying about and
// firing projectile weapons, built up to a number of projectiles in flight
// and of particles alive and held there by a top-up between steps.
//
//     matchkit::Firefight f;
//     ASSERT_EQ(f.start(), 0);
//     ASSERT_EQ(f.build(), "");        // both counts in their band
//     for (...) { f.top_up(); f.step(); f.sample(); }
//     EXPECT_EQ(f.drift(), "");        // the means stayed in their band
//
// The top-up keeps the fight at its target: every ship is kept at full
// armour (a burst of more in one step still destroys it, and it is back on a
// spawn point once its wreck is gone), magazines are full; while fewer
// projectiles than the target fly, every weapon but the rocket launchers is
// made ready to fire at once; the rocket launchers, whose trails and blasts
// make most of the particles, are made ready while the particles and the
// rockets in flight fall short of the particle target.
//
// The matches of the other benchmarks run as they play, from a fixed seed,
// for a fixed number of steps; their counts are held by their means.

#include <cstddef>
#include <string>

#include "match_runner.hpp"

namespace matchkit {

// A count a workload is held at: the mean of its samples must lie within
// `share` of `target`.
class HeldCount {
public:
    HeldCount(std::string what, double target, double share = 0.05);

    void add(double v);
    void clear();
    int samples() const { return n_; }
    // Of the samples; 0 with none.
    double mean() const;
    double least() const { return least_; }
    double most() const { return most_; }
    double target() const { return target_; }
    // "" while the mean is in its band, else the figure out of it, as in
    // "particles: 35170, the mean of 1000 steps; the band is 37050 to 40950".
    std::string drift() const;

private:
    std::string what_;
    double target_;
    double share_;
    int n_ = 0;
    double sum_ = 0.0, least_ = 0.0, most_ = 0.0;
};

// --- The firefight (BM_Firefight) -----------------------------------------------------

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
    std::string build(int min_steps = 400, int max_steps = 3000);
    // What keeps the fight at its target; untimed in the benchmark.
    void top_up();
    // One logic step of the match.
    void step() { match_.step(); }
    // Adds the present counts to the means.
    void sample();
    // "" while the means are in their band, else the first count out of it.
    std::string drift() const;

    const HeldCount& particle_count() const { return particles_; }
    const HeldCount& projectile_count() const { return projectiles_; }
    // Projectiles in flight (machine-gun tracers are drawn rays, not counted).
    static std::size_t projectiles();
    MatchRunner& match() { return match_; }

private:
    FirefightTarget target_;
    MatchRunner match_;
    HeldCount particles_;
    HeldCount projectiles_;
    double shortfall_ = 0.0;  // the particles' lasting shortfall, summed up
};

// --- Matches as they play -------------------------------------------------------------

// Steps measured by the logic-step and bot-match benchmarks, and frames by
// the frame benchmark.
inline constexpr int measured_steps = 1000;
inline constexpr int measured_frames = 300;

// BM_LogicStep: `ships` ships (4, 8 or 16) on the largest shipped level,
// flying about with both weapons firing, after 200 steps. Starts `m` (made
// with wandering_match): -1 when the level did not load.
Config wandering_match(int ships);
int start_wandering(MatchRunner& m);
// The particles over the measured steps.
HeldCount wandering_particles(int ships);

// The AI level the workloads' bots are made with (global::bot_level; Easy,
// as a program starts).
inline constexpr int workload_bot_level = 0;

// BM_BotMatchStep: fourteen bots and two players flying about on the largest
// shipped level (bot_match()), after 200 steps.
int start_bot_match(MatchRunner& m);
HeldCount bot_match_particles();

// BM_FirefightFrame: sixteen ships of bots around the first ship, so that
// the fight fills its view, at the detail setting `detail` (0 low, 1 high),
// after 200 steps, in a window of frame_width x frame_height (without a
// window, the display's size is set to it).
inline constexpr int frame_width = 1024;
inline constexpr int frame_height = 768;
Config frame_fight_match();
int start_frame_fight(MatchRunner& m, int detail);
// Particles within reach of view 0 as the world pass culls them.
std::size_t particles_near_view();
// The particles, and those near the view, over the measured frames.
HeldCount frame_fight_particles(int detail);
HeldCount frame_fight_near_view(int detail);

}  // namespace matchkit
