#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "Basic/random.hpp"

namespace {

// The C library's own generator is the reference: the game's draws must be
// the numbers rand() gave, seed for seed, so that recorded matches, tests
// and peers see the same effects and choices as before.
TEST(Random, GivesTheNumbersOfTheLibraryGeneratorForEverySeed) {
    ASSERT_EQ(rng::max, RAND_MAX);
    for (const unsigned seed : {0u, 1u, 5u, 7u, 12345u, 0x7fffffffu, 0x80000000u, 0xdeadbeefu, UINT_MAX}) {
        std::srand(seed);
        rng::seed(seed);
        int differ = 0;
        for (int i = 0; i < 5000; ++i) differ += rng::draw() != std::rand();
        EXPECT_EQ(differ, 0) << "seed " << seed;
    }
}

TEST(Random, ReseedingRestartsTheSequence) {
    rng::seed(42);
    const int a = rng::draw();
    const int b = rng::draw();
    EXPECT_NE(a, b);
    rng::seed(42);
    EXPECT_EQ(rng::draw(), a);
    EXPECT_EQ(rng::draw(), b);
    // Seed 0 is seed 1.
    rng::seed(0);
    const int z = rng::draw();
    rng::seed(1);
    EXPECT_EQ(rng::draw(), z);
}

}  // namespace
