// The level's tile meshes drawn in a real window with the level's atlases.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"
#include "level_fixture.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

using leveltest::stdout_of;
using testkit::Frame;
using testkit::Pixel;

// A window, a fresh working directory and a clean world.
class DisplayLevel : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        folder.SetUp();
        testkit::WorldTest::clear_world();
        global::options.gfx_settings = global::MEDIUM;
    }
    void TearDown() override {
        level.unload();
        testkit::WorldTest::clear_world();
        folder.TearDown();
        testkit::DisplayWindowTest::TearDown();
    }
    // Writes a tile object on layer 1 showing atlas cell (row column).
    void tile_object(const std::string& theme, const std::string& name, int row, int column, float radius) {
        testkit::write_file("levels/" + theme + "/mobj/" + name + ".mobj",
                            "solid: 0\nlayer: 1\ntype: tile\nanim: static\n" + std::to_string(radius) + "\n(" +
                                std::to_string(row) + " " + std::to_string(column) + ")\nchildren: 0\n");
    }
    // Draws the floor range of the vertex buffer in the view's pixels.
    Frame draw_floors() {
        const int n = static_cast<int>(level.floors.size()) * 4;
        const unsigned tex = static_cast<unsigned>(CDisplay::set_texture("floors"));
        return testkit::render_capture(nullptr, [n, tex](int) {
            CDisplay::set_color({1, 1, 1, 1});
            CDisplay::render_vbo(tex, 0, n - 1, n, 0.0f);
        }, nullptr);
    }

    // The working directory of the test, removed afterwards.
    struct Folder {
        std::filesystem::path old_cwd, dir;
        void SetUp() {
            old_cwd = std::filesystem::current_path();
            std::string name = (std::filesystem::temp_directory_path() / "zentrova-level-XXXXXX").string();
            ASSERT_NE(mkdtemp(name.data()), nullptr);
            dir = name;
            std::filesystem::current_path(dir);
        }
        void TearDown() {
            std::filesystem::current_path(old_cwd);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } folder;
    CLevel level;
};

// Colour of cell (column c, image row r counted from the top) of the test
// atlas: red numbers the cell as tiles count it when the bottom row is row 0.
Pixel cell_colour(int c, int r) { return {uint8_t((3 - r) * 4 * 16 + c * 16 + 8), uint8_t(r * 64 + 32), uint8_t(c * 64 + 32), 255}; }

TEST_F(DisplayLevel, AtlasRowZeroIsTheBottomRowOfTheImage) {
    // 512 x 512, cells of 128 pixels (the inset keeps one texel of a cell
    // of that size clear of its neighbours), first image row first.
    std::vector<uint8_t> atlas;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const Pixel p = cell_colour(x / 128, y / 128);
            atlas.insert(atlas.end(), {p.r, p.g, p.b, p.a});
        }
    std::filesystem::create_directories("levels/t/gfx");
    ASSERT_TRUE(testkit::write_png("levels/t/gfx/floors.png", 512, 512, atlas));
    ASSERT_TRUE(testkit::write_png("levels/t/gfx/walls.png", 512, 512, atlas));
    struct Tile {
        int row, column, x;
    } tiles[] = {{0, 0, 40}, {0, 3, 120}, {3, 0, 200}, {1, 2, 280}};
    std::string objects;
    for (const Tile& t : tiles) {
        const std::string name = std::to_string(t.row * 10 + t.column) + "cell";
        tile_object("t", name, t.row, t.column, 30);
        objects += name + " " + std::to_string(t.x) + " 100 0 0, ";
    }
    objects.back() = ' ';
    objects[objects.size() - 2] = ';';
    testkit::write_file("levels/atlas.lev", leveltest::LevelText{.objects = objects}.text());
    std::string out = stdout_of([&] { ASSERT_EQ(level.load("atlas"), 0); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(level.floors.size(), 4u);

    const Frame f = draw_floors();
    f.save_png(::testing::TempDir() + "level_atlas.png");
    for (const Tile& t : tiles) {
        // Row 0 is the bottom row of the image, column 0 its left column.
        const Pixel want = cell_colour(t.column, 3 - t.row);
        const Pixel got = f.at(t.x, 100);
        EXPECT_TRUE(testkit::near(got, want.r, want.g, want.b, 4))
            << "tile (" << t.row << " " << t.column << "): " << testkit::to_string(got) << " want "
            << testkit::to_string(want);
        EXPECT_EQ(int(got.r) / 16, t.row * 4 + t.column) << testkit::to_string(got);
        // The whole square is the one cell: no neighbour bleeds in at the edges.
        for (int d : {-29, 29}) {
            EXPECT_TRUE(testkit::near(f.at(t.x + d, 100 + d), want.r, want.g, want.b, 4)) << t.x << " " << d;
            EXPECT_TRUE(testkit::near(f.at(t.x - d, 100 + d), want.r, want.g, want.b, 4)) << t.x << " " << d;
        }
    }
}

// The fallback level: a theme that has no gfx folder, so its sprites are
// drawn with the default atlases; tilted by 90 degrees, with one spawn point
// and one object.
TEST_F(DisplayLevel, FallbackThemeUsesTheDefaultAtlases) {
    std::vector<uint8_t> floors, walls;
    for (int i = 0; i < 32 * 32; ++i) {
        floors.insert(floors.end(), {0, 200, 0, 255});
        walls.insert(walls.end(), {0, 0, 200, 255});
    }
    std::filesystem::create_directories("gfx");
    ASSERT_TRUE(testkit::write_png("gfx/floors.png", 32, 32, floors));
    ASSERT_TRUE(testkit::write_png("gfx/walls.png", 32, 32, walls));
    testkit::write_file("levels/nosuch/mobj/lamp.mobj",
                        "solid: 1\nscale: 4\npoints: (-1 1), (1 1), (1 -1), (-1 -1);\nlayer: 2\ntype: add\n"
                        "anim: fade_loop 0 255 40 0\n6\n1 glow.png\nchildren: 1\nfloor 0 0 0\n");
    tile_object("nosuch", "floor", 2, 1, 40);
    testkit::write_file("levels/fallback.lev",
                        "size: 320 240\ntilt: 90\ntitle: Fallback\nplayers: 1-2\nbackground: 0 0 0 1\n"
                        "shadow: 0 0 0 0.5\nmusic: none\ntheme: nosuch\nspawn: 50 50 0;\nwaypoints: ;\n"
                        "pickups: 100 100 10 0, 200 100 10 1;\nobjects: lamp 160 120 0 0;\n");

    const std::string out = stdout_of([&] { ASSERT_EQ(level.load("fallback"), 0); });
    // The theme's own atlases are tried first.
    EXPECT_EQ(out, "error loading texture: levels/nosuch/gfx/floors.png\n"
                   "error loading texture: levels/nosuch/gfx/walls.png\n");
    for (const char* key : {"floors", "floors_lowres", "walls", "walls_lowres"})
        EXPECT_GE(CDisplay::set_texture(key), 0) << key;
    ASSERT_EQ(level.spawn.size(), 1u);
    EXPECT_EQ(level.spawn[0], CVector(50, 50, 0));
    EXPECT_TRUE(level.waypoints.empty());
    ASSERT_EQ(level.free_high.size(), 1u);
    EXPECT_EQ(level.free_high[0]->gfx.texture, -1);  // no gfx folder: nothing to show
    ASSERT_EQ(level.pickups.size(), 2u);
    for (const CPickup* p : level.pickups) EXPECT_FLOAT_EQ(p->ang_pos, -1.570775f);

    const Frame f = draw_floors();
    EXPECT_TRUE(testkit::near(f.at(160, 120), 0, 200, 0, 6)) << testkit::to_string(f.at(160, 120));
    EXPECT_TRUE(testkit::near(f.at(100, 120), 0, 0, 0, 2)) << testkit::to_string(f.at(100, 120));
}

}  // namespace
