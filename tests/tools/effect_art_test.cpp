// The generated effect sheets as the game draws them: additively, one cell
// at a time, on a quad as large as the cell. Whatever light reaches a cell's
// edge is cut there by a straight line, so the round effects must fade out
// inside their cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "art_images.hpp"

namespace {

// Every cell of the round effect sheets keeps a black margin: no channel of
// any texel within `margin` px of a cell edge is above 1 of 255.
TEST(EffectArt, RoundEffectsStayInsideTheirCells) {
    struct Sheet {
        const char* file;
        int rows, cols;
    } sheets[] = {{"gfx/spawn.png", 1, 11},     {"gfx/explode.png", 4, 4},     {"gfx/explode_pos.png", 4, 4},
                  {"gfx/exp_sling.png", 4, 4},  {"gfx/plasmablast.png", 1, 11}, {"gfx/shock.png", 1, 12},
                  {"gfx/disc_blast.png", 1, 11}};
    const int margin = 4;
    for (const Sheet& sheet : sheets) {
        artkit::Surface s = artkit::load(sheet.file);
        ASSERT_TRUE(s) << sheet.file;
        const int cw = s->w / sheet.cols, ch = s->h / sheet.rows;
        ASSERT_EQ(cw, ch) << sheet.file;
        for (int cell = 0; cell < sheet.rows * sheet.cols; ++cell) {
            const int ox = (cell % sheet.cols) * cw, oy = (cell / sheet.cols) * ch;
            float brightest = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    if (std::min({x, y, cw - 1 - x, ch - 1 - y}) >= margin) continue;
                    const artkit::Texel t = artkit::texel(s.get(), ox + x, oy + y);
                    brightest = std::max({brightest, t.r, t.g, t.b});
                }
            EXPECT_LE(brightest * 255, 1.0f) << sheet.file << " cell " << cell;
        }
    }
}

}  // namespace
