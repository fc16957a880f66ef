#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Physics/physics.hpp"

namespace {

// A level of `solids` immovable 4 x 4 blocks on a grid 8 units apart, and 16
// ships of eleven outline points (radius 3, the ships' collision layers),
// each flying into the side of a block so that every ship is in contact.
class Arena {
public:
    explicit Arena(int solids) {
        CVector::compute_luts();
        CPhysics::gravity = 0.0f;
        CPhysics::damping = 0.0f;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(solids))));
        for (int i = 0; i < solids; ++i) {
            CFigure* s = new_box(8.0f * (i % side), 8.0f * (i / side), 4, 4, 1);
            s->set_phy(true, 0, 0.5f, 1000, 1000, 0.5f, 0);
            s->type = 5;
        }
        float ship[11][2];
        for (int k = 0; k < 11; ++k) {
            const float a = 1.5708f - 6.2831f * static_cast<float>(k) / 11.0f;  // clockwise
            const float r = (k % 2 == 0) ? 2.5f : 2.0f;
            ship[k][0] = 0.8f * r * std::cos(a);
            ship[k][1] = r * std::sin(a);
        }
        for (int i = 0; i < 16; ++i) {
            const int block = (i * solids) / 16;
            auto* f = new CFigure(8.0f * (block % side) + 3.9f, 8.0f * (block / side), 11, ship);
            f->set_phy(false, 1.0f, 0.6f, 80, 550, 0.1f, 0);
            f->props.radius = 3.0f;
            f->layer = 2;
            for (int k = 0; k < 8; ++k) f->col_layers[k] = (k == 0 || (k >= 3 && k <= 6));
            f->set_ang_pos(0.3f * static_cast<float>(i));
            figures.push_back(f);
            ships.push_back(f);
        }
    }
    ~Arena() {
        CPhysics::reset();
        for (figure_cursor it = figures.begin(); it != figures.end(); ++it) erase_figure(&it);
        for (particle_cursor it = particles.begin(); it != particles.end(); ++it) erase_particle(&it);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Every ship flies at the block beside it again.
    void aim() {
        for (CFigure* s : ships) {
            s->vel = CVector(-0.15f, 0.02f);
            s->set_ang_vel(0.01f);
        }
    }

    std::vector<CFigure*> ships;
};

void BM_PhysicsStep16Ships(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    size_t contacts = 0;
    for (auto _ : state) {
        arena.aim();  // a few stores, as the ships' own update would leave them
        CPhysics::update();
        contacts = CPhysics::contacts.size();
    }
    state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(BM_PhysicsStep16Ships)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 100 projectiles, each tested against every figure of the level, as the
// projectiles' hit scan does once per logic step.
void BM_ParticleHitScan100(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    std::vector<CParticle*> shots;
    for (int i = 0; i < 100; ++i) {
        CFigure* near = arena.ships[i % 16];
        auto* p = new CParticle(near->pos.x + 0.37f * static_cast<float>(i % 7),
                                near->pos.y + 0.5f * static_cast<float>(i % 5), 0.5f);
        p->vel = CVector(0.8f, 0.1f * static_cast<float>(i % 3));
        shots.push_back(p);
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (CParticle* p : shots)
            for (CFigure* f : figures) hits += CPhysics::check_col(p, f);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ParticleHitScan100)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
