// Long matches at full speed, watching the heap. One iteration is a whole
// 30-minute match (180,000 logic steps): fourteen bots and two scripted
// players on the largest shipped level. After every simulated minute it
// prints the heap in use at the minute's end and the least heap in use seen
// during the minute (sampled once per simulated second). Short-lived peaks
// (a burst of effects, a buffer of the moment) come and go; what a leak
// takes stays, and raises the least. The run fails when that least grows
// by more than 5 MiB from minute 5 to the last minute.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

constexpr int steps_per_minute = 60 * static_cast<int>(global::LPS);
constexpr int match_minutes = 30;
constexpr int warm_up_minutes = 5;
constexpr double allowed_growth_mib = 5.0;

// Heap in use: allocated chunks of every arena and the blocks mapped on their own.
double heap_mib() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

void BM_BotMatchSoak(benchmark::State& state) {
    for (auto _ : state) {
        matchkit::MatchRunner m(matchkit::bot_match());
        if (m.start() != 0) {
            state.SkipWithError("the level did not load");
            return;
        }
        m.set_script(matchkit::players_only(matchkit::wander(true, true)));
        double warm = 0.0, floor = 0.0, last = 0.0;
        std::printf("BM_BotMatchSoak: minute  heap at end (MiB)  least (MiB)  figures  particles\n");
        for (int minute = 1; minute <= match_minutes; ++minute) {
            floor = 1e30;
            for (int i = 1; i <= steps_per_minute; ++i) {
                m.step();
                if (i % static_cast<int>(global::LPS) == 0) floor = std::min(floor, heap_mib());
            }
            last = heap_mib();
            if (minute == warm_up_minutes) warm = floor;
            std::printf("BM_BotMatchSoak: %6d  %17.2f  %11.2f  %7zu  %9zu\n", minute, last, floor, figures.size(),
                        particles.size());
            std::fflush(stdout);
        }
        state.counters["least_min5_MiB"] = warm;
        state.counters["least_end_MiB"] = floor;
        state.counters["growth_MiB"] = floor - warm;
        if (floor - warm > allowed_growth_mib) {
            state.SkipWithError("the heap grew by more than 5 MiB from minute 5 to the end of the match");
            return;
        }
    }
}
BENCHMARK(BM_BotMatchSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
