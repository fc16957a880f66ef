// The generated textures through the game's own loader, in a real window.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Entities/assets.hpp"
#include "Graphics/graphics.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Pixel;

const fs::path game_dir = ZENTROVA_GAME_DIR;

class DisplayAssets : public testkit::DisplayWindowOf<640, 480> {};

// Width of the lit run on row y between x0 and x1.
int lit_width(const Frame& f, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const Pixel p = f.at(x, y);
        n += p.r + p.g + p.b > 60;
    }
    return n;
}

TEST_F(DisplayAssets, EveryTableTextureAndAtlasLoads) {
    for (const CAsset& row : make_asset_table()) {
        if (row.type != GFX) continue;
        EXPECT_EQ(CDisplay::load_texture((game_dir / row.file).string(), row.name, false), 0) << row.file;
        EXPECT_GE(CDisplay::set_texture(row.name), 0) << row.name;
    }
    EXPECT_EQ(CDisplay::load_texture((game_dir / "gfx/splash.png").string(), "splash", false), 0);
    EXPECT_EQ(CDisplay::load_texture((game_dir / "gfx/logo.png").string(), "preview", false), 0);
    // The default atlases take the premultiplied path with a half-size twin.
    for (const char* atlas : {"floors", "walls"}) {
        EXPECT_EQ(CDisplay::load_texture((game_dir / "gfx" / (std::string(atlas) + ".png")).string(), atlas, true), 0);
        EXPECT_GE(CDisplay::set_texture(std::string(atlas) + "_lowres"), 0) << atlas;
    }
}

// Sprites come out upright and additive glows add nothing where they are
// transparent. The frame is saved as asset_scene.png beside the test binary
// for a look.
TEST_F(DisplayAssets, SpritesUprightAndGlowsCleanOverBlack) {
    for (const char* key : {"ship1", "ship4shadow", "ship4", "light", "explode", "plasma", "hud", "crosshair"}) {
        for (const CAsset& row : make_asset_table())
            if (row.type == GFX && row.name == key) {
                ASSERT_EQ(CDisplay::load_texture((game_dir / row.file).string(), row.name, false), 0);
            }
    }
    const s_color white = CDisplay::color(1, 1, 1, 1);
    const Frame f = testkit::render_capture(nullptr, nullptr, [&] {
        // Ship 1 is narrow at the nose and wide at the tail: nose at the top.
        CDisplay::draw_pixels(120, 360, 200, 200, white, CDisplay::set_texture("ship1"), ALPHA, 0);
        CDisplay::draw_pixels(340, 360, 200, 200, CDisplay::color(0.2f, 1, 0.2f, 1), CDisplay::set_texture("ship4shadow"), ALPHA, 0);
        CDisplay::draw_pixels(340, 360, 200, 200, white, CDisplay::set_texture("ship4"), ALPHA, 0);
        CDisplay::draw_pixels(540, 380, 160, 160, CDisplay::color(1, 0.7f, 0.3f, 1), CDisplay::set_texture("light"), ADD, 0);
        CDisplay::draw_pixels(120, 120, 200, 200, white, CDisplay::set_texture("plasma"), ADD, 0);
        CDisplay::draw_pixels(340, 120, 200, 200, white, CDisplay::set_texture("explode"), ADD, 0);
        CDisplay::draw_pixels(540, 120, 60, 60, white, CDisplay::set_texture("crosshair"), ALPHA, 0);
    });
    f.save_png(testkit::output_path("asset_scene.png"));
    // Ship 1's sprite spans y 260..460 on screen at 33 px per unit, centred
    // 0.5 units ahead of the ship: the hull is 1.2 units wide at y 2.2 near
    // the nose and 3.4 units at y -0.9 near the tail.
    const int near_nose = 360 + 57, near_tail = 360 - 47;
    EXPECT_LT(lit_width(f, near_nose, 20, 220) * 2, lit_width(f, near_tail, 20, 220));
    // Corners of additive quads stay black; their centres glow.
    for (int x : {462, 618})
        for (int y : {302, 458}) {
            EXPECT_EQ(f.at(x, y).r + f.at(x, y).g + f.at(x, y).b, 0) << x << "," << y;
        }
    EXPECT_GT(f.at(540, 380).r, 200);
    EXPECT_GT(f.at(120, 120).b, 150);
    EXPECT_EQ(f.at(22, 22).r + f.at(22, 22).g + f.at(22, 22).b, 0);
}

}  // namespace
