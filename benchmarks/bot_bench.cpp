// A logic step of a match of bots on the largest shipped level.
#include <benchmark/benchmark.h>

#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

// Fourteen bots (slots 2 to 15) and two scripted players flying about,
// after two seconds of play so that the fight has begun.
void BM_BotMatchStep(benchmark::State& state) {
    matchkit::Config c;
    c.level = matchkit::largest_level();
    c.ships = 16;
    c.local_bots = true;
    c.frag_limit = 100000;
    matchkit::MatchRunner m(c);
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    const matchkit::Script wander = matchkit::wander(true, true);
    m.set_script([wander](CPlayer& ship, int slot, int step) {
        if (!global::players[slot].local_bot) wander(ship, slot, step);
    });
    m.run(200);
    for (auto _ : state) m.step();
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["particles"] = static_cast<double>(particles.size());
}
BENCHMARK(BM_BotMatchStep)->Unit(benchmark::kMicrosecond);

}  // namespace
