// A firefight: sixteen ships on the largest shipped level, every one flying
// about and firing projectile weapons, held at about 500 projectiles in
// flight and 39,000 particles alive (tests/support/workloads.hpp builds and
// holds it; a test checks the same build). One iteration is one whole logic
// step; the top-up between steps is not timed.
#include <benchmark/benchmark.h>

#include <string>

#include "workloads.hpp"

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
    const matchkit::HeldCount& p = fight.particle_count();
    state.counters["particles"] = p.mean();
    state.counters["particles_least"] = p.least();
    state.counters["particles_most"] = p.most();
    state.counters["projectiles"] = fight.projectile_count().mean();
    const std::string drift = fight.drift();
    if (!drift.empty()) state.SkipWithError(("the firefight left its workload: " + drift).c_str());
}
BENCHMARK(BM_Firefight)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
