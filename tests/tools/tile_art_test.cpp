// The default wall atlas (gfx/walls.png) as levels use it: pieces that join
// into runs without a seam, end caps that close them, and relief that reads
// the same whichever way a level turns a tile.

#include <gtest/gtest.h>

#include <cmath>

#include "art_images.hpp"

namespace {

// The 4 x 4 atlas: tile t sits in column t % 4 and row t / 4 counted from
// the bottom of the image.
class WallAtlas : public ::testing::Test {
protected:
    static void SetUpTestSuite() { atlas = artkit::load("gfx/walls.png"); }
    static void TearDownTestSuite() { atlas.reset(); }
    static inline artkit::Surface atlas;

    static int cell() { return atlas->w / 4; }
    // Luminance of texel (x, y) of tile t, y down from the tile's top.
    static float luma(int t, int x, int y) {
        const int ox = (t % 4) * cell(), oy = (3 - t / 4) * cell();
        return artkit::texel(atlas.get(), ox + x, oy + y).luma();
    }
};

// Runs (1 and its variants 7, 8, 9, 12) and the end caps (2, 10) joined on
// their open sides: the last column of one piece continues into the first
// column of the next.
TEST_F(WallAtlas, RunPiecesJoinWithoutSeams) {
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->w, atlas->h);
    const int left_ends[] = {1, 7, 8, 9, 12, 2, 10};  // pieces open on their right
    const int right_ends[] = {1, 7, 8, 9, 12};        // pieces open on their left
    for (int a : left_ends)
        for (int b : right_ends) {
            double diff = 0;
            for (int y = 0; y < cell(); ++y) diff += std::fabs(luma(a, cell() - 1, y) - luma(b, 0, y));
            EXPECT_LT(diff / cell(), 0.02) << a << " then " << b;
        }
}

// The closed block, the braced block and the pillar cap look the same turned
// by a right angle: no edge is lit differently from another.
TEST_F(WallAtlas, BlocksReadTheSameAtAnyTurn) {
    ASSERT_TRUE(atlas);
    const int n = cell();
    for (int t : {0, 13, 15}) {
        double diff = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) diff += std::fabs(luma(t, x, y) - luma(t, n - 1 - y, x));
        EXPECT_LT(diff / (n * n), 0.02) << t;
    }
}

}  // namespace
