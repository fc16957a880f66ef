// A firefight: sixteen ships on the largest shipped level, every one flying
// about and firing projectile weapons, held at about 500 projectiles in
// flight and 39,000 particles alive (tests/support/firefight.hpp builds and
// holds it; a test checks the same build). One iteration is one whole logic
// step; the top-up between steps is not timed.
#include <benchmark/benchmark.h>

#include <string>

#include "firefight.hpp"

namespace {

void BM_Firefight(benchmark::State& state) {
    matchkit::Firefight fight;
    if (fight.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    const std::string built = fight.build();
    if (!built.empty()) {
        state.SkipWithError(("the firefight did not build up: " + built).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fight.top_up();
        state.ResumeTiming();
        fight.step();
        state.PauseTiming();
        fight.sample();
        state.ResumeTiming();
    }
    state.counters["particles"] = fight.mean_particles();
    state.counters["projectiles"] = fight.mean_projectiles();
    state.counters["particles_least"] = static_cast<double>(fight.least_particles());
    state.counters["particles_most"] = static_cast<double>(fight.most_particles());
    const std::string drift = fight.drift();
    if (!drift.empty()) state.SkipWithError(("the firefight left its workload: " + drift).c_str());
}
BENCHMARK(BM_Firefight)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
