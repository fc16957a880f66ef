#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Basic/random.hpp"
#include "Entities/player.hpp"
#include "Netplay/netplay.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

namespace {

// A level-sized arena: a closed box of 400 x 400 units whose walls and 296
// inner blocks make 300 solids, with 16 ships flying through it under their
// own controls (thrust, turns, double taps and boosts).
class ShipArena {
public:
    ShipArena() {
        CVector::compute_luts();
        CPhysics::gravity = 0.0f;
        CPhysics::damping = 0.0f;
        make_ships();
        make_weapons();
        CNetplay::player_is_host = true;
        global::game_state = global::GAME;
        rng::seed(0);
        const float half = 200.0f;
        const float walls[4][4] = {{0, half + 2, half + 4, 2}, {0, -half - 2, half + 4, 2},
                                   {half + 2, 0, 2, half + 4}, {-half - 2, 0, 2, half + 4}};
        for (const auto& w : walls) solid(w[0], w[1], w[2] * 2, w[3] * 2);
        // 296 blocks on a grid, 23 units apart.
        for (int i = 0; i < 296; ++i) solid(-185.0f + 23.0f * static_cast<float>(i % 17),
                                            -185.0f + 23.0f * static_cast<float>(i / 17), 6, 6);
        for (int i = 0; i < 16; ++i) {
            auto* p = new CPlayer("Pilot", i % global::ship_models);
            p->network_id = i;
            p->update_player();
            p->respawn();
            p->pos = CVector(-180.0f + 23.0f * static_cast<float>(i), -173.5f + 23.0f * static_cast<float>(i % 5));
            p->set_ang_pos(0.4f * static_cast<float>(i));
            ships.push_back(p);
        }
    }
    ~ShipArena() {
        CPhysics::reset();
        for (figure_cursor it = figures.begin(); it != figures.end(); ++it) erase_figure(&it);
        for (particle_cursor it = particles.begin(); it != particles.end(); ++it) erase_particle(&it);
        CNetplay::player_is_host = false;
        global::game_state = global::OFF;
    }
    ShipArena(const ShipArena&) = delete;
    ShipArena& operator=(const ShipArena&) = delete;

    // The controls a player might hold at this step.
    void steer(int step) {
        for (std::size_t i = 0; i < ships.size(); ++i) {
            CPlayer* p = ships[i];
            const int t = step + static_cast<int>(i) * 37;
            p->left = (t / 90) % 3 == 0 || (t % 200) < 3 || ((t % 200) > 8 && (t % 200) < 11);
            p->right = (t / 90) % 3 == 1;
            p->forward = t % 170 == 0;
        }
    }

    void update_ships() {
        for (CPlayer* p : ships) p->update_player();
    }

    // The effects the logic step would age away: drop them.
    static void drop_effects() {
        for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
            const int kind = (*c)->type;
            if (kind != global::PLAYER && kind != global::OUTLINE && kind != global::SHADOW) erase_particle(&c);
        }
    }

    std::vector<CPlayer*> ships;

private:
    static void solid(float x, float y, float w, float h) {
        const float pts[4][2] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
        auto* f = new CFigure(x, y, 4, pts);
        f->set_phy(true, 0.0f, 0.5f, 1000.0f, 1000.0f, 0.5f, 0.0f);
        f->props.radius = std::sqrt(w * w + h * h) / 2.0f;
        f->type = global::MAP;
        figures.push_back(f);
    }
};

// The ships' own part of a logic step: the update of all 16 ships.
void BM_ShipUpdates16(benchmark::State& state) {
    ShipArena arena;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        arena.steer(step++);
        CPhysics::update();  // the contacts the ships react to
        ShipArena::drop_effects();
        state.ResumeTiming();
        arena.update_ships();
    }
}
BENCHMARK(BM_ShipUpdates16)->Unit(benchmark::kMicrosecond);

// The ships' update with the physics step over the whole arena.
void BM_ShipStepWithPhysics16(benchmark::State& state) {
    ShipArena arena;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        arena.steer(step++);
        ShipArena::drop_effects();
        state.ResumeTiming();
        arena.update_ships();
        CPhysics::update();
    }
}
BENCHMARK(BM_ShipStepWithPhysics16)->Unit(benchmark::kMicrosecond);

}  // namespace
