// What a texture's pixels let the drawing routines leave out, and that the
// pictures stay the same when they do.

#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/graphics.hpp"
#include "testkit.hpp"

namespace {

using testkit::Frame;
constexpr int n = CDisplay::shape_cells;

// A w x h image, transparent black but for the listed texels.
struct Image {
    int w, h;
    std::vector<unsigned char> px;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}
    void set(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        unsigned char* p = &px[static_cast<size_t>((y * w + x) * 4)];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
};

// The marked cells as (column, row) pairs.
std::set<std::pair<int, int>> marked(const std::vector<bool>& cells) {
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
        if (cells[static_cast<size_t>(i)]) out.insert({i % n, i / n});
    return out;
}

std::set<std::pair<int, int>> block(std::vector<int> columns, std::vector<int> rows) {
    std::set<std::pair<int, int>> out;
    for (int c : columns)
        for (int r : rows) out.insert({c, r});
    return out;
}

TEST(TextureShape, MarksTheCellsATexelCanShowIn) {
    // 32 x 32: cells of 2 x 2 texels. A texel reaches the cells of the texels
    // two away on every side, round the edges.
    struct Case {
        int x, y;
        unsigned char r, a;
        std::set<std::pair<int, int>> alpha, add;
    } cases[] = {
        {10, 20, 0, 255, block({4, 5, 6}, {9, 10, 11}), block({4, 5, 6}, {9, 10, 11})},
        {0, 0, 9, 40, block({15, 0, 1}, {15, 0, 1}), block({15, 0, 1}, {15, 0, 1})},
        // Colour without alpha adds light but shows nothing under the alpha blend.
        {31, 7, 200, 0, {}, block({14, 15, 0}, {2, 3, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Image img(32, 32);
        img.set(c.x, c.y, c.r, 0, 0, c.a);
        const CDisplay::texture_shape s = CDisplay::measure_shape(img.px.data(), img.w, img.h);
        EXPECT_FALSE(s.opaque);
        EXPECT_EQ(marked(s.alpha_cells), c.alpha);
        EXPECT_EQ(marked(s.add_cells), c.add);
    }
}

TEST(TextureShape, OpaqueImagesAndImagesSmallerThanTheGrid) {
    Image full(48, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) full.set(x, y, 10, 20, 30, 255);
    const CDisplay::texture_shape opaque = CDisplay::measure_shape(full.px.data(), full.w, full.h);
    EXPECT_TRUE(opaque.opaque);
    EXPECT_EQ(marked(opaque.alpha_cells).size(), static_cast<size_t>(n * n));

    full.set(47, 15, 10, 20, 30, 254);
    EXPECT_FALSE(CDisplay::measure_shape(full.px.data(), full.w, full.h).opaque);

    // Too few texels for the grid: nothing is left out.
    const Image tiny(8, 8);
    const CDisplay::texture_shape small = CDisplay::measure_shape(tiny.px.data(), tiny.w, tiny.h);
    EXPECT_FALSE(small.opaque);
    EXPECT_EQ(marked(small.alpha_cells).size(), static_cast<size_t>(n * n));
    EXPECT_EQ(marked(small.add_cells).size(), static_cast<size_t>(n * n));
}

class DisplayTextureShape : public testkit::DisplayWindowOf<400, 300> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("zentrova-shape-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        testkit::DisplayWindowTest::TearDown();
    }
    int load(const std::string& name, const Image& img) {
        std::vector<uint8_t> px(img.px.begin(), img.px.end());
        const std::string path = (dir / (name + ".png")).string();
        EXPECT_TRUE(testkit::write_png(path, img.w, img.h, px));
        EXPECT_EQ(CDisplay::load_texture(path, name, false), 0);
        return CDisplay::set_texture(name);
    }
    // A 64 x 64 ring: coloured texels between radius 14 and 30, with a few
    // stray texels of colour but no alpha in the middle.
    int ring(const std::string& name) {
        Image img(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
                if (d > 14 && d < 30)
                    img.set(x, y, static_cast<unsigned char>(4 * x), static_cast<unsigned char>(4 * y), 160,
                            static_cast<unsigned char>(60 + 6 * static_cast<int>(d)));
            }
        img.set(31, 31, 250, 250, 250, 0);
        return load(name, img);
    }
    std::filesystem::path dir;
};

// Pixels whose channels differ by more than 2.
int differing(const Frame& a, const Frame& b, int* lit) {
    int differ = 0;
    *lit = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const testkit::Pixel p = a.at(x, y), q = b.at(x, y);
            *lit += p.r + p.g + p.b > 0;
            differ += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
        }
    return differ;
}

TEST_F(DisplayTextureShape, RunsLeaveOutTheCellsThatShowNothing) {
    // Left half transparent, right half opaque, one texel of pure colour
    // without alpha near the top left.
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) img.set(x, y, 90, 90, 90, 255);
    img.set(9, 9, 255, 0, 0, 0);
    const int tex = load("half", img);
    std::vector<CDisplay::cell_run> runs;
    int columns = 0, rows = 0;
    ASSERT_TRUE(CDisplay::visible_runs(tex, ALPHA, 0, 1, 0, 1, runs, &columns, &rows));
    EXPECT_EQ(columns, n);
    EXPECT_EQ(rows, n);
    // Cells 7 and 8 reach into the opaque half, and so does cell 0 round the
    // edge: two runs in every row.
    ASSERT_EQ(runs.size(), static_cast<size_t>(2 * n));
    for (int v = 0; v < n; ++v) {
        const CDisplay::cell_run& a = runs[static_cast<size_t>(2 * v)];
        const CDisplay::cell_run& b = runs[static_cast<size_t>(2 * v + 1)];
        EXPECT_EQ(std::vector<int>({a.u0, a.u1, a.v0, a.v1, b.u0, b.u1, b.v0, b.v1}),
                  std::vector<int>({0, 1, v, v + 1, 7, 16, v, v + 1}));
    }
    // Under the additive blend the red texel counts too: it reaches texels 7
    // to 11, cells 1 and 2 of image rows 1 and 2, which are rows 14 and 13
    // counted upwards.
    ASSERT_TRUE(CDisplay::visible_runs(tex, ADD, 0, 1, 0, 1, runs, &columns, &rows));
    ASSERT_EQ(runs.size(), static_cast<size_t>(2 * n));
    for (int v = 0; v < n; ++v)
        EXPECT_EQ(runs[static_cast<size_t>(2 * v)].u1, v == 13 || v == 14 ? 3 : 1) << v;

    // The right half alone has nothing to leave out; a region off the grid,
    // another blend and an unknown texture are drawn whole.
    EXPECT_FALSE(CDisplay::visible_runs(tex, ALPHA, 0.5f, 1, 0, 1, runs, &columns, &rows));
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(CDisplay::visible_runs(tex, ALPHA, 0, 0.5f, 0.25f, 0.5f, runs, &columns, &rows));
    EXPECT_EQ(columns, 8);
    EXPECT_EQ(rows, 4);
    EXPECT_FALSE(CDisplay::visible_runs(tex, ALPHA, 0, 0.3f, 0, 1, runs, &columns, &rows));
    EXPECT_FALSE(CDisplay::visible_runs(tex, 5, 0, 1, 0, 1, runs, &columns, &rows));
    EXPECT_FALSE(CDisplay::visible_runs(-1, ALPHA, 0, 1, 0, 1, runs, &columns, &rows));
    CDisplay::unload_texture("half");
    EXPECT_EQ(CDisplay::shape_of(tex), nullptr);
}

// Images drawn as their visible cells look as images drawn whole: the
// whole quad comes from a blend value the routines pass over (7), with the
// blend function set by hand.
TEST_F(DisplayTextureShape, ImagesDrawnByCellsLookAsDrawnWhole) {
    const int tex = ring("ring");
    // A faint image too small to be cut: drawn once, as it was.
    Image faint_img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) faint_img.set(x, y, 250, 240, 30, 90);
    const int faint = load("faint", faint_img);
    const std::vector<std::pair<float, float>> at = {{90.3f, 80.6f}, {250.0f, 150.0f}, {330.5f, 220.2f}};
    for (const int blend : {ALPHA, ADD}) {
        SCOPED_TRACE(blend);
        const auto scene = [&](bool whole) {
            return [&, whole] {
                CDisplay::draw_box(0, 0, 400, 300, {0.1f, 0.3f, 0.2f, 1});
                for (size_t i = 0; i < at.size(); ++i) {
                    const float size = 70.0f + 40.0f * static_cast<float>(i), turn = 0.4f * static_cast<float>(i);
                    const s_color col{1.0f, 0.8f, 0.9f, 0.9f};
                    // Each routine sets the alpha blend again when it is done.
                    const auto set = [&] {
                        if (whole && blend == ADD) glBlendFunc(GL_ONE, GL_ONE);
                    };
                    set();
                    CDisplay::draw_tex(at[i].first, at[i].second, size, size * 0.8f, col, tex, whole ? 7 : blend, turn);
                    set();
                    CDisplay::draw_pixels(at[i].second, at[i].first, size, size, col, tex, whole ? 7 : blend, 0);
                    set();
                    CDisplay::draw_tex(at[i].first + 30, at[i].second - 40, 60, 60, col, faint, whole ? 7 : blend, 0);
                }
            };
        };
        const Frame whole = testkit::render_capture(nullptr, nullptr, scene(true));
        const Frame cells = testkit::render_capture(nullptr, nullptr, scene(false));
        cells.save_png(testkit::output_path(blend == ADD ? "shape_cells_add.png" : "shape_cells_alpha.png"));
        int lit = 0;
        const int differ = differing(whole, cells, &lit);
        EXPECT_GT(lit, 400 * 300 / 2);
        EXPECT_LE(differ, 20) << differ << " of " << lit;
        // The rings are there: a pixel on one differs from the backdrop.
        const testkit::Pixel on_ring = cells.at(250 + 40, 150);
        EXPECT_FALSE(testkit::near(on_ring, 26, 77, 51, 6)) << testkit::to_string(on_ring);
    }
}

// Pictures read when first drawn: the same picture as one loaded at once,
// and only the one drawn last holds its pixels.
TEST_F(DisplayTextureShape, PicturesReadWhenShownLookAsLoadedAtOnce) {
    const auto texels = [](int tex) {
        GLint w = -1;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glBindTexture(GL_TEXTURE_2D, 0);
        return w;
    };
    const int eager = ring("eager");
    Image other(32, 16);
    other.set(3, 4, 10, 200, 30, 255);
    std::vector<CDisplay::cell_run> runs;
    int columns = 0, rows = 0;
    ASSERT_TRUE(testkit::write_png((dir / "other.png").string(), other.w, other.h,
                                   std::vector<uint8_t>(other.px.begin(), other.px.end())));
    // The ring's file under a second name, read later.
    std::filesystem::copy_file(dir / "eager.png", dir / "ring_later.png",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(CDisplay::load_texture_on_demand((dir / "ring_later.png").string(), "ring_later"), 0);
    ASSERT_EQ(CDisplay::load_texture_on_demand((dir / "other.png").string(), "other"), 0);
    EXPECT_EQ(CDisplay::load_texture_on_demand((dir / "missing.png").string(), "missing"), -1);
    EXPECT_EQ(CDisplay::set_texture("missing"), -1);
    const int later = CDisplay::set_texture("ring_later");
    const int second = CDisplay::set_texture("other");
    ASSERT_GT(later, 0);
    ASSERT_GT(second, 0);
    // Measured when registered, before any pixels are uploaded.
    ASSERT_TRUE(CDisplay::visible_runs(later, ALPHA, 0, 1, 0, 1, runs, &columns, &rows));
    EXPECT_EQ(texels(second), 32);  // asked for last: held
    EXPECT_EQ(texels(later), 0);    // let go

    const auto scene = [](int tex) {
        return [tex] {
            CDisplay::draw_box(0, 0, 400, 300, {0.1f, 0.3f, 0.2f, 1});
            CDisplay::draw_tex(200.5f, 150.2f, 180, 150, {1.0f, 0.8f, 0.9f, 0.9f}, tex, ALPHA, 0.3f);
        };
    };
    const Frame at_once = testkit::render_capture(nullptr, nullptr, scene(eager));
    const Frame when_shown =
        testkit::render_capture(nullptr, nullptr, [&] { scene(CDisplay::set_texture("ring_later"))(); });
    EXPECT_EQ(texels(later), 64);
    EXPECT_EQ(texels(second), 0);
    int lit = 0;
    EXPECT_EQ(differing(at_once, when_shown, &lit), 0);
    EXPECT_FALSE(testkit::near(when_shown.at(200 + 70, 150), 26, 77, 51, 6));  // the ring is drawn

    // Held while shown; let go once as many frames as allowed went by
    // without it, and read again when shown again.
    const auto frames = [](int count, bool shown) {
        for (int i = 0; i < count; ++i)
            testkit::render_capture(nullptr, nullptr, [shown] {
                if (shown) CDisplay::set_texture("ring_later");
            });
    };
    frames(CDisplay::on_demand_frames + 5, true);
    EXPECT_EQ(texels(later), 64);
    frames(CDisplay::on_demand_frames - 1, false);
    EXPECT_EQ(texels(later), 64);
    frames(1, false);
    EXPECT_EQ(texels(later), 0);
    frames(1, true);
    EXPECT_EQ(texels(later), 64);
    for (const char* name : {"eager", "ring_later", "other"}) CDisplay::unload_texture(name);
}

}  // namespace
