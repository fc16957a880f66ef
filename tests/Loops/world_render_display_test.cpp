// The world and the heads-up display of a match drawn in a real window with
// the game's textures and fonts, checked by reading the pixels back.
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

// A window of 640 x 480 with the game's textures and fonts; a match runs on
// a shipped level or on the probe level written into a temporary folder.
class DisplayWorld : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        width = 640;
        height = 480;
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
    // pickups and tilt.
    std::string write_probe(const std::string& pickups = "", int tilt = 0) {
        if (probe_dir.empty()) {
            std::string name = (fs::temp_directory_path() / "zentrova-world-XXXXXX").string();
            if (mkdtemp(name.data()) == nullptr) return "";
            probe_dir = name;
        }
        std::vector<uint8_t> atlas;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const Pixel p = (x % 2 == 1 && y % 2 == 1) ? colour_b : colour_a;
                atlas.insert(atlas.end(), {p.r, p.g, p.b, p.a});
            }
        fs::create_directories(probe_dir / "levels/t/gfx");
        if (!testkit::write_png((probe_dir / "levels/t/gfx/floors.png").string(), 512, 512, atlas)) return "";
        const std::vector<uint8_t> clear(512 * 512 * 4, 0);
        if (!testkit::write_png((probe_dir / "levels/t/gfx/walls.png").string(), 512, 512, clear)) return "";
        testkit::write_file(probe_dir / "levels/t/mobj/ground.mobj",
                            "solid: 0\nlayer: 1\ntype: tile\nanim: static\n80\n(0 0)\nchildren: 0\n");
        testkit::write_file(probe_dir / "levels/probe.lev",
                            "size: 100 80\ntilt: " + std::to_string(tilt) +
                                "\ntitle: Probe\nplayers: 2-4\nbackground: 255 0 255 255\n"
                                "shadow: 0 0 0 0.5\nmusic: none\ntheme: t\n"
                                "spawn: 50 40 0, 30 40 0, 70 40 0, 50 20 0;\n"
                                "waypoints: 15 15 0, 60 60 100;\npickups: " +
                                (pickups.empty() ? std::string(";") : pickups) + "\nobjects: ground 50 40 0 0;\n");
        return probe_dir.string();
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
    } cases[] = {{0, colour_b, 99}, {1, colour_a, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE("detail " + std::to_string(c.detail));
        matchkit::Config config;
        config.level = "probe";
        config.dir = write_probe();
        config.ships = 1;
        start(config, c.detail);
        aim_camera(50, 40);
        const Frame f = draw(false);
        f.save_png(testkit::output_path("world_floor_detail" + std::to_string(c.detail) + ".png"));
        // The background colour (magenta) must not tint the floor.
        const int share = count_near(f, 320, 240, 400, 300, c.expect, 12) * 100 / (400 * 300);
        EXPECT_GE(share, c.min_share) << "centre " << testkit::to_string(f.at(320, 240));
        if (c.detail == 1) {
            EXPECT_LT(count_near(f, 320, 240, 400, 300, colour_b, 12) * 100 / (400 * 300), 10);
            EXPECT_GT(mean(f, 0), mean(f, 1) + 50);  // A's red over B's green
        }
        runner.reset();
    }
}

TEST_F(DisplayWorld, NothingIsDrawnOutsideAMatch) {
    matchkit::Config config;
    config.level = "probe";
    config.dir = write_probe();
    config.ships = 1;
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
        EXPECT_EQ(count_near(f, 320, 240, 640, 480, colour_b, 12) > 640 * 480 / 2, c.drawn) << c.state;
        if (!c.drawn) {
            EXPECT_TRUE(testkit::near(f.at(320, 240), 0, 0, 0, 0)) << testkit::to_string(f.at(320, 240));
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
        matchkit::Config config;
        config.level = "probe";
        config.dir = write_probe("", c.tilt);
        config.ships = 1;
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
        const double k = 480.0 / 73.32 * 55.0 / c.depth;
        EXPECT_NEAR(std::sqrt(static_cast<double>(n)), k, 1.5);
        runner.reset();
    }
}

// Health stations glow with their charge; one whose maximum is zero stays
// dark instead of dividing by zero.
TEST_F(DisplayWorld, StationGlowFollowsTheChargeAndAZeroMaximumStaysDark) {
    matchkit::Config config;
    config.level = "probe";
    config.dir = write_probe("25 40 10 1, 50 40 0 1, 75 40 10 1, 50 60 10 1;");
    config.ships = 1;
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

}  // namespace
