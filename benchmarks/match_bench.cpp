// Whole logic steps of a match on the largest shipped level, and the rewind
// and re-simulation of one ship over a full history, for 4 to 16 ships.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "workloads.hpp"

namespace {

matchkit::Config match_of(int ships) {
    matchkit::Config c;
    c.level = matchkit::largest_level();
    c.ships = ships;
    return c;
}

// Ships flying about with their guns firing, after two seconds of play so
// that the effects have built up; a fixed number of steps, so that the
// match measured is always the same, held at its mean number of particles
// (tests/support/workloads.hpp).
void BM_LogicStep(benchmark::State& state) {
    const int ships = static_cast<int>(state.range(0));
    matchkit::MatchRunner m(matchkit::wandering_match(ships));
    if (matchkit::start_wandering(m) != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    matchkit::HeldCount held = matchkit::wandering_particles(ships);
    for (auto _ : state) {
        m.step();
        held.add(static_cast<double>(particles.size()));  // a size read: timed along
    }
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["particles"] = held.mean();
    if (const std::string drift = held.drift(); !drift.empty())
        state.SkipWithError(("the match left its workload: " + drift).c_str());
}
BENCHMARK(BM_LogicStep)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(matchkit::measured_steps)
    ->Unit(benchmark::kMicrosecond);

// server_reverse(100) + server_advance(100) of one ship with a full history;
// the ship and its history are put back between iterations (untimed).
void BM_RewindOneShip(benchmark::State& state) {
    matchkit::MatchRunner m(match_of(static_cast<int>(state.range(0))));
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    m.spawn_all();
    m.run(150);
    CPlayerWrap& slot = global::players[1];
    CPlayer* ship = slot.player;
    const std::deque<CPlayerPos> history = slot.past_positions;
    const CVector pos = ship->pos, vel = ship->vel;
    const float ang = ship->get_ang_pos(), angv = ship->get_ang_vel();
    for (auto _ : state) {
        slot.server_reverse(100);
        slot.server_advance(100);
        state.PauseTiming();
        slot.past_positions = history;
        ship->pos = pos;
        ship->vel = vel;
        ship->set_ang_pos(ang);
        ship->set_ang_vel(angv);
        state.ResumeTiming();
    }
    state.counters["history"] = static_cast<double>(history.size());
    state.counters["figures"] = static_cast<double>(figures.size());
}
BENCHMARK(BM_RewindOneShip)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
