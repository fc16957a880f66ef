// Every weapon's effect in flight, drawn with the game's own particle
// drawing and the generated textures. Each frame is saved as
// weapon_<name>.png in the build tree's test output for a look.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <string>

#include "Entities/assets.hpp"
#include "Graphics/graphics.hpp"
#include "testkit.hpp"
#include "weapon_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;

const fs::path game_dir = ZENTROVA_GAME_DIR;

// World units are drawn 10 pixels wide; the shooter at the origin sits at
// (320, 40) in the window.
constexpr float scale = 10.0f;
constexpr int ox = 320, oy = 40;

class DisplayWeapons : public testkit::DisplayWindowOf<640, 480> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        for (const CAsset& row : make_asset_table())
            if (row.type == GFX) CDisplay::load_texture((game_dir / row.file).string(), row.name, false);
        world.SetUp();
    }
    void TearDown() override {
        world.TearDown();
        testkit::DisplayWindowTest::TearDown();
    }
    struct World : Armed {
        void TestBody() override {}
        using Armed::SetUp;
        using Armed::TearDown;
    } world;

    static Frame draw_world() {
        return testkit::render_capture(nullptr, nullptr, [] {
            glPushMatrix();
            glTranslatef(static_cast<float>(ox), static_cast<float>(oy), 0);
            glScalef(scale, scale, 1);
            for (CFigure* f : figures)
                if (f->type == global::MAP) f->display();
            for (CParticle* p : particles) p->display(0);
            glPopMatrix();
        });
    }
    // Brightest channel sum in a 7 x 7 pixel square around a world point.
    static int glow(const Frame& f, CVector at) {
        const int cx = ox + static_cast<int>(at.x * scale), cy = oy + static_cast<int>(at.y * scale);
        int best = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x) {
                if (x < 0 || y < 0 || x >= f.w || y >= f.h) continue;
                const testkit::Pixel p = f.at(x, y);
                best = std::max(best, p.r + p.g + p.b);
            }
        return best;
    }
};

struct Shot {
    const char* name;
    bool primary;
    int type;
    int steps;  // steps flown after the shot before the frame
    int ray;    // 1: a ray with an impact, 2: also a beam along it
};

TEST_F(DisplayWeapons, EachWeaponsEffectInFlight) {
    const Shot shots[] = {
        {"machinegun", true, global::MACHINEGUN, 2, 1}, {"plasma", true, global::BLASTER, 8, 0},
        {"lasers", true, global::LASERS, 6, 0},         {"converger", true, global::CHARGER, 0, 2},
        {"rockets", false, global::LAUNCHER, 12, 0},    {"bolt", false, global::RAILGUN, 0, 2},
        {"mines", false, global::MINES, 25, 0},         {"shotgun", false, global::SHOTGUN, 8, 0},
        {"rebounder", false, global::REBOUNDER, 12, 0}, {"sling", false, global::SLING, 9, 0},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        Armed::clear_world();
        Armed::clear_slots();
        Armed::wall(0, 38, 30, 1);
        CPlayer* p = Armed::ship(0, 0, 0);
        global::local_players[0] = p;
        if (s.primary)
            Armed::arm_primary(p, s.type);
        else
            Armed::arm_secondary(p, s.type, 3);
        if (s.primary && s.type == global::CHARGER) {
            for (int i = 0; i < 60; ++i) Armed::trigger(p, true, false);
            Armed::trigger(p, false, false);
        } else {
            Armed::trigger(p, s.primary, !s.primary);
        }
        for (int i = 0; i < s.steps; ++i) {
            Armed::fly_all();
            Armed::trigger(p, false, false);
        }
        const Frame f = draw_world();
        f.save_png(testkit::output_path(std::string("weapon_") + s.name + ".png"));

        // Something lit where each projectile or tracer flies, at a ray's
        // impact, and along the beams of the Bolt driver and the converger.
        int bullets = 0;
        for (CParticle* q : particles)
            if (auto* b = dynamic_cast<CBullet*>(q)) {
                ++bullets;
                EXPECT_GT(glow(f, b->pos), 120) << b->type;
            }
        EXPECT_EQ(bullets > 0, s.ray != 2);  // the beams leave no projectile
        if (s.ray >= 1) {
            EXPECT_GT(glow(f, CVector(0, 37)), 120);
        }
        if (s.ray == 2) {
            EXPECT_GT(glow(f, CVector(0, 20)), 120);
        }
    }
}

}  // namespace
