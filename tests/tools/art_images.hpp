#pragma once
// Reading the generated images of the game folder texel by texel, for the
// tests that judge the art.

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace artkit {

inline const std::filesystem::path game_dir = ZENTROVA_GAME_DIR;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A texel with its channels in [0, 1].
struct Texel {
    float r, g, b, a;
    float luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

// The texel at (x, y) of a 32-bit surface, y down from the top.
inline Texel texel(SDL_Surface* s, int x, int y) {
    const uint32_t p = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    const SDL_PixelFormat* f = s->format;
    return {((p & f->Rmask) >> f->Rshift) / 255.0f, ((p & f->Gmask) >> f->Gshift) / 255.0f,
            ((p & f->Bmask) >> f->Bshift) / 255.0f, ((p & f->Amask) >> f->Ashift) / 255.0f};
}

// An image of the game folder, by its path under it; null when it cannot be read.
inline Surface load(const std::string& file) { return Surface(IMG_Load((game_dir / file).c_str())); }

}  // namespace artkit
