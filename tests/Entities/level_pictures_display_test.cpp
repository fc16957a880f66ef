// Every shipped level drawn from high above with the game's own drawing:
// backdrop, free layers and tile meshes in the world pass's order, then the
// solids outlined and the spawn points, waypoints and pickups marked. The
// pictures go to <build>/test-output/level-pictures/<level>.png for a look; the test
// checks that each level's theme images reached its sprites and atlases.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "Basic/figure.hpp"
#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Pixel;

const fs::path game_dir = ZENTROVA_GAME_DIR;

class DisplayShippedLevels : public testkit::DisplayWindowOf<1200, 960> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        testkit::WorldTest::clear_world();
        old_cwd = fs::current_path();
        fs::current_path(game_dir);
    }
    void TearDown() override {
        global::level.unload();
        testkit::WorldTest::clear_world();
        fs::current_path(old_cwd);
        testkit::DisplayWindowTest::TearDown();
    }
    fs::path old_cwd;
};

void display_all(const std::vector<CParticle*>& layer) {
    for (CParticle* p : layer) p->display(0);
}

void mark(float x, float y, float size, s_color c, float angle = 0) {
    CDisplay::draw_tex(x, y, size, size, c, -1, ALPHA, angle);
}

// The level in the world pass's order, without ships and effects.
void draw_level(int) {
    CLevel& lv = global::level;
    const int f = static_cast<int>(lv.floors.size()), l = static_cast<int>(lv.low_walls.size()),
              w = static_cast<int>(lv.walls.size());
    CDisplay::draw_box(-2000, -2000, 4000, 4000, lv.background_col);
    display_all(lv.free_lowest);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    CDisplay::render_vbo(CDisplay::set_texture("floors"), 0, 4 * f - 1, 4 * f, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    display_all(lv.free_low);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    CDisplay::render_vbo(CDisplay::set_texture("walls"), 4 * f, 4 * (f + l) - 1, 4 * l, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (CPickup* p : lv.pickups)
        mark(p->pos.x, p->pos.y, p->pickup_type == global::HEALTH ? 8 : 5,
             p->pickup_type == global::HEALTH ? CDisplay::color(0.2f, 1, 0.4f, 0.8f) : CDisplay::color(1, 0.7f, 0.1f, 0.8f));
    display_all(lv.free_high);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    CDisplay::render_vbo(CDisplay::set_texture("walls"), 4 * (f + l), 4 * (f + l + w) - 1, 4 * w, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    display_all(lv.free_highest);
    // Solids outlined in red over everything.
    for (CFigure* fig : figures)
        if (fig->type == global::MAP) {
            fig->set_gfx(-1, CDisplay::color(1, 0, 0, 0.12f), true, CDisplay::color(1, 0.1f, 0.1f, 1));
            fig->display();
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
    // Spawn points: a white dart along the heading; waypoints: cyan squares.
    for (const CVector& s : lv.spawn) {
        const float a = s.z * 3.1415f / 180;
        mark(s.x, s.y, 3, CDisplay::color(1, 1, 1, 1), a);
        mark(s.x - 3 * std::sin(a), s.y + 3 * std::cos(a), 1.5f, CDisplay::color(1, 1, 1, 1), a);
    }
    for (const CVector& p : lv.waypoints) mark(p.x, p.y, 2.5f, CDisplay::color(0.2f, 0.9f, 1, 1));
}

TEST_F(DisplayShippedLevels, TopDownPicturesShowTheThemes) {
    const fs::path out = fs::path(ZENTROVA_TEST_OUTPUT_DIR) / "level-pictures";
    fs::create_directories(out);
    // Sprites that draw nothing on purpose: the arena's `none` sprite.
    const std::map<std::string, int> untextured = {{"arena", 1}, {"crucible", 0}, {"glacier", 0}};
    for (const auto& [name, blank] : untextured) {
        SCOPED_TRACE(name);
        ASSERT_EQ(global::level.load(name), 0);
        CLevel& lv = global::level;
        int without = 0;
        for (auto* layer : {&lv.free_lowest, &lv.free_low, &lv.free_high, &lv.free_highest})
            for (CParticle* p : *layer) without += p->gfx.texture == -1;
        EXPECT_EQ(without, blank);
        // The theme's own atlases were read (not the defaults in gfx/).
        EXPECT_GE(CDisplay::set_texture("levels/" + lv.theme + "/gfx/floors.png"), 0);
        EXPECT_GE(CDisplay::set_texture("levels/" + lv.theme + "/gfx/walls.png"), 0);

        // High enough to see the whole level: the view spans 4/3 of the distance.
        const float dist = std::max(lv.height + 30, (lv.width + 30) * height / width) * 0.75f;
        CDisplay::set_view_camera(0, CVector(-lv.width / 2, -lv.height / 2, -dist), 0);
        const Frame f = testkit::render_capture(draw_level, nullptr, nullptr);
        ASSERT_TRUE(f.save_png((out / (name + ".png")).string()));
        // The middle of the level is floor, not the backdrop colour.
        const Pixel c = f.at(width / 2 + 7, height / 2 + 23);
        const s_color bg = lv.background_col;
        EXPECT_FALSE(testkit::near(c, static_cast<int>(bg.r * 255), static_cast<int>(bg.g * 255),
                                   static_cast<int>(bg.b * 255), 6))
            << testkit::to_string(c);
        global::level.unload();
        testkit::WorldTest::clear_world();
    }
}

}  // namespace
