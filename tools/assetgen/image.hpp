#pragma once
// Drawing surfaces for the generated textures: a cairo image surface plus
// per-pixel helpers, value noise and the PNG writer.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace assetgen {

// How the game blends a texture. ADD textures are written with their colour
// multiplied by coverage (black where invisible); ALPHA textures keep straight
// alpha and carry their colour out under transparent pixels.
enum class Blend { alpha, add };

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

class Image {
public:
    Image(int w, int h);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int w, h;
    cairo_surface_t* surface;
    cairo_t* cr;
    Blend blend = Blend::alpha;

    // Sets every pixel from a function of the pixel centre; the result is a
    // straight (not premultiplied) colour that is composited OVER the image.
    void shade(const std::function<RGBA(float x, float y)>& fn);
    // Same, over a sub-rectangle only.
    void shade_rect(int x0, int y0, int x1, int y1, const std::function<RGBA(float x, float y)>& fn);
    // Multiplies alpha by fn(x, y) in [0, 1].
    void mask(const std::function<float(float x, float y)>& fn);
    // Adds a lighter copy blurred by `radius` px under the image (a glow).
    void blur(int radius);
    bool save(const std::string& path) const;
};

using ImagePtr = std::unique_ptr<Image>;

// Deterministic value noise in [0, 1]; fbm sums octaves. `period` > 0 makes
// the noise tile horizontally and vertically with that period (in lattice units).
float noise(float x, float y, uint32_t seed, int period = 0);
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0);
// A reproducible hash of integers, in [0, 1).
float hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// Helpers for cairo.
void set_rgba(cairo_t* cr, RGBA c, float alpha_scale = 1.0f);
RGBA mix(RGBA a, RGBA b, float t);
RGBA hex(uint32_t rgb, float a = 1.0f);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
// Radial glow: colour c at the centre fading to nothing at radius r.
void glow(cairo_t* cr, double x, double y, double r, RGBA c, double power = 2.0);

float clamp01(float v);
float smoothstep(float a, float b, float x);

}  // namespace assetgen
