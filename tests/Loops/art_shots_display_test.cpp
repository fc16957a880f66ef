// The art as a player sees it: every ship model on every shipped level's
// floor, and a firefight with the heads-up display and the scoreboard, in
// windows of 768 and 1080 lines. The frames are saved to the test-output
// folder (art_*.png) to be looked at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "Entities/descriptions.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/menus.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "testkit.hpp"

namespace {

using testkit::Frame;

struct Size {
    int w, h;
};

class DisplayArtShots : public testkit::DisplayWindowTest, public ::testing::WithParamInterface<Size> {
protected:
    DisplayArtShots() {
        width = GetParam().w;
        height = GetParam().h;
    }
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        ASSERT_EQ(matchkit::load_game_assets(), 0);
        descriptions();
    }
    void TearDown() override {
        finish();
        global::show_score = false;
        global::options.restore();
        testkit::DisplayWindowTest::TearDown();
    }

    matchkit::MatchRunner& start(const std::string& level, int ships) {
        matchkit::Config c;
        c.level = level;
        c.ships = ships;
        c.seed = 11;
        runner.emplace(c);
        global::options.gfx_settings = 1;
        EXPECT_EQ(runner->start(), 0);
        runner->set_script(matchkit::idle());
        // The menu windows (the scoreboard among them) after the runner has
        // set up the local players, whose loadout windows they include.
        menus::init_windows();
        return *runner;
    }
    // Ends the match: the windows go first, while the local players still
    // hold their loadout windows.
    void finish() {
        menus::free_windows();
        runner.reset();
    }

    // Centres view 0 on the world point p, as the logic step does.
    static void aim_camera(CVector p) {
        global::local_pdata[0].camera = CVector(-p.x, -p.y, -55.0f);
        global::local_pdata[0].camera_off = CVector(0, 0);
        CDisplay::set_view_camera(0, global::local_pdata[0].camera, static_cast<float>(global::level.tilt));
    }

    std::string size_name() const { return std::to_string(width) + "x" + std::to_string(height); }

    std::optional<matchkit::MatchRunner> runner;
};

float luma(testkit::Pixel p) { return (0.299f * p.r + 0.587f * p.g + 0.114f * p.b) / 255.0f; }

// Each ship model in turn on each spawn point of each level, the view
// centred on it, drawn once with the ship and once with it moved out of
// sight (shadows off, so only the hull counts). Of the pixels within the
// ship's collision outline, most must change clearly: a hull that merges
// with the floor under it changes few.
TEST_P(DisplayArtShots, EveryShipStandsOutFromEveryFloor) {
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner& m = start(name, 1);
        global::level.shadow_col.a = 0;
        // Spawn points in the open: not under a wall tile or an overhead
        // sprite (ships fly under overhangs and are meant to be hidden there).
        std::vector<CVector> spawns;
        for (const CVector& at : global::level.spawn) {
            bool covered = false;
            for (const auto* above : {&global::level.walls, &global::level.free_high, &global::level.free_highest})
                for (const CParticle* p : *above)
                    covered = covered || (CVector(p->pos.x, p->pos.y) - CVector(at.x, at.y)).len() < p->props.radius + 3;
            if (!covered) spawns.push_back(at);
        }
        ASSERT_GE(spawns.size(), 2u);
        m.spawn(0);
        ASSERT_EQ(m.run(120), "");  // the spawn flash is over
        CPlayer& ship = *m.ship(0);
        for (int model = 0; model < global::ship_models; ++model) {
            const CVector at = spawns[static_cast<size_t>(model) % spawns.size()];
            ship.model = model;
            ship.give_shape(model);
            ship.pos = CVector(at.x, at.y);
            ship.vel = CVector(0, 0);
            m.step();
            const CVector pos = ship.pos;
            const float heading = ship.get_ang_pos();
            aim_camera(pos);
            const Frame with = testkit::render_capture(world_render, nullptr, nullptr);
            ship.waiting_for_spawn = true;
            const Frame without = testkit::render_capture(world_render, nullptr, nullptr);
            ship.waiting_for_spawn = false;

            // Screen pixels per world unit and the outline turned as drawn.
            const CVector centre = world_to_screen(pos, pos, 0);
            const float unit = (world_to_screen(pos + CVector(1, 0), pos, 0) - centre).len();
            const CShip& s = global::ships[model];
            std::vector<CVector> poly;
            for (int i = 0; i < s.tri_num; ++i) {
                const CVector p = CVector(s.pts[i].x, s.pts[i].y).rotate(heading);
                poly.push_back(world_to_screen(pos + p, pos, 0));
            }
            int inside = 0, changed = 0;
            const int reach = static_cast<int>(unit * 3.5f);
            for (int y = static_cast<int>(centre.y) - reach; y <= static_cast<int>(centre.y) + reach; ++y)
                for (int x = static_cast<int>(centre.x) - reach; x <= static_cast<int>(centre.x) + reach; ++x) {
                    bool in = false;
                    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
                        if ((poly[j].y > y + 0.5f) != (poly[i].y > y + 0.5f) &&
                            x + 0.5f < poly[j].x + (y + 0.5f - poly[j].y) * (poly[i].x - poly[j].x) /
                                                      (poly[i].y - poly[j].y))
                            in = !in;
                    if (!in) continue;
                    ++inside;
                    // Frames are stored bottom-up.
                    const int fy = with.h - 1 - y;
                    changed += std::fabs(luma(with.at(x, fy)) - luma(without.at(x, fy))) > 0.15f;
                }
            ASSERT_GT(inside, 200) << "ship" << model;
            const double share = static_cast<double>(changed) / inside;
            std::printf("%s %s ship%d: %.0f %% of the hull stands out\n", size_name().c_str(), name.c_str(), model,
                        share * 100);
            EXPECT_GT(share, 0.4) << "ship" << model;
            // The ship and the floor round it, four times enlarged.
            Frame close;
            close.w = close.h = 4 * 2 * reach;
            for (int y = 0; y < close.h; ++y)
                for (int x = 0; x < close.w; ++x) {
                    const testkit::Pixel px = with.at(static_cast<int>(centre.x) - reach + x / 4,
                                                      with.h - 1 - (static_cast<int>(centre.y) + reach - y / 4));
                    close.rgba.insert(close.rgba.end(), {px.r, px.g, px.b, 255});
                }
            close.save_png(testkit::output_path("art_ship" + std::to_string(model) + "_" + name + "_" + size_name() +
                                                ".png"));
        }
        finish();
    }
}

// A firefight on every shipped level round the own ship, with the HUD, and
// the same moment with the scoreboard open.
TEST_P(DisplayArtShots, FirefightWithHudAndScoreboardOnEveryLevel) {
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        const int ships = name == matchkit::largest_level() ? 16 : 8;
        matchkit::MatchRunner& m = start(name, ships);
        m.set_script(matchkit::wander(true, true));
        m.spawn_all();
        for (int s = 1; s < ships; ++s)
            m.ship(s)->pos = m.ship(0)->pos + CVector(0, 10).rotate(static_cast<float>(s) * 0.9f) * (1.0f + s % 3);
        ASSERT_EQ(m.run(160), "");
        // A first frame sets the per-frame titles of the windows (the
        // loadout window's weapon names when the own ship is down).
        testkit::render_capture(world_render, hud_render, gui_render);
        const Frame fight = testkit::render_capture(world_render, hud_render, gui_render);
        fight.save_png(testkit::output_path("art_fight_" + name + "_" + size_name() + ".png"));
        global::show_score = true;
        const Frame scores = testkit::render_capture(world_render, hud_render, gui_render);
        scores.save_png(testkit::output_path("art_scores_" + name + "_" + size_name() + ".png"));
        global::show_score = false;
        // The scoreboard is there and covers only the middle of the window:
        // its panel and the time, frame-rate and ping lines beside it.
        int differ = 0, outside = 0;
        for (int y = 0; y < fight.h; ++y)
            for (int x = 0; x < fight.w; ++x) {
                const testkit::Pixel a = fight.at(x, y), b = scores.at(x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
                ++differ;
                outside += std::abs(x - fight.w / 2) > 320;
            }
        EXPECT_GT(differ, 20000);
        EXPECT_EQ(outside, 0);
        finish();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayArtShots, ::testing::Values(Size{1366, 768}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
