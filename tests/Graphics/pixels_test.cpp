// Pixel helpers, image conversion, colours and what the display does without
// a window. None of these needs an X server.

#include <SDL.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"
#include "gl_calls.hpp"
#include "testkit.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The expected bytes equal colour * alpha / 256 rounded down: 255 * 255 / 256 gives 254, 255 * 128
// / 256 gives 127 and 1 * 128 / 256 gives 0. That is why even an opaque pixel gets slightly
// darker, while alpha itself is left alone.
TEST(Premultiply, ScalesColourByAlphaAndKeepsAlpha) {
    struct Case {
        Bytes in, out;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {254, 254, 254, 255}},  // opaque white loses one step
        {{200, 100, 50, 0}, {0, 0, 0, 0}},
        {{255, 128, 1, 128}, {127, 64, 0, 128}},
        {{10, 20, 30, 255}, {9, 19, 29, 255}},
    };
    for (const Case& c : cases) {
        // The conversion works in place, so it gets a copy and c.in stays intact for the failure
        // message.
        Bytes px = c.in;
        CDisplay::premultiplyAlpha(px.data(), 1, 1);
        EXPECT_EQ(px, c.out) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << ","
                             << int(c.in[3]);
    }
    // Two pixels in one row check the step from one to the next: the second has alpha 0, so its
    // red 255 must drop to 0 without touching the first.
    Bytes two = {255, 255, 255, 255, 255, 0, 0, 0};
    CDisplay::premultiplyAlpha(two.data(), 2, 1);
    EXPECT_EQ(two, (Bytes{254, 254, 254, 255, 0, 0, 0, 0}));
}

// Pixel i of a w x h image carries (i, 0, 0, 255) so its origin can be read back.
Bytes numbered(int w, int h) {
    Bytes px(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        // The index has to fit in one byte to be read back; the largest image used here has 16
        // pixels.
        px[i * 4] = static_cast<unsigned char>(i);
        px[i * 4 + 3] = 255;
    }
    return px;
}

// Twin pixel (x, y) comes from source pixel (2x + 1, 2y + 1), whose index is (2y + 1) * w + 2x +
// 1. In the 5 x 3 image the twin is 2 x 1 and takes 5 + 1 = 6 and 5 + 3 = 8; column 4 and row 2
// are never read.
TEST(HalfRes, TakesTheLastPixelOfEveryBlock) {
    struct Case {
        int w, h;
        Bytes sources;  // source pixel index of every twin pixel, row by row
    };
    const Case cases[] = {
        {4, 2, {5, 7}},          // row 1, columns 1 and 3
        {2, 2, {3}},
        {4, 4, {5, 7, 13, 15}},
        {5, 3, {6, 8}},          // odd sizes: the last column and row are dropped
        {3, 5, {4, 10}},
        {1, 4, {}},              // nothing left at half the width
        {6, 1, {}},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy, so a read past the end trips the sanitizer.
        const Bytes src = numbered(c.w, c.h);
        auto exact = std::make_unique<unsigned char[]>(src.size());
        std::memcpy(exact.get(), src.data(), src.size());
        const Bytes twin = CDisplay::createHalfRes(exact.get(), c.w, c.h);
        // The size is asserted before the pixels are read, so a twin that is too short ends the
        // test instead of being indexed past its end. A 1 x 4 image gives 0 * 2 * 4 = 0 bytes.
        ASSERT_EQ(twin.size(), static_cast<size_t>(c.w / 2) * (c.h / 2) * 4) << c.w << "x" << c.h;
        for (size_t i = 0; i < c.sources.size(); ++i)
            EXPECT_EQ(twin[i * 4], c.sources[i]) << c.w << "x" << c.h << " pixel " << i;
    }
}

// Each channel is judged on its own: in the mixed colour 0.5 stays as it is while 128 becomes 128
// / 255. A value of exactly 1 means full intensity, not 1 / 255.
TEST(Colour, ValuesAboveOneAreOn255Scale) {
    const s_color white = CDisplay::color(1, 1, 1, 1);
    const s_color white255 = CDisplay::color(255, 255, 255, 255);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    EXPECT_EQ(white255.r, white.r);
    EXPECT_EQ(white255.g, white.g);
    EXPECT_EQ(white255.b, white.b);
    EXPECT_EQ(white255.a, white.a);
    const s_color mixed = CDisplay::color(0.5f, 128, 0, 1);
    EXPECT_EQ(mixed.r, 0.5f);
    EXPECT_FLOAT_EQ(mixed.g, 128.0f / 255.0f);
    EXPECT_EQ(mixed.b, 0.0f);
    EXPECT_EQ(mixed.a, 1.0f);
    // Just above 1 is already a byte value.
    EXPECT_FLOAT_EQ(CDisplay::color(1.5f, 0, 0, 0).r, 1.5f / 255.0f);
}

// --- Image conversion ------------------------------------------------------

struct SurfaceDeleter {
    // Runs on every way out of a test, including the early return of a failed ASSERT, so no
    // surface has to be freed by hand.
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

TEST(ImageConversion, RgbWithPaddedRows) {
    // 3 pixels of 3 bytes: 9 bytes of data in rows padded to 12.
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
    ASSERT_TRUE(s);
    // Without padding a converter that ignored the pitch would pass as well. Here the second row
    // starts at byte 12, and reading it from byte 9 would mix three padding bytes into the result.
    ASSERT_GT(s->pitch, 9);
    const unsigned char rows[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<unsigned char*>(s->pixels) + y * s->pitch, rows[y], 9);
    Bytes out;
    ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out));
    EXPECT_EQ(out, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255,
                          10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));
}

// On a little-endian machine the pixel lies in memory as 30 20 10 80, so a plain copy would swap
// red and blue. The masks have to decide which byte goes where.
TEST(ImageConversion, BgrMasksAreReordered) {
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                   0xFF000000));
    ASSERT_TRUE(s);
    const Uint32 px = 0x80102030;  // A 0x80, R 0x10, G 0x20, B 0x30
    std::memcpy(s->pixels, &px, 4);
    Bytes out;
    ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out));
    EXPECT_EQ(out, (Bytes{0x10, 0x20, 0x30, 0x80}));
}

// With red in the lowest byte of the mask, a little-endian machine already stores the bytes in the
// order R, G, B, A, so output and input must be equal, alpha included.
TEST(ImageConversion, RgbaBytesAreCopied) {
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                   0xFF000000));
    ASSERT_TRUE(s);
    const unsigned char px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(s->pixels, px, 8);
    Bytes out;
    ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out));
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Index 1 is the colour key, so its pixel gets alpha 0 but keeps its green. The other two come out
// opaque although the fourth byte of their palette entries is 0: that byte must not be taken for
// alpha.
TEST(ImageConversion, PaletteWithColourKey) {
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 1, 8, 0, 0, 0, 0));
    ASSERT_TRUE(s);
    SDL_Color palette[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    SDL_SetColors(s.get(), palette, 0, 3);
    SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 1);
    const unsigned char idx[3] = {0, 1, 2};
    std::memcpy(s->pixels, idx, 3);
    Bytes out;
    ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out));
    EXPECT_EQ(out, (Bytes{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255}));
}

TEST(ImageConversion, SixteenBitAndUnreadableSurfaces) {
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0));
    ASSERT_TRUE(s);
    const Uint16 px = 0xF800;  // pure red in 5-6-5
    std::memcpy(s->pixels, &px, 2);
    Bytes out;
    ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out));
    ASSERT_EQ(out.size(), 4u);
    // Full red is 31 in five bits. Shifting it up gives 31 * 8 = 248 and scaling gives 255; this
    // check accepts both, and the exact widening is tested separately below.
    EXPECT_GE(out[0], 248);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[3], 255);
    // out still holds the four bytes of the conversion before, so the next check shows that a
    // refused surface also clears the output.
    EXPECT_FALSE(CDisplay::surface_to_rgba(nullptr, out));
    EXPECT_TRUE(out.empty());
}

// A channel widens to value * 255 / maximum, rounded to the nearest: 16 of 31 gives 131.6 and so
// 132, 2 of 7 gives 72.9 and so 73, 32 of 63 gives 129.5 and so 130. A mere shift would leave full
// 5-bit white at 248.
TEST(ImageConversion, NarrowChannelsWidenExactly) {
    struct Case {
        const char* name;
        Uint32 r, g, b, a;
        Uint16 pixel;
        Bytes expect;
    };
    // Red takes bits 6 to 8, green 3 to 5 and blue 0 to 2, so 0x0040, 0x0010 and 0x0003 in the
    // table stand for 1, 2 and 3 of 7.
    const Uint32 r3 = 0x01C0, g3 = 0x0038, b3 = 0x0007;  // bitfields of 3 bits
    const Case cases[] = {
        {"A1R5G5B5 opaque white", 0x7C00, 0x03E0, 0x001F, 0x8000, 0xFFFF, {255, 255, 255, 255}},
        {"A1R5G5B5 clear, red 16 of 31", 0x7C00, 0x03E0, 0x001F, 0x8000, 0x4000, {132, 0, 0, 0}},
        {"3-bit white", r3, g3, b3, 0, 0x01FF, {255, 255, 255, 255}},
        {"3-bit steps 1, 2, 3 of 7", r3, g3, b3, 0, 0x0040 | 0x0010 | 0x0003, {36, 73, 109, 255}},
        {"A2R4G4B6, alpha 1 of 3", 0x3C00, 0x03C0, 0x003F, 0xC000, 0x4000 | 0x3C00, {255, 0, 0, 85}},
        {"R5G6B5 green 32 of 63", 0xF800, 0x07E0, 0x001F, 0, 0x0400, {0, 130, 0, 255}},
    };
    for (const Case& c : cases) {
        Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, c.r, c.g, c.b, c.a));
        ASSERT_TRUE(s) << c.name;
        std::memcpy(s->pixels, &c.pixel, 2);
        Bytes out;
        ASSERT_TRUE(CDisplay::surface_to_rgba(s.get(), out)) << c.name;
        EXPECT_EQ(out, c.expect) << c.name;
    }
}

TEST(ImageConversion, AnEmptyImageHasNoPixels) {
    for (bool zero_width : {true, false}) {
        Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                       0xFF000000));
        ASSERT_TRUE(s);
        // Pixel memory is there, but the image is 0 wide or 0 high.
        (zero_width ? s->w : s->h) = 0;
        // Filled beforehand, so that an empty result proves the call cleared it. Unlike a null
        // surface, an image without pixels counts as a success.
        Bytes out{1, 2, 3};
        EXPECT_TRUE(CDisplay::surface_to_rgba(s.get(), out)) << zero_width;
        EXPECT_TRUE(out.empty()) << zero_width;
        s->w = s->h = 4;
    }
}

TEST(ImageConversion, PackedBitFormatsAreRefused) {
    // One bit per pixel: eight pixels share a byte, so a row is far shorter
    // than one byte per pixel. Reading it as bytes would run past the rows.
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 2, 1, 0, 0, 0, 0));
    ASSERT_TRUE(s);
    // 64 pixels of one bit need only 8 bytes a row. This makes sure SDL really packed them, since
    // otherwise the refusal below would test nothing.
    ASSERT_LT(s->pitch, 64);
    Bytes out{1, 2, 3};
    EXPECT_FALSE(CDisplay::surface_to_rgba(s.get(), out));
    EXPECT_TRUE(out.empty());
}

// --- OpenGL start-up checks ------------------------------------------------

TEST(GlChecks, VersionIsReadAsNumbers) {
    // major and minor are compared only where ok is true; for refused texts the zeros in the table
    // are placeholders.
    struct Case {
        const char* text;
        bool ok;
        int major, minor;
    };
    // The text has to begin with a number, a dot and another number; what follows is ignored. "3."
    // fails for want of a minor number, and "OpenGL ES 3.2" because it starts with a word.
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"1.5", true, 1, 5},
        {"1.10.2", true, 1, 10},  // 1.10 is above 1.5, though "1.10" < "1.5" as text
        {"2.1 Mesa", true, 2, 1},
        {"", false, 0, 0},
        {"OpenGL ES 3.2", false, 0, 0},
        {"3.", false, 0, 0},
    };
    for (const Case& c : cases) {
        int major = 0, minor = 0;
        EXPECT_EQ(CDisplay::gl::parse_version(c.text, &major, &minor), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
        }
    }
    int major = 0, minor = 0;
    // glGetString returns null on an error, so a null text has to be refused like a malformed one.
    EXPECT_FALSE(CDisplay::gl::parse_version(nullptr, &major, &minor));
}

// The first list holds GLX_SGI_swap_control only as the beginning of a longer name, and a later
// one only as the end of one. A plain substring search would accept both, so a match has to be
// bounded on each side by a space or an end of the text.
TEST(GlChecks, ExtensionMatchesWholeTokens) {
    const char* list = "GLX_ARB_foo GLX_SGI_swap_control_tear GLX_MESA_swap_control";
    EXPECT_FALSE(CDisplay::gl::has_token(list, "GLX_SGI_swap_control"));
    EXPECT_TRUE(CDisplay::gl::has_token(list, "GLX_MESA_swap_control"));
    EXPECT_TRUE(CDisplay::gl::has_token(list, "GLX_ARB_foo"));
    EXPECT_TRUE(CDisplay::gl::has_token("GLX_SGI_swap_control", "GLX_SGI_swap_control"));
    EXPECT_FALSE(CDisplay::gl::has_token("XGLX_SGI_swap_control", "GLX_SGI_swap_control"));
    EXPECT_FALSE(CDisplay::gl::has_token(nullptr, "GLX_SGI_swap_control"));
}

// --- Without a window ------------------------------------------------------

// Simulation code runs headless: nothing here may touch OpenGL or fail.
TEST(Headless, TexturesAndDrawingDoNothing) {
    // With a window open the calls below would really load and draw, so the test stops here if an
    // earlier one left its window behind.
    ASSERT_FALSE(CDisplay::has_window());
    // A readable image, so that only the missing window stops the loader.
    const std::string path = testkit::output_path("headless-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(testkit::write_png(path, 2, 2, Bytes(16, 255)));
    // The counter runs from the start of the program and may already include drawing by other
    // tests, so only the difference matters.
    const long before = testkit::gl_calls();
    EXPECT_EQ(CDisplay::load_texture(path, "ship0", false), -1);
    std::filesystem::remove(path);
    EXPECT_EQ(CDisplay::set_texture("ship0"), -1);
    EXPECT_EQ(CDisplay::reset_texture(), -1);
    EXPECT_EQ(CDisplay::unload_texture("ship0"), -1);
    EXPECT_TRUE(CDisplay::textures.empty());
    const s_color white = CDisplay::color(1, 1, 1, 1);
    CDisplay::set_color(white);
    CDisplay::draw_box(0, 0, 10, 10, white);
    CDisplay::draw_tex(0, 0, 10, 10, white, 3, ADD, 1.0f);
    CDisplay::draw_pixels(0, 0, 10, 10, white, -1, ALPHA, 0.0f);
    CDisplay::draw_bar(0, 0, 10, 10, white, -1, 0.5f, ALPHA);
    CDisplay::render_vbo(1, 0, 3, 4, 0.0f);
    // Static, so that the lambdas can count without capturing anything. It keeps its value when
    // the test is repeated in one process, hence the separate reset.
    static int calls;
    calls = 0;
    EXPECT_EQ(CDisplay::render_frame([](int) { ++calls; }, [](int) { ++calls; }, [] { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(testkit::gl_calls(), before);
}

// Asking for fullscreen does not make is_fullscreen() true while there is no window. The later
// set_window call replaces both the size and the mode asked for before, and succeeds all the same.
TEST(Headless, WindowRequestsAreRecorded) {
    CDisplay::set_dim(1024, 768);
    CDisplay::set_fullscreen(true);
    EXPECT_EQ(CDisplay::check_resolution(), 0);
    EXPECT_FALSE(CDisplay::is_fullscreen());
    EXPECT_EQ(CDisplay::set_window(false, 900, 700), 0);
    EXPECT_EQ(CDisplay::width(), 900);
    EXPECT_EQ(CDisplay::height(), 700);
    EXPECT_FALSE(CDisplay::fullscreen);
    CDisplay::set_bg(CDisplay::color(212, 220, 232, 1));
    EXPECT_FLOAT_EQ(CDisplay::col().g, 220.0f / 255.0f);
}

// The offset counts bytes, not vertices: 4 + 8 vertices of 32 bytes make 384. It is shared by the
// whole program, so the test resets it at both ends.
TEST(Headless, VertexBufferKeepsCountAndBound) {
    CDisplay::reset_vbo();
    std::vector<VertexGL> quad(8);
    CDisplay::load_into_vbo(quad.data(), 4);
    CDisplay::load_into_vbo(quad.data(), 8);
    EXPECT_EQ(CDisplay::vbo_offset, 384);
    CDisplay::reset_vbo();
    EXPECT_EQ(CDisplay::vbo_offset, 0);

    // More than fits: the rest is dropped and said so.
    std::vector<VertexGL> many(CDisplay::vbo_vertices + 10);
    // Two places are left after the first load. The load of 12 therefore stores 2 and reports 10
    // of 12 as dropped, and the last one finds the buffer full and reports 1 of 1.
    testing::internal::CaptureStdout();
    CDisplay::load_into_vbo(many.data(), CDisplay::vbo_vertices - 2);
    CDisplay::load_into_vbo(many.data(), 12);
    CDisplay::load_into_vbo(many.data(), 1);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CDisplay::vbo_offset, CDisplay::vbo_bytes);
    EXPECT_NE(out.find("10 of 12 vertices not loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("1 of 1 vertices not loaded"), std::string::npos) << out;
    // A negative count must not move the offset back, which for -5 would be 160 bytes, and a null
    // source must leave it alone too.
    CDisplay::load_into_vbo(many.data(), -5);
    CDisplay::load_into_vbo(nullptr, 5);
    EXPECT_EQ(CDisplay::vbo_offset, CDisplay::vbo_bytes);
    CDisplay::reset_vbo();
}

// With two views, index 2 is the first one out of range, and ~0u is the largest unsigned value,
// which would turn into -1 if it were handled as a signed int. Refused calls return -1.
TEST(Views, OutOfRangeIndicesChangeNothing) {
    CDisplay::views.clear();
    EXPECT_EQ(CDisplay::add_view(0, 0, 0, 0), 0);
    EXPECT_EQ(CDisplay::add_view(1, 2, 3, 4), 0);
    ASSERT_EQ(CDisplay::views.size(), 2u);
    // Refers to an element inside views, so no view may be added or removed while v1 is in use.
    const CDisplay::s_view& v1 = CDisplay::views[1];
    EXPECT_FALSE(v1.active);
    EXPECT_EQ(v1.camera, CVector(0, 0, 0));
    EXPECT_EQ(v1.tilt, 0.0f);

    EXPECT_EQ(CDisplay::activate_view(2), -1);
    EXPECT_EQ(CDisplay::deactivate_view(2), -1);
    EXPECT_EQ(CDisplay::change_view(2, 9, 9, 9, 9), -1);
    EXPECT_EQ(CDisplay::set_view_camera(2, CVector(1, 1, 1), 5.0f), -1);
    EXPECT_EQ(CDisplay::activate_view(~0u), -1);
    for (const CDisplay::s_view& v : CDisplay::views) {
        EXPECT_FALSE(v.active);
        // 9 is the x that the refused change_view passed; the views themselves were added with x 0
        // and 1.
        EXPECT_NE(v.x, 9);
        EXPECT_EQ(v.tilt, 0.0f);
    }

    EXPECT_EQ(CDisplay::activate_view(1), 0);
    EXPECT_EQ(CDisplay::change_view(1, 5, 6, 7, 8), 0);
    EXPECT_EQ(CDisplay::set_view_camera(1, CVector(1, 2, -55), 90.0f), 0);
    EXPECT_TRUE(v1.active);
    EXPECT_EQ(v1.x, 5);
    EXPECT_EQ(v1.y, 6);
    EXPECT_EQ(v1.w, 7);
    EXPECT_EQ(v1.h, 8);
    EXPECT_EQ(v1.camera, CVector(1, 2, -55));
    EXPECT_EQ(v1.tilt, 90.0f);
    EXPECT_EQ(CDisplay::deactivate_view(1), 0);
    EXPECT_FALSE(v1.active);
    CDisplay::views.clear();
}

}  // namespace
