// A logic step of a match of bots on the largest shipped level.
#include <benchmark/benchmark.h>

#include <string>

#include "Entities/player.hpp"
#include "global.hpp"
#include "workloads.hpp"

namespace {

// Fourteen bots (slots 2 to 15) and two scripted players flying about,
// after two seconds of play so that the fight has begun; a fixed number of
// steps, so that the match measured is always the same, held at its mean
// number of particles (tests/support/workloads.hpp).
void BM_BotMatchStep(benchmark::State& state) {
    matchkit::MatchRunner m(matchkit::bot_match());
    if (matchkit::start_bot_match(m) != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    matchkit::HeldCount held = matchkit::bot_match_particles();
    for (auto _ : state) {
        m.step();
        held.add(static_cast<double>(particles.size()));  // a size read: timed along
    }
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["particles"] = held.mean();
    if (const std::string drift = held.drift(); !drift.empty())
        state.SkipWithError(("the match left its workload: " + drift).c_str());
}
BENCHMARK(BM_BotMatchStep)->Iterations(matchkit::measured_steps)->Unit(benchmark::kMicrosecond);

}  // namespace
