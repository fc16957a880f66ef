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
#include "Graphics/view_geometry.hpp"
#include "Interface/menus.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/startup.hpp"
#include "Loops/match_layout.hpp"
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
    testkit::Frame close;  // the ship and the floor round it
};

// A ship model and the world point it is measured at.
struct Placed {
    int model;
    CVector at;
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

    // The ships of the match in slot order take the models and places of
    // `batch` (the ships left over wait far off), all with `heading`, and
    // are measured against the floor under them, the view centred on `eye`.
    std::vector<HullContrast> hull_contrasts(matchkit::MatchRunner& m, const std::vector<Placed>& batch,
                                             CVector eye, float heading);
    int frames = 0;  // drawn so far

    std::optional<matchkit::MatchRunner> runner;
};

// The largest change of one colour channel between two pixels, in [0, 1].
float difference(testkit::Pixel a, testkit::Pixel b) {
    return static_cast<float>(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)})) / 255.0f;
}

std::vector<HullContrast> DisplayArtShots::hull_contrasts(matchkit::MatchRunner& m, const std::vector<Placed>& batch,
                                                          CVector eye, float heading) {
    std::vector<CPlayer*> used;
    for (int slot = 0; slot < global::player_slots; ++slot) {
        CPlayer* ship = m.ship(slot);
        if (ship == nullptr) continue;
        const std::size_t i = used.size();
        if (i < batch.size()) {
            ship->model = batch[i].model;
            ship->give_shape(batch[i].model);
            ship->pos = batch[i].at;
            used.push_back(ship);
        } else {
            ship->pos = CVector(-1000.0f - 20.0f * static_cast<float>(slot), -1000.0f);
        }
        ship->vel = CVector(0, 0);
        ship->set_ang_pos(heading);
        ship->set_ang_vel(0.0f);
    }
    EXPECT_EQ(used.size(), batch.size()) << "fewer ships than models to place";
    m.step();
    aim_camera(eye);
    // Each ship is seen as its own player sees it: without the health
    // outline that marks the other players' ships.
    std::vector<int> slots;
    for (CPlayer* ship : used) {
        slots.push_back(ship->outline->counter);
        ship->outline->counter = -1;
    }
    const Frame with = testkit::render_capture(world_render, nullptr, nullptr);
    for (CPlayer* ship : used) ship->waiting_for_spawn = true;
    const Frame without = testkit::render_capture(world_render, nullptr, nullptr);
    frames += 2;
    for (std::size_t i = 0; i < used.size(); ++i) {
        used[i]->waiting_for_spawn = false;
        used[i]->outline->counter = slots[i];
    }

    std::vector<HullContrast> out;
    for (CPlayer* ship : used) {
        const CVector pos = ship->pos;
        const float turned = ship->get_ang_pos();
        // Screen pixels per world unit and the outline turned as drawn.
        const CVector centre = world_to_screen(pos, eye, 0);
        const float unit = (world_to_screen(pos + CVector(1, 0), eye, 0) - centre).len();
        const CShip& s = global::ships[ship->model];
        std::vector<CVector> poly;
        for (int i = 0; i < s.tri_num; ++i) {
            const CVector p = CVector(s.pts[i].x, s.pts[i].y).rotate(turned);
            poly.push_back(world_to_screen(pos + p, eye, 0));
        }
        // Pixels within the outline, and those of them within 0.3 units of
        // it: the silhouette, where the dark edge line and the light rim
        // inside it lie. A pixel stands out when a colour channel changes by
        // more than a fifth of its range.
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
        EXPECT_GT(inside, 200) << "ship" << ship->model;
        c.hull = static_cast<double>(changed) / std::max(inside, 1);
        c.silhouette = static_cast<double>(rim_changed) / std::max(rim, 1);
        // The ship and the floor round it (rows bottom-up, as in every
        // frame).
        c.close.w = c.close.h = 2 * reach;
        c.close.rgba.reserve(static_cast<std::size_t>(c.close.w) * c.close.h * 4);
        for (int y = 0; y < c.close.h; ++y)
            for (int x = 0; x < c.close.w; ++x) {
                const testkit::Pixel px =
                    with.at(static_cast<int>(centre.x) - reach + x, static_cast<int>(centre.y) - reach + y);
                c.close.rgba.insert(c.close.rgba.end(), {px.r, px.g, px.b, 255});
            }
        out.push_back(std::move(c));
    }
    return out;
}

// A frame `k` times enlarged, each pixel a k x k square.
Frame enlarged(const Frame& f, int k) {
    Frame big;
    big.w = f.w * k;
    big.h = f.h * k;
    big.rgba.reserve(static_cast<std::size_t>(big.w) * big.h * 4);
    for (int y = 0; y < big.h; ++y)
        for (int x = 0; x < big.w; ++x) {
            const testkit::Pixel px = f.at(x / k, y / k);
            big.rgba.insert(big.rgba.end(), {px.r, px.g, px.b, 255});
        }
    return big;
}

// Whether a ship at `at`, on floor tile `index`, would lie under something
// drawn over the floor, seen from a camera over `eye`: a later floor tile
// (drawn on top), a wall tile or an overhead sprite (ships fly under
// overhangs and are meant to be hidden there). A sprite above the plane
// shows displaced away from the view's centre, the more the higher it is.
bool covered(std::size_t index, CVector at, CVector eye) {
    const CLevel& level = global::level;
    for (std::size_t j = index + 1; j < level.floors.size(); ++j) {
        const CParticle* later = level.floors[j];
        if (std::fabs(later->pos.x - at.x) < later->props.radius + 3 &&
            std::fabs(later->pos.y - at.y) < later->props.radius + 3)
            return true;
    }
    const float h = CDisplay::camera_height;
    for (const auto* above : {&level.low_walls, &level.walls, &level.free_high, &level.free_highest})
        for (const CParticle* p : *above) {
            if (p->pos.z >= h - 1.0f) return true;  // over the camera's head: anywhere
            const float k = h / (h - p->pos.z);
            const CVector seen = eye + (CVector(p->pos.x, p->pos.y) - eye) * k;
            if ((seen - at).len() < p->props.radius * k + 4) return true;
        }
    return false;
}

// The points of a floor tile a ship is measured at: its middle and the
// middles of its quarters.
std::vector<CVector> tile_points(const CParticle& tile) {
    const float q = tile.props.radius / 2;
    std::vector<CVector> points;
    for (const CVector off : {CVector(0, 0), CVector(-q, -q), CVector(q, -q), CVector(-q, q), CVector(q, q)})
        points.push_back(CVector(tile.pos.x, tile.pos.y) + off);
    return points;
}

// One spot in the open on a tile of each kind of floor tile the level lays:
// the middle of a tile, or of one of its quarters, where nothing covers a
// ship seen from a camera over it.
std::map<int, CVector> open_floor_spots() {
    const CLevel& level = global::level;
    std::map<int, CVector> spots;
    for (size_t i = 0; i < level.floors.size(); ++i) {
        const CParticle* tile = level.floors[i];
        if (spots.count(tile->type) != 0) continue;
        for (const CVector& at : tile_points(*tile)) {
            if (!covered(i, at, at)) {
                spots[tile->type] = at;
                break;
            }
        }
    }
    return spots;
}

// Places for ship models on floor tiles of `kind`, in one view centred on
// `eye`: points of the tiles of that kind where nothing covers a ship, a
// ship's measured square and its sprite lie on screen, and no other ship
// comes within 10 units (a ship's sprite reaches under 5 units from its
// middle, its outline 3). The quarters come before the middles, which leave
// no room for them, and the nearest before the farther ones.
std::vector<CVector> places_in_view(int kind, CVector eye) {
    const CLevel& level = global::level;
    const CVector centre = world_to_screen(eye, eye, 0);
    const float unit = (world_to_screen(eye + CVector(1, 0), eye, 0) - centre).len();
    const float margin = unit * 5.0f;
    std::vector<std::pair<bool, CVector>> candidates;  // (a middle, the point)
    for (std::size_t i = 0; i < level.floors.size(); ++i) {
        if (level.floors[i]->type != kind) continue;
        const std::vector<CVector> points = tile_points(*level.floors[i]);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const CVector at = points[k];
            const CVector px = world_to_screen(at, eye, 0);
            if (px.x < margin || px.y < margin || px.x > CDisplay::width() - margin ||
                px.y > CDisplay::height() - margin)
                continue;
            if (!covered(i, at, eye)) candidates.push_back({k == 0, at});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return b.first;
        return (a.second - eye).len2() < (b.second - eye).len2();
    });
    std::vector<CVector> places;
    for (const auto& [middle, at] : candidates)
        if (std::all_of(places.begin(), places.end(), [&](CVector p) { return (p - at).len() >= 10.0f; }))
            places.push_back(at);
    return places;
}

// The view over floor tiles of `kind` that holds the most places for ships
// (as many as there are models at most), centred on a point of such a tile
// in the open: its centre and the places.
std::pair<CVector, std::vector<CVector>> best_view(int kind) {
    const CLevel& level = global::level;
    std::pair<CVector, std::vector<CVector>> best;
    for (std::size_t i = 0; i < level.floors.size(); ++i) {
        if (level.floors[i]->type != kind) continue;
        for (const CVector& eye : tile_points(*level.floors[i])) {
            if (covered(i, eye, eye)) continue;
            std::vector<CVector> places = places_in_view(kind, eye);
            if (places.size() > best.second.size()) best = {eye, std::move(places)};
            if (best.second.size() >= static_cast<std::size_t>(global::ship_models)) return best;
        }
    }
    return best;
}

// Each ship model on each kind of floor tile of each level, drawn once with
// the ships and once with them hidden (shadows off, so only the hull
// counts). The models share the frames: each stands in the open on a tile
// of the kind (its middle or the middle of a quarter), as many as there is
// room for in one view. Of the pixels within a ship's collision outline,
// and of those along its edge, about half or more must change clearly: a
// hull that merges with the floor under it changes few.
TEST_P(DisplayArtShots, EveryShipStandsOutFromEveryFloor) {
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner& m = start(name, global::ship_models);
        global::level.shadow_col.a = 0;
        m.spawn_all();
        ASSERT_EQ(m.run(120), "");  // the spawn flash is over
        const float heading = m.ship(0)->get_ang_pos();
        const std::map<int, CVector> spots = open_floor_spots();
        // Some tiles lie only under cover (the crucible's pit floor under its
        // grates and lamps); most of every level's lie in the open.
        std::set<int> hidden;
        for (const CParticle* tile : global::level.floors)
            if (spots.count(tile->type) == 0 && hidden.insert(tile->type).second)
                std::printf("%s: tile %d lies nowhere in the open\n", name.c_str(), tile->type);
        EXPECT_GE(spots.size() * 5, (spots.size() + hidden.size()) * 4);
        std::map<int, std::optional<HullContrast>> worst;
        std::size_t measured = 0;
        const int frames_before = frames;
        aim_camera(m.ship(0)->pos);  // the view's scale, for the places on screen
        for (const auto& spot : spots) {
            const int cell = spot.first;
            const auto [eye, places] = best_view(cell);
            ASSERT_FALSE(places.empty()) << "tile " << cell;
            for (int first = 0; first < global::ship_models; first += static_cast<int>(places.size())) {
                std::vector<Placed> batch;
                for (int model = first; model < global::ship_models && batch.size() < places.size(); ++model)
                    batch.push_back({model, places[batch.size()]});
                const std::vector<HullContrast> got = hull_contrasts(m, batch, eye, heading);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const HullContrast& c = got[i];
                    const int model = batch[i].model;
                    std::printf("%s %s ship%d on tile %d: %.0f %% of the hull and %.0f %% of its silhouette stand out\n",
                                size_name().c_str(), name.c_str(), model, cell, c.hull * 100, c.silhouette * 100);
                    EXPECT_GT(c.silhouette, 0.45) << "ship" << model << " on tile " << cell;
                    EXPECT_GT(c.hull, 0.45) << "ship" << model << " on tile " << cell;
                    std::optional<HullContrast>& w = worst[model];
                    if (!w || c.hull + c.silhouette < w->hull + w->silhouette) w = c;
                    ++measured;
                }
            }
        }
        EXPECT_EQ(measured, spots.size() * global::ship_models);
        std::printf("%s %s: %zu ships on their floors in %d frames\n", size_name().c_str(), name.c_str(), measured,
                    frames - frames_before);
        // Each ship on the tile it stands out from least, four times enlarged.
        for (int model = 0; model < global::ship_models; ++model) {
            ASSERT_TRUE(worst[model]) << "ship" << model;
            enlarged(worst[model]->close, 4)
                .save_png(testkit::output_path("art_ship" + std::to_string(model) + "_" + name + "_" + size_name() +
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
        const s_board_layout board = scoreboard_layout();
        global::show_score = false;
        // The scoreboard is there and covers only its own columns: its panel
        // (drawn at its scale from the middle of its bottom edge, with its
        // frame) and the time, frame-rate and ping lines beside it. (Where it
        // leaves out a loadout window it has no room beside, that window's
        // place changes too.)
        const float middle = board.x + board.w / 2, half = board.w * board.scale / 2 + 2;
        const float left = std::min(middle - half, board.clock_x) - 4;
        const float right = std::max(middle + half, board.clock_x + 220 * board.clock_scale) + 4;
        int differ = 0, outside = 0;
        for (int y = 0; y < fight.h; ++y)
            for (int x = 0; x < fight.w; ++x) {
                const testkit::Pixel a = fight.at(x, y), b = scores.at(x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
                ++differ;
                outside += static_cast<float>(x) < left || static_cast<float>(x) > right;
            }
        EXPECT_GT(differ, 20000);
        if (!board.hides_loadout[0] && !board.hides_loadout[1]) {
            EXPECT_EQ(outside, 0) << "the board's columns " << left << " to " << right;
        }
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
