// Textures registered by name, image conversion and the pixel helpers.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

std::map<std::string, unsigned int> textures;

namespace {

// Shapes by OpenGL texture id.
std::map<unsigned int, texture_shape> shapes;

// Textures read when first drawn: name -> file. `on_demand_held` is the one
// whose pixels are uploaded, if any.
std::map<std::string, std::string> on_demand;
std::string on_demand_held;
// Whether the held picture was asked for in the frame being drawn, and the
// frames drawn in a row before it without.
bool on_demand_shown = false;
int on_demand_unseen = 0;

// Lets go of the pixels of a texture, keeping its name and id. The texture
// is deleted and at once made anew, empty, under the same name: a driver
// keeps the storage of a texture whose image is only emptied (Mesa until
// the texture is next drawn with).
void release_pixels(GLuint id) {
    glDeleteTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
}

// The cells of one axis that each texel can show in, as bit masks: a pixel
// samples the two texels round its coordinate, so a cell reaches a little
// over one texel beyond its edges; two texels each way (wrapping, as the
// textures repeat) cover that for any cell width.
static_assert(shape_cells <= 32, "a row of cells must fit a mask");
std::vector<uint32_t> reach_of_texels(int size) {
    std::vector<uint32_t> reach(static_cast<size_t>(size), 0);
    for (int t = 0; t < size; ++t)
        for (int d = -2; d <= 2; ++d) {
            const int k = ((t + d) % size + size) % size;
            reach[static_cast<size_t>(t)] |= 1u << static_cast<int>(static_cast<long long>(k) * shape_cells / size);
        }
    return reach;
}

}  // namespace

texture_shape measure_shape(const unsigned char* pixels, int width, int height) {
    texture_shape out;
    if (!pixels || width <= 0 || height <= 0) return out;
    constexpr int n = shape_cells;
    // Images smaller than the grid keep every cell.
    const bool small = width < n || height < n;
    out.alpha_cells.assign(n * n, small);
    out.add_cells.assign(n * n, small);
    out.opaque = true;
    const std::vector<uint32_t> columns = reach_of_texels(width), rows = reach_of_texels(height);
    uint32_t shows_in[n] = {}, adds_in[n] = {};
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = pixels + static_cast<size_t>(y) * width * 4;
        uint32_t shows = 0, adds = 0;
        for (int x = 0; x < width; ++x, p += 4) {
            if (p[3] != 255) out.opaque = false;
            if (p[3] != 0)
                shows |= columns[static_cast<size_t>(x)];
            else if ((p[0] | p[1] | p[2]) != 0)
                adds |= columns[static_cast<size_t>(x)];
        }
        for (int cy = 0; cy < n; ++cy)
            if ((rows[static_cast<size_t>(y)] >> cy) & 1u) {
                shows_in[cy] |= shows;
                adds_in[cy] |= shows | adds;
            }
    }
    if (small) return out;
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx) {
            out.alpha_cells[static_cast<size_t>(cy * n + cx)] = ((shows_in[cy] >> cx) & 1u) != 0;
            out.add_cells[static_cast<size_t>(cy * n + cx)] = ((adds_in[cy] >> cx) & 1u) != 0;
        }
    return out;
}

const texture_shape* shape_of(int tex) {
    auto it = shapes.find(static_cast<unsigned int>(tex));
    return it == shapes.end() ? nullptr : &it->second;
}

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

namespace {

// One channel of a packed pixel, widened exactly to 0..255: the largest value
// its mask holds becomes 255, whatever the number of bits. A format without
// the channel gives `absent`.
unsigned char channel(Uint32 pixel, Uint32 mask, unsigned char absent) {
    if (mask == 0) return absent;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint64_t top = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<unsigned char>((value * 255 + top / 2) / top);
}

}  // namespace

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
    if (w == 0 || h == 0) {
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return true;  // an empty image: no pixels to read
    }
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
            if (bpp == 1) {
                const bool listed = f->palette && value < static_cast<Uint32>(f->palette->ncolors);
                const SDL_Color c = listed ? f->palette->colors[value] : SDL_Color{0, 0, 0, 0};
                dst[0] = c.r;
                dst[1] = c.g;
                dst[2] = c.b;
                dst[3] = 255;
            } else {
                dst[0] = channel(value, f->Rmask, 0);
                dst[1] = channel(value, f->Gmask, 0);
                dst[2] = channel(value, f->Bmask, 0);
                dst[3] = channel(value, f->Amask, 255);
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

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t big_endian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A PNG whose chunks, IHDR first, follow each other inside the file up to
// IEND. The decoder is handed nothing else: it picks its format by content
// (a GIF named .png would reach the GIF decoder), and it waits forever for
// the rest of a file cut short.
bool png_framed(const std::vector<unsigned char>& data) {
    if (data.size() < 8 || std::memcmp(data.data(), png_signature, 8) != 0) return false;
    size_t at = 8;
    bool first = true;
    while (data.size() - at >= 12) {
        const uint32_t length = big_endian(&data[at]);
        if (length > 0x7FFFFFFFu || length > data.size() - at - 12) return false;
        const unsigned char* type = &data[at + 4];
        if (first && std::memcmp(type, "IHDR", 4) != 0) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        first = false;
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.insert(out.end(), block, block + n);
    const bool whole = std::ferror(f) == 0;  // a folder opens, but reading it fails
    std::fclose(f);
    return whole;
}

// Image files come with levels, so they are untrusted: only whole PNG files
// are decoded, from memory.
Surface load_png(const std::string& path) {
    std::vector<unsigned char> data;
    if (!read_file(path, data) || data.size() > static_cast<size_t>(INT_MAX) || !png_framed(data)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return nullptr;
    Surface image(IMG_LoadPNG_RW(rw));
    SDL_RWclose(rw);
    return image;
}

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

namespace {

// load_texture; without `keep` the texture is registered and measured but
// its pixels are not uploaded.
int read_texture(const std::string& path, const std::string& name, bool precompute, bool keep) {
    if (!has_window()) return -1;
    std::vector<unsigned char> pixels;
    int w = 0;
    int h = 0;
    bool readable = false;
    if (const Surface image = load_png(path)) {
        readable = surface_to_rgba(image.get(), pixels);
        w = image->w;
        h = image->h;
    }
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
    if (keep)
        upload(id, w, h, pixels.data());
    else
        release_pixels(id);
    shapes[id] = measure_shape(pixels.data(), w, h);
    if (precompute) {
        const GLuint twin = texture_for(name + "_lowres");
        upload(twin, w / 2, h / 2, half.empty() ? nullptr : half.data());
        shapes[twin] = measure_shape(half.empty() ? nullptr : half.data(), w / 2, h / 2);
    }
    gl::unbind_texture();
    return 0;
}

}  // namespace

int load_texture(const std::string& path, const std::string& name, bool precompute) {
    return read_texture(path, name, precompute, true);
}

int load_texture_on_demand(const std::string& path, const std::string& name) {
    if (read_texture(path, name, false, false) != 0) return -1;
    on_demand[name] = path;
    if (on_demand_held == name) on_demand_held.clear();
    return 0;
}

int set_texture(const std::string& name) {
    if (!has_window()) return -1;
    auto it = textures.find(name);
    if (it == textures.end()) {
        gl::unbind_texture();
        return -1;
    }
    if (on_demand_held != name) {
        const auto wanted = on_demand.find(name);
        if (wanted != on_demand.end()) {
            const auto held = textures.find(on_demand_held);
            if (held != textures.end()) release_pixels(held->second);
            on_demand_held = name;
            load_texture(wanted->second, name, false);
        }
    }
    if (on_demand_held == name) on_demand_shown = true;
    glBindTexture(GL_TEXTURE_2D, it->second);
    return static_cast<int>(it->second);
}

void on_demand_frame_drawn() {
    if (on_demand_shown) {
        on_demand_shown = false;
        on_demand_unseen = 0;
        return;
    }
    if (on_demand_held.empty() || ++on_demand_unseen < on_demand_frames) return;
    const auto held = textures.find(on_demand_held);
    if (held != textures.end() && has_window()) release_pixels(held->second);
    on_demand_held.clear();
    gl::unbind_texture();
}

int reset_texture() {
    if (has_window()) gl::unbind_texture();
    return -1;
}

namespace {

// v * shape_cells when that is a whole number from 0 to shape_cells.
bool on_grid(float v, int* cell) {
    const float c = v * static_cast<float>(shape_cells);
    const float r = std::round(c);
    if (c != r || r < 0.0f || r > static_cast<float>(shape_cells)) return false;
    *cell = static_cast<int>(r);
    return true;
}

}  // namespace

bool visible_runs(int tex, int blend, float s0, float s1, float t0, float t1, std::vector<cell_run>& runs,
                  int* columns, int* rows) {
    runs.clear();
    const texture_shape* shape = shape_of(tex);
    if (shape == nullptr || (blend != ALPHA && blend != ADD)) return false;
    const std::vector<bool>& cells = blend == ADD ? shape->add_cells : shape->alpha_cells;
    int left = 0, right = 0, bottom = 0, top = 0;
    // Image rows run downwards: t = 1 is row 0.
    if (!on_grid(s0, &left) || !on_grid(s1, &right) || !on_grid(1.0f - t0, &bottom) || !on_grid(1.0f - t1, &top))
        return false;
    if (left >= right || top >= bottom || cells.size() != static_cast<size_t>(shape_cells * shape_cells)) return false;
    *columns = right - left;
    *rows = bottom - top;
    int marked = 0;
    for (int v = 0; v < *rows; ++v) {
        const int row = bottom - 1 - v;
        for (int u = 0; u < *columns;) {
            if (!cells[static_cast<size_t>(row * shape_cells + left + u)]) {
                ++u;
                continue;
            }
            int end = u + 1;
            while (end < *columns && cells[static_cast<size_t>(row * shape_cells + left + end)]) ++end;
            runs.push_back({u, end, v, v + 1});
            marked += end - u;
            u = end;
        }
    }
    if (marked < *columns * *rows) return true;
    runs.clear();
    return false;
}

void clear_textures() {
    for (auto& [name, id] : textures)
        if (has_window()) glDeleteTextures(1, &id);
    textures.clear();
    shapes.clear();
    on_demand.clear();
    on_demand_held.clear();
}

int unload_texture(const std::string& name) {
    on_demand.erase(name);
    if (on_demand_held == name) on_demand_held.clear();
    auto it = textures.find(name);
    if (it == textures.end()) return -1;
    if (has_window()) glDeleteTextures(1, &it->second);
    shapes.erase(it->second);
    textures.erase(it);
    return 0;
}

}  // namespace CDisplay
