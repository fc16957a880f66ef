// Particles drawn in runs look exactly as particles drawn one by one.

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Basic/particle.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/sprite_batch.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

using testkit::Frame;

// The window has to be open before sheet() can load a texture, so the base SetUp runs first and
// its TearDown last. The world is cleared on both sides, so particles of one test do not reach the
// next, and the process id in the directory name keeps parallel runs apart.
class DisplaySpriteBatch : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        testkit::WorldTest::clear_world();
        dir = std::filesystem::temp_directory_path() / ("zentrova-batch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        testkit::WorldTest::clear_world();
        std::filesystem::remove_all(dir);
        testkit::DisplayWindowTest::TearDown();
    }
    // An 8 x 4 image whose 2 x 2 cells each have a colour of their own, with
    // a transparent column on the right.
    int sheet(const std::string& name, int tint) {
        // Red grows with x, from 40 to 215, and blue with y, from 30 to 180, so a wrong cell or a
        // flipped image changes the colours. tint sets the green and tells two sheets apart.
        std::vector<uint8_t> px;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                px.insert(px.end(), {uint8_t(40 + 25 * x), uint8_t(tint), uint8_t(30 + 50 * y),
                                     uint8_t(x == 7 ? 0 : 255)});
        const std::string path = (dir / (name + ".png")).string();
        EXPECT_TRUE(testkit::write_png(path, 8, 4, px));
        EXPECT_EQ(CDisplay::load_texture(path, name, false), 0);
        return CDisplay::set_texture(name);
    }
    std::filesystem::path dir;
};

TEST_F(DisplaySpriteBatch, RunsDrawWhatParticlesDrawOneByOne) {
    const int a = sheet("batch_a", 20), b = sheet("batch_b", 200);
    // Runs of one texture and blend, broken by changes of either; turned,
    // stretched, animated, faded, overlapping, one without a texture.
    struct Look {
        int tex, blend, anim;
        float ratio;
    } looks[] = {{a, ALPHA, NO_ANIM, 1.0f}, {a, ALPHA, LOOP, 1.0f}, {a, ALPHA, NO_ANIM, 1.6f},
                 {b, ALPHA, NO_ANIM, 1.0f}, {b, ADD, FADE_LOOP, 0.5f}, {b, ADD, NO_ANIM, 1.0f},
                 {a, 7, NO_ANIM, 1.0f},     {-1, ALPHA, NO_ANIM, 1.0f}};
    std::vector<CParticle*> list;
    for (int i = 0; i < 40; ++i) {
        // Each look serves three particles in a row. The first three looks share texture and
        // blend, so particles 0 to 8 can form one run although they differ in animation and ratio;
        // particle 9 changes the texture. After 24 particles the looks start over.
        const Look& k = looks[(i / 3) % 8];
        auto* p = new CParticle(30.0f + static_cast<float>((i * 37) % 260), 30.0f + static_cast<float>((i * 53) % 180),
                                8.0f + static_cast<float>(i % 5) * 4.0f);
        // For i up to 39 green falls to 0.12 and alpha rises to 0.9925, so both stay between 0 and
        // 1.
        p->set_gfx(k.tex, {1.0f, 0.9f - 0.02f * static_cast<float>(i), 0.8f, 0.7f + 0.0075f * static_cast<float>(i)},
                   k.blend);
        p->gfx.ratio = k.ratio;
        if (k.anim == LOOP) p->set_anim(2, 4, 3, LOOP);
        if (k.anim == FADE_LOOP) p->set_anim(40, 220, 10, FADE_LOOP);
        p->gfx.anim_counter = i % 7;
        p->ang_pos = 0.37f * static_cast<float>(i);
        list.push_back(p);
    }
    const Frame one = testkit::render_capture(nullptr, nullptr, [&] {
        for (CParticle* p : list) p->display(0);
    });
    // The flush belongs inside the captured drawing: sprites still waiting in the batch would be
    // missing from the frame.
    const Frame runs = testkit::render_capture(nullptr, nullptr, [&] {
        for (CParticle* p : list) CDisplay::batch_sprite(*p);
        CDisplay::flush_sprites();
    });
    one.save_png(testkit::output_path("sprites_one_by_one.png"));
    runs.save_png(testkit::output_path("sprites_in_runs.png"));
    int lit = 0, differ = 0;
    for (int y = 0; y < one.h; ++y)
        for (int x = 0; x < one.w; ++x) {
            const testkit::Pixel p = one.at(x, y), q = runs.at(x, y);
            lit += p.r + p.g + p.b > 0;
            // A pixel counts as different once a channel is off by more than 2 of 255, which
            // leaves room for rounding.
            differ += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
        }
    // Two black frames would match perfectly, so at least a quarter of the picture has to be lit
    // before the comparison means anything.
    EXPECT_GT(lit, one.w * one.h / 4);
    // Only edge pixels may round the other way.
    EXPECT_LT(differ, lit / 200) << differ << " of " << lit;
}

// The particle uses ADD and a texture of its own, so the state read after the flush can only match
// if the batch put blending and binding back.
TEST_F(DisplaySpriteBatch, FlushRestoresTheFixedState) {
    const int a = sheet("batch_c", 90);
    auto* p = new CParticle(160, 120, 20);
    p->set_gfx(a, {1, 1, 1, 1}, ADD);
    static GLint src = 0, dst = 0, bound = 0;
    testkit::render_capture(nullptr, nullptr, [p] {
        CDisplay::batch_sprite(*p);
        CDisplay::flush_sprites();
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    });
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // The binding is read as a signed int; the cast turns -1 into 0xFFFFFFFF.
    EXPECT_EQ(static_cast<GLuint>(bound), 0xFFFFFFFFu);
}

}  // namespace
