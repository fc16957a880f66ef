// The art as a player sees it: every ship model on every shipped level's
// floor, and a firefight with the heads-up display and the scoreboard, in
// windows of 768 and 1080 lines. The frames are saved to the test-output
// folder (art_*.png) to be looked at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Entities/descriptions.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/menus.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/startup.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "testkit.hpp"

namespace {

using testkit::Frame;

struct Size {
    int w, h;
};

// How much of a ship's hull stands out from the floor under it.
struct HullContrast {
    double hull = 0, silhouette = 0;
    testkit::Frame close;  // the ship and the floor round it, enlarged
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

    // Ship `model` (the own ship, slot 0) at `at`, measured against the floor
    // under it.
    HullContrast hull_contrast(matchkit::MatchRunner& m, int model, CVector at);

    std::optional<matchkit::MatchRunner> runner;
};

// The largest change of one colour channel between two pixels, in [0, 1].
float difference(testkit::Pixel a, testkit::Pixel b) {
    return static_cast<float>(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)})) / 255.0f;
}

HullContrast DisplayArtShots::hull_contrast(matchkit::MatchRunner& m, int model, CVector at) {
    CPlayer& ship = *m.ship(0);
    ship.model = model;
    ship.give_shape(model);
    ship.pos = at;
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
    // Pixels within the outline, and those of them within 0.3 units of it:
    // the silhouette, where the dark edge line and the light rim inside it
    // lie. A pixel stands out when a colour channel changes by more than a
    // fifth of its range.
    int inside = 0, changed = 0, rim = 0, rim_changed = 0;
    const int reach = static_cast<int>(unit * 3.5f);
    for (int y = static_cast<int>(centre.y) - reach; y <= static_cast<int>(centre.y) + reach; ++y)
        for (int x = static_cast<int>(centre.x) - reach; x <= static_cast<int>(centre.x) + reach; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool in = false;
            float edge = 1e9f;
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                const CVector a = poly[j], b = poly[i];
                if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
                const CVector ab = b - a, ap = CVector(px, py) - a;
                const float t = std::clamp((ap * ab) / std::max(ab.len2(), 1e-6f), 0.0f, 1.0f);
                edge = std::min(edge, (ap - ab * t).len());
            }
            if (!in) continue;
            const bool stands_out = difference(with.at(x, y), without.at(x, y)) > 0.2f;
            ++inside;
            changed += stands_out;
            if (edge < 0.3f * unit) {
                ++rim;
                rim_changed += stands_out;
            }
        }
    HullContrast c;
    EXPECT_GT(inside, 200) << "ship" << model;
    c.hull = static_cast<double>(changed) / std::max(inside, 1);
    c.silhouette = static_cast<double>(rim_changed) / std::max(rim, 1);
    // The ship and the floor round it, four times enlarged (rows bottom-up,
    // as in every frame).
    c.close.w = c.close.h = 4 * 2 * reach;
    for (int y = 0; y < c.close.h; ++y)
        for (int x = 0; x < c.close.w; ++x) {
            const testkit::Pixel px =
                with.at(static_cast<int>(centre.x) - reach + x / 4, static_cast<int>(centre.y) - reach + y / 4);
            c.close.rgba.insert(c.close.rgba.end(), {px.r, px.g, px.b, 255});
        }
    return c;
}

// One spot in the open on a tile of each kind of floor tile the level lays:
// the middle of a tile, or of one of its quarters, where no later floor tile
// (drawn on top), no wall tile and no overhead sprite lies over a ship there
// (ships fly under overhangs and are meant to be hidden there).
std::map<int, CVector> open_floor_spots() {
    const CLevel& level = global::level;
    std::map<int, CVector> spots;
    for (size_t i = 0; i < level.floors.size(); ++i) {
        const CParticle* tile = level.floors[i];
        if (spots.count(tile->type) != 0) continue;
        const float q = tile->props.radius / 2;
        for (const CVector off : {CVector(0, 0), CVector(-q, -q), CVector(q, -q), CVector(-q, q), CVector(q, q)}) {
            const CVector at = CVector(tile->pos.x, tile->pos.y) + off;
            bool covered = false;
            for (size_t j = i + 1; j < level.floors.size(); ++j) {
                const CParticle* later = level.floors[j];
                covered = covered || (std::fabs(later->pos.x - at.x) < later->props.radius + 3 &&
                                      std::fabs(later->pos.y - at.y) < later->props.radius + 3);
            }
            for (const auto* above : {&level.low_walls, &level.walls, &level.free_high, &level.free_highest})
                for (const CParticle* p : *above)
                    covered = covered || (CVector(p->pos.x, p->pos.y) - at).len() < p->props.radius + 4;
            if (!covered) {
                spots[tile->type] = at;
                break;
            }
        }
    }
    return spots;
}

// Each ship model in turn on each kind of floor tile of each level, the view
// centred on it, drawn once with the ship and once with it hidden (shadows
// off, so only the hull counts). Of the pixels within the ship's collision
// outline, and of those along its edge, about half or more must change
// clearly: a hull that merges with the floor under it changes few.
TEST_P(DisplayArtShots, EveryShipStandsOutFromEveryFloor) {
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner& m = start(name, 1);
        global::level.shadow_col.a = 0;
        const std::map<int, CVector> spots = open_floor_spots();
        // Some tiles lie only under cover (the crucible's pit floor under its
        // grates and lamps); most of every level's lie in the open.
        std::set<int> hidden;
        for (const CParticle* tile : global::level.floors)
            if (spots.count(tile->type) == 0 && hidden.insert(tile->type).second)
                std::printf("%s: tile %d lies nowhere in the open\n", name.c_str(), tile->type);
        EXPECT_GE(spots.size() * 5, (spots.size() + hidden.size()) * 4);
        m.spawn(0);
        ASSERT_EQ(m.run(120), "");  // the spawn flash is over
        for (int model = 0; model < global::ship_models; ++model) {
            std::optional<HullContrast> worst;
            for (const auto& [cell, at] : spots) {
                const HullContrast c = hull_contrast(m, model, at);
                std::printf("%s %s ship%d on tile %d: %.0f %% of the hull and %.0f %% of its silhouette stand out\n",
                            size_name().c_str(), name.c_str(), model, cell, c.hull * 100, c.silhouette * 100);
                EXPECT_GT(c.silhouette, 0.45) << "ship" << model << " on tile " << cell;
                EXPECT_GT(c.hull, 0.45) << "ship" << model << " on tile " << cell;
                if (!worst || c.hull + c.silhouette < worst->hull + worst->silhouette) worst = c;
            }
            // The ship on the tile it stands out from least.
            ASSERT_TRUE(worst);
            worst->close.save_png(testkit::output_path("art_ship" + std::to_string(model) + "_" + name + "_" +
                                                       size_name() + ".png"));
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

// Every weapon in flight at once round the own ship, and a ship blown apart
// beside it, on every shipped level: ten ships in a ring, each holding the
// trigger of one weapon for the last steps before the frame, and a wreck
// burning out in the middle of the fight. The frames are for judging the
// projectiles and the explosion by eye; the checks only make sure that the
// scene is what it is meant to be.
TEST_P(DisplayArtShots, EveryWeaponInFlightAndAKillOnEveryLevel) {
    constexpr int gunners = 10, victim = gunners + 1, fire_from = 30, frame_at = 42;
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner& m = start(name, victim + 1);
        m.spawn_all();
        // The spawn point nearest the middle of the level.
        CVector centre = m.ship(0)->pos;
        const CVector middle(global::level.width / 2.0f, global::level.height / 2.0f);
        for (const CVector& at : global::level.spawn)
            if ((CVector(at.x, at.y) - middle).len() < (centre - middle).len()) centre = CVector(at.x, at.y);
        m.ship(0)->pos = centre;
        for (int s = 1; s <= victim; ++s) {
            CPlayer& ship = *m.ship(s);
            if (s <= 4) {
                ship.primary = global::weapons_pri[s - 1];
            } else if (s <= gunners) {
                ship.secondary = global::weapons_sec[s - 5];
                ship.secondary.ammo = ship.secondary.max_ammo;
            }
            // A ring 18 units round the own ship, each gunner aiming along
            // the ring, so that the shots cross the view; the victim sits
            // between the own ship and the ring.
            const float a = static_cast<float>(s) * 6.2831f / gunners;
            ship.pos = s == victim ? centre + CVector(9, -5) : centre + CVector(0, 18).rotate(a);
            ship.vel = CVector(0, 0);
            ship.set_ang_pos(a + 1.9f);
        }
        m.set_script([](CPlayer& ship, int slot, int step) {
            matchkit::idle()(ship, slot, step);
            if (slot == 0 || slot > gunners) return;
            // The ion converger fires when the trigger is let go.
            const bool hold = slot == 4 ? step >= 10 && step < frame_at - 3 : step >= fire_from;
            (slot <= 4 ? ship.attacking_primary : ship.attacking_secondary) = hold;
        });
        CPlayer& target = *m.ship(victim);
        target.damage(target.health + 40, global::HITSCAN, 0, m.ship(1));
        ASSERT_TRUE(target.destroyed);
        ASSERT_EQ(m.run(frame_at), "");
        // A machine-gun tracer lives only the few steps it takes to reach
        // what it hit: the frame waits for one.
        for (int wait = 0; wait < 12 && matchkit::MatchRunner::particle_count(global::MACHINEGUN_TRACE) == 0; ++wait)
            ASSERT_EQ(m.run(1), "");
        EXPECT_GT(matchkit::MatchRunner::particle_count(global::EXPLOSION), 0u);
        EXPECT_GT(matchkit::MatchRunner::particle_count(global::MACHINEGUN_TRACE), 0u);
        EXPECT_GT(matchkit::MatchRunner::particle_count(global::RAILGUN_TRACE), 0u);
        aim_camera(centre);
        testkit::render_capture(world_render, hud_render, gui_render);
        const Frame fight = testkit::render_capture(world_render, hud_render, gui_render);
        fight.save_png(testkit::output_path("art_weapons_" + name + "_" + size_name() + ".png"));
        finish();
    }
}

// Glacier's open floors as a player meets them: its eight ship models parked
// round the west wing's health station and pad and round the south-west
// corner, two of them firing rockets that trail smoke, a wreck burning, and
// the message log full of news, frags and chat, fading line by line. The
// frames (art_glacier_floors_*.png) are for judging by eye; the checks only
// make sure that the scene is what it is meant to be.
TEST_P(DisplayArtShots, GlacierFloorsWithShipsSmokeLogAndPads) {
    struct Scene {
        const char* name;
        CVector centre;
    };
    for (const Scene& scene : {Scene{"west", CVector(45, 140)}, Scene{"southwest", CVector(60, 40)}}) {
        SCOPED_TRACE(scene.name);
        style_message_log();  // its looks, as start-up gives them
        constexpr int ships = 10, wreck = 9;
        matchkit::MatchRunner& m = start("glacier", ships);
        m.spawn_all();
        for (int s = 0; s < ships; ++s) {
            CPlayer& ship = *m.ship(s);
            ship.model = s % global::ship_models;
            ship.give_shape(ship.model);
            // A ring round the middle of the view, the own ship at its centre.
            const float a = static_cast<float>(s) * 6.2831f / (ships - 1);
            ship.pos = s == 0 ? scene.centre + CVector(-8, -6) : scene.centre + CVector(0, 20).rotate(a) * 1.4f;
            ship.vel = CVector(0, 0);
            ship.set_ang_pos(a + 1.2f);
            ship.secondary = global::weapons_sec[0];
            ship.secondary.ammo = ship.secondary.max_ammo;
        }
        m.set_script([](CPlayer& ship, int slot, int step) {
            matchkit::idle()(ship, slot, step);
            ship.attacking_secondary = (slot == 3 || slot == 7) && step >= 20;
        });
        CPlayer& target = *m.ship(wreck);
        target.damage(target.health + 40, global::HITSCAN, 0, m.ship(1));
        ASSERT_TRUE(target.destroyed);
        ASSERT_EQ(m.run(60), "");
        for (const char* line : {"Loaded map: glacier", "#(100,255,100)Pilot 3 #(255,255,255)fragged Pilot 5",
                                 "#(000,255,255)[Pilot 2] cover the west pad", "#(255,100,100)Pilot 6 #(255,255,255)fragged himself!",
                                 "A new player connected", "#(000,255,255)[Player] on my way"})
            global::message_log.add(line);
        // Each line a tenth further faded than the one below it.
        for (CMessage& line : global::message_log.messages) line.timer = global::message_log.max_fadeout * 9 / 10;
        EXPECT_GT(matchkit::MatchRunner::particle_count(global::ROCKET_SMOKE), 0u);
        aim_camera(scene.centre);
        testkit::render_capture(world_render, hud_render, gui_render);
        const Frame frame = testkit::render_capture(world_render, hud_render, gui_render);
        frame.save_png(testkit::output_path(std::string("art_glacier_floors_") + scene.name + "_" + size_name() + ".png"));
        global::message_log.messages.clear();
        finish();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayArtShots, ::testing::Values(Size{1366, 768}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
