// Textures registered by name, image conversion and the pixel helpers.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

std::map<std::string, unsigned int> textures;

void premultiplyAlpha(unsigned char* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        const unsigned a = p[3];
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

std::vector<unsigned char> createHalfRes(const unsigned char* pixels, int width, int height) {
    if (!pixels || width < 2 || height < 2) return {};
    const int hw = width / 2;
    const int hh = height / 2;
    std::vector<unsigned char> out(static_cast<size_t>(hw) * hh * 4);
    for (int j = 0; j < hh; ++j) {
        const unsigned char* row = pixels + (static_cast<size_t>(2 * j + 1) * width) * 4;
        for (int i = 0; i < hw; ++i)
            std::memcpy(&out[(static_cast<size_t>(j) * hw + i) * 4], row + (2 * i + 1) * 4, 4);
    }
    return out;
}

bool surface_to_rgba(SDL_Surface* surface, std::vector<unsigned char>& out) {
    out.clear();
    if (!surface || !surface->format || surface->w < 0 || surface->h < 0) return false;
    const SDL_PixelFormat* f = surface->format;
    const int bpp = f->BytesPerPixel;
    if (bpp < 1 || bpp > 4) return false;
    // Rows are read a whole byte or more per pixel: formats that pack several
    // pixels into a byte have shorter rows.
    if (f->BitsPerPixel < 8 || surface->pitch < surface->w * bpp) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0) return false;

    const int w = surface->w;
    const int h = surface->h;
    out.resize(static_cast<size_t>(w) * h * 4);
    const auto* base = static_cast<const unsigned char*>(surface->pixels);
    const bool keyed = (surface->flags & SDL_SRCCOLORKEY) != 0;
    // Bytes already in R, G, B, A order: copy row by row, dropping the padding.
    const bool rgba_bytes = bpp == 4 && !keyed && SDL_BYTEORDER == SDL_LIL_ENDIAN &&
                            f->Rmask == 0x000000FFu && f->Gmask == 0x0000FF00u &&
                            f->Bmask == 0x00FF0000u && f->Amask == 0xFF000000u;
    for (int y = 0; y < h && base; ++y) {
        const unsigned char* row = base + static_cast<size_t>(y) * surface->pitch;
        unsigned char* dst = &out[static_cast<size_t>(y) * w * 4];
        if (rgba_bytes) {
            std::memcpy(dst, row, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x, dst += 4) {
            const unsigned char* p = row + x * bpp;
            Uint32 value = 0;
            switch (bpp) {
                case 1: value = p[0]; break;
                case 2: std::memcpy(&value, p, 2); value &= 0xFFFF; break;
                case 3:
                    value = SDL_BYTEORDER == SDL_LIL_ENDIAN
                                ? (p[0] | (p[1] << 8) | (p[2] << 16))
                                : ((p[0] << 16) | (p[1] << 8) | p[2]);
                    break;
                default: std::memcpy(&value, p, 4); break;
            }
            if (bpp == 1 && (!f->palette || value >= static_cast<Uint32>(f->palette->ncolors))) {
                dst[0] = dst[1] = dst[2] = 0;
                dst[3] = 255;
            } else {
                SDL_GetRGBA(value, const_cast<SDL_PixelFormat*>(f), &dst[0], &dst[1], &dst[2], &dst[3]);
            }
            if (keyed && value == f->colorkey) dst[3] = 0;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!base && w > 0 && h > 0) {
        out.clear();
        return false;
    }
    return true;
}

namespace {

GLuint texture_for(const std::string& name) {
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    GLuint id = 0;
    glGenTextures(1, &id);
    textures[name] = id;
    return id;
}

void upload(GLuint id, int w, int h, const unsigned char* pixels) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

int load_texture(const std::string& path, const std::string& name, bool precompute) {
    if (!has_window()) return -1;
    SDL_Surface* image = IMG_Load(path.c_str());
    if (!image) {
        std::printf("error loading texture: %s\n", path.c_str());
        return -1;
    }
    std::vector<unsigned char> pixels;
    const bool readable = surface_to_rgba(image, pixels);
    const int w = image->w;
    const int h = image->h;
    SDL_FreeSurface(image);
    if (!readable) {
        std::printf("error loading texture: %s\n", path.c_str());
        return -1;
    }

    const GLuint id = texture_for(name);
    std::vector<unsigned char> half;
    if (precompute) {
        premultiplyAlpha(pixels.data(), w, h);
        half = createHalfRes(pixels.data(), w, h);
    }
    upload(id, w, h, pixels.data());
    if (precompute) {
        const GLuint twin = texture_for(name + "_lowres");
        upload(twin, w / 2, h / 2, half.empty() ? nullptr : half.data());
    }
    gl::unbind_texture();
    return 0;
}

int set_texture(const std::string& name) {
    if (!has_window()) return -1;
    auto it = textures.find(name);
    if (it == textures.end()) {
        gl::unbind_texture();
        return -1;
    }
    glBindTexture(GL_TEXTURE_2D, it->second);
    return static_cast<int>(it->second);
}

int reset_texture() {
    if (has_window()) gl::unbind_texture();
    return -1;
}

int unload_texture(const std::string& name) {
    auto it = textures.find(name);
    if (it == textures.end()) return -1;
    if (has_window()) glDeleteTextures(1, &it->second);
    textures.erase(it);
    return 0;
}

}  // namespace CDisplay
