// The benchmarks' workloads, built by the code the benchmarks run and held to
// the same bands: a change to the simulation that moves what a benchmark
// measures (fewer particles, a fight that dies down) fails here, where the
// benchmarks, which no test run starts, would only show it in their timings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Basic/particle.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"
#include "workloads.hpp"

namespace {

using namespace matchkit;

// Built as the benchmark builds it, then held for a fifth of its measured
// steps: with 39,000 particles a step is slow in the sanitizer build.
TEST(BenchmarkWorkloads, TheFirefightBuildsToItsTargetAndHoldsItThere) {
    Firefight fight;
    ASSERT_EQ(fight.start(), 0);
    ASSERT_EQ(fight.build(), "");
    const int held_steps = measured_steps / 5;
    for (int i = 0; i < held_steps; ++i) {
        fight.top_up();
        fight.step();
        fight.sample();
    }
    EXPECT_EQ(fight.drift(), "");
    EXPECT_EQ(fight.particle_count().samples(), held_steps);
    // Held, not only right on average: no step strays far from the target.
    EXPECT_GT(fight.particle_count().least(), 39000 * 0.85);
    EXPECT_LT(fight.particle_count().most(), 39000 * 1.15);
    EXPECT_GT(fight.projectile_count().least(), 500 * 0.8);
    EXPECT_LT(fight.projectile_count().most(), 500 * 1.2);
}

// A target out of reach of the fight is reported with the count that missed.
TEST(BenchmarkWorkloads, AFirefightThatMissesItsTargetNamesTheCount) {
    FirefightTarget far;
    far.particles = 1000000;
    Firefight fight(far);
    ASSERT_EQ(fight.start(), 0);
    const std::string built = fight.build(50, 60);
    EXPECT_EQ(built.rfind("particles: ", 0), 0u) << built;
    EXPECT_NE(built.find("; the band is 950000 to 1050000"), std::string::npos) << built;
}

struct PlayedMatch {
    const char* name;
    std::function<Config()> config;
    std::function<int(MatchRunner&)> start;
    std::function<HeldCount()> held;
    int steps;
    // Counted before each step (the frame benchmark counts what a frame drew).
    bool count_before = false;
    std::function<HeldCount()> held_near = nullptr;
};

class BenchmarkMatches : public testing::TestWithParam<PlayedMatch> {};

TEST_P(BenchmarkMatches, KeepTheirMeanCountsOverTheMeasuredSteps) {
    const PlayedMatch& w = GetParam();
    // The workloads set the bots' AI level and the display's size: the next
    // test gets them back.
    struct kept_state {
        int level = global::bot_level;
        int w = CDisplay::width(), h = CDisplay::height();
        ~kept_state() {
            global::bot_level = level;
            CDisplay::set_dim(w, h);
        }
    } kept;
    MatchRunner m(w.config());
    ASSERT_EQ(w.start(m), 0);
    HeldCount held = w.held();
    HeldCount near = w.held_near ? w.held_near() : HeldCount("unused", 0.0);
    for (int i = 0; i < w.steps; ++i) {
        if (w.count_before) {
            held.add(static_cast<double>(particles.size()));
            near.add(static_cast<double>(particles_near_view()));
        }
        m.step();
        if (!w.count_before) held.add(static_cast<double>(particles.size()));
    }
    EXPECT_EQ(held.drift(), "");
    if (w.held_near) {
        EXPECT_EQ(near.drift(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, BenchmarkMatches,
    testing::Values(
        PlayedMatch{"LogicStep4", [] { return wandering_match(4); }, start_wandering,
                    [] { return wandering_particles(4); }, measured_steps},
        PlayedMatch{"LogicStep8", [] { return wandering_match(8); }, start_wandering,
                    [] { return wandering_particles(8); }, measured_steps},
        PlayedMatch{"LogicStep16", [] { return wandering_match(16); }, start_wandering,
                    [] { return wandering_particles(16); }, measured_steps},
        PlayedMatch{"BotMatchStep", bot_match, start_bot_match, bot_match_particles, measured_steps},
        PlayedMatch{"FirefightFrameLowDetail", frame_fight_match, [](MatchRunner& m) { return start_frame_fight(m, 0); },
                    [] { return frame_fight_particles(0); }, measured_frames, true,
                    [] { return frame_fight_near_view(0); }},
        PlayedMatch{"FirefightFrameHighDetail", frame_fight_match,
                    [](MatchRunner& m) { return start_frame_fight(m, 1); }, [] { return frame_fight_particles(1); },
                    measured_frames, true, [] { return frame_fight_near_view(1); }}),
    [](const testing::TestParamInfo<PlayedMatch>& param) { return std::string(param.param.name); });

}  // namespace
