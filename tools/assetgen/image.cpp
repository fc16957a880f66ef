/*
 * Holds an image as premultiplied 32-bit cairo pixels, changes them either by cairo drawing or by
 * per-pixel functions, and writes them out as an RGBA PNG. The pixel methods flush cairo before
 * they touch the buffer and mark it dirty afterwards, so both ways of drawing can alternate on one
 * image. Colours come in straight, are premultiplied while stored, and are made straight again on
 * saving only for the alpha blend. The noise functions build on a stateless integer hash, so equal
 * arguments give equal textures.
 */
#include "image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace assetgen {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// A new cairo image surface starts fully transparent, so nothing has to be cleared here.
Image::Image(int w_, int h_) : w(w_), h(h_) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
}

Image::~Image() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

namespace {

// Premultiplied float pixel access to the cairo buffer.
struct Pixels {
    unsigned char* data;
    // In bytes, not pixels, which is why the row offset is added before the cast.
    int stride;
    uint32_t& at(int x, int y) { return *reinterpret_cast<uint32_t*>(data + y * stride + x * 4); }
};

// The flush brings pending cairo drawing into memory first. The pointer is borrowed from the
// surface, and whoever writes through it must call cairo_surface_mark_dirty afterwards.
Pixels pixels_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    return {cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s)};
}

// Expects colour already multiplied by alpha, and puts alpha in the top byte as ARGB32 wants it.
// Values are rounded, not cut: 0.5 becomes 127.5 and then 128.
inline uint32_t pack(float r, float g, float b, float a) {
    auto q = [](float v) { return static_cast<uint32_t>(std::lround(clamp01(v) * 255.0f)); };
    return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

}  // namespace

void Image::shade(const std::function<RGBA(float, float)>& fn) { shade_rect(0, 0, w, h, fn); }

void Image::shade_rect(int x0, int y0, int x1, int y1, const std::function<RGBA(float, float)>& fn) {
    Pixels px = pixels_of(surface);
    // x1 and y1 are exclusive. Clipping to the image lets callers pass a rectangle that hangs over
    // the edge; one wholly outside leaves both loops empty.
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w, x1);
    y1 = std::min(h, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const RGBA c = fn(x + 0.5f, y + 0.5f);
            const float a = clamp01(c.a);
            if (a <= 0) continue;
            uint32_t& d = px.at(x, y);
            const float da = (d >> 24) / 255.0f, dr = ((d >> 16) & 255) / 255.0f,
                        dg = ((d >> 8) & 255) / 255.0f, db = (d & 255) / 255.0f;
            // The OVER rule on premultiplied values: the new colour is multiplied by its alpha
            // here, the stored one already is. Half-transparent red over opaque blue gives red
            // 0.5, blue 0.5 and alpha 1.
            d = pack(clamp01(c.r) * a + dr * (1 - a), clamp01(c.g) * a + dg * (1 - a),
                     clamp01(c.b) * a + db * (1 - a), a + da * (1 - a));
        }
    cairo_surface_mark_dirty(surface);
}

void Image::mask(const std::function<float(float, float)>& fn) {
    Pixels px = pixels_of(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float m = clamp01(fn(x + 0.5f, y + 0.5f));
            uint32_t& d = px.at(x, y);
            // All four channels shrink together, because the colour is premultiplied; scaling
            // alpha alone would leave colours larger than their alpha.
            d = pack(((d >> 16) & 255) / 255.0f * m, ((d >> 8) & 255) / 255.0f * m,
                     (d & 255) / 255.0f * m, (d >> 24) / 255.0f * m);
        }
    cairo_surface_mark_dirty(surface);
}

// Replaces the image with its blurred version; a radius of 0 or less leaves it as it is. Averaging
// premultiplied values keeps the colour of transparent pixels from bleeding in.
void Image::blur(int radius) {
    if (radius <= 0) return;
    Pixels px = pixels_of(surface);
    // Floats carry the values through all six sweeps, so rounding to 8 bits happens once, at the
    // end.
    std::vector<float> buf(static_cast<size_t>(w) * h * 4), tmp(buf.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t d = px.at(x, y);
            float* p = &buf[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = ((d >> 16) & 255) / 255.0f;
            p[1] = ((d >> 8) & 255) / 255.0f;
            p[2] = (d & 255) / 255.0f;
            p[3] = (d >> 24) / 255.0f;
        }
    // Three box passes in each direction approximate a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int n = dir == 0 ? w : h, lines = dir == 0 ? h : w;
            for (int l = 0; l < lines; ++l) {
                // Maps position i on the current line to its first float in the buffer, so the
                // same loop serves rows (dir 0) and columns (dir 1).
                auto idx = [&](int i) {
                    const int x = dir == 0 ? i : l, y = dir == 0 ? l : i;
                    return (static_cast<size_t>(y) * w + x) * 4;
                };
                float acc[4] = {0, 0, 0, 0};
                // Fills the window around pixel 0. Positions off the image count as transparent
                // while the divisor stays 2 * radius + 1, so edges fade: with radius 2 on a solid
                // image, pixel 0 gets 3 / 5.
                for (int i = -radius; i <= radius; ++i)
                    if (i >= 0 && i < n)
                        for (int c = 0; c < 4; ++c) acc[c] += buf[idx(i) + c];
                for (int i = 0; i < n; ++i) {
                    for (int c = 0; c < 4; ++c) tmp[idx(i) + c] = acc[c] / (2 * radius + 1);
                    // Slides the window by one pixel instead of summing it afresh, so the cost
                    // doesn't grow with the radius. With radius 2, going from pixel 5 to 6 drops
                    // pixel 3 and adds pixel 8.
                    const int out = i - radius, in = i + radius + 1;
                    if (out >= 0)
                        for (int c = 0; c < 4; ++c) acc[c] -= buf[idx(out) + c];
                    if (in < n)
                        for (int c = 0; c < 4; ++c) acc[c] += buf[idx(in) + c];
                }
            }
            // The result becomes the input of the next sweep, and after the last one it is in buf.
            std::swap(buf, tmp);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* p = &buf[(static_cast<size_t>(y) * w + x) * 4];
            // Rounding in the running sums can push a colour slightly above its alpha; the minimum
            // restores the premultiplied rule.
            px.at(x, y) = pack(std::min(p[0], p[3]), std::min(p[1], p[3]), std::min(p[2], p[3]), p[3]);
        }
    cairo_surface_mark_dirty(surface);
}

bool Image::save(const std::string& path) const {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<float> rgba(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> known(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t d = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const float a = (d >> 24) / 255.0f;
            float r = ((d >> 16) & 255) / 255.0f, g = ((d >> 8) & 255) / 255.0f, b = (d & 255) / 255.0f;
            const size_t i = static_cast<size_t>(y) * w + x;
            // PNG wants straight alpha, so the colour is divided by it: 64 at alpha 128 becomes
            // 0.5. For the additive blend the multiplied colour is written as it stands.
            if (blend == Blend::alpha) {
                if (a > 0) {
                    r = std::min(1.0f, r / a);
                    g = std::min(1.0f, g / a);
                    b = std::min(1.0f, b / a);
                    known[i] = 1;
                }
            }
            rgba[i * 4 + 0] = r;
            rgba[i * 4 + 1] = g;
            rgba[i * 4 + 2] = b;
            rgba[i * 4 + 3] = a;
        }
    if (blend == Blend::alpha) {
        // Carry the colour of the nearest visible pixels out under the fully
        // transparent ones, so that linear filtering shows no dark fringe.
        float avg[3] = {0, 0, 0};
        // Weighting by alpha keeps faint edge pixels from swaying the average colour. An image
        // with nothing visible falls back to white.
        double weight = 0;
        for (size_t i = 0; i < known.size(); ++i)
            if (known[i]) {
                for (int c = 0; c < 3; ++c) avg[c] += rgba[i * 4 + c] * rgba[i * 4 + 3];
                weight += rgba[i * 4 + 3];
            }
        for (int c = 0; c < 3; ++c) avg[c] = weight > 0 ? static_cast<float>(avg[c] / weight) : 1.0f;
        // Each pass grows the known area by one pixel, diagonals included, so the colour reaches
        // six pixels out. Alpha stays 0 there.
        for (int pass = 0; pass < 6; ++pass) {
            // Pixels filled in this pass are noted apart and serve as sources only from the next
            // one; otherwise colour would smear along the scan direction.
            std::vector<uint8_t> next = known;
            bool any = false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    if (known[i]) continue;
                    float s[3] = {0, 0, 0};
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int xx = x + dx, yy = y + dy;
                            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                            const size_t j = static_cast<size_t>(yy) * w + xx;
                            if (!known[j]) continue;
                            for (int c = 0; c < 3; ++c) s[c] += rgba[j * 4 + c];
                            ++n;
                        }
                    if (n) {
                        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = s[c] / n;
                        next[i] = 1;
                        any = true;
                    }
                }
            known.swap(next);
            if (!any) break;
        }
        // Pixels farther out than the passes reached take the average colour.
        for (size_t i = 0; i < known.size(); ++i)
            if (!known[i])
                for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = avg[c];
    }
    std::vector<uint8_t> out(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) out[i] = static_cast<uint8_t>(std::lround(clamp01(rgba[i]) * 255.0f));

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in the calls below by jumping back here, so this branch has to
    // release the structures and close the file itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::printf("assetgen: PNG error in %s\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &out[static_cast<size_t>(y) * w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a write error that shows only now still counts
    // as a failure.
    return std::fclose(f) == 0;
}

float hash01(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ c * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, just under 1.
    return (h & 0xffffff) / 16777216.0f;
}

float noise(float x, float y, uint32_t seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    // The second modulo handles negative cells: with period 4, -1 becomes 3. At x = 3.5 the
    // right-hand corner 4 wraps to 0, which joins the tile's edges.
    auto wrap = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    auto v = [&](int a, int b) { return hash01(static_cast<uint32_t>(wrap(a)), static_cast<uint32_t>(wrap(b)), seed); };
    // Easing the weights makes the slope zero at lattice points, so neighbouring cells meet
    // without a crease.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    const float b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

float fbm(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, seed + o * 101u, period);
        norm += amp;
        x *= 2;
        y *= 2;
        // The coordinates have doubled, so the period must double too, or the finer octaves would
        // repeat more often.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

void set_rgba(cairo_t* cr, RGBA c, float alpha_scale) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha_scale);
}

// Blends alpha like the colours. t isn't clamped, so values outside 0 to 1 extrapolate.
RGBA mix(RGBA a, RGBA b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Reads red from the high byte: 0x336699 gives 0.2, 0.4, 0.6.
RGBA hex(uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the corners to half the shorter side: 40 x 10 with r = 8 gets 5, which makes round
    // ends.
    r = std::min({r, w / 2, h / 2});
    // Stops cairo from drawing a line from the current point to the first arc. The function only
    // adds the path; the caller fills or strokes it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void glow(cairo_t* cr, double x, double y, double r, RGBA c, double power) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        // Cairo blends linearly between stops, so nine of them trace the curve: with power 2, half
        // way out the alpha is a quarter. A higher power draws the glow in towards the centre.
        const double a = std::pow(1 - t, power);
        cairo_pattern_add_color_stop_rgba(p, t, c.r, c.g, c.b, c.a * a);
    }
    cairo_set_source(cr, p);
    // The arc joins whatever path is pending, so call this with an empty one; the fill clears it
    // again.
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so ours can go.
    cairo_pattern_destroy(p);
}

}  // namespace assetgen
