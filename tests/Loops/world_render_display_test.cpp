// The world and the heads-up display of a match drawn in a real window with
// the game's textures and fonts, checked by reading the pixels back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Pixel;

// The probe level's floor atlas: in every 2 x 2 block of texels the last
// one (odd column, odd row) is colour B, the other three colour A. The
// half-resolution twin keeps only those last texels, so a floor drawn from
// it is B all over, one drawn from the full atlas mostly A.
constexpr Pixel colour_a{220, 60, 30, 255};
constexpr Pixel colour_b{40, 200, 120, 255};

// A window of 800 x 600 with the game's textures and fonts; a match runs on
// a shipped level or on the probe level written into a temporary folder.
class DisplayWorld : public testkit::DisplayWindowOf<800, 600> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        ASSERT_EQ(matchkit::load_game_assets(), 0);
    }
    void TearDown() override {
        runner.reset();
        global::show_hud = true;
        global::options.restore();
        if (!probe_dir.empty()) {
            std::error_code ec;
            fs::remove_all(probe_dir, ec);
        }
        testkit::DisplayWindowTest::TearDown();
    }

    // Writes the probe level: 100 x 80 units, magenta background, one floor
    // tile of 160 units square over all of it, spawn points, the given
    // pickups and tilt; `more` adds objects, the floor's texels get alpha
    // `floor_alpha` and the background's alpha is `background_alpha`.
    std::string write_probe(const std::string& pickups = "", int tilt = 0, const std::string& more = "",
                            uint8_t floor_alpha = 255, int background_alpha = 255) {
        if (probe_dir.empty()) {
            std::string name = (fs::temp_directory_path() / "zentrova-world-XXXXXX").string();
            if (mkdtemp(name.data()) == nullptr) return "";
            probe_dir = name;
        }
        std::vector<uint8_t> atlas;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const Pixel p = (x % 2 == 1 && y % 2 == 1) ? colour_b : colour_a;
                atlas.insert(atlas.end(), {p.r, p.g, p.b, floor_alpha});
            }
        fs::create_directories(probe_dir / "levels/t/gfx");
        if (!testkit::write_png((probe_dir / "levels/t/gfx/floors.png").string(), 512, 512, atlas)) return "";
        const std::vector<uint8_t> clear(512 * 512 * 4, 0);
        if (!testkit::write_png((probe_dir / "levels/t/gfx/walls.png").string(), 512, 512, clear)) return "";
        testkit::write_file(probe_dir / "levels/t/mobj/ground.mobj",
                            "solid: 0\nlayer: 1\ntype: tile\nanim: static\n80\n(0 0)\nchildren: 0\n");
        testkit::write_file(probe_dir / "levels/probe.lev",
                            "size: 100 80\ntilt: " + std::to_string(tilt) +
                                "\ntitle: Probe\nplayers: 2-4\nbackground: 255 0 255 " +
                                std::to_string(background_alpha) + "\n"
                                "shadow: 0 0 0 0.5\nmusic: none\ntheme: t\n"
                                "spawn: 50 40 0, 30 40 0, 70 40 0, 50 20 0;\n"
                                "waypoints: 15 15 0, 60 60 100;\npickups: " +
                                (pickups.empty() ? std::string(";") : pickups) + "\nobjects: ground 50 40 0 0" + more + ";\n");
        return probe_dir.string();
    }

    // A match of `ships` ships on the probe level written to `dir`.
    static matchkit::Config probe_match(const std::string& dir, int ships) {
        matchkit::Config c;
        c.level = "probe";
        c.dir = dir;
        c.ships = ships;
        return c;
    }

    // Starts a match; `dir` empty runs on the shipped levels.
    matchkit::MatchRunner& start(matchkit::Config c, int detail = 1) {
        runner.emplace(c);
        global::options.gfx_settings = detail;
        EXPECT_EQ(runner->start(), 0);
        runner->set_script(matchkit::idle());
        return *runner;
    }

    // Centres view 0 on the world point (x, y) with the camera `depth` units
    // above the plane, as the logic step does.
    static void aim_camera(float x, float y, float depth = 55.0f) {
        global::local_pdata[0].camera = CVector(-x, -y, -depth);
        global::local_pdata[0].camera_off = CVector(0, 0);
        CDisplay::change_view(0, 0, 0, CDisplay::width(), CDisplay::height());
        CDisplay::set_view_camera(0, global::local_pdata[0].camera, static_cast<float>(global::level.tilt));
    }

    static Frame draw(bool hud = true) { return testkit::render_capture(world_render, hud ? hud_render : nullptr, nullptr); }

    std::optional<matchkit::MatchRunner> runner;
    fs::path probe_dir;
};

// Pixels of a w x h block centred at (cx, cy) that are within `tol` of c.
int count_near(const Frame& f, int cx, int cy, int w, int h, Pixel c, int tol = 10) {
    int n = 0;
    for (int y = cy - h / 2; y < cy - h / 2 + h; ++y)
        for (int x = cx - w / 2; x < cx - w / 2 + w; ++x) n += testkit::near(f.at(x, y), c.r, c.g, c.b, tol);
    return n;
}

// Sum of the three channels over a (2r + 1) square.
int brightness(const Frame& f, int cx, int cy, int r) {
    int sum = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const Pixel p = f.at(x, y);
            sum += p.r + p.g + p.b;
        }
    return sum;
}

// Mean of one channel over the frame.
double mean(const Frame& f, int channel) {
    double sum = 0;
    for (size_t i = static_cast<size_t>(channel); i < f.rgba.size(); i += 4) sum += f.rgba[i];
    return sum / (f.rgba.size() / 4);
}

// A plain white marker square of `radius` at (x, y), drawn as an effect.
CParticle* marker(float x, float y, float radius) {
    if (CDisplay::set_texture("test_white") == -1) {
        const std::string file = testkit::output_path("white.png");
        testkit::write_png(file, 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        CDisplay::load_texture(file, "test_white", false);
    }
    auto* p = new CParticle(x, y, radius);
    p->type = global::SPARK;
    p->set_gfx(CDisplay::set_texture("test_white"), {1, 1, 1, 1}, ALPHA);
    return p;
}

TEST_F(DisplayWorld, FloorIsDrawnInWhiteFromTheAtlasOfTheDetailSetting) {
    struct Case {
        int detail;
        Pixel expect;      // the colour most floor pixels have
        int min_share;     // percent of the sampled pixels at least
        float camera_x;    // 100: the right fifth of the view lies past the floor's edge
        int background_alpha;
    } cases[] = {{0, colour_b, 99, 50, 255}, {1, colour_a, 15, 50, 255}, {1, colour_a, 15, 100, 200},
                 {0, colour_b, 99, 100, 200}};
    for (const Case& c : cases) {
        const std::string name = "detail" + std::to_string(c.detail) + (c.camera_x > 50 ? "_edge" : "");
        SCOPED_TRACE(name);
        matchkit::Config config = probe_match(write_probe("", 0, "", 255, c.background_alpha), 1);
        start(config, c.detail);
        aim_camera(c.camera_x, 40);
        const Frame f = draw(false);
        f.save_png(testkit::output_path("world_floor_" + name + ".png"));
        if (c.camera_x > 50) {
            // Past the edge the translucent background is drawn (in its own
            // colour) before the floor, which stays white-lit all the same.
            const Pixel past = f.at(780, 300);
            EXPECT_TRUE(past.r > 150 && past.g < 40 && past.b > 150) << testkit::to_string(past);
        }
        // The background colour (magenta) must not tint the floor.
        const int share = count_near(f, 400, 300, 400, 300, c.expect, 12) * 100 / (400 * 300);
        EXPECT_GE(share, c.min_share) << "centre " << testkit::to_string(f.at(400, 300));
        if (c.detail == 1) {
            EXPECT_LT(count_near(f, 400, 300, 400, 300, colour_b, 12) * 100 / (400 * 300), 10);
            EXPECT_GT(mean(f, 0), mean(f, 1) + 50);  // A's red over B's green
        }
        runner.reset();
    }
}

// A floor tile reaching billions of units past the view (as a level file
// may make one) still counts as covering it, and nothing overflows.
TEST_F(DisplayWorld, AFloorTileReachingFarPastTheViewCoversIt) {
    matchkit::Config config = probe_match(write_probe(), 1);
    start(config, 0);
    ASSERT_EQ(global::level.floors.size(), 1u);
    constexpr float far = 3e9f;
    global::level.floors[0]->gfx.geometry = {CVector(60, 60), CVector(60, -far), CVector(-far, -far), CVector(-far, 60)};
    global::level.reload_vbo();
    aim_camera(50, 40);
    const Frame f = draw(false);
    EXPECT_GE(count_near(f, 400, 300, 200, 200, colour_b, 12), 200 * 200 * 99 / 100)
        << testkit::to_string(f.at(400, 300));
}

TEST_F(DisplayWorld, NothingIsDrawnOutsideAMatch) {
    matchkit::Config config = probe_match(write_probe(), 1);
    start(config, 0);
    aim_camera(50, 40);
    struct Case {
        int state;
        bool drawn;
    } cases[] = {{global::MAINMENU, false}, {global::AWAITING_LEVEL, false}, {global::GAME, true},
                 {global::WINNER, true}};
    for (const Case& c : cases) {
        global::game_state = c.state;
        const Frame f = draw(false);
        EXPECT_EQ(count_near(f, 400, 300, 800, 600, colour_b, 12) > 800 * 600 / 2, c.drawn) << c.state;
        if (!c.drawn) {
            EXPECT_TRUE(testkit::near(f.at(400, 300), 0, 0, 0, 0)) << testkit::to_string(f.at(400, 300));
        }
    }
}

// Where a marker in the world is drawn agrees with world_to_screen at both
// camera depths of a match and with the level turned.
TEST_F(DisplayWorld, WorldToScreenFollowsTheCameraDepthAndTilt) {
    struct Case {
        float depth;
        int tilt;
        float dx, dy;  // marker offset from the view centre in world units
    } cases[] = {{55, 0, 15, 8}, {50, 0, 15, 8}, {50, 0, -20, -12}, {55, 30, 15, 8}, {55, -90, -6, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " tilt " + std::to_string(c.tilt));
        matchkit::Config config = probe_match(write_probe("", c.tilt), 1);
        start(config, 0);
        aim_camera(50, 40, c.depth);
        CParticle* dot = marker(50 + c.dx, 40 + c.dy, 0.5f);
        const Frame f = draw(false);
        // Centre of the white pixels.
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if (testkit::near(f.at(x, y), 255, 255, 255, 20)) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        ASSERT_GT(n, 20);
        const CVector want = world_to_screen(dot->pos, CVector(50, 40), 0);
        EXPECT_NEAR(sx / n, want.x, 1.0);
        EXPECT_NEAR(sy / n, want.y, 1.0);
        // The marker is one unit wide: the scale in pixels per unit.
        const double k = 600.0 / 73.32 * 55.0 / c.depth;
        EXPECT_NEAR(std::sqrt(static_cast<double>(n)), k, 1.5);
        runner.reset();
    }
}

// Health stations glow with their charge; one whose maximum is zero stays
// dark instead of dividing by zero.
TEST_F(DisplayWorld, StationGlowFollowsTheChargeAndAZeroMaximumStaysDark) {
    matchkit::Config config = probe_match(write_probe("25 40 10 1, 50 40 0 1, 75 40 10 1, 50 60 10 1;"), 1);
    start(config, 0);
    aim_camera(50, 45);
    const std::vector<CPickup*>& st = global::level.pickups;
    ASSERT_EQ(st.size(), 4u);
    st[0]->spawn_timer = 0;     // empty: both layers dark
    st[1]->spawn_timer = 500;   // maximum 0
    st[2]->spawn_timer = 1000;  // full: both layers white
    st[3]->spawn_timer = 500;   // half: only the first layer
    st[1]->respawn_max = 0;  // only a bad peer or a hand-made station can hold it
    for (CPickup* s : st) s->ang_pos = 0;
    const Frame f = draw(false);
    f.save_png(testkit::output_path("world_stations.png"));
    int glow[4];
    for (int i = 0; i < 4; ++i) {
        const CVector p = world_to_screen(st[i]->pos, CVector(50, 45), 0);
        glow[i] = brightness(f, static_cast<int>(p.x), static_cast<int>(p.y), 4);
    }
    EXPECT_NEAR(glow[1], glow[0], glow[0] / 50 + 10) << glow[0] << " " << glow[1];
    EXPECT_GT(glow[3], glow[0] + 1000) << glow[0] << " " << glow[3];
    EXPECT_GT(glow[2], glow[3] + 1000) << glow[3] << " " << glow[2];
}

// Length in pixels of the health bar of a ship drawn at p (in window
// pixels): the bright pixels along the middle row of its 71 pixel backing.
int health_bar_length(const Frame& f, CVector p) {
    const int y = static_cast<int>(p.y) + 58;
    int n = 0;
    for (int x = static_cast<int>(p.x) - 31; x < static_cast<int>(p.x) + 40; ++x) n += f.at(x, y).r > 150;
    return n;
}

// Where the own ship of a view draws its crosshair, relative to the ship.
CVector aim_offset(const CPlayer& ship) {
    const float a = ship.get_ang_pos() + static_cast<float>(global::level.tilt) * 6.2831f / 360.0f;
    return CVector(0.0f, static_cast<float>(CDisplay::height() * 100 / 600)).rotate(a);
}

CVector heat_sprite(int i) {
    const float theta = (static_cast<float>(i) * 16.666666f + 48.333333f) * 6.2831f / 360.0f;
    return CVector(0, 30).rotate(theta);
}

CVector round_sprite(int j, int n) {
    const float phi = (100.0f / static_cast<float>(n) * static_cast<float>(j) + 220.0f + 50.0f / n) * 6.2831f / 360.0f;
    return CVector(0, 30).rotate(phi);
}

TEST_F(DisplayWorld, HudShowsHealthHeatAndAmmunition) {
    matchkit::Config config = probe_match(write_probe(), 1);
    matchkit::MatchRunner& m = start(config, 0);
    m.spawn(0);
    m.step();
    CPlayer& own = *m.ship(0);
    ASSERT_FALSE(own.waiting_for_spawn);
    const int armor = global::ships[own.model].armor;
    const int rounds = own.secondary.max_ammo;
    ASSERT_GE(rounds, 4);
    const CVector centre(400, 300);
    ASSERT_TRUE(world_to_screen(own.pos, own.pos, 0) == centre);
    const Frame bare = draw(false);

    struct Case {
        int health;
        int overheat;
        int ammo;
        int bar;         // pixels of the health bar
        int hot_sprites; // heat sprites glowing red, from the lowest
        bool white;      // the bar is white, else yellow to red
    } cases[] = {
        {armor, 0, rounds, 71, 0, true},
        {armor / 2, 500, 3, 35, 3, false},
        {armor / 4, 1000, 0, 17, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("health " + std::to_string(c.health) + " heat " + std::to_string(c.overheat) + " ammo " +
                     std::to_string(c.ammo));
        own.health = c.health;
        own.primary.overheat = c.overheat;
        own.secondary.ammo = c.ammo;
        own.ammo_indicate = 0;
        const Frame f = draw(true);
        f.save_png(testkit::output_path("hud_health" + std::to_string(c.health) + ".png"));
        EXPECT_NEAR(health_bar_length(f, centre), c.bar, 1);
        const Pixel bar = f.at(static_cast<int>(centre.x) - 25, static_cast<int>(centre.y) + 58);
        EXPECT_EQ(bar.b > 150, c.white) << testkit::to_string(bar);
        const CVector q = centre + aim_offset(own);
        for (int i = 0; i < 6; ++i) {
            const CVector at = q + heat_sprite(i);
            const Pixel px = f.at(static_cast<int>(at.x), static_cast<int>(at.y));
            const bool hot = i >= 6 - c.hot_sprites;
            EXPECT_EQ(px.r > px.g + 60, hot) << "heat sprite " << i << " " << testkit::to_string(px);
        }
        for (int j = 0; j < rounds; ++j) {
            const CVector at = q + round_sprite(j, rounds);
            const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
            const int lift = brightness(f, x, y, 1) - brightness(bare, x, y, 1);
            EXPECT_EQ(lift > 9 * 150, j < c.ammo) << "round " << j << ": " << lift;
        }
    }
}

// Near-white pixels where a name is written over a ship drawn at p.
int name_pixels(const Frame& f, CVector p) {
    int n = 0;
    for (int y = static_cast<int>(p.y) + 60; y < static_cast<int>(p.y) + 72; ++y)
        for (int x = static_cast<int>(p.x) - 25; x < static_cast<int>(p.x) + 40; ++x)
            n += testkit::near(f.at(x, y), 255, 255, 255, 40);
    return n;
}

// Two players on one keyboard: each half of the window shows its own ship
// in the middle with its own health bar, and the other ship with its name.
TEST_F(DisplayWorld, SplitScreenDrawsBothViews) {
    matchkit::Config config = probe_match(write_probe(), 2);
    config.splitscreen = true;
    matchkit::MatchRunner& m = start(config, 0);
    m.spawn_all();
    CPlayer* ships[2] = {m.ship(0), m.ship(1)};
    ASSERT_EQ(ships[0], global::local_players[0]);
    ASSERT_EQ(ships[1], global::local_players[1]);
    ships[0]->pos = CVector(40, 40);
    ships[1]->pos = CVector(55, 44);
    m.step();
    ASSERT_EQ(CDisplay::views[1].x, 400);
    ASSERT_TRUE(CDisplay::views[1].active);
    ships[1]->health = global::ships[ships[1]->model].armor / 2;
    global::local_pdata[1].hurt_indicator = 100;

    const Frame f = draw(true);
    f.save_png(testkit::output_path("world_split_screen.png"));
    const int bars[2] = {71, 35};
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE("view " + std::to_string(v));
        const CVector left(static_cast<float>(CDisplay::views[v].x), 0);
        const CVector own = world_to_screen(ships[v]->pos, ships[v]->pos, v);
        EXPECT_TRUE(own == CVector(200, 300)) << own.x << " " << own.y;
        EXPECT_NEAR(health_bar_length(f, left + own), bars[v], 1);
        const CVector other = world_to_screen(ships[1 - v]->pos, ships[v]->pos, v);
        EXPECT_GT(name_pixels(f, left + other), 15);
        // Only the second player is being hurt: red in all four corners of
        // that view.
        for (const CVector corner : {CVector(3, 3), CVector(3, 596), CVector(396, 3), CVector(396, 596)}) {
            const Pixel px = f.at(static_cast<int>(left.x + corner.x), static_cast<int>(corner.y));
            EXPECT_EQ(px.r > px.g, v == 1) << corner.x << " " << corner.y << " " << testkit::to_string(px);
        }
    }

    // The first ship burns: its own view loses the health bar and shows no
    // name over it, the other view still names the wreck.
    ships[0]->destroyed = true;
    const Frame wreck = draw(true);
    const CVector own = world_to_screen(ships[0]->pos, ships[0]->pos, 0);
    EXPECT_EQ(health_bar_length(wreck, own), 0);
    EXPECT_EQ(name_pixels(wreck, own), 0);
    EXPECT_GT(name_pixels(wreck, CVector(400, 0) + world_to_screen(ships[0]->pos, ships[1]->pos, 1)), 15);
}

// A firefight on every shipped level, saved as firefight_<level>.png for a
// look: the own ship in the middle of the view with its gauges, the others
// with their names, projectiles and effects.
TEST_F(DisplayWorld, FirefightOnEveryShippedLevel) {
    const std::vector<std::string> levels = matchkit::shipped_levels();
    ASSERT_GE(levels.size(), 3u);
    for (const std::string& name : levels) {
        SCOPED_TRACE(name);
        matchkit::Config config;
        config.level = name;
        config.ships = name == matchkit::largest_level() ? 16 : 8;
        config.seed = 7;
        matchkit::MatchRunner& m = start(config, 1);
        m.set_script(matchkit::wander(true, true));
        // Everyone crowds round the first ship's spawn point.
        m.spawn_all();
        for (int s = 1; s < config.ships; ++s)
            m.ship(s)->pos = m.ship(0)->pos + CVector(0, 12).rotate(static_cast<float>(s) * 0.7f) * (1.0f + s % 3);
        ASSERT_EQ(m.run(150), "");
        CPlayer& own = *m.ship(0);
        own.message = "#(255,200,080)Frag #(255,255,255)message";
        own.message_timer = 200;
        const Frame f = draw(true);
        f.save_png(testkit::output_path("firefight_" + name + ".png"));
        if (!own.destroyed) {
            const CVector at = world_to_screen(own.pos, own.pos, 0);
            const int armor = global::ships[own.model].armor;
            EXPECT_NEAR(health_bar_length(f, at), 71.0f * std::max(own.health, 0) / armor, 1.5f);
        }
        runner.reset();
    }
}

// What lies under an opaque floor cannot be seen; beyond the floor's edge the
// lowest free layer and the background still show, also with the level
// turned, a translucent background or a translucent floor.
TEST_F(DisplayWorld, LowestLayerShowsWhereTheFloorLeavesItOpen) {
    struct Case {
        int tilt;
        uint8_t floor_alpha;
        int background_alpha;
        Pixel floor, background;  // the floor over the white sprite; the background over black
    } cases[] = {{0, 255, 255, colour_b, {255, 0, 255, 255}},
                 {90, 255, 128, colour_b, {128, 0, 128, 255}},
                 {0, 128, 255, {147, 227, 187, 255}, {255, 0, 255, 255}}};
    for (const Case& k : cases) {
        SCOPED_TRACE("tilt " + std::to_string(k.tilt) + " floor alpha " + std::to_string(k.floor_alpha));
        matchkit::Config config;
        config.level = "probe";
        // A white sprite on the lowest layer beyond the floor (which ends at
        // x = 130) and one under it.
        config.dir = write_probe("", k.tilt, ", under 150 40 0 0, under 120 40 0 0", k.floor_alpha, k.background_alpha);
        testkit::write_file(probe_dir / "levels/t/mobj/under.mobj",
                            "solid: 0\nlayer: 0\ntype: alpha\nanim: static\n6\n1 under.png\nchildren: 0\n");
        ASSERT_TRUE(testkit::write_png((probe_dir / "levels/t/gfx/under.png").string(), 16, 16,
                                       std::vector<uint8_t>(16 * 16 * 4, 255)));
        start(config, 0);
        ASSERT_EQ(global::level.free_lowest.size(), 2u);
        aim_camera(140, 40);
        const Frame f = draw(false);
        f.save_png(testkit::output_path("floor_edge_" + std::to_string(k.tilt) + "_" + std::to_string(k.floor_alpha) +
                                        "_" + std::to_string(k.background_alpha) + ".png"));
        const CVector centre(140, 40);
        const auto at = [&](float x, float y) {
            const CVector p = world_to_screen(CVector(x, y), centre, 0);
            return f.at(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        const Pixel beyond = at(150, 40), under = at(120, 40), open = at(175, 60);
        EXPECT_TRUE(testkit::near(beyond, 255, 255, 255, 4)) << testkit::to_string(beyond);
        EXPECT_TRUE(testkit::near(under, k.floor.r, k.floor.g, k.floor.b, 6)) << testkit::to_string(under);
        EXPECT_TRUE(testkit::near(open, k.background.r, k.background.g, k.background.b, 4)) << testkit::to_string(open);
        runner.reset();
    }
}

// Muzzle cones count the views that drew them: only cones the view can
// show are drawn, also with the level turned.
TEST_F(DisplayWorld, OnlyParticlesTheViewCanShowAreDrawn) {
    struct Case {
        int tilt;
        float dx, dy;  // from the view centre; the view shows 48.9 x 36.7 units each way
        int drawn;
    } cases[] = {{0, 0, 0, 1},   {0, 45, 0, 1},  {0, 54, 0, 0},   {0, 0, 39, 1},  {0, 0, 41, 0},
                 {0, 79, 0, 0},  {0, -45, -35, 1}, {90, 0, 45, 1}, {90, 45, 0, 0}, {90, 0, -52, 1}};
    for (int tilt : {0, 90}) {
        matchkit::Config config = probe_match(write_probe("", tilt), 1);
        start(config, 0);
        aim_camera(50, 40);
        std::vector<std::pair<const Case*, CParticle*>> cones;
        for (const Case& c : cases) {
            if (c.tilt != tilt) continue;
            CParticle* p = marker(50 + c.dx, 40 + c.dy, 0.5f);
            p->type = global::FIRECONE;
            cones.emplace_back(&c, p);
        }
        draw(false);
        for (const auto& [c, p] : cones)
            EXPECT_EQ(p->counter, c->drawn) << "tilt " << tilt << " at " << c->dx << " " << c->dy;
        runner.reset();
    }
}

// Large additive sprites drawn band by band give the picture of the whole
// quad: lights of a radial texture (dark corners), turned, stretched, partly
// off the view, under a tilted camera and with a scissor already set.
TEST_F(DisplayWorld, LargeLightsDrawnInBandsLookAsDrawnWhole) {
    const std::string file = testkit::output_path("radial_light.png");
    std::vector<uint8_t> px(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 26.5f) / 26.0f;
            const int v = d < 1.0f ? static_cast<int>(255.0f * (1.0f - d)) : 0;
            uint8_t* q = &px[static_cast<std::size_t>((y * 64 + x) * 4)];
            q[0] = static_cast<uint8_t>(v);
            q[1] = static_cast<uint8_t>(v * 3 / 4);
            q[2] = static_cast<uint8_t>(v / 2);
            q[3] = 255;
        }
    ASSERT_TRUE(testkit::write_png(file, 64, 64, px));
    for (int tilt : {0, 90}) {
        matchkit::Config config = probe_match(write_probe("", tilt), 1);
        start(config, 0);
        ASSERT_EQ(CDisplay::load_texture(file, "radial_light", false), 0);
        aim_camera(50, 40);
        const struct {
            float x, y, radius, turn, ratio;
        } lights[] = {{50, 40, 20, 0.0f, 1.0f}, {72, 30, 25, 0.7f, 1.0f}, {30, 58, 16, 2.2f, 1.6f}};
        for (const auto& l : lights) {
            auto* p = new CParticle(l.x, l.y, l.radius);
            p->type = global::EXP_LIGHT;
            p->ang_pos = l.turn;
            p->gfx.ratio = l.ratio;
            p->set_gfx(CDisplay::set_texture("radial_light"), {0.9f, 0.6f, 0.5f, 1}, ADD);
        }
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string("tilt ") + std::to_string(tilt) + (cut ? ", view scissored" : ""));
            const auto frame = [cut](bool bands) {
                world_view::light_bands = bands;
                return testkit::render_capture(
                    [cut](int view) {
                        if (cut) {
                            glEnable(GL_SCISSOR_TEST);
                            glScissor(100, 80, 600, 420);
                        }
                        world_render(view);
                        glDisable(GL_SCISSOR_TEST);
                    },
                    nullptr, nullptr);
            };
            const Frame whole = frame(false), bands = frame(true);
            world_view::light_bands = true;
            bands.save_png(testkit::output_path("world_light_bands_" + std::to_string(tilt) + ".png"));
            // The software rasteriser sets up its interpolation from the box
            // it draws in, so a row or column along a band's edge may come
            // out one step of 255 apart; nothing more.
            int differ = 0, far = 0, lit = 0;
            for (int y = 0; y < whole.h; ++y)
                for (int x = 0; x < whole.w; ++x) {
                    const Pixel a = whole.at(x, y), b = bands.at(x, y);
                    const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                    differ += d > 0;
                    far += d > 1;
                    lit += b.r > 200;
                }
            EXPECT_EQ(far, 0);
            EXPECT_LT(differ, 300);
            EXPECT_GT(lit, 20000);  // the lights are there
        }
        runner.reset();
    }
}

}  // namespace
