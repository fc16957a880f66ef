// Generated interface images judged as they are drawn: the crosshair at its
// drawn size with lines on whole pixels, text fields whose borders stand out
// from their wells, a scoreboard band that lets the header show through.

#include <gtest/gtest.h>

#include <algorithm>

#include "art_images.hpp"

namespace {

using artkit::Surface;
using artkit::Texel;
using artkit::texel;

// The heads-up display draws the crosshair 50 x 50 px: made at that size,
// each arm is two whole columns (or rows) of opaque white beside clear or
// dark texels, never a blurred three-texel smear.
TEST(InterfaceArt, CrosshairIsMadeAtItsDrawnSizeWithCrispLines) {
    Surface s = artkit::load("gfx/crosshair.png");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->w, 50);
    ASSERT_EQ(s->h, 50);
    // The upper arm at rows 12 to 14: columns 24 and 25 white and opaque,
    // 23 and 26 no brighter than its shadow.
    for (int y = 12; y <= 14; ++y) {
        for (int x : {24, 25}) {
            const Texel t = texel(s.get(), x, y);
            EXPECT_GT(t.a, 0.95f) << x << "," << y;
            EXPECT_GT(t.luma(), 0.95f) << x << "," << y;
        }
        for (int x : {23, 26}) EXPECT_LT(texel(s.get(), x, y).luma() * texel(s.get(), x, y).a, 0.05f) << x << "," << y;
    }
    // The left arm is the same turned: rows 24 and 25.
    for (int x = 12; x <= 14; ++x) {
        EXPECT_GT(texel(s.get(), x, 24).a, 0.95f) << x;
        EXPECT_GT(texel(s.get(), x, 25).a, 0.95f) << x;
        EXPECT_LT(texel(s.get(), x, 22).a, 0.05f) << x;
    }
}

// The border of a text field, seen over the dark menu backdrop, is far
// lighter than the well inside it, whether or not the field has the focus.
TEST(InterfaceArt, TextFieldBordersStandOutFromTheirWells) {
    for (const char* file : {"gfx/gui/textbutton_wide.png", "gfx/gui/textbutton_wide_active.png"}) {
        Surface s = artkit::load(file);
        ASSERT_TRUE(s) << file;
        ASSERT_EQ(s->w, 270);
        ASSERT_EQ(s->h, 50);
        auto seen = [&](int x, int y) {  // over black
            const Texel t = texel(s.get(), x, y);
            return t.luma() * t.a;
        };
        float border = 0, well = 0;
        for (int x = 20; x < 250; ++x) {
            border += std::max(seen(x, 2), seen(x, 3)) + std::max(seen(x, 46), seen(x, 47));
            well += seen(x, 25) * 2;
        }
        border /= 460;
        well /= 460;
        EXPECT_GT(border, 0.5f) << file;
        EXPECT_GT(border - well, 0.45f) << file;
    }
}

// The scoreboard writes its column titles first and then lays its top band
// (402 x 87, centred 43 px below the board's top edge) over them: the band's
// upper 40 rows, where the titles stand, are a light tint; the rows below
// them are the opaque backing of the first row of names.
TEST(InterfaceArt, ScoreboardTopBandLetsTheHeaderShowThrough) {
    Surface s = artkit::load("gfx/scoreboardtop.png");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->w, 402);
    ASSERT_EQ(s->h, 87);
    // Mean alpha over the header row (its thin column dividers included)
    // and the least alpha under it.
    double header = 0;
    float below = 1;
    for (int x = 30; x < 370; ++x) {
        for (int y = 8; y < 38; ++y) header += texel(s.get(), x, y).a;
        for (int y = 50; y < 80; ++y) below = std::min(below, texel(s.get(), x, y).a);
    }
    header /= 340 * 30;
    EXPECT_LT(header, 0.3);
    EXPECT_GT(below, 0.85f);
}

}  // namespace
