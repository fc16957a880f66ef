// Figures and particles drawn in a real window, read back pixel by pixel.
// The bodies are placed in the interface pass, whose units are pixels.

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Graphics/graphics.hpp"
#include "gl_calls.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

using testkit::Frame;
using testkit::near;
using testkit::to_string;

const s_color red{1, 0, 0, 1};
const s_color green{0, 1, 0, 1};
const s_color white{1, 1, 1, 1};
const s_color black{0, 0, 0, 1};

class DisplayBodies : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        testkit::WorldTest::clear_world();
        dir = std::filesystem::temp_directory_path() / ("zentrova-bodies-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        testkit::WorldTest::clear_world();
        std::filesystem::remove_all(dir);
        testkit::DisplayWindowTest::TearDown();
    }
    // Loads a w x h image given as RGB triples, first row first, as a texture.
    int texture(const std::string& name, int w, int h, const std::vector<int>& rgb) {
        std::vector<uint8_t> px;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            px.insert(px.end(), {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]), 255});
        const std::string path = (dir / (name + ".png")).string();
        EXPECT_TRUE(testkit::write_png(path, w, h, px));
        EXPECT_EQ(CDisplay::load_texture(path, name, false), 0);
        return CDisplay::set_texture(name);
    }
    // Draws every figure and particle once in the interface pass.
    static Frame draw_bodies() {
        return testkit::render_capture(nullptr, nullptr, [] {
            for (CFigure* f : figures) f->display();
            for (CParticle* p : particles) p->display(0);
        });
    }
    void save(const Frame& f, const std::string& name) {
        f.save_png(testkit::output_path(name));
    }
    std::filesystem::path dir;
};

TEST_F(DisplayBodies, FigureFillOutlineSpokesAndTurn) {
    CFigure* box = new_box(160, 120, 100, 60, 1);
    box->set_gfx(-1, red, false, green);
    Frame f = draw_bodies();
    EXPECT_TRUE(near(f.at(190, 135), 255, 0, 0)) << to_string(f.at(190, 135));
    EXPECT_TRUE(near(f.at(120, 100), 255, 0, 0)) << to_string(f.at(120, 100));
    EXPECT_TRUE(near(f.at(215, 120), 0, 0, 0)) << to_string(f.at(215, 120));
    EXPECT_TRUE(near(f.at(160, 155), 0, 0, 0)) << to_string(f.at(160, 155));

    // Outline at width 2 in the outline colour, spokes to the corners over the fill.
    box->gfx.outline = true;
    f = draw_bodies();
    save(f, "figure_outline.png");
    auto green_near = [&](int x, int y, int r) {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (near(f.at(x + dx, y + dy), 0, 255, 0, 40)) return true;
        return false;
    };
    EXPECT_TRUE(green_near(140, 150, 1));  // top side
    EXPECT_TRUE(green_near(210, 100, 1));  // right side
    EXPECT_TRUE(green_near(185, 135, 1));  // half way along the spoke to (210, 150)
    EXPECT_TRUE(green_near(135, 105, 1));  // and to (110, 90)
    EXPECT_TRUE(near(f.at(195, 121), 255, 0, 0)) << to_string(f.at(195, 121));  // between spokes
    EXPECT_TRUE(near(f.at(160, 155), 0, 0, 0));

    // A quarter turn (6.283 per turn) stands the box upright.
    box->gfx.outline = false;
    box->set_ang_pos(1.57075f);
    f = draw_bodies();
    EXPECT_TRUE(near(f.at(160, 165), 255, 0, 0)) << to_string(f.at(160, 165));
    EXPECT_TRUE(near(f.at(195, 120), 0, 0, 0)) << to_string(f.at(195, 120));
}

TEST_F(DisplayBodies, TexturedFigureDrawsItsQuadNotItsEdges) {
    // Top row red, green; bottom row blue, white.
    const int tex = texture("quad", 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    ASSERT_GT(tex, 0);
    CFigure* box = new_box(160, 120, 20, 20, 1);
    box->set_gfx(tex, white, false, black);
    box->gfx.geometry = {{40, 40}, {40, -40}, {-40, -40}, {-40, 40}};  // four times the outline
    const Frame f = draw_bodies();
    save(f, "figure_textured.png");
    EXPECT_TRUE(near(f.at(140, 140), 255, 0, 0)) << to_string(f.at(140, 140));
    EXPECT_TRUE(near(f.at(180, 140), 0, 255, 0)) << to_string(f.at(180, 140));  // beyond the edges
    EXPECT_TRUE(near(f.at(140, 100), 0, 0, 255)) << to_string(f.at(140, 100));
    EXPECT_TRUE(near(f.at(180, 100), 255, 255, 255)) << to_string(f.at(180, 100));
    EXPECT_TRUE(near(f.at(205, 120), 0, 0, 0)) << to_string(f.at(205, 120));
}

TEST_F(DisplayBodies, NonSolidFiguresAndUntexturedParticlesDrawNothing) {
    const float pts[2][2] = {{-50, -50}, {50, 50}};
    auto* line = new CFigure(160, 120, 2, pts);
    line->set_gfx(-1, red, true, green);
    figures.push_back(line);
    new CParticle(160, 120, 50);  // white, but without a texture
    const Frame f = draw_bodies();
    for (auto [x, y] : {std::pair{160, 120}, {130, 110}, {185, 145}})
        EXPECT_TRUE(near(f.at(x, y), 0, 0, 0)) << x << "," << y << " " << to_string(f.at(x, y));
}

TEST_F(DisplayBodies, ParticleSheetCellRatioAndFades) {
    // A sheet of 4 columns and 2 rows, each cell 2 x 2 pixels of its own colour.
    std::vector<int> rgb;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {40 + 60 * (x / 2), 30 + 180 * (y / 2), 90});
    const int tex = texture("sheet", 8, 4, rgb);
    ASSERT_GT(tex, 0);
    auto* p = new CParticle(160, 120, 40);
    p->set_gfx(tex, white, ALPHA);
    p->set_anim(2, 4, 3, LOOP);

    p->gfx.anim_counter = 1;  // frame 0: the top-left cell
    Frame f = draw_bodies();
    EXPECT_TRUE(near(f.at(160, 120), 40, 30, 90)) << to_string(f.at(160, 120));
    p->gfx.anim_counter = 15;  // frame 5: column 1 of the second row
    f = draw_bodies();
    save(f, "particle_sheet.png");
    EXPECT_TRUE(near(f.at(160, 120), 100, 210, 90)) << to_string(f.at(160, 120));
    EXPECT_TRUE(near(f.at(175, 135), 100, 210, 90)) << to_string(f.at(175, 135));
    auto lit = [&](int x, int y) { return !near(f.at(x, y), 0, 0, 0, 20); };
    EXPECT_TRUE(lit(195, 120));

    // ratio 0.5 halves the width (to 140..180), not the height.
    p->gfx.ratio = 0.5f;
    f = draw_bodies();
    EXPECT_FALSE(lit(185, 120)) << to_string(f.at(185, 120));
    EXPECT_FALSE(lit(134, 120)) << to_string(f.at(134, 120));
    EXPECT_TRUE(lit(177, 120)) << to_string(f.at(177, 120));
    EXPECT_TRUE(lit(160, 157)) << to_string(f.at(160, 157));
    EXPECT_TRUE(near(f.at(160, 120), 100, 210, 90)) << to_string(f.at(160, 120));
    EXPECT_EQ(p->props.radius, 40.0f);

    // An additive fade shows the whole sheet: at opacity 0 it adds nothing,
    // half way it adds half (read at the middle of the top-left cell).
    p->gfx.ratio = 1.0f;
    p->set_gfx(tex, white, ADD);
    p->set_anim(0, 255, 10, FADE_FORTH);
    p->gfx.anim_counter = 0;
    f = draw_bodies();
    EXPECT_TRUE(near(f.at(130, 150), 0, 0, 0)) << to_string(f.at(130, 150));
    p->gfx.anim_counter = 5;
    f = draw_bodies();
    EXPECT_TRUE(near(f.at(130, 150), 20, 15, 45, 3)) << to_string(f.at(130, 150));
    // The particle's own colour is untouched.
    EXPECT_EQ(p->gfx.colour.r, 1.0f);
    EXPECT_EQ(p->gfx.colour.g, 1.0f);
    EXPECT_EQ(p->gfx.colour.b, 1.0f);
    EXPECT_EQ(p->gfx.colour.a, 1.0f);
}

TEST_F(DisplayBodies, ParticleBlendIsRestored) {
    const int tex = texture("plain", 1, 1, {200, 100, 50});
    auto* p = new CParticle(160, 120, 20);
    p->set_gfx(tex, white, ADD);
    static GLint src = 0, dst = 0;
    const Frame f = testkit::render_capture(nullptr, nullptr, [] {
        CDisplay::draw_box(100, 100, 120, 40, CDisplay::color(0, 0, 100, 1));
        for (CParticle* q : particles) q->display(0);
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
    });
    EXPECT_TRUE(near(f.at(160, 120), 200, 100, 150)) << to_string(f.at(160, 120));  // added
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

// Headless matches draw nothing and must not reach OpenGL.
TEST(HeadlessBodies, DrawingWithoutAWindowDoesNothing) {
    ASSERT_FALSE(CDisplay::has_window());
    testkit::WorldTest::clear_world();
    CFigure* box = new_box(0, 0, 2, 2, 1);
    box->gfx.outline = true;
    auto* p = new CParticle(0, 0, 1);
    p->set_gfx(5, white, ADD);
    const long before = testkit::gl_calls();
    box->display();
    box->draw();
    box->draw_o();
    box->draw_grid();
    p->display(0);
    p->draw();
    EXPECT_EQ(testkit::gl_calls(), before);
    EXPECT_EQ(p->gfx.colour.r, 1.0f);
    testkit::WorldTest::clear_world();
}

}  // namespace
