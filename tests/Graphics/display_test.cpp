// The window and the render pass on a real window (Xvfb, Mesa software GL).

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

#include "Graphics/graphics.hpp"
#include "testkit.hpp"

namespace {

using testkit::Frame;
using testkit::near;
using testkit::Pixel;
using testkit::to_string;

const s_color white{1, 1, 1, 1};
const s_color red{1, 0, 0, 1};
const s_color green{0, 1, 0, 1};
const s_color blue{0, 0, 1, 1};

// Counts the pixels of a frame that are not black.
int lit_pixels(const Frame& f) {
    int n = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const Pixel p = f.at(x, y);
            // Alpha takes no part, so an opaque black pixel counts as unlit. The parentheses are
            // needed because != binds tighter than |.
            n += (p.r | p.g | p.b) != 0;
        }
    return n;
}

// Runs fn with standard output captured and returns what it printed. Captures cannot be nested. A
// failing EXPECT inside fn also prints to standard output, so its message ends up in the returned
// text rather than in the test log.
std::string stdout_of(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    fn();
    // Text still in the C stdio buffer has to reach the captured descriptor before the capture
    // ends.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// --- Opening and re-sizing the window ---------------------------------------

using DisplayWindow = testkit::DisplayWindowTest;

TEST_F(DisplayWindow, OpensWithTheFixedState) {
    EXPECT_NE(CDisplay::screen, nullptr);
    EXPECT_FALSE(CDisplay::is_fullscreen());
    EXPECT_EQ(CDisplay::title, "Zentrova test");
    // SDL hands back a pointer to its own string, so the caption is not freed here. The null
    // second argument skips the icon title.
    char* caption = nullptr;
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_STREQ(caption, "Zentrova test");
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Without a depth test the order of drawing alone decides what covers what.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // GL stores matrices by column, so index 0 scales s and index 5 scales t. With t negated, a
    // vertex t of 1 samples at -1, which is 0 under repeat wrapping, the first row uploaded. That
    // is how the first image row comes out on top while y grows upwards.
    GLfloat tm[16];
    glGetFloatv(GL_TEXTURE_MATRIX, tm);
    EXPECT_NEAR(tm[0], 1.0f, 1e-6);  // s kept
    EXPECT_NEAR(tm[5], -1.0f, 1e-6);  // t negated
    EXPECT_NE(CDisplay::native_res, CVector(0, 0, 0));
    // GL keeps an error flag until it is read, so this one call also covers the GL calls made
    // earlier in the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Once a mode has been set, SDL 1.2 reports the size of that mode instead of the desktop. An init
// that simply measured again with the window open would therefore lose the desktop size. The
// expected 1280 x 1024 ties the test to an X screen started at that size.
TEST_F(DisplayWindow, SecondInitKeepsTheDesktopSize) {
    const CVector first = CDisplay::get_native();
    EXPECT_EQ(first, CVector(1280, 1024, 0));  // the X screen, not the window
    CDisplay::init_gfx();
    EXPECT_EQ(CDisplay::get_native(), first);
}

// set_dim only records a wish; check_resolution compares it with the current mode, applies it and
// returns 1, or returns 0 when nothing is pending. The second call returning 0 matters because a
// caller that polls would otherwise set the mode again each time.
TEST_F(DisplayWindow, RequestedSizeIsAppliedOnceByTheCheck) {
    CDisplay::set_dim(400, 300);
    EXPECT_EQ(CDisplay::screen->w, width);  // nothing happens on screen yet
    EXPECT_EQ(CDisplay::check_resolution(), 1);
    EXPECT_EQ(CDisplay::screen->w, 400);
    EXPECT_EQ(CDisplay::screen->h, 300);
    EXPECT_EQ(CDisplay::check_resolution(), 0);

    // Full screen may or may not be granted here; what is granted is adopted.
    CDisplay::set_fullscreen(true);
    EXPECT_EQ(CDisplay::check_resolution(), 1);
    // This has to be 0 even when full screen was refused: the stored flag then falls back to what
    // was granted, so the request does not stay pending.
    EXPECT_EQ(CDisplay::check_resolution(), 0);
    EXPECT_EQ(CDisplay::fullscreen, CDisplay::is_fullscreen());
    // Unlike set_dim and set_fullscreen, set_window applies the mode at once, which leaves nothing
    // for the check that follows.
    CDisplay::set_window(false, 320, 240);
    EXPECT_FALSE(CDisplay::is_fullscreen());
    EXPECT_EQ(CDisplay::check_resolution(), 0);
}

// The seam refuses every mode but the plain 800 x 600 fallback.
SDL_Surface* only_fallback(int w, int h, int bpp, uint32_t flags) {
    // Either a different size or one of the two flags is enough for a refusal. So 800 x 600 asked
    // for as a resizable window fails as well, and only a request without both flags gets through.
    if (w != 800 || h != 600 || (flags & (SDL_RESIZABLE | SDL_FULLSCREEN))) {
        // A null surface is how SDL_SetVideoMode reports failure, and the error text set here is
        // what the caller's message is expected to quote.
        SDL_SetError("mode refused by the test");
        return nullptr;
    }
    return SDL_SetVideoMode(w, h, bpp, flags);
}

TEST_F(DisplayWindow, RefusedModeFallsBackTo800x600Windowed) {
    // The fixture has already opened its window with a real mode, so the seam affects only the
    // mode changes made from here on.
    CDisplay::set_video_seam({only_fallback, nullptr});
    // The request is for full screen at 1000 x 700, so both the size and the flag differ from what
    // the fallback accepts.
    const std::string out = stdout_of([] { CDisplay::set_window(true, 1000, 700); });
    EXPECT_NE(out.find("Unable to set video mode: mode refused by the test. Returning to default."),
              std::string::npos)
        << out;
    EXPECT_EQ(CDisplay::width(), 800);
    EXPECT_EQ(CDisplay::height(), 600);
    EXPECT_FALSE(CDisplay::fullscreen);
    EXPECT_FALSE(CDisplay::is_fullscreen());
    EXPECT_EQ(CDisplay::screen->w, 800);
    // The fallback is requested without the resizable flag, and the surface reports the flags it
    // was really given.
    EXPECT_FALSE(CDisplay::screen->flags & SDL_RESIZABLE);
    EXPECT_EQ(CDisplay::check_resolution(), 0);  // the refused mode is not tried again
}

// The seam grants 640 x 480 whatever is asked.
SDL_Surface* always_640(int, int, int bpp, uint32_t flags) { return SDL_SetVideoMode(640, 480, bpp, flags); }

TEST_F(DisplayWindow, GrantedSizeIsAdopted) {
    CDisplay::set_video_seam({always_640, nullptr});
    CDisplay::set_dim(1024, 768);
    EXPECT_EQ(CDisplay::check_resolution(), 1);
    // The stored size must follow the surface, not the request. If it stayed at 1024 x 768 it
    // would never match the 640 x 480 window, and each later check would set the mode again.
    EXPECT_EQ(CDisplay::width(), 640);
    EXPECT_EQ(CDisplay::height(), 480);
    EXPECT_EQ(CDisplay::check_resolution(), 0);
}

// This suite has no fixture, so the test itself must initialise, open and close. The seam goes in
// before open_window because the very first mode is the one under test.
TEST(DisplayOpen, GrantedSizeIsAdoptedAtOpening) {
    CDisplay::init_gfx();
    CDisplay::set_video_seam({always_640, nullptr});
    CDisplay::set_dim(1024, 768);
    CDisplay::open_window("t", CDisplay::WINDOWED);
    EXPECT_EQ(CDisplay::width(), 640);
    EXPECT_EQ(CDisplay::check_resolution(), 0);
    // An empty seam is put back so that the 640 x 480 substitute does not stay in place for later
    // tests.
    CDisplay::set_video_seam({});
    CDisplay::close_gfx();
    EXPECT_FALSE(CDisplay::has_window());
    EXPECT_EQ(CDisplay::screen, nullptr);
}

TEST(DisplayOpen, OpeningPrintsOnlyWhatIsMissing) {
    CDisplay::init_gfx();
    CDisplay::set_dim(320, 240);
    const std::string out = stdout_of([] { CDisplay::open_window("t", CDisplay::WINDOWED); });
    // Mesa offers far more than 1.5; swap control depends on the GLX build.
    EXPECT_EQ(out.find("OpenGL 1.5f not supported"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error loading OpenGL 1.5f"), std::string::npos) << out;
    EXPECT_EQ(out.find("Unable to set video mode"), std::string::npos) << out;
    CDisplay::close_gfx();
}

// Refuses the fallback mode too, so open_window is left with no mode to open.
SDL_Surface* refuse_all(int, int, int, uint32_t) {
    SDL_SetError("no video");
    return nullptr;
}

// GoogleTest runs suites whose name ends in DeathTest before the others. The braced block runs in
// the child process, so neither the seam nor the exit touches this process; the test passes only
// if the child ends with exit code 1.
TEST(DisplayOpenDeathTest, NoVideoModeAtAllEndsTheProgram) {
    // The child is forked: it must not share an X connection with this process.
    SDL_Quit();
    EXPECT_EXIT(
        {
            CDisplay::init_gfx();
            CDisplay::set_video_seam({refuse_all, nullptr});
            CDisplay::set_dim(320, 240);
            CDisplay::open_window("t", CDisplay::WINDOWED);
        },
        testing::ExitedWithCode(1), "");
}

// --- The render pass ----------------------------------------------------------

std::string trace;

// Appends one entry such as "world2@160,0,160,240 " to the trace: label, view number, then the
// viewport's x, y, width and height. The viewport is read back from GL, so the entry shows what
// was really in force when the callback ran.
void note(const char* what, int view) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The longest label used is five characters; with five ints of up to 11 characters, the
    // separators and the terminator an entry needs at most 66 bytes.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%d@%d,%d,%d,%d ", what, view, vp[0], vp[1], vp[2], vp[3]);
    trace += buf;
}

// View 0 exists from the start and is only changed, so the two added views get the numbers 1 and
// 2. The expected trace shows world then HUD for one view before the next view begins, no entry
// for view 1, and the interface once at the end over the whole 320 x 240 window.
TEST_F(DisplayWindow, PassesRunInOrderWithTheirViewports) {
    CDisplay::change_view(0, 0, 0, 160, 240);
    CDisplay::add_view(10, 20, 30, 40);  // inactive: costs nothing
    CDisplay::add_view(160, 0, 160, 240);
    CDisplay::activate_view(2);
    // The trace is shared by the tests that use note, so it is emptied before each recorded frame.
    trace.clear();
    CDisplay::render_frame([](int v) { note("world", v); }, [](int v) { note("hud", v); },
                           [] { note("gui", 0); });
    EXPECT_EQ(trace,
              "world0@0,0,160,240 hud0@0,0,160,240 world2@160,0,160,240 hud2@160,0,160,240 "
              "gui0@0,0,320,240 ");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A width and height of 0 must not go straight into a projection: glOrtho and glFrustum record an
// error when opposite planes coincide, and an aspect ratio would divide by zero. The final
// glGetError check guards that, while the trace shows that the callbacks are not skipped.
TEST_F(DisplayWindow, ZeroSizeViewStillRunsItsCallbacks) {
    CDisplay::change_view(0, 0, 0, 0, 0);
    trace.clear();
    const Frame f = testkit::render_capture(
        [](int v) {
            note("world", v);
            CDisplay::draw_box(-100, -100, 200, 200, white);
        },
        [](int v) {
            note("hud", v);
            CDisplay::draw_box(0, 0, 500, 500, white);
        },
        nullptr);
    EXPECT_EQ(trace, "world0@0,0,0,0 hud0@0,0,0,0 ");
    EXPECT_EQ(lit_pixels(f), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The camera 55 units above the plane shows 73.33 units from bottom to top.
TEST_F(DisplayWindow, CameraAtDepth55Shows73UnitsVertically) {
    // Half of 73.33 units is 36.67, and 240 pixels over 73.33 units give about 3.27 pixels per
    // unit at this depth. The boxes below lie just inside and just outside the 36.67 limit.
    CDisplay::set_view_camera(0, CVector(0, 0, -55), 0);
    auto frame_with_box = [](float y0, float y1) {
        // Static variables can be used by the inner lambda without a capture, which keeps it
        // convertible to a plain function pointer. Both are set again on each call before the
        // frame is drawn.
        static float lo, hi;
        lo = y0;
        hi = y1;
        return testkit::render_capture([](int) { CDisplay::draw_box(-5, lo, 10, hi - lo, white); }, nullptr,
                                       nullptr);
    };
    const Frame inside = frame_with_box(36.0f, 36.5f);
    // Row 0 of a frame is the bottom one. The box from 36 to 36.5 covers about 237.8 to 239.5 in
    // pixels, so row 238 lies inside it.
    EXPECT_TRUE(near(inside.at(160, 238), 255, 255, 255)) << to_string(inside.at(160, 238));
    // The lower edge at 36.9 would fall at about pixel 240.8, above the last row, so nothing may
    // be lit.
    EXPECT_EQ(lit_pixels(frame_with_box(36.9f, 40.0f)), 0);
    const Frame below = frame_with_box(-36.5f, -36.0f);
    EXPECT_TRUE(near(below.at(160, 1), 255, 255, 255)) << to_string(below.at(160, 1));
    EXPECT_EQ(lit_pixels(frame_with_box(-40.0f, -36.9f)), 0);
    // The camera's x and y translate the world: the box at x -5..5 moves to -15..-5.
    CDisplay::set_view_camera(0, CVector(-10, 0, -55), 0);
    const Frame moved = frame_with_box(-1.0f, 1.0f);
    // The box centre moves to x -10, which is about 33 pixels left of the middle column 160. The
    // box then ends near pixel 144, so the old centre must be empty.
    EXPECT_TRUE(near(moved.at(160 - 33, 120), 255, 255, 255)) << to_string(moved.at(127, 120));
    EXPECT_FALSE(near(moved.at(160, 120), 255, 255, 255));
}

TEST_F(DisplayWindow, TiltTurnsTheWorldButNotTheHud) {
    // The camera's tilt is in degrees, whereas draw_tex takes its angle in radians.
    CDisplay::set_view_camera(0, CVector(0, 0, -55), 90.0f);
    const Frame f = testkit::render_capture([](int) { CDisplay::draw_box(10, -2, 10, 4, red); },
                                            [](int) { CDisplay::draw_box(0, 0, 10, 10, green); }, nullptr);
    // Right of the centre before the turn, above it after a quarter turn counter-clockwise.
    EXPECT_TRUE(near(f.at(160, 120 + 49), 255, 0, 0)) << to_string(f.at(160, 169));
    EXPECT_FALSE(near(f.at(160 + 49, 120), 255, 0, 0));
    EXPECT_TRUE(near(f.at(5, 5), 0, 255, 0));  // the HUD stays at its corner
}

// --- Drawing primitives ------------------------------------------------------

TEST_F(DisplayWindow, DrawPixelsLandsOnWholePixels) {
    const Frame f = testkit::render_capture(
        nullptr, nullptr, [] { CDisplay::draw_pixels(10.7f, 20.2f, 5, 5, white, -1, ALPHA, 0.0f); });
    // The numbers match a centre cut to (10, 20) and a half size of 5 / 2 cut to 2: the edges are
    // at 8 and 12, and at 18 and 22. An odd size of 5 therefore covers 4 pixels each way.
    EXPECT_EQ(lit_pixels(f), 16);  // x 8..11, y 18..21
    EXPECT_TRUE(near(f.at(8, 18), 255, 255, 255));
    EXPECT_TRUE(near(f.at(11, 21), 255, 255, 255));
    EXPECT_FALSE(near(f.at(12, 21), 255, 255, 255));
    EXPECT_FALSE(near(f.at(11, 22), 255, 255, 255));
}

TEST_F(DisplayWindow, DrawBoxExtendsFromItsCornerEitherWay) {
    const Frame f = testkit::render_capture(nullptr, nullptr, [] {
        CDisplay::draw_box(50, 50, 10, 10, red);
        CDisplay::draw_box(50, 50, -10, -10, green);
    });
    EXPECT_TRUE(near(f.at(55, 55), 255, 0, 0));
    EXPECT_TRUE(near(f.at(45, 45), 0, 255, 0));
    // Two boxes of 10 x 10 that share only the corner point (50, 50): any overlap or lost edge row
    // would change the count of 200.
    EXPECT_EQ(lit_pixels(f), 200);
}

TEST_F(DisplayWindow, DrawTexTurnsCounterClockwise) {
    // A 40 x 4 bar turned by 1.57 radians stands upright.
    const Frame f = testkit::render_capture(
        nullptr, nullptr, [] { CDisplay::draw_tex(100, 100, 40, 4, white, -1, ALPHA, 6.283f / 4); });
    // The position is the bar's centre. Upright it covers x 98 to 102 and y 80 to 120, so (100,
    // 115) is inside, while (115, 100) would be lit only if the bar still lay flat.
    EXPECT_TRUE(near(f.at(100, 115), 255, 255, 255));
    EXPECT_FALSE(near(f.at(115, 100), 255, 255, 255));
}

TEST_F(DisplayWindow, BlendIsAlphaAgainAfterEveryDraw) {
    CDisplay::set_bg(CDisplay::color(0.25f, 0.25f, 0.25f, 1));
    const Frame f = testkit::render_capture(nullptr, nullptr, [] {
        CDisplay::draw_tex(20, 20, 20, 20, CDisplay::color(0.5f, 0, 0, 1), -1, ADD, 0);
        // Alpha blending again: half of the white over the grey.
        CDisplay::draw_box(60, 10, 20, 20, CDisplay::color(1, 1, 1, 0.5f));
        // Any other blend keeps the caller's function for the quad: (ONE, ZERO) replaces.
        glBlendFunc(GL_ONE, GL_ZERO);
        CDisplay::draw_tex(120, 20, 20, 20, CDisplay::color(0, 0, 1, 0.5f), -1, 2, 0);
        CDisplay::draw_box(150, 10, 20, 20, CDisplay::color(1, 1, 1, 0.5f));
    });
    // The grey background is 0.25. Adding red 0.5 gives 0.75, or 191. White at alpha 0.5 gives 0.5
    // + 0.125 = 0.625, or 159. The replacing blue ignores both its alpha and the grey. The last
    // argument allows 2 steps of rounding.
    EXPECT_TRUE(near(f.at(20, 20), 191, 64, 64, 2)) << to_string(f.at(20, 20));    // added
    EXPECT_TRUE(near(f.at(70, 20), 159, 159, 159, 2)) << to_string(f.at(70, 20));  // blended
    EXPECT_TRUE(near(f.at(120, 20), 0, 0, 255, 2)) << to_string(f.at(120, 20));    // replaced
    // This box is drawn straight after the replacing quad and is still blended, so draw_tex put
    // the alpha function back even though the caller had set another one.
    EXPECT_TRUE(near(f.at(160, 20), 159, 159, 159, 2)) << to_string(f.at(160, 20));
}

// --- Textures ----------------------------------------------------------------

VertexGL vertex(float x, float y, float tx, float ty) {
    VertexGL v;
    v.x = x;
    v.y = y;
    v.tx = tx;
    v.ty = ty;
    return v;
}

// Adds a scratch directory for image files to the window fixture. The window comes with it because
// loading a texture needs a live GL context.
class DisplayTexture : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        // The process id keeps test programs running at the same time apart. Tests within one
        // process reuse the name, which works because TearDown removes the directory each time.
        dir = std::filesystem::temp_directory_path() /
              ("zentrova-display-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        testkit::DisplayWindowTest::TearDown();
    }
    // A w x h RGBA image in rows of one colour each, first row first.
    std::string image(const std::string& name, int w, const std::vector<s_color>& rows) {
        // The number of rows gives the image height. Components must lie in 0..1 and are cut, not
        // rounded, to bytes: 1 becomes 255 and 0.5 becomes 127.
        std::vector<uint8_t> px;
        for (const s_color& c : rows)
            for (int x = 0; x < w; ++x)
                px.insert(px.end(), {uint8_t(c.r * 255), uint8_t(c.g * 255), uint8_t(c.b * 255),
                                     uint8_t(c.a * 255)});
        const std::string path = (dir / name).string();
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(testkit::write_png(path, w, static_cast<int>(rows.size()), px));
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(DisplayTexture, ImageRedOnTopDrawsRedOnTop) {
    ASSERT_EQ(CDisplay::load_texture(image("rb.png", 4, {red, red, blue, blue}), "rb", false), 0);
    // Static so that the drawing lambdas can read it without a capture. It is assigned separately
    // because a static initialiser runs only once and would keep an old id if the test were
    // repeated in the same process.
    static int tex;
    tex = CDisplay::set_texture("rb");
    ASSERT_GT(tex, 0);
    // In both pass kinds: pixels of the interface and world units of a view.
    const Frame f = testkit::render_capture(
        nullptr, nullptr, [] { CDisplay::draw_tex(260, 120, 80, 80, white, tex, ALPHA, 0); });
    // The quad covers y 80 to 160 with its middle at 120, so row 150 lies in the upper half, which
    // shows the first image rows, and row 90 in the lower half.
    EXPECT_TRUE(near(f.at(260, 150), 255, 0, 0)) << to_string(f.at(260, 150));
    EXPECT_TRUE(near(f.at(260, 90), 0, 0, 255)) << to_string(f.at(260, 90));
    CDisplay::set_view_camera(0, CVector(0, 0, -55), 0);
    const Frame w = testkit::render_capture(
        [](int) { CDisplay::draw_tex(-20, 0, 20, 20, white, tex, ALPHA, 0); }, nullptr, nullptr);
    // 120 pixels stand for 36.667 units, so 20 units are 65 pixels and cx is 95. The quad reaches
    // about 33 pixels either side of row 120, which puts rows 140 and 100 in its upper and lower
    // halves.
    const int cx = 160 - static_cast<int>(20 * 120 / 36.667f);
    EXPECT_TRUE(near(w.at(cx, 140), 255, 0, 0)) << to_string(w.at(cx, 140));
    EXPECT_TRUE(near(w.at(cx, 100), 0, 0, 255)) << to_string(w.at(cx, 100));
}

TEST_F(DisplayTexture, ColourTintsAndUnregisteredDrawsPlain) {
    ASSERT_EQ(CDisplay::load_texture(image("w.png", 2, {white, white}), "w", false), 0);
    static int tex;
    tex = CDisplay::set_texture("w");
    const Frame f = testkit::render_capture(nullptr, nullptr, [] {
        CDisplay::draw_tex(50, 50, 20, 20, CDisplay::color(0, 1, 0, 1), tex, ALPHA, 0);
        // An unknown name gives the id -1, the same value other tests pass for an untextured quad,
        // so the plain colour appears.
        CDisplay::draw_tex(100, 50, 20, 20, red, CDisplay::set_texture("nothing"), ALPHA, 0);
    });
    EXPECT_TRUE(near(f.at(50, 50), 0, 255, 0));
    EXPECT_TRUE(near(f.at(100, 50), 255, 0, 0));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // 0xFFFFFFFF is the id -1 seen as an unsigned texture name.
    EXPECT_EQ(static_cast<GLuint>(bound), 0xFFFFFFFFu);  // drawing leaves no texture bound
}

TEST_F(DisplayTexture, BarIsCutNotSqueezed) {
    // Left half red, right half green, in columns.
    std::vector<uint8_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px.insert(px.end(), {uint8_t(x < 2 ? 255 : 0), uint8_t(x < 2 ? 0 : 255), 0, 255});
    const std::string path = (dir / "bar.png").string();
    ASSERT_TRUE(testkit::write_png(path, 4, 2, px));
    ASSERT_EQ(CDisplay::load_texture(path, "bar", false), 0);
    static int tex;
    tex = CDisplay::set_texture("bar");
    const Frame f = testkit::render_capture(nullptr, nullptr, [] {
        CDisplay::draw_bar(150, 50, 200, 20, white, tex, 0.5f, ALPHA);   // x 50..150
        // A fraction above 1 is limited to 1: the full bar runs from x 50 to 250, so pixel 200 is
        // drawn and pixel 251 is not.
        CDisplay::draw_bar(150, 100, 200, 20, white, tex, 1.5f, ALPHA);  // as full
        CDisplay::draw_bar(150, 150, 200, 20, white, tex, 0.0f, ALPHA);  // nothing
    });
    // At 60 % of the half bar: still the red half (a squeezed image would be green).
    EXPECT_TRUE(near(f.at(50 + 60, 50), 255, 0, 0)) << to_string(f.at(110, 50));
    EXPECT_FALSE(near(f.at(155, 50), 255, 0, 0));
    EXPECT_FALSE(near(f.at(155, 50), 0, 255, 0));
    EXPECT_TRUE(near(f.at(200, 100), 0, 255, 0)) << to_string(f.at(200, 100));
    EXPECT_FALSE(near(f.at(251, 100), 0, 255, 0));
    // The scan is wider than the full bar on both sides, and ASSERT stops it at the first coloured
    // pixel instead of reporting each one.
    for (int x = 40; x < 260; ++x) ASSERT_FALSE(near(f.at(x, 150), 255, 0, 0) || near(f.at(x, 150), 0, 255, 0)) << x;
}

TEST_F(DisplayTexture, ReloadingKeepsTheIdAndReplacesThePicture) {
    ASSERT_EQ(CDisplay::load_texture(image("a.png", 2, {red, red}), "preview", false), 0);
    const int first = CDisplay::set_texture("preview");
    ASSERT_EQ(CDisplay::load_texture(image("b.png", 2, {green, green}), "preview", false), 0);
    // The id must not change on a reload, because code that stored it earlier goes on drawing with
    // it.
    EXPECT_EQ(CDisplay::set_texture("preview"), first);
    // A failing load keeps the picture and the id.
    const std::string out = stdout_of([] { EXPECT_EQ(CDisplay::load_texture("no/such.png", "preview", false), -1); });
    EXPECT_EQ(out, "error loading texture: no/such.png\n");
    EXPECT_EQ(CDisplay::set_texture("preview"), first);
    static int tex;
    tex = first;
    const Frame f = testkit::render_capture(nullptr, nullptr,
                                            [] { CDisplay::draw_tex(50, 50, 20, 20, white, tex, ALPHA, 0); });
    // Green proves two things at once: the second load replaced the red picture, and the failed
    // third load did not disturb it.
    EXPECT_TRUE(near(f.at(50, 50), 0, 255, 0)) << to_string(f.at(50, 50));
    EXPECT_EQ(CDisplay::unload_texture("preview"), 0);
    EXPECT_EQ(CDisplay::set_texture("preview"), -1);
    // The name is gone after the first unload, so a second one reports -1 instead of succeeding
    // again.
    EXPECT_EQ(CDisplay::unload_texture("preview"), -1);
}

TEST_F(DisplayTexture, PrecomputedTextureHasAPremultipliedTwin) {
    // 4 x 2: the twin's two pixels are row 1, columns 1 and 3.
    std::vector<uint8_t> px = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 128};
    const std::string path = (dir / "floors.png").string();
    ASSERT_TRUE(testkit::write_png(path, 4, 2, px));
    ASSERT_EQ(CDisplay::load_texture(path, "floors", true), 0);
    const int main_id = CDisplay::set_texture("floors");
    // set_texture binds as well as looks up. The twin must come last, because the size and pixel
    // queries below read whichever texture is bound.
    const int twin_id = CDisplay::set_texture("floors_lowres");
    ASSERT_GT(main_id, 0);
    ASSERT_GT(twin_id, 0);
    ASSERT_NE(main_id, twin_id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // The twin is half the 4 x 2 picture in each direction.
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // Two texels of four bytes. glGetTexImage knows nothing of the buffer's size, so each buffer
    // in these tests must match the bound texture.
    std::vector<uint8_t> twin(8);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, twin.data());
    // The values fit colour * alpha / 256, cut to whole numbers: 255 * 255 / 256 is 254 and 255 *
    // 128 / 256 is 127. Alpha itself stays as it was.
    EXPECT_EQ(twin, (std::vector<uint8_t>{254, 254, 254, 255, 127, 0, 0, 128}));
    CDisplay::set_texture("floors");
    std::vector<uint8_t> full(32);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, full.data());
    EXPECT_EQ(full[4 * 4], 0);  // row 1 column 0 stays transparent black
    // Texel 5 is row 1, column 1, opaque white in the file. 254 instead of 255 shows that the
    // full-size picture is premultiplied too.
    EXPECT_EQ(full[5 * 4], 254);
    CDisplay::reset_texture();

    // Loading again reuses both ids; unloading the texture leaves the twin.
    ASSERT_EQ(CDisplay::load_texture(path, "floors", true), 0);
    EXPECT_EQ(CDisplay::set_texture("floors"), main_id);
    EXPECT_EQ(CDisplay::set_texture("floors_lowres"), twin_id);
    EXPECT_EQ(CDisplay::unload_texture("floors"), 0);
    // The twin is registered under its own name, so it outlives the main texture and needs its own
    // unload.
    EXPECT_EQ(CDisplay::set_texture("floors_lowres"), twin_id);
    CDisplay::reset_texture();
}

// One PNG chunk: length, type, data and a CRC (zero: only the framing matters here).
std::string png_chunk(const std::string& type, const std::string& data, uint32_t length) {
    std::string out;
    // PNG stores the length with the most significant byte first. It is passed separately from the
    // data so that a chunk can claim a size it does not have.
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((length >> shift) & 0xFF);
    return out + type + data + std::string(4, '\0');
}
// The well-formed variant, whose stated length is the real size of the data.
std::string png_chunk(const std::string& type, const std::string& data) {
    return png_chunk(type, data, static_cast<uint32_t>(data.size()));
}

TEST_F(DisplayTexture, HostileImageFilesAreRefusedWithOneLine) {
    // All the bad files below are loaded under this same name, so any damage to the registered
    // picture would show at the end.
    ASSERT_EQ(CDisplay::load_texture(image("good.png", 2, {green, green}), "preview", false), 0);
    const int id = CDisplay::set_texture("preview");
    std::string good;
    {
        std::ifstream in(dir / "good.png", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The IEND cut below subtracts 12 from this size; a shorter string would make the unsigned
    // result wrap round.
    ASSERT_GT(good.size(), 20u);
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // 2 x 2, 8 bits, RGBA.
    const std::string ihdr = png_chunk("IHDR", std::string("\0\0\0\2\0\0\0\2\x08\x06\0\0\0", 13));
    // The smallest GIF: 1 x 1, one transparent pixel.
    const std::string gif(
        "GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0"
        "\x02\x02\x44\x01\0;",
        43);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each entry breaks one rule. The text chunk is whole but nothing follows it; the IDAT claims
    // 1 MiB and holds 3 bytes; 0x80000000 is one above the largest length PNG allows and is
    // negative as a signed 32-bit number; the cut of 12 bytes removes exactly the empty IEND
    // chunk: length, type and CRC of 4 bytes each.
    const Case cases[] = {
        {"gif.png", gif},
        {"cut-after-text.png", signature + ihdr + png_chunk("tEXt", std::string("Comment\0cut", 11))},
        {"chunk-past-end.png", signature + ihdr + png_chunk("IDAT", "xyz", 1u << 20)},
        {"length-over-2G.png", signature + ihdr + png_chunk("IDAT", "", 0x80000000u) + png_chunk("IEND", "")},
        {"cut-before-iend.png", good.substr(0, good.size() - 12)},
        {"no-ihdr.png", signature + png_chunk("IEND", "")},
        {"signature-only.png", signature},
        {"empty.png", ""},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        testkit::write_file(path, c.bytes);
        const std::string out = stdout_of([&] { EXPECT_EQ(CDisplay::load_texture(path, "preview", false), -1) << c.name; });
        // Comparing the whole output, not searching in it, also rejects a second message about the
        // same file.
        EXPECT_EQ(out, "error loading texture: " + path + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // On Linux a directory can be opened for reading and fails only when it is read, so it takes a
    // different path from a missing file.
    const std::string out = stdout_of([&] { EXPECT_EQ(CDisplay::load_texture(dir.string(), "preview", false), -1); });
    EXPECT_EQ(out, "error loading texture: " + dir.string() + "\n");

    // The picture loaded before is untouched; a whole file with bytes after
    // its end still loads.
    EXPECT_EQ(CDisplay::set_texture("preview"), id);
    std::vector<uint8_t> got(16);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 255);
    // Here the data goes on after the IEND chunk, so a check that requires the file to stop there
    // would refuse it.
    testkit::write_file(dir / "trailing.png", good + "trailing bytes");
    EXPECT_EQ(CDisplay::load_texture((dir / "trailing.png").string(), "trailing", false), 0);
    CDisplay::reset_texture();
}

TEST_F(DisplayTexture, RgbAndPaletteImagesLoad) {
    // 3 pixels wide: rows of 9 bytes, which SDL pads to 12.
    const std::string rgb = (dir / "rgb.png").string();
    // With two rows, a wrong row stride shows: skipping or misreading the 3 padding bytes would
    // shift the colours of the second row.
    ASSERT_TRUE(testkit::write_png_rgb(rgb, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255,  //
                                                   0, 0, 255, 0, 255, 0, 255, 0, 0}));
    const std::string pal = (dir / "pal.png").string();
    ASSERT_TRUE(testkit::write_png_palette(pal, 3, 1, {0, 1, 2}, {255, 0, 0, 0, 255, 0, 0, 0, 255},
                                           {255, 0, 255}));
    ASSERT_EQ(CDisplay::load_texture(rgb, "rgb", false), 0);
    ASSERT_EQ(CDisplay::load_texture(pal, "pal", false), 0);
    std::vector<uint8_t> got(24);
    CDisplay::set_texture("rgb");
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    // The file has no alpha, so each texel must come back with 255.
    EXPECT_EQ(got, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                                         0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    // Clears the bytes left from the first image, so that they cannot satisfy the checks on the
    // palette image.
    got.assign(12, 0);
    CDisplay::set_texture("pal");
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    EXPECT_EQ(got[0], 255);
    EXPECT_EQ(got[3], 255);
    // Byte 7 is the alpha of the second pixel, whose palette entry has alpha 0. Bytes 3 and 11 are
    // the alphas of its opaque neighbours.
    EXPECT_EQ(got[7], 0);  // the transparent entry
    EXPECT_EQ(got[10], 255);
    EXPECT_EQ(got[11], 255);
    CDisplay::reset_texture();
}

// A mode change can replace the GL context, and textures and buffers go with it. The same id and
// the same vertex range must still draw afterwards, without the test loading anything again.
TEST_F(DisplayTexture, TextureAndBufferSurviveModeChanges) {
    ASSERT_EQ(CDisplay::load_texture(image("g.png", 2, {green, green}), "g", false), 0);
    const VertexGL quad[4] = {vertex(30, 30, 1, 1), vertex(30, 10, 1, 0), vertex(10, 10, 0, 0), vertex(10, 30, 0, 1)};
    CDisplay::load_into_vbo(quad, 4);
    static int tex;
    tex = CDisplay::set_texture("g");
    // Draws from both kinds of stored data in one frame: the texture alone at (350, 250) and the
    // vertex buffer around (20, 20). The first point lies outside the fixture's 320 x 240 window,
    // so it also shows that the new size is in use.
    auto draw = [] {
        return testkit::render_capture(nullptr, nullptr, [] {
            CDisplay::draw_tex(350, 250, 40, 40, white, tex, ALPHA, 0);
            // render_vbo takes no colour, so the current one must be set first; it tints the
            // texture.
            CDisplay::set_color(white);
            CDisplay::render_vbo(static_cast<unsigned>(tex), 0, 3, 4, 0);
        });
    };
    CDisplay::set_window(false, 400, 300);  // a resize
    Frame f = draw();
    EXPECT_EQ(f.w, 400);
    EXPECT_TRUE(near(f.at(350, 250), 0, 255, 0)) << to_string(f.at(350, 250));
    EXPECT_TRUE(near(f.at(20, 20), 0, 255, 0)) << to_string(f.at(20, 20));
    CDisplay::set_video_seam({only_fallback, nullptr});
    // The captured text is dropped; the capture only keeps the expected refusal message out of the
    // test log.
    stdout_of([] { CDisplay::set_window(false, 1000, 700); });  // the fallback mode: other flags
    f = draw();
    EXPECT_EQ(f.w, 800);
    EXPECT_TRUE(near(f.at(350, 250), 0, 255, 0)) << to_string(f.at(350, 250));
    EXPECT_TRUE(near(f.at(20, 20), 0, 255, 0)) << to_string(f.at(20, 20));
}

// --- The level vertex buffer ----------------------------------------------------

TEST_F(DisplayTexture, TwoQuadMeshDrawsItsPixels) {
    ASSERT_EQ(CDisplay::load_texture(image("rb.png", 2, {red, red, red, red, blue, blue, blue, blue}), "rb",
                                     false),
              0);
    // Corners in the tile order: upper right, lower right, lower left, upper left.
    const VertexGL mesh[8] = {vertex(50, 50, 1, 1),   vertex(50, 10, 1, 0),   vertex(10, 10, 0, 0),
                              vertex(10, 50, 0, 1),   vertex(140, 50, 1, 1),  vertex(140, 10, 1, 0),
                              vertex(100, 10, 0, 0),  vertex(100, 50, 0, 1)};
    CDisplay::load_into_vbo(mesh, 8);
    // 256 for 8 vertices comes to 32 for each, so a change to the layout of VertexGL shows up
    // here.
    EXPECT_EQ(CDisplay::vbo_offset, 256);
    static unsigned tex;
    tex = static_cast<unsigned>(CDisplay::set_texture("rb"));
    const Frame f = testkit::render_capture(nullptr, [](int) {
        CDisplay::set_color(white);
        // The numbers are the first vertex, the last vertex and the count: 0 to 7 are the 8
        // corners of both quads.
        CDisplay::render_vbo(tex, 0, 7, 8, 0.0f);
    }, nullptr);
    // Two columns near the edges of each quad. The quads cover y 10 to 50 and change colour at 30,
    // so row 45 is red and row 15 is blue.
    for (int x : {15, 45, 105, 135}) {
        EXPECT_TRUE(near(f.at(x, 45), 255, 0, 0)) << x << " " << to_string(f.at(x, 45));
        EXPECT_TRUE(near(f.at(x, 15), 0, 0, 255)) << x << " " << to_string(f.at(x, 15));
    }
    // The exact count shows that the gap from x 50 to 100 stays empty and that no extra triangle
    // joins the two quads.
    EXPECT_EQ(lit_pixels(f), 2 * 40 * 40);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayWindow, VerticesBeyond65536Draw) {
    // Four vertices more than 16-bit indices can reach. Cut to 16 bits, 65536 to 65539 would
    // become 0 to 3, which are all at the origin, and the square would be missing.
    std::vector<VertexGL> mesh(65536 + 4);  // all at the origin: nothing to see
    mesh[65536] = vertex(60, 60, 0, 0);
    mesh[65537] = vertex(60, 20, 0, 0);
    mesh[65538] = vertex(20, 20, 0, 0);
    mesh[65539] = vertex(20, 60, 0, 0);
    CDisplay::load_into_vbo(mesh.data(), static_cast<int>(mesh.size()));
    const Frame f = testkit::render_capture(nullptr, [](int) {
        CDisplay::set_color(green);
        // The id 0xFFFFFFFF means no texture here, so the square takes the plain current colour.
        CDisplay::render_vbo(0xFFFFFFFFu, 65536, 65539, 4, 0.0f);
        CDisplay::render_vbo(0xFFFFFFFFu, 0, -1, 0, 0.0f);  // nothing at all
    }, nullptr);
    EXPECT_TRUE(near(f.at(40, 40), 0, 255, 0)) << to_string(f.at(40, 40));
    EXPECT_EQ(lit_pixels(f), 40 * 40);
    // The empty range has a last vertex below its first, which GL's ranged draw calls treat as an
    // error, so it must not be passed on to them.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A range outside the buffer is refused, not drawn.
    const std::string out = stdout_of([] {
        // Starts two vertices before the end and asks for four, so the last two would lie beyond
        // the buffer.
        testkit::render_capture(nullptr, [](int) { CDisplay::render_vbo(0xFFFFFFFFu, CDisplay::vbo_vertices - 2, 0, 4, 0); },
                                nullptr);
    });
    EXPECT_NE(out.find("outside the vertex buffer"), std::string::npos);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- A whole frame ----------------------------------------------------------------

TEST_F(DisplayTexture, SplitScreenFrameScreenshot) {
    CDisplay::set_window(false, 640, 360);
    CDisplay::change_view(0, 0, 0, 320, 360);
    CDisplay::add_view(320, 0, 320, 360);
    // An added view starts inactive; without this call the right half would stay empty.
    CDisplay::activate_view(1);
    CDisplay::set_view_camera(0, CVector(0, 0, -55), 0);
    // The second camera is moved and tilted by 30 degrees, so the two halves show the same world
    // differently.
    CDisplay::set_view_camera(1, CVector(5, -5, -55), 30);
    ASSERT_EQ(CDisplay::load_texture(image("ship.png", 8, {red, red, white, white, white, white, blue, blue}),
                                     "ship", false),
              0);
    ASSERT_EQ(CDisplay::load_texture(image("gauge.png", 8, {green, green}), "gauge",
                                     false),
              0);
    CDisplay::set_bg(CDisplay::color(20, 20, 40, 1));
    const Frame f = testkit::render_capture(
        [](int) {
            CDisplay::draw_box(-30, -30, 60, 60, CDisplay::color(40, 40, 70, 1));
            CDisplay::draw_tex(0, 0, 10, 10, white, CDisplay::set_texture("ship"), ALPHA, 0.5f);
            CDisplay::draw_tex(-15, 10, 6, 6, CDisplay::color(1, 1, 1, 0.7f), CDisplay::set_texture("ship"),
                               ADD, 0);
        },
        [](int v) {
            // HUD coordinates start at the view's own corner, so one call serves both halves. The
            // full bar runs from 10 to 210: 75 % ends at 160 in view 0, and 30 % ends at 70 in
            // view 1, which is window column 390.
            CDisplay::draw_bar(110, 30, 200, 20, white, CDisplay::set_texture("gauge"), v == 0 ? 0.75f : 0.3f,
                               ALPHA);
        },
        [] { CDisplay::draw_box(319, 0, 2, 360, white); });
    const std::string path = testkit::output_path("split-screen.png");
    ASSERT_TRUE(f.save_png(path));
    std::printf("frame saved to %s\n", path.c_str());
    // The divider, both bars and both worlds are there.
    EXPECT_TRUE(near(f.at(320, 180), 255, 255, 255));
    EXPECT_TRUE(near(f.at(20, 30), 0, 255, 0)) << to_string(f.at(20, 30));
    EXPECT_TRUE(near(f.at(340, 30), 0, 255, 0)) << to_string(f.at(340, 30));
    // Column 200 lies past the filled end at 160 but inside the full bar, so green here would mean
    // that the fraction was ignored. Column 420 does the same for view 1, between 390 and 530.
    EXPECT_FALSE(near(f.at(200, 30), 0, 255, 0)) << to_string(f.at(200, 30));  // view 0 filled to 75 %
    EXPECT_FALSE(near(f.at(420, 30), 0, 255, 0)) << to_string(f.at(420, 30));  // view 1 to 30 %
    // The middle four of the ship's eight rows are white, so its centre stays white although the
    // ship is turned by 0.5 radians.
    EXPECT_TRUE(near(f.at(160, 180), 255, 255, 255)) << to_string(f.at(160, 180));  // ship centre
}

}  // namespace
