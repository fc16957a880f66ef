// Generated interface images judged as they are drawn: the crosshair at its
// drawn size with lines on whole pixels, text fields whose borders stand out
// from their wells.

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

const fs::path game_dir = ZENTROVA_GAME_DIR;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Texel {
    float r, g, b, a;
    float luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

Texel texel(SDL_Surface* s, int x, int y) {
    const uint32_t p = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    const SDL_PixelFormat* f = s->format;
    return {((p & f->Rmask) >> f->Rshift) / 255.0f, ((p & f->Gmask) >> f->Gshift) / 255.0f,
            ((p & f->Bmask) >> f->Bshift) / 255.0f, ((p & f->Amask) >> f->Ashift) / 255.0f};
}

Surface load(const char* file) { return Surface(IMG_Load((game_dir / file).c_str())); }

// The heads-up display draws the crosshair 50 x 50 px: made at that size,
// each arm is two whole columns (or rows) of opaque white beside clear or
// dark texels, never a blurred three-texel smear.
TEST(InterfaceArt, CrosshairIsMadeAtItsDrawnSizeWithCrispLines) {
    Surface s = load("gfx/crosshair.png");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->w, 50);
    ASSERT_EQ(s->h, 50);
    // The upper arm at rows 12 to 14: columns 24 and 25 white and opaque,
    // 23 and 26 no brighter than its shadow.
    for (int y = 12; y <= 14; ++y) {
        for (int x : {24, 25}) {
            const Texel t = texel(s.get(), x, y);
            EXPECT_GT(t.a, 0.95f) << x << "," << y;
            EXPECT_GT(t.luma(), 0.95f) << x << "," << y;
        }
        for (int x : {23, 26}) EXPECT_LT(texel(s.get(), x, y).luma() * texel(s.get(), x, y).a, 0.05f) << x << "," << y;
    }
    // The left arm is the same turned: rows 24 and 25.
    for (int x = 12; x <= 14; ++x) {
        EXPECT_GT(texel(s.get(), x, 24).a, 0.95f) << x;
        EXPECT_GT(texel(s.get(), x, 25).a, 0.95f) << x;
        EXPECT_LT(texel(s.get(), x, 22).a, 0.05f) << x;
    }
}

// The border of a text field, seen over the dark menu backdrop, is far
// lighter than the well inside it, whether or not the field has the focus.
TEST(InterfaceArt, TextFieldBordersStandOutFromTheirWells) {
    for (const char* file : {"gfx/gui/textbutton_wide.png", "gfx/gui/textbutton_wide_active.png"}) {
        Surface s = load(file);
        ASSERT_TRUE(s) << file;
        ASSERT_EQ(s->w, 270);
        ASSERT_EQ(s->h, 50);
        auto seen = [&](int x, int y) {  // over black
            const Texel t = texel(s.get(), x, y);
            return t.luma() * t.a;
        };
        float border = 0, well = 0;
        for (int x = 20; x < 250; ++x) {
            border += std::max(seen(x, 2), seen(x, 3)) + std::max(seen(x, 46), seen(x, 47));
            well += seen(x, 25) * 2;
        }
        border /= 460;
        well /= 460;
        EXPECT_GT(border, 0.5f) << file;
        EXPECT_GT(border - well, 0.45f) << file;
    }
}

}  // namespace
