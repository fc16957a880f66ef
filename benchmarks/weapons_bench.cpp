// A firefight: sixteen ships on the largest shipped level, every one flying
// about and firing both projectile weapons, about 500 projectiles in flight.
// One iteration is one whole logic step.
#include <benchmark/benchmark.h>

#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

std::size_t projectiles_in_flight() {
    std::size_t n = 0;
    for (const CParticle* p : particles)
        if (p->body == CParticle::body_kind::projectile && p->type != global::MACHINEGUN_TRACE) ++n;
    return n;
}

void BM_Firefight(benchmark::State& state) {
    matchkit::Config c;
    c.level = matchkit::largest_level();
    c.ships = 16;
    matchkit::MatchRunner m(c);
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    // Projectile weapons only, every secondary in turn, magazines kept full.
    for (int slot = 0; slot < 16; ++slot) {
        CPlayer* ship = m.ship(slot);
        ship->primary = global::weapons_pri[slot % 2 == 0 ? global::BLASTER : global::LASERS];
        ship->secondary = global::weapons_sec[slot % 6 == global::RAILGUN ? global::LAUNCHER : slot % 6];
    }
    m.set_script(matchkit::wander(true, true));
    m.spawn_all();
    // While fewer than 500 are in flight, every weapon is made ready to fire
    // again at once (cold, counted down, magazine full).
    auto top_up = [&m] {
        if (projectiles_in_flight() >= 500) return;
        for (int slot = 0; slot < 16; ++slot) {
            CPlayer* ship = m.ship(slot);
            ship->primary.counter = ship->secondary.counter = 0;
            ship->primary.overheat = 0;
            ship->primary.reloading = false;
            ship->secondary.ammo = ship->secondary.max_ammo;
        }
    };
    for (int i = 0; i < 600; ++i) {
        top_up();
        m.step();
    }
    std::size_t flying = 0, samples = 0;
    for (auto _ : state) {
        m.step();
        state.PauseTiming();
        flying += projectiles_in_flight();
        ++samples;
        top_up();
        state.ResumeTiming();
    }
    state.counters["projectiles"] = samples > 0 ? static_cast<double>(flying) / static_cast<double>(samples) : 0;
    state.counters["particles"] = static_cast<double>(particles.size());
}
BENCHMARK(BM_Firefight)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
