/*
 * Times one rotation of a fixed vector by an angle that changes each pass.
 */
#include <benchmark/benchmark.h>

#include "Basic/primitives.hpp"

// Every rotation in the game runs through CVector::rotate.
static void BM_VectorRotate(benchmark::State& state) {
    CVector v(1.0f, 2.0f, 0.5f);
    float ang = -6.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        CVector r = v.rotate(ang);
        benchmark::DoNotOptimize(r);
        ang += 0.37f;
        // Keeps the angle between -6 and 12: 12.13 becomes -5.87.
        if (ang > 12.0f) ang -= 18.0f;
    }
}
BENCHMARK(BM_VectorRotate);
