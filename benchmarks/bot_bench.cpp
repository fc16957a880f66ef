// A logic step of a match of bots on the largest shipped level.
#include <benchmark/benchmark.h>

#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

// Fourteen bots (slots 2 to 15) and two scripted players flying about,
// after two seconds of play so that the fight has begun.
void BM_BotMatchStep(benchmark::State& state) {
    matchkit::MatchRunner m(matchkit::bot_match());
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    m.set_script(matchkit::players_only(matchkit::wander(true, true)));
    m.run(200);
    for (auto _ : state) m.step();
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["particles"] = static_cast<double>(particles.size());
}
BENCHMARK(BM_BotMatchStep)->Unit(benchmark::kMicrosecond);

}  // namespace
