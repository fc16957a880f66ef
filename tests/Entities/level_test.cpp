// The level reader without a window: level files, object files, the tile
// meshes' vertices and ranges, and unloading.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"
#include "level_fixture.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

namespace fs = std::filesystem;
using leveltest::count_kind;
using leveltest::LevelText;
using leveltest::stdout_of;

// The two insets keep a tile's texture coordinates clear of the cell's edge: e_high is expected at
// MEDIUM detail and e_low, twice as wide, at LOW. The right edge of column 0 is thus 0.25 - 1/512
// = 0.248046875 at MEDIUM and 0.25 - 1/256 = 0.24609375 at LOW.
constexpr float e_high = 1.0f / 512.0f;
constexpr float e_low = 1.0f / 256.0f;

// The buffer keeps its fill level in bytes, so dividing by the vertex size gives vertices. A tile
// takes four of them, which makes this count four times the number of tiles a level has in its
// three tile lists.
int vertices_written() { return CDisplay::vbo_offset / static_cast<int>(sizeof(VertexGL)); }

// A level in a fresh working directory; theme "t" has the floor tile "tile".
class LevelFiles : public testkit::TempDirTest {
protected:
    // The temporary folder must exist before the tile is written into it. World and buffer are
    // emptied here because both are global: the tests compare absolute counts, and leftovers of an
    // earlier test would add to them.
    void SetUp() override {
        testkit::TempDirTest::SetUp();
        testkit::WorldTest::clear_world();
        CDisplay::reset_vbo();
        global::options.gfx_settings = global::MEDIUM;
        write("levels/t/mobj/tile.mobj", leveltest::floor_tile);
    }
    // The level is unloaded before the world is cleared, while the figures and pickups it placed
    // in the global lists are still there to be taken out. The detail is put back because some
    // tests set it to LOW and a failed assertion can end them there.
    void TearDown() override {
        level.unload();
        testkit::WorldTest::clear_world();
        global::options.gfx_settings = global::MEDIUM;
        testkit::TempDirTest::TearDown();
    }
    // Paths are given relative to the test's folder, in the form the reader reports them, such as
    // levels/t/mobj/tile.mobj.
    void write(const std::string& path, const std::string& text) { testkit::write_file(dir / path, text); }
    CLevel level;
};

// The minimal complete test level (theme proto, level arena) as the game
// ships it, read from the game folder.
class LevelArena : public ::testing::Test {
protected:
    // The old directory is remembered before the change, since the level reader works with paths
    // relative to the working directory and later tests must find the one they started in.
    void SetUp() override {
        old_cwd = fs::current_path();
        fs::current_path(ZENTROVA_GAME_DIR);
        testkit::WorldTest::clear_world();
        CDisplay::reset_vbo();
        global::options.gfx_settings = global::MEDIUM;
    }
    void TearDown() override {
        level.unload();
        testkit::WorldTest::clear_world();
        global::options.gfx_settings = global::MEDIUM;
        fs::current_path(old_cwd);
    }
    CLevel level;
    fs::path old_cwd;
};

// Finds the first solid of the map centred within 0.01 of the point on both axes, or gives
// nullptr. Callers assert on the result before using it. A centre worked out through the fast sine
// can lie further off than that, which is why the gate's posts are searched with a tolerance of
// 0.05 instead.
const CFigure* solid_at(float x, float y) {
    for (const CFigure* f : figures)
        if (f->type == global::MAP && std::fabs(f->pos.x - x) < 0.01f && std::fabs(f->pos.y - y) < 0.01f) return f;
    return nullptr;
}

TEST_F(LevelArena, LoadsItsSettingsFiguresSpritesPickupsAndMeshRanges) {
    std::string out;
    // The result is carried out of the lambda and asserted afterwards: a failing ASSERT inside the
    // lambda would leave just the lambda, and the test would run on with a level that was not
    // loaded.
    int result = -1;
    out = stdout_of([&] { result = level.load("arena"); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(level.name, "arena");
    EXPECT_EQ(level.theme, "proto");
    EXPECT_EQ(level.width, 160.0f);
    EXPECT_EQ(level.height, 120.0f);
    EXPECT_FLOAT_EQ(level.background_col.r, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(level.background_col.a, 1.0f);
    EXPECT_FLOAT_EQ(level.shadow_col.a, 0.5f);
    EXPECT_EQ(level.music, "none");

    // These counts fix the mesh ranges below: 48 floors, 7 low walls and 59 walls are 114 tiles,
    // and 114 * 4 = 456 vertices.
    EXPECT_EQ(level.floors.size(), 48u);
    EXPECT_EQ(level.low_walls.size(), 7u);
    EXPECT_EQ(level.walls.size(), 59u);
    EXPECT_EQ(count_kind(global::MAP), 11);
    EXPECT_EQ(level.free_lowest.size(), 1u);
    EXPECT_EQ(level.free_low.size(), 4u);
    EXPECT_EQ(level.free_high.size(), 2u);
    EXPECT_EQ(level.free_highest.size(), 2u);
    ASSERT_EQ(level.spawn.size(), 8u);
    // The third number of a spawn point is a heading in degrees and is stored as read, not turned
    // into radians.
    EXPECT_EQ(level.spawn[0], CVector(20, 20, 315));
    EXPECT_EQ(level.spawn[7], CVector(145, 60, 90));
    ASSERT_EQ(level.waypoints.size(), 8u);
    EXPECT_EQ(level.waypoints[6], CVector(25, 95, 6));
    EXPECT_EQ(level.waypoints[7], CVector(20, 60, 100));
    ASSERT_EQ(level.pickups.size(), 4u);
    EXPECT_EQ(count_kind(global::PICKUP), 4);
    EXPECT_EQ(level.pickups[0]->pickup_type, global::AMMO);
    // The respawn time is stored as a hundred times the number in the level file, so 2000 here
    // stands for 20 there.
    EXPECT_EQ(level.pickups[0]->respawn_max, 2000);
    EXPECT_EQ(level.pickups[3]->pickup_type, global::HEALTH);
    EXPECT_EQ(level.pickups[3]->respawn_max, 3000);
    EXPECT_EQ(level.pickups[3]->pos, CVector(120, 60));

    // Ranges 0-191 floors, 192-219 low walls, 220-455 walls.
    EXPECT_EQ(vertices_written(), 456);
    ASSERT_NE(level.below_mesh, nullptr);
    ASSERT_NE(level.middle_mesh, nullptr);
    ASSERT_NE(level.above_mesh, nullptr);
    // The first floor, cell (0 0) at (10, 10), and its neighbour, cell (0 1).
    // (Child offsets go through the fast sine and cosine.)
    EXPECT_NEAR(level.below_mesh[0].x, 20.0f, 0.001f);
    // Corner 0 is the one at +x, +y and corner 2 the one at -x, -y. With its centre at (10, 10)
    // and a half side of 10, the first floor reaches from (0, 0) to (20, 20).
    EXPECT_NEAR(level.below_mesh[0].y, 20.0f, 0.001f);
    EXPECT_FLOAT_EQ(level.below_mesh[0].tx, 0.25f - e_high);
    EXPECT_NEAR(level.below_mesh[2].x, 0.0f, 0.001f);
    // Four vertices to a tile put corner 2 of the second tile at index 4 + 2 = 6. It is the left
    // bottom corner of cell (0 1), so both insets are added: to 0.25 across and to 0 upwards.
    EXPECT_FLOAT_EQ(level.below_mesh[4 + 2].tx, 0.25f + e_high);
    EXPECT_FLOAT_EQ(level.below_mesh[4 + 2].ty, e_high);

    // The pillar's tile (first low wall) is turned by 45 degrees in its
    // corners, not in its angle: corner (4, 4) lies on the y axis.
    const CParticle* pillar = level.low_walls[0];
    EXPECT_EQ(pillar->ang_pos, 0.0f);
    // A tile's type is its cell number, row * 4 + column, so 1 means cell (0 1).
    EXPECT_EQ(pillar->type, 1);
    // Turning the corner (4, 4) by 45 degrees gives (0, 4 * sqrt(2)), about (0, 5.657). Added to
    // the centre (80, 60), that is (80, 65.657). The wide tolerance allows for the approximated
    // sine and cosine.
    EXPECT_NEAR(level.middle_mesh[0].x, 80.0f, 0.05f);
    EXPECT_NEAR(level.middle_mesh[0].y, 60.0f + 4.0f * std::sqrt(2.0f), 0.05f);
    // Wedges are triangles; the gate turned by 90 degrees puts its posts at
    // (40, 54) and (40, 66), each of radius 2 * sqrt(2), turned with it.
    const CFigure* wedge = solid_at(148, 12);
    ASSERT_NE(wedge, nullptr);
    EXPECT_EQ(wedge->edge_count(), 3);
    // Degrees become radians with 6.2831 / 360, so 90 gives 1.570775 and not the closer 1.570796.
    // The tolerance of 1e-5 is narrow enough to tell the two apart.
    EXPECT_NEAR(wedge->ang_pos, 1.570775f, 1e-5f);
    for (float y : {54.0f, 66.0f}) {
        const CFigure* post = nullptr;
        for (const CFigure* f : figures)
            if (f->type == global::MAP && std::fabs(f->pos.x - 40) < 0.05f && std::fabs(f->pos.y - y) < 0.05f)
                post = f;
        ASSERT_NE(post, nullptr) << y;
        EXPECT_FLOAT_EQ(post->props.radius, 2.0f * std::sqrt(2.0f));
        EXPECT_TRUE(post->props.immovable);
        EXPECT_EQ(post->props.friction, 1.0f);
        EXPECT_EQ(post->props.elasticity, 0.2f);
    }
    const CFigure* border = solid_at(80, -5);
    ASSERT_NE(border, nullptr);
    // The radius of a solid reaches from its centre to its furthest corner. Here that corner lies
    // 85 across and 5 up, which gives sqrt(7225 + 25), about 85.15.
    EXPECT_FLOAT_EQ(border->props.radius, std::sqrt(85.0f * 85.0f + 25.0f));

    // Sprites: depth, stretch, blends and every animation word.
    const CParticle* nebula = level.free_lowest[0];
    EXPECT_EQ(nebula->pos, CVector(80, 60, -30));
    EXPECT_FLOAT_EQ(nebula->gfx.ratio, 1.33f);
    EXPECT_EQ(nebula->gfx.animation, NO_ANIM);
    EXPECT_EQ(nebula->type, global::MAP);
    const CParticle* glow = level.free_low[0];
    EXPECT_EQ(glow->gfx.blend, ADD);
    EXPECT_EQ(glow->gfx.animation, FADE_LOOP);
    EXPECT_EQ(glow->gfx.anim_pause, 50);
    EXPECT_EQ(glow->gfx.anim_pause_counter, 0);
    EXPECT_EQ(glow->gfx.anim_speed, 100);
    EXPECT_EQ(glow->gfx.fade_lower, 60.0f);
    const CParticle* pulse = level.free_low[2];
    EXPECT_EQ(pulse->gfx.animation, FORTH);
    EXPECT_EQ(pulse->gfx.frames_h, 8);
    EXPECT_EQ(pulse->gfx.frames_v, 1);
    const CParticle* fan = level.free_high[0];
    EXPECT_EQ(fan->gfx.animation, LOOP);
    EXPECT_EQ(fan->gfx.anim_speed, 5);
    EXPECT_EQ(fan->pos.z, 2.0f);
    const CParticle* ghost = level.free_high[1];
    EXPECT_EQ(ghost->gfx.animation, NO_ANIM);
    // Without an image the texture stays -1, and the sprite still takes its place in the layer's
    // list.
    EXPECT_EQ(ghost->gfx.texture, -1);
    const CParticle* beacon = level.free_highest[0];
    EXPECT_EQ(beacon->gfx.animation, FADE_FORTH);
    // The fade forth starts with its pause counter at 100, whereas the fade loop above starts at
    // 0.
    EXPECT_EQ(beacon->gfx.anim_pause_counter, 100);
    const CParticle* blinker = level.free_highest[1];
    EXPECT_EQ(blinker->gfx.animation, FADE_BACK);
    EXPECT_EQ(blinker->gfx.anim_pause, 0);
    EXPECT_EQ(blinker->pos, CVector(148, 108, 3));

    ASSERT_GE(global::message_log.messages.size(), 2u);
    EXPECT_EQ(global::message_log.messages[0].msg, "Type '/help' for list of commands.");
    EXPECT_EQ(global::message_log.messages[1].msg, "Loaded map: arena");
}

// Unloading twice, rebuilding the meshes after a change of detail, and a
// hundred loads in a row: every time the same level, nothing left over (the
// sanitizer build checks the memory).
TEST_F(LevelArena, UnloadReloadAndRepeatedLoads) {
    // The ship stands for things in the world that do not belong to the level. Unloading has to
    // leave them alone, so the sizes taken below, before the first load, are what the lists must
    // come back to.
    CFigure* ship = new CFigure(5, 5, 0, nullptr);
    figures.push_back(ship);
    CParticle* spark = new CParticle(1, 1, 1);
    spark->type = 30;
    const std::size_t figures_before = figures.size();
    const std::size_t particles_before = particles.size();

    ASSERT_EQ(level.load("arena"), 0);
    // Both vertices are copied by value, because the meshes are built anew by reload_vbo and a
    // pointer into the old ones could not be relied on for the comparison.
    const VertexGL first = level.below_mesh[0];
    const VertexGL wall = level.above_mesh[5];
    global::options.gfx_settings = global::LOW;
    level.reload_vbo();
    // Still 456: the rebuild replaces the vertices in the buffer. Had it appended them, the count
    // would be 912.
    EXPECT_EQ(vertices_written(), 456);
    EXPECT_EQ(level.below_mesh[0].x, first.x);
    EXPECT_EQ(level.above_mesh[5].y, wall.y);
    // A right edge moves left by the difference of the insets, 1/256 - 1/512 = 1/512, from
    // 0.248046875 to 0.24609375. Index 5 in the wall mesh is corner 1 of the second wall, a lower
    // edge, so its coordinate grows by the same amount.
    EXPECT_FLOAT_EQ(level.below_mesh[0].tx, first.tx - (e_low - e_high));
    EXPECT_FLOAT_EQ(level.above_mesh[5].ty, wall.ty + (e_low - e_high));
    global::options.gfx_settings = global::MEDIUM;

    // The second round unloads a level that is already empty. It must find null meshes and empty
    // lists and change nothing, which also covers a TearDown that follows an explicit unload.
    for (int twice = 0; twice < 2; ++twice) {
        level.unload();
        EXPECT_EQ(level.below_mesh, nullptr);
        EXPECT_EQ(level.above_mesh, nullptr);
        EXPECT_EQ(vertices_written(), 0);
        EXPECT_TRUE(level.floors.empty() && level.walls.empty() && level.free_low.empty());
        EXPECT_TRUE(level.spawn.empty() && level.waypoints.empty() && level.pickups.empty());
        EXPECT_EQ(count_kind(global::MAP), 0);
        EXPECT_EQ(count_kind(global::PICKUP), 0);
        EXPECT_EQ(figures.size(), figures_before);
        EXPECT_EQ(particles.size(), particles_before);
        EXPECT_EQ(level.name, "arena");  // kept for the match to go on
    }
    // The ship was first in the list before the level came and must still be first, so taking out
    // the solids does not disturb what stood before them.
    EXPECT_EQ(figures.front(), ship);

    // There is no unload between these loads, so load itself has to clear the previous level. If
    // it did not, the second round would already find 22 extra figures instead of 11.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(level.load("arena"), 0) << i;
        ASSERT_EQ(vertices_written(), 456) << i;
        ASSERT_EQ(figures.size(), figures_before + 11) << i;
        // Of the arena's particles just the 4 pickups join the global set. Its 9 free sprites (1 +
        // 4 + 2 + 2) are held by the level's layer lists alone, so they must not show up in this
        // count.
        ASSERT_EQ(particles.size(), particles_before + 4) << i;
    }
    level.unload();
    EXPECT_EQ(figures.size(), figures_before);
    EXPECT_EQ(particles.size(), particles_before);
}

// Loads two files one after the other into the same level. The second has empty lists, so anything
// kept from the first would show in its counts.
TEST_F(LevelFiles, ListsEndAtSemicolonOrAtTheEndOfTheFile) {
    LevelText with;
    write("levels/a.lev", with.text());
    ASSERT_EQ(level.load("a"), 0);
    ASSERT_EQ(level.spawn.size(), 2u);
    EXPECT_EQ(level.spawn[0], CVector(10, 20, 90));
    EXPECT_EQ(level.spawn[1], CVector(30, 40, 0));
    EXPECT_EQ(level.waypoints.size(), 2u);
    EXPECT_EQ(level.pickups.size(), 2u);
    EXPECT_EQ(level.floors.size(), 1u);

    // The last list may end at the end of the file.
    write("levels/b.lev", "size: 1 2\ntilt: 0\ntitle: B\nplayers: 2\nbackground: 0 0 0 1\nshadow: 0 0 0 1\n"
                          "music: none\ntheme: t\nspawn: ;\nwaypoints: ;\npickups: ;\nobjects: tile 1 1 0 0, tile 3 3 0 0");
    std::string out = stdout_of([&] { EXPECT_EQ(level.load("b"), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(level.floors.size(), 2u);
    EXPECT_TRUE(level.spawn.empty());
    // Two tiles give 8 vertices; the 4 of the level loaded before are gone.
    EXPECT_EQ(vertices_written(), 8);
}

// Calls get_info, which fills in the title and the player range without a load. One character
// after the colon is dropped whatever it is, so "title:Big arena" loses its B, and a carriage
// return at the end of the line is not part of the title.
TEST_F(LevelFiles, TitleAndPlayerRange) {
    struct Case {
        std::string line;
        std::string title;
    } cases[] = {{"title: Big arena\n", "Big arena"},
                 {"title:Big arena\n", "ig arena"},
                 {"title:\n", ""},
                 {"title: Big arena\r\n", "Big arena"},
                 {"title:\r\n", ""}};
    for (const Case& c : cases) {
        write("levels/i.lev", "size: 1 1\ntilt: 0\n" + c.line + "players: 4-10\nbackground: 0 0 0 1\n");
        // Both fields start with a value that no case expects, so a field that get_info left
        // untouched fails the comparison.
        level.title = "old";
        level.player_range = "old";
        level.get_info("i");
        EXPECT_EQ(level.title, c.title) << c.line;
        EXPECT_EQ(level.player_range, "4-10") << c.line;
    }
    // For a file that cannot be found the title becomes empty, but the player range keeps its last
    // value, here 4-10 from the final case above. A caller that shows the range must not take it
    // as belonging to the level asked for.
    level.get_info("missing");
    EXPECT_EQ(level.title, "");
    EXPECT_EQ(level.player_range, "4-10");
    // This file ends before its title and players lines, and the range again stays as it was.
    write("levels/short.lev", "size: 1 1\ntilt: 0\n");
    level.get_info("short");
    EXPECT_EQ(level.player_range, "4-10");
}

// Type and respawn time are cut to whole numbers before use: 1.7 becomes 1, a health station, and
// 20.9 becomes 20, stored as 20 * 100 = 2000. Rounding would have given type 2, which is refused,
// and 2100.
TEST_F(LevelFiles, PickupsCutTowardsZeroAndTurnAgainstTheTilt) {
    LevelText t;
    t.tilt = "90";
    t.pickups = "5 5 20.9 1.7, 9 9 3 0;";
    write("levels/p.lev", t.text());
    ASSERT_EQ(level.load("p"), 0);
    ASSERT_EQ(level.pickups.size(), 2u);
    const CPickup* station = level.pickups[0];
    EXPECT_EQ(station->pickup_type, global::HEALTH);
    EXPECT_EQ(station->respawn_max, 2000);
    // A station's timer starts at its full respawn time.
    EXPECT_EQ(station->spawn_timer, 2000);
    EXPECT_EQ(station->gfx.layer, 0);
    // Pickups are turned by the negative of the level's tilt: 90 degrees gives -90 * 6.2831 / 360
    // = -1.570775.
    EXPECT_FLOAT_EQ(station->ang_pos, -90.0f * 6.2831f / 360.0f);
    const CPickup* box = level.pickups[1];
    EXPECT_EQ(box->pickup_type, global::AMMO);
    EXPECT_EQ(box->respawn_max, 300);
    // Boxes lie on layer 5 and stations on layer 0. The particle set is ordered, so the lower
    // layer puts the station at its front, as checked at the end of the test.
    EXPECT_EQ(box->gfx.layer, 5);
    EXPECT_EQ(box->props.radius, 4.0f);
    EXPECT_EQ(box->type, global::PICKUP);
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(box->pos, CVector(9, 9, 0));
    // Stations are drawn beneath every other particle.
    EXPECT_EQ(*particles.begin(), station);
}

// A level that is missing or refused leaves the loaded one as it was.
TEST_F(LevelFiles, AFailedLoadKeepsTheLoadedLevel) {
    // The file levels/sub/x.lev really exists, so the failure for "sub/x" comes from the separator
    // in the name and not from a file that cannot be opened.
    write("levels/a.lev", LevelText().text());
    write("levels/sub/x.lev", LevelText().text());
    ASSERT_EQ(level.load("a"), 0);
    // The flag is raised by hand to show that a failed load does not change it either. Name,
    // lists, meshes and buffer are checked for the same reason: a load may drop the old level no
    // sooner than it knows the new one can be read.
    level.need_resetting = true;
    for (const std::string name : {"gone", "sub/x", ""}) {
        SCOPED_TRACE(name);
        std::string out = stdout_of([&] { EXPECT_EQ(level.load(name), -1); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(level.name, "a");
        EXPECT_TRUE(level.need_resetting);
        EXPECT_EQ(level.spawn.size(), 2u);
        ASSERT_EQ(level.floors.size(), 1u);
        EXPECT_NE(level.below_mesh, nullptr);
        EXPECT_EQ(vertices_written(), 4);
        EXPECT_EQ(level.pickups.size(), 2u);
        EXPECT_EQ(count_kind(global::PICKUP), 2);
    }
}

// Broken files: each prints the line it is named by (or nothing) and leaves
// a level whose lists, figures and vertex buffer agree.
TEST_F(LevelFiles, BrokenFilesPrintOneLineAndStayConsistent) {
    // One case writes its files, loads one level and compares output, result and contents. The
    // fields from load onwards have defaults, so the result is written out just where it is not 0:
    // broken contents still load, while a refused level name gives -1.
    struct Case {
        std::string what;
        // Maps a path to its text. These are written after the standard tile, so a case can
        // replace that tile by naming the same path.
        std::map<std::string, std::string> files;  // besides levels/t/mobj/tile.mobj
        std::string load = "x";
        // Holds the expected output without its final newline, which the loop adds. Cases that
        // expect two messages join them with a newline here.
        std::string line;  // expected in the output; empty: nothing printed
        std::function<void(const CLevel&)> check;
        int result = 0;
    };
    // Starts from a complete, valid level text and lets the case change one part, so that the
    // message can be traced to that part.
    auto with = [](const std::function<void(LevelText&)>& edit) {
        LevelText t;
        edit(t);
        return t.text();
    };
    // The text stops before the children line, so each user adds its own. The 2-point solid also
    // cuts off the first 9 characters, "solid: 0" and its newline, to put a solid block in their
    // place.
    const std::string tile_with = "solid: 0\nlayer: 1\ntype: tile\nanim: static\n5\n(0 1)\n";
    // Puts a carriage return before each newline. If the reader kept it, the theme would read as
    // "t" plus that character and the object files would not be found.
    std::string crlf;
    for (char c : LevelText().text()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string crlf_tile;
    for (char c : std::string("solid: 1\nscale: 2\npoints: (0 1), (1 0), (0 0);\nlayer: 1\ntype: tile\nanim: static\n"
                              "5\n(1 1)\nchildren: 0\n")) {
        if (c == '\n') crlf_tile += '\r';
        crlf_tile += c;
    }

    const Case cases[] = {
        {"empty list", {{"levels/x.lev", with([](LevelText& t) { t.spawn.assign(1, ';'); })}}, "x", "",
         [](const CLevel& l) {
             EXPECT_TRUE(l.spawn.empty());
             EXPECT_EQ(l.waypoints.size(), 2u);
             EXPECT_EQ(l.pickups.size(), 2u);
             EXPECT_EQ(l.floors.size(), 1u);
         }},
        {"missing semicolon",
         {{"levels/x.lev", with([](LevelText& t) { t.spawn = "10 20 90, 30 40 0"; })}},
         "x",
         "levels/x.lev: item 2 of 'spawn' could not be read; the rest of the file is ignored",
         [](const CLevel& l) {
             // Both spawn points stay, because the second one has its three numbers and lacks just
             // the mark after them. The lists that follow in the file are not read and remain
             // empty.
             EXPECT_EQ(l.spawn.size(), 2u);
             EXPECT_TRUE(l.waypoints.empty());
             EXPECT_TRUE(l.pickups.empty());
             EXPECT_TRUE(l.floors.empty());
         }},
        {"title with a colon",
         {{"levels/x.lev", with([](LevelText& t) { t.title = " Big: arena"; })}},
         "x",
         "levels/x.lev: 'background' could not be read; the rest of the file is ignored",
         [](const CLevel& l) {
             // The size stands before the title and is kept, while nothing from the background
             // onwards is taken.
             EXPECT_EQ(l.width, 100.0f);
             EXPECT_TRUE(l.spawn.empty());
             EXPECT_TRUE(l.floors.empty());
         }},
        {"pickup type 2",
         {{"levels/x.lev", with([](LevelText& t) { t.pickups = "50 40 20 2, 20 60 30 1;"; })}},
         "x",
         "Pickup at (50, 40) has type 2, neither ammunition (0) nor health (1); skipped",
         [](const CLevel& l) {
             // The refused pickup leaves no gap: the second one in the file becomes element 0 and
             // keeps its own type.
             ASSERT_EQ(l.pickups.size(), 1u);
             EXPECT_EQ(l.pickups[0]->pickup_type, global::HEALTH);
             EXPECT_EQ(l.floors.size(), 1u);
         }},
        {"station respawn 0",
         {{"levels/x.lev", with([](LevelText& t) { t.pickups = "50 40 0 0, 20 60 0 1;"; })}},
         "x",
         "Pickup at (20, 60): respawn 0 is outside 1..655, 1 is used",
         [](const CLevel& l) {
             ASSERT_EQ(l.pickups.size(), 2u);
             EXPECT_EQ(l.pickups[0]->respawn_max, 0);  // a box may come back at once
             // For a station the 0 is raised to the least allowed value, 1, and stored as 1 * 100
             // = 100. The box above keeps its 0 and causes no message.
             EXPECT_EQ(l.pickups[1]->respawn_max, 100);
             EXPECT_EQ(l.pickups[1]->spawn_timer, 100);
         }},
        {"self-referencing child",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "loop 10 10 0 0;"; })},
          {"levels/t/mobj/loop.mobj", tile_with + "children: 1 loop 1 0 0\n"}},
         "x",
         "levels/t/mobj/loop.mobj: objects nested deeper than 16 levels are not loaded",
         [](const CLevel& l) {
             // The first object and 16 levels of children below it make 17 tiles. Each child sits
             // 1 to the right of its parent, so the last one is at 10 + 16 = 26.
             ASSERT_EQ(l.floors.size(), 17u);
             EXPECT_EQ(l.floors[16]->pos, CVector(26, 10, 0));
         }},
        {"2-point solid",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "thin 10 10 0 0;"; })},
          {"levels/t/mobj/thin.mobj", "solid: 1\nscale: 1\npoints: (0 0), (1 1);\n" + tile_with.substr(9) +
                                          "children: 0\n"}},
         "x",
         "levels/t/mobj/thin.mobj: a solid needs at least 3 points, this one has 2; no solid is made",
         [](const CLevel& l) {
             // Just the solid is refused: the object's tile is still placed.
             EXPECT_EQ(count_kind(global::MAP), 0);
             EXPECT_EQ(l.floors.size(), 1u);
         }},
        {"tile index 20",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "far 10 10 0 0;"; })},
          {"levels/t/mobj/far.mobj", "solid: 0\nlayer: 1\ntype: tile\nanim: static\n5\n(5 0)\nchildren: 0\n"}},
         "x",
         "levels/t/mobj/far.mobj: tile (5 0) lies outside the 4 x 4 atlas",
         [](const CLevel& l) {
             ASSERT_EQ(l.floors.size(), 1u);
             // Cell (5 0) is number 5 * 4 + 0 = 20, beyond the last cell, 15. The tile is reported
             // but kept, so it still counts towards the vertices.
             EXPECT_EQ(l.floors[0]->type, 20);
         }},
        {"CRLF file",
         {{"levels/x.lev", crlf}, {"levels/t/mobj/tile.mobj", crlf_tile}},
         "x",
         "",
         [](const CLevel& l) {
             EXPECT_EQ(l.theme, "t");
             EXPECT_EQ(l.music, "none");
             ASSERT_EQ(l.spawn.size(), 2u);
             EXPECT_EQ(l.spawn[1], CVector(30, 40, 0));
             EXPECT_EQ(l.pickups.size(), 2u);
             ASSERT_EQ(l.floors.size(), 1u);
             // Cell (1 1) is number 5, while the standard tile has number 1, so this tile must
             // come from the file with carriage returns. Its solid also shows that the points were
             // read from those lines.
             EXPECT_EQ(l.floors[0]->type, 5);
             EXPECT_EQ(count_kind(global::MAP), 1);
         }},
        {"theme that climbs out of levels/",
         {{"levels/x.lev", [] {
               // The 8 characters replaced are exactly "theme: t". LevelText has no field for the
               // theme, so the finished text is edited instead.
               std::string t = LevelText().text();
               t.replace(t.find("theme: t"), 8, "theme: ../levels/t");
               return t;
           }()}},
         "x",
         "Theme '../levels/t' cannot be a file name; it is skipped",
         [](const CLevel& l) {
             // The theme stays in the level as it was written, and the pickups load because they
             // need no file of the theme.
             EXPECT_EQ(l.theme, "../levels/t");
             EXPECT_TRUE(l.floors.empty());  // its objects are not looked for
             EXPECT_EQ(l.pickups.size(), 2u);
         }},
        {"object names with a separator or a control character",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "../t/mobj/tile 10 10 0 0, tile 20 20 0 0, ti\x01le 5 5 0 0;"; })}},
         "x",
         "Object '../t/mobj/tile' cannot be a file name; it is skipped\nObject 'ti?le' cannot be a file name; it is skipped",
         [](const CLevel& l) { ASSERT_EQ(l.floors.size(), 1u); }},
        {"child name with a separator",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "parent 10 10 0 0;"; })},
          {"levels/t/mobj/parent.mobj", tile_with + "children: 2 sub\\tile 1 0 0 tile 2 0 0\n"}},
         "x",
         "Object 'sub\\tile' cannot be a file name; it is skipped",
         [](const CLevel& l) {
             ASSERT_EQ(l.floors.size(), 2u);  // the parent and its second child
             // The child at offset 2 lands at 10 + 2 = 12. That holds only if the three numbers
             // after the refused name were read past; otherwise the next name would be looked for
             // in the wrong place.
             EXPECT_EQ(l.floors[1]->pos, CVector(12, 10, 0));
         }},
        {"sprite image with a separator",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "glow 10 10 0 0;"; })},
          {"levels/t/mobj/glow.mobj",
           "solid: 0\nlayer: 1\ntype: add\nanim: static\n3\n1 ../../../gfx/logo.png\nchildren: 0\n"}},
         "x",
         "Image '../../../gfx/logo.png' cannot be a file name; it is skipped",
         [](const CLevel& l) {
             ASSERT_EQ(l.free_low.size(), 1u);  // kept, without an image
             EXPECT_EQ(l.free_low[0]->gfx.texture, -1);
         }},
        {"tile radius beyond any level",
         {{"levels/x.lev", with([](LevelText& t) { t.objects = "huge 10 10 0 0, tiny 30 30 0 0;"; })},
          {"levels/t/mobj/huge.mobj", "solid: 0\nlayer: 1\ntype: tile\nanim: static\n1e30\n(0 1)\nchildren: 0\n"},
          {"levels/t/mobj/tiny.mobj", "solid: 0\nlayer: 1\ntype: tile\nanim: static\n-5\n(0 1)\nchildren: 0\n"}},
         "x",
         "levels/t/mobj/huge.mobj: radius 1e+30 is outside 0..10000, 10000 is used\n"
         "levels/t/mobj/tiny.mobj: radius -5 is outside 0..10000, 0 is used",
         [](const CLevel& l) {
             ASSERT_EQ(l.floors.size(), 2u);
             EXPECT_EQ(l.floors[0]->props.radius, 10000.0f);
             EXPECT_EQ(l.floors[1]->props.radius, 0.0f);
             ASSERT_NE(l.below_mesh, nullptr);
             // The mesh is built from the limited radius: 10 + 10000 = 10010 for corner 0 and 10 -
             // 10000 = -9990 for corner 2. With 1e30 the centre would vanish in the rounding.
             EXPECT_NEAR(l.below_mesh[0].x, 10010.0f, 0.01f);
             EXPECT_NEAR(l.below_mesh[2].y, -9990.0f, 0.01f);
         }},
        {"name with a slash",
         {{"levels/sub/x.lev", LevelText().text()}},
         "sub/x",
         "",
         [](const CLevel& l) {
             // This level never held anything before, so its name is still empty after the
             // refusal.
             EXPECT_EQ(l.name, "");
             EXPECT_TRUE(l.spawn.empty());
         },
         -1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole folder is removed so that object files of one case cannot be found by the
        // next. The standard tile is then written first and the case's own files after it.
        fs::remove_all(dir / "levels");
        write("levels/t/mobj/tile.mobj", leveltest::floor_tile);
        for (const auto& [path, text] : c.files) write(path, text);
        // A new level for each case keeps a check from passing on contents left by the case
        // before.
        CLevel fresh;
        int result = 0;
        const std::string out = stdout_of([&] { result = fresh.load(c.load); });
        EXPECT_EQ(result, c.result);
        if (c.line.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out, c.line + "\n");
        }
        c.check(fresh);
        // Consistent: the buffer holds the tiles of the lists, every solid
        // is a polygon, every pickup is in the particle set.
        EXPECT_EQ(vertices_written(), 4 * static_cast<int>(fresh.floors.size() + fresh.low_walls.size() +
                                                            fresh.walls.size()));
        // The solids in this list all come from the current case, since SetUp cleared the world
        // and each round ends with an unload.
        for (const CFigure* f : figures) EXPECT_TRUE(f->is_solid());
        for (CPickup* p : fresh.pickups) EXPECT_EQ(particles.count(p) > 0, true);
        fresh.unload();
        EXPECT_EQ(count_kind(global::MAP), 0);
        EXPECT_EQ(count_kind(global::PICKUP), 0);
    }
}

TEST_F(LevelFiles, TileMeshFollowsTheCellAndTheDetail) {
    write("levels/t/mobj/six.mobj", "solid: 0\nlayer: 1\ntype: tile\nanim: static\n2\n(1 2)\nchildren: 0\n");
    // load_object builds its path from the theme, levels/t/mobj/six.mobj, so the theme has to be
    // set by hand when load is not used.
    level.theme = "t";
    level.load_object("six", 10, 20, 7, 0);
    ASSERT_EQ(level.floors.size(), 1u);
    EXPECT_EQ(level.floors[0]->type, 6);
    // load_object fills the lists but not the meshes; these, and the vertices in the buffer, come
    // from this call.
    level.load_to_vbo();
    // Around (10, 20) a radius of 2 gives x from 8 to 12 and y from 18 to 22. Cell (1 2) covers
    // 0.5 to 0.75 across and 0.25 to 0.5 upwards, less 1/512 on each side: 0.75 - 0.001953125 =
    // 0.748046875. These values are exact in binary, so the comparison can be exact too.
    const VertexGL want[4] = {{12, 22, 0.748046875f, 0.498046875f},
                              {12, 18, 0.748046875f, 0.251953125f},
                              {8, 18, 0.501953125f, 0.251953125f},
                              {8, 22, 0.501953125f, 0.498046875f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(level.below_mesh[k].x, want[k].x) << k;
        EXPECT_EQ(level.below_mesh[k].y, want[k].y) << k;
        EXPECT_EQ(level.below_mesh[k].tx, want[k].tx) << k;
        EXPECT_EQ(level.below_mesh[k].ty, want[k].ty) << k;
    }
    // A list without tiles gets no mesh at all, so code that reads a mesh has to allow for a null
    // pointer.
    EXPECT_EQ(level.middle_mesh, nullptr);
    EXPECT_EQ(vertices_written(), 4);

    global::options.gfx_settings = global::LOW;
    // A change of detail has no effect on a mesh until it is rebuilt. The positions stay, and the
    // inset grows to 1/256: 0.75 - 0.00390625 = 0.74609375.
    level.reload_vbo();
    EXPECT_EQ(vertices_written(), 4);
    EXPECT_EQ(level.below_mesh[0].tx, 0.75f - e_low);
    EXPECT_EQ(level.below_mesh[2].ty, 0.25f + e_low);
    EXPECT_EQ(level.below_mesh[2].x, 8.0f);

    // On layer 0 a tile leaves nothing; a sprite there is the lowest layer.
    write("levels/t/mobj/low.mobj", "solid: 0\nlayer: 0\ntype: tile\nanim: static\n2\n(1 2)\nchildren: 0\n");
    // Layers 1 to 3 have lists of their own for sprites above the lowest one. Layer 4 has none, so
    // this sprite must not end up in the highest list either.
    write("levels/t/mobj/deep.mobj", "solid: 0\nlayer: 4\ntype: add\nanim: static\n2\n1 none\nchildren: 0\n");
    level.load_object("low", 0, 0, 0, 0);
    level.load_object("deep", 0, 0, 0, 0);
    EXPECT_EQ(level.floors.size(), 1u);
    EXPECT_TRUE(level.free_lowest.empty() && level.free_highest.empty());
}

TEST_F(LevelFiles, ObjectChildrenTurnWithTheirParent) {
    write("levels/t/mobj/parent.mobj",
          "solid: 1\nscale: 2\npoints: (1 1), (-1 1), (-1 -1), (1 -1);\nlayer: 3\ntype: alpha\n"
          "anim: fade_back 0 255 30 12\n3\n2 none\nchildren: 1 kid 1 0 0\n");
    // The tile is given an animation and a sprite-like layer word on purpose: it still goes to the
    // low walls, which are the tiles of layer 2.
    write("levels/t/mobj/kid.mobj", "solid: 0\nlayer: 2\ntype: tile\nanim: loop 2 2 2\n1\n(0 0)\nchildren: 0\n");
    level.theme = "t";
    level.load_object("parent", 10, 10, 0, 90);
    ASSERT_EQ(level.free_highest.size(), 1u);
    const CParticle* sprite = level.free_highest[0];
    EXPECT_FLOAT_EQ(sprite->ang_pos, 1.570775f);
    EXPECT_FLOAT_EQ(sprite->gfx.ratio, 2.0f);
    EXPECT_EQ(sprite->gfx.anim_pause, 12);
    EXPECT_EQ(sprite->gfx.anim_pause_counter, 0);
    ASSERT_EQ(level.low_walls.size(), 1u);
    const CParticle* kid = level.low_walls[0];
    // The child's offset is turned with the parent: (1, 0) by 90 degrees becomes (0, 1), and from
    // (10, 10) that leads to (10, 11).
    EXPECT_NEAR(kid->pos.x, 10.0f, 0.01f);
    EXPECT_NEAR(kid->pos.y, 11.0f, 0.01f);
    // The turn inherited from the parent goes into a tile's corners, and its angle stays 0. A
    // sprite or a solid keeps the turn in its angle instead, so applying both to a tile would turn
    // it twice.
    EXPECT_EQ(kid->ang_pos, 0.0f);
    // Corner (+1, +1) turned by 90 degrees is (-1, +1).
    EXPECT_NEAR(kid->gfx.geometry[0].x, -1.0f, 0.01f);
    EXPECT_NEAR(kid->gfx.geometry[0].y, 1.0f, 0.01f);
    const CFigure* solid = solid_at(10, 10);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->edge_count(), 4);
    EXPECT_FLOAT_EQ(solid->props.radius, 2.0f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(solid->ang_pos, 1.570775f);
    // The solid's points are scaled but not turned: (1, 1) * 2 is (2, 2), and the 90 degrees are
    // found in ang_pos.
    EXPECT_EQ(solid->triangles[0]->a, CVector(2, 2));

    // A missing object adds nothing and says so once.
    const std::size_t before = figures.size();
    // Two calls with the same name print one line between them, so a level that uses an absent
    // object many times does not flood the output.
    std::string out = stdout_of([&] {
        level.load_object("nothing", 0, 0, 0, 0);
        level.load_object("nothing", 0, 0, 0, 0);
    });
    EXPECT_EQ(out, "levels/t/mobj/nothing.mobj: object file not found\n");
    EXPECT_EQ(figures.size(), before);
}

TEST_F(LevelFiles, TilesBeyondTheBufferAreDroppedWithOneLine) {
    // 33 rows of 1000 floor tiles: 33000, of which 32768 fit.
    std::string row = "solid: 0\nlayer: 0\ntype: group\nanim: static\n0\n(0 0)\nchildren: 1000\n";
    // Each child is placed at x = i within its row and each row at y = i, so a tile's position
    // tells its place in the order of loading. The group itself adds no tile.
    for (int i = 0; i < 1000; ++i) row += "tile " + std::to_string(i) + " 0 0\n";
    write("levels/t/mobj/row.mobj", row);
    std::string objects;
    for (int i = 0; i < 33; ++i) objects += "row 0 " + std::to_string(i) + " 0 0, ";
    objects += "tile 5 5 0 0;";
    write("levels/big.lev", LevelText{.objects = objects}.text());
    std::string out = stdout_of([&] { ASSERT_EQ(level.load("big"), 0); });
    EXPECT_EQ(out, "Level holds more than 32768 tiles; the rest are dropped\n");
    ASSERT_EQ(level.floors.size(), 32768u);
    // 32768 is 32 full rows of 1000 and 768 tiles of the next, so the last one kept is child 767
    // of row 32. The single tile at (5, 5), which comes after all rows, is dropped as well.
    EXPECT_EQ(level.floors.back()->pos, CVector(767, 32, 0));
    // The limit on tiles matches the buffer exactly: 32768 * 4 = 131072 vertices fill it to the
    // end.
    EXPECT_EQ(vertices_written(), CDisplay::vbo_vertices);
}

TEST_F(LevelFiles, BranchingChildrenStopAtTheObjectBudget) {
    // Two children naming their parent: 2^17 objects down to the depth
    // limit, more than one load places.
    write("levels/t/mobj/fork.mobj", "solid: 0\nlayer: 0\ntype: group\nanim: static\n0\n(0 0)\n"
                                     "children: 2 fork 1 0 0 fork 0 1 0\n");
    write("levels/fork.lev", LevelText{.objects = "fork 0 0 0 0, tile 5 5 0 0;"}.text());
    std::string out = stdout_of([&] { ASSERT_EQ(level.load("fork"), 0); });
    // The depth message comes first because one branch is followed to the bottom before its
    // sibling is placed. The limit is met again in many branches, yet each message appears once.
    EXPECT_EQ(out,
              "levels/t/mobj/fork.mobj: objects nested deeper than 16 levels are not loaded\n"
              "Level places more than 65536 objects; the rest are not loaded\n");
    EXPECT_TRUE(level.floors.empty());  // the tile after the fork is past the budget
    // The spawn points stand before the objects in the file, so reaching the object budget does
    // not take them away.
    EXPECT_EQ(level.spawn.size(), 2u);
}

}  // namespace
