// Glows, flames, smoke and the animated sprite sheets. Textures drawn
// additively are black wherever they should not show.

#include <algorithm>
#include <cmath>

#include "registry.hpp"

namespace assetgen {
namespace {

constexpr float PI = 3.14159265f;

// Fire colour ramp: 0 black, through red, orange and yellow to white at 1.
RGBA fire(float v, float a = 1.0f) {
    v = clamp01(v);
    RGBA c;
    if (v < 0.35f) c = mix(hex(0x000000), hex(0x8a1804), v / 0.35f);
    else if (v < 0.6f) c = mix(hex(0x8a1804), hex(0xff6a10), (v - 0.35f) / 0.25f);
    else if (v < 0.85f) c = mix(hex(0xff6a10), hex(0xffd050), (v - 0.6f) / 0.25f);
    else c = mix(hex(0xffd050), hex(0xfffbe8), (v - 0.85f) / 0.15f);
    c.a = a;
    return c;
}

// Additive colour: the colour times its intensity, with alpha = intensity.
RGBA add(RGBA c, float i) {
    i = clamp01(i);
    return {c.r, c.g, c.b, i};
}

// Radial falloff 1 at the centre to 0 at radius 1.
float falloff(float d, float power = 2.0f) { return std::pow(clamp01(1.0f - d), power); }

ImagePtr square(int size, Blend blend, const std::function<RGBA(float u, float v)>& fn) {
    auto img = std::make_unique<Image>(size, size);
    img->blend = blend;
    const float s = static_cast<float>(size);
    img->shade([&](float x, float y) { return fn(x / s * 2 - 1, 1 - y / s * 2); });
    // Textures wrap: keep the outermost pixels clear.
    img->mask([s](float x, float y) { return smoothstep(1.0f, 2.5f, std::min({x, s - x, y, s - y})); });
    return img;
}

// A sheet of `rows` x `cols` square cells of `cell` px. fn gets the frame's
// progress t in [0, 1], its number and the cell coordinates u, v in [-1, 1]
// (v up). A 2 px border of every cell stays empty. A `round` effect also
// fades out before the circle inscribed in its cell, 4 px clear of the edge:
// drawn additively, light cut off by the cell's square edge shows as a
// glowing square round the effect.
ImagePtr sheet(int rows, int cols, int cell, const std::function<RGBA(float t, int f, float u, float v)>& fn,
               bool round = false) {
    auto img = std::make_unique<Image>(cols * cell, rows * cell);
    img->blend = Blend::add;
    const int frames = rows * cols;
    for (int f = 0; f < frames; ++f) {
        const int cx = (f % cols) * cell, cy = (f / cols) * cell;
        const float t = frames > 1 ? static_cast<float>(f) / (frames - 1) : 0.0f;
        const float c = static_cast<float>(cell);
        img->shade_rect(cx + 2, cy + 2, cx + cell - 2, cy + cell - 2, [&](float x, float y) {
            const float u = (x - cx) / c * 2 - 1, v = 1 - (y - cy) / c * 2;
            RGBA r = fn(t, f, u, v);
            // Keep the cell edge dark so that neighbouring frames never bleed.
            const float edge = std::min({x - cx, cx + c - x, y - cy, cy + c - y});
            r.a *= smoothstep(2.0f, 5.0f, edge);
            if (round) {
                const float half = c / 2, d = std::hypot(x - cx - half, y - cy - half);
                r.a *= smoothstep(half - 4, half - 4 - std::max(6.0f, c * 0.1f), d);
            }
            return r;
        });
    }
    return img;
}

// A turbulent fireball at progress t: billowing, cooling from white-yellow
// to deep red as it grows; the centre burns out late.
RGBA fireball(float t, float u, float v, uint32_t seed, float hot = 1.0f) {
    const float radius = 0.32f + 0.58f * std::pow(t, 0.45f);
    const float wx = fbm(u * 2 + 3, v * 2 + t * 1.5f, seed + 9, 3) - 0.5f;
    const float wy = fbm(u * 2 + 8, v * 2 - t * 1.5f, seed + 19, 3) - 0.5f;
    const float d = std::sqrt((u + 0.4f * wx) * (u + 0.4f * wx) + (v + 0.4f * wy) * (v + 0.4f * wy)) / radius;
    const float billow = fbm(u * 3.5f + 20, v * 3.5f + t * 2, seed, 5);
    float dens = clamp01(1 - d * d) * (0.45f + 1.1f * billow);
    dens *= 1.0f - 0.55f * smoothstep(0.45f, 1.0f, t) * clamp01(1.2f - d * 1.6f);
    const float heat = dens * (1.35f - 0.95f * t) * hot;
    const float a = clamp01(dens * 1.4f) * (1 - 0.6f * std::pow(t, 1.5f));
    return add(fire(heat), a);
}


// A ship or rocket explosion at progress t: a short flash, then a round,
// dense fireball that fills most of the cell, billowing and cooling from
// yellow through orange to a dull red rim, with a faint shock ring early and
// a few embers thrown out. It stays orange rather than white past the flash,
// so that it still reads as fire where it is added over a light floor.
RGBA explosion(float t, int, float u, float v) {
    const float d = std::sqrt(u * u + v * v);
    const float flash = smoothstep(0.7f, 0.0f, d / (0.75f + 0.4f * t)) * std::pow(clamp01(1 - t / 0.12f), 1.5f);
    const float ring_r = 0.4f + 0.55f * std::pow(t, 0.4f);
    const float ring = std::exp(-std::pow((d - ring_r) / 0.035f, 2.0f)) * std::pow(clamp01(1 - t / 0.35f), 1.5f);
    // The fireball: a warped ball of billows whose radius grows quickly and
    // then slows; its inside burns out from the middle late in its life.
    const float radius = 0.55f + 0.33f * std::pow(t, 0.5f);
    const float wx = fbm(u * 1.8f + 3, v * 1.8f + t * 1.2f, 401, 3) - 0.5f;
    const float wy = fbm(u * 1.8f + 8, v * 1.8f - t * 1.2f, 409, 3) - 0.5f;
    const float dw = std::sqrt((u + 0.35f * wx) * (u + 0.35f * wx) + (v + 0.35f * wy) * (v + 0.35f * wy)) / radius;
    const float billow = fbm(u * 3.2f + 20, v * 3.2f + t * 1.5f, 411, 4);
    const float body = smoothstep(1.0f, 0.7f, dw) * (0.55f + 0.7f * billow);
    const float hollow = 1 - 0.6f * smoothstep(0.5f, 1.0f, t) * smoothstep(0.55f, 0.0f, dw);
    const float heat = clamp01((1.15f - 0.7f * t) * (1.15f - 0.45f * dw) * (0.65f + 0.6f * billow));
    const float ball = clamp01(body * hollow) * (1 - 0.35f * std::pow(t, 1.5f));
    // Embers: small hot dots flung out along seeded directions.
    float embers = 0;
    for (int k = 0; k < 10; ++k) {
        const float a = hash01(503, k) * 2 * PI;
        const float r = (0.45f + 0.45f * hash01(509, k)) * std::pow(t, 0.5f) + 0.1f;
        const float dx = u - r * std::cos(a), dy = v - r * std::sin(a);
        embers += std::exp(-(dx * dx + dy * dy) / 0.0009f) * (1 - t);
    }
    RGBA c = {0, 0, 0, 0};
    auto put = [&](RGBA col, float i) {
        c.r += col.r * i;
        c.g += col.g * i;
        c.b += col.b * i;
    };
    // Fire colour from yellow-orange when hot to deep red when cool.
    const RGBA fire_c = heat > 0.6f ? mix(hex(0xff7a18), hex(0xffc850), (heat - 0.6f) / 0.4f)
                                    : mix(hex(0x8a1c06), hex(0xff7a18), heat / 0.6f);
    put(fire_c, 1.35f * ball);
    put(hex(0xfff4d8), 1.4f * flash);
    put(hex(0xffd8a0), 0.6f * ring);
    put(hex(0xffc060), 1.2f * embers);
    const float i = std::max({c.r, c.g, c.b});
    if (i <= 0) return {0, 0, 0, 0};
    return {c.r / i, c.g / i, c.b / i, clamp01(i)};
}

// The positron blast: an annihilation flash, two sharp rings (violet and
// white-cyan) running at different speeds, crackling filaments inside them
// and motes spiralling out; no fire and no smoke, a violet afterglow.
RGBA positron_blast(float t, int, float u, float v) {
    const float d = std::sqrt(u * u + v * v);
    const float ang = std::atan2(v, u);
    const float flash = smoothstep(0.95f, 0.1f, d / (0.9f + 0.4f * t)) * std::pow(clamp01(1 - t / 0.25f), 1.2f);
    const float r1 = 0.2f + 0.78f * std::pow(t, 0.45f), r2 = 0.1f + 0.6f * std::pow(t, 0.7f);
    const float ring1 = std::exp(-std::pow((d - r1) / 0.03f, 2.0f)) * std::pow(1 - t, 1.2f);
    const float ring2 = std::exp(-std::pow((d - r2) / 0.05f, 2.0f)) * std::pow(1 - t, 0.8f);
    const float arcs = std::pow(1 - std::fabs(2 * noise(ang * 5 + t * 14, d * 7 - t * 4, 373) - 1), 10.0f) *
                       smoothstep(r1, r1 * 0.7f, d) * (1 - t);
    float motes = 0;
    for (int k = 0; k < 12; ++k) {
        const float a = hash01(383, k) * 2 * PI + t * 2.5f;
        const float r = (0.3f + 0.6f * hash01(389, k)) * std::pow(t, 0.6f) + 0.05f;
        const float dx = u - r * std::cos(a), dy = v - r * std::sin(a);
        motes += std::exp(-(dx * dx + dy * dy) / 0.0012f) * (1 - t);
    }
    const float glow_i = falloff(d / (0.35f + 0.5f * t), 1.5f) * 0.55f * (1 - t);
    RGBA c = {0, 0, 0, 0};
    auto put = [&](RGBA col, float i) {
        c.r += col.r * i;
        c.g += col.g * i;
        c.b += col.b * i;
    };
    put(hex(0xfff0ff), 1.7f * flash);
    put(hex(0xd070ff), 1.1f * ring1);
    put(hex(0xc8f4ff), 0.9f * ring2);
    put(hex(0xff80f0), 0.9f * arcs);
    put(hex(0xf8e0ff), 1.2f * motes);
    put(hex(0x8030d0), glow_i);
    const float i = std::max({c.r, c.g, c.b});
    if (i <= 0) return {0, 0, 0, 0};
    return {c.r / i, c.g / i, c.b / i, clamp01(i)};
}

// Round glows, smoke and the flames and bolts of the shots.
void add_glows_and_flames(Registry& r) {
    r.images["particle"] = [] {
        return square(32, Blend::alpha, [](float u, float v) {
            return RGBA{1, 1, 1, falloff(std::sqrt(u * u + v * v), 1.6f)};
        });
    };
    r.images["light"] = [] {
        return square(256, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return add({1, 1, 1, 1}, std::pow(clamp01(1 - d), 2.2f));
        });
    };
    r.images["exhaust"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return add({1, 1, 1, 1}, falloff(d, 2.5f) + 0.6f * falloff(d * 2.5f, 1.5f));
        });
    };
    r.images["smoke"] = [] {
        // Smoke: warm grey billows, lit a little on their tops, thin enough
        // that the twenty over a ship's death veil its fireball, not hide it.
        return square(128, Blend::alpha, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float n = fbm(u * 2.4f + 3, v * 2.4f + 7, 21, 5);
            const float lit = fbm(u * 2.4f + 3.15f, v * 2.4f + 6.85f, 21, 5) - n;
            const float a = clamp01(smoothstep(1.0f, 0.3f, d * (0.75f + 0.5f * n)) * (0.25f + 0.55f * n));
            const float g = 0.26f + 0.26f * n + 0.6f * std::max(0.0f, lit);
            return RGBA{g * 1.06f, g, g * 0.94f, a};
        });
    };
    r.images["white_smoke"] = [] {
        return square(128, Blend::alpha, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float n = fbm(u * 2.0f + 11, v * 2.0f + 2, 33, 5);
            const float a = clamp01(falloff(d * (0.8f + 0.4f * n), 1.4f) * (0.5f + 0.6f * n));
            const float g = 0.8f + 0.2f * n;
            return RGBA{g, g, g, a};
        });
    };
    r.images["flame"] = [] {
        // A soft puff of burning gas, deep orange and dim on its own: a
        // ship's death lays twenty of them over each other, which add up to
        // a round fireball with a yellow heart, and every piece of the wreck
        // leaves a string of them, which stays an orange smoulder instead
        // of adding up to a bright line.
        return square(128, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float n = fbm(u * 2.2f + 1, v * 2.2f + 4, 45, 4);
            const float shape = smoothstep(1.0f, 0.3f, d * (0.8f + 0.4f * n));
            const float heat = shape * (0.5f + 0.6f * n);
            const RGBA c = mix(hex(0xe03008), hex(0xff7a1a), clamp01(heat * 1.3f));
            return add(c, 0.26f * heat);
        });
    };
    r.images["rocket_flame"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            // Broad enough that the puffs a rocket leaves half a unit apart
            // run together into one flame, not a string of beads.
            const float d = std::sqrt(u * u + v * v);
            const float heat = std::pow(clamp01(1 - d * d), 1.5f);
            return add(fire(0.5f + 0.5f * heat * heat), heat);
        });
    };
    r.images["plasma"] = [] {
        // A bolt seen at a few pixels: a broad white-hot core in a blue halo.
        return square(64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float core = smoothstep(0.5f, 0.25f, d);
            const float halo = falloff(d, 1.6f);
            RGBA c = mix(hex(0x3a90ff), hex(0xf4ffff), clamp01(core * 1.1f));
            return add(mix(hex(0x2a80ff), c, clamp01(core + halo * 0.5f)), clamp01(halo * 1.1f + core));
        });
    };
    r.images["laser"] = [] {
        // A vertical beam; the quad is squeezed to a tenth of its width.
        return square(64, Blend::add, [](float u, float v) {
            const float across = std::fabs(u);
            const float along = smoothstep(1.0f, 0.8f, std::fabs(v));
            const float core = std::exp(-across * across * 60);
            const float halo = std::exp(-across * across * 6);
            RGBA c = mix(hex(0xff2a3a), hex(0xfff0f0), core);
            return add(c, (0.55f * halo + core) * along);
        });
    };
    r.images["spark"] = [] {
        // A flying ember, drawn stretched along its flight: a small hot head
        // in the upper half with a short tail, not a streak the cell's length.
        return square(64, Blend::add, [](float u, float v) {
            const float head = falloff(std::sqrt(u * u * 5 + (v - 0.3f) * (v - 0.3f) * 9), 1.5f);
            const float tail = std::exp(-u * u * 30) * smoothstep(-0.35f, 0.3f, v) * smoothstep(0.75f, 0.3f, v);
            const float heat = clamp01(head + 0.45f * tail);
            return add(mix(hex(0xff7a20), hex(0xfff0c0), head), heat);
        });
    };
}

// Charging and healing glows, the health bar and the hit and screen overlays.
void add_weapon_and_status_glows(Registry& r) {
    r.images["charger"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float core = falloff(d * 2.0f, 1.4f);
            const float halo = falloff(d, 2.2f);
            return add(mix(hex(0x7a40ff), hex(0xf0e8ff), core), clamp01(halo + core));
        });
    };
    r.images["sling"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float ring = std::exp(-std::pow((d - 0.45f) * 7, 2.0f));
            const float core = falloff(d * 2.4f, 1.3f);
            const float halo = falloff(d, 2.4f);
            return add(mix(hex(0xb040ff), hex(0xffe8ff), core), clamp01(halo * 0.8f + core + 0.5f * ring));
        });
    };
    r.images["laserfrag"] = [] {
        return square(32, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return add(mix(hex(0xff3040), hex(0xffe0e0), falloff(d * 2, 1)), falloff(d, 2));
        });
    };
    r.images["healer"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            const float au = std::fabs(u), av = std::fabs(v);
            const float cross = (au < 0.16f && av < 0.55f) || (av < 0.16f && au < 0.55f) ? 1.0f : 0.0f;
            const float d = std::sqrt(u * u + v * v);
            const float halo = falloff(d, 2.0f);
            return add(mix(hex(0x30ff70), hex(0xe8ffe8), cross), clamp01(0.6f * halo + 0.9f * cross * falloff(d * 0.9f, 0.5f)));
        });
    };
    r.images["mineover"] = [] {
        return square(64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float ring = std::exp(-std::pow((d - 0.62f) * 9, 2.0f));
            const float core = falloff(d * 3.5f, 1.2f);
            return add(mix(hex(0xff1a10), hex(0xffc0a0), core), clamp01(ring * 0.9f + core));
        });
    };
    r.images["healthbg"] = [] {
        // Charge glow of a health station: a soft ring under the pad's cross.
        return square(128, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float ring = std::exp(-std::pow((d - 0.72f) * 8, 2.0f));
            return add(hex(0x40ff90), clamp01(ring * 0.85f + 0.25f * falloff(d, 1.5f)));
        });
    };
    r.images["healthmain"] = [] {
        return square(128, Blend::add, [](float u, float v) {
            const float au = std::fabs(u), av = std::fabs(v);
            const float w = 0.17f, l = 0.5f;
            const float cross = std::max(smoothstep(w + 0.04f, w, au) * smoothstep(l + 0.04f, l, av),
                                         smoothstep(w + 0.04f, w, av) * smoothstep(l + 0.04f, l, au));
            const float d = std::sqrt(u * u + v * v);
            return add(mix(hex(0x50ff90), hex(0xeafff0), cross), clamp01(cross * 0.95f + 0.35f * falloff(d * 1.4f, 2)));
        });
    };
    r.images["got_hit"] = [] {
        return square(600, Blend::alpha, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return RGBA{0.85f, 0.05f, 0.03f, std::pow(clamp01(1 - d), 1.6f)};
        });
    };
    r.images["overlay"] = [] {
        // A faint vignette over the view.
        auto img = std::make_unique<Image>(512, 512);
        img->shade([](float x, float y) {
            const float u = x / 256 - 1, v = y / 256 - 1;
            const float d = std::sqrt(u * u + v * v) / 1.4142f;
            return RGBA{0.0f, 0.01f, 0.03f, 0.45f * smoothstep(0.55f, 1.0f, d)};
        });
        return img;
    };
}

// Animated sheets of blasts and the spawn flash.
void add_blast_sheets(Registry& r) {
    // Sheets.
    r.images["explode"] = [] { return sheet(4, 4, 128, explosion, true); };
    r.images["explode_pos"] = [] { return sheet(4, 4, 96, positron_blast, true); };
    r.images["exp_sling"] = [] {
        return sheet(4, 4, 128, [](float t, int, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float ang = std::atan2(v, u);
            const float radius = 0.15f + 0.78f * std::sqrt(t);
            const float shell = std::exp(-std::pow((d - radius) * (9 - 4 * t), 2.0f));
            const float rays = 0.5f + 0.5f * std::sin(ang * 9 + t * 6) * noise(ang * 3 + 20, t * 4, 7);
            const float core = falloff(d / (0.5f * (1 - t) + 0.05f), 1.5f);
            const float i = (shell * (0.6f + 0.6f * rays) + core) * (1 - t * 0.8f);
            return add(mix(hex(0x8a30ff), hex(0xffe0ff), clamp01(core + shell * 0.3f)), i);
        }, true);
    };
    r.images["plasmablast"] = [] {
        return sheet(1, 11, 64, [](float t, int, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float radius = 0.2f + 0.7f * std::sqrt(t);
            const float shell = std::exp(-std::pow((d - radius) * 8, 2.0f));
            const float core = falloff(d / (0.6f * (1 - t) + 0.05f), 1.5f);
            const float n = 0.7f + 0.6f * fbm(u * 4 + 9, v * 4 + t * 3, 61, 3);
            return add(mix(hex(0x2080ff), hex(0xe0ffff), core), (shell * n + core) * (1 - t * 0.9f));
        }, true);
    };
    r.images["shock"] = [] {
        return sheet(1, 12, 128, [](float t, int, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float ang = std::atan2(v, u);
            const float radius = 0.1f + 0.85f * std::pow(t, 0.6f);
            const float jag = 0.04f * (fbm(std::cos(ang) * 3 + 1, std::sin(ang) * 3 + t * 5, 71, 3) - 0.5f);
            const float shell = std::exp(-std::pow((d - radius + jag) * 14, 2.0f));
            // Lightning filaments inside the ring.
            const float arcs = std::pow(1 - std::fabs(2 * noise(ang * 4 + t * 10, d * 6, 73) - 1), 8.0f) *
                               (d < radius ? 1.0f : 0.0f);
            const float core = falloff(d / (0.4f * (1 - t) + 0.05f), 2);
            const float i = (shell + 0.7f * arcs + core) * (1 - t * 0.85f);
            return add(mix(hex(0x3aa0ff), hex(0xf0f8ff), clamp01(core + shell * 0.5f)), i);
        }, true);
    };
    r.images["spawn"] = [] {
        return sheet(1, 11, 96, [](float t, int, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            // Two rings that close in on the ship while a core brightens; the
            // outer ring starts inside the cell's fade-out.
            float i = 0;
            for (int k = 0; k < 2; ++k) {
                const float radius = 0.64f * (1 - t) + 0.1f + k * 0.12f * (1 - t);
                i += std::exp(-std::pow((d - radius) * 16, 2.0f)) * (0.9f - 0.3f * k);
            }
            const float ang = std::atan2(v, u);
            i *= 0.7f + 0.3f * std::sin(ang * 6 + t * 8);
            i += falloff(d / (0.2f + 0.5f * t), 2) * t;
            return add(mix(hex(0x20c8ff), hex(0xeaffff), clamp01(t)), i * (t > 0.85f ? (1 - t) / 0.15f : 1));
        }, true);
    };
}

// Animated sheets of muzzle flashes, wall sparks, boost jets and the disc blast.
void add_muzzle_and_thrust_sheets(Registry& r) {
    // Flash from the muzzle at the cell centre: a bright core, two short
    // side spikes and a cone of hot gas expanding along +x as it fades.
    auto muzzle = [](RGBA hot, RGBA cool, uint32_t seed) {
        return [=](float t, int, float u, float v) {
            const float x = u;
            const float reach = 0.8f + 0.15f * t;
            const float width = 0.06f + 0.38f * clamp01(x) * (0.7f + 0.6f * t);
            const float cone = std::exp(-std::pow(v / width, 2.0f)) * smoothstep(reach, reach * 0.45f, x) *
                               smoothstep(-0.08f, 0.04f, x);
            float spikes = 0;
            for (float a : {0.75f, -0.75f}) {
                const float along = x * std::cos(a) + v * std::sin(a);
                const float off = -x * std::sin(a) + v * std::cos(a);
                spikes += std::exp(-std::pow(off / 0.03f, 2.0f)) * smoothstep(0.55f * (1 - t) + 0.05f, 0.0f, along) *
                          smoothstep(-0.02f, 0.03f, along);
            }
            const float core = falloff(std::sqrt(u * u + v * v) / (0.3f * (1 - t) + 0.06f), 1.5f);
            const float n = 0.6f + 0.8f * fbm(u * 5 - t * 6, v * 5, seed, 3);
            const float i = (1.3f * cone * n + 1.5f * core + 0.8f * spikes) * std::pow(1 - t, 1.4f);
            return add(mix(cool, hot, clamp01(i)), clamp01(i));
        };
    };
    r.images["plasmaanim"] = [=] { return sheet(1, 16, 64, muzzle(hex(0xe8ffff), hex(0x2080ff), 81)); };
    r.images["disc_shot"] = [=] { return sheet(1, 16, 64, muzzle(hex(0xfff4d0), hex(0xff8020), 83)); };
    r.images["bounceanim"] = [] {
        return sheet(1, 16, 64, [](float t, int, float u, float v) {
            // A fan of sparks bursting along +x from the wall contact at the centre.
            const float x = u;
            const float ang = std::atan2(v, x + 0.05f);
            const float rays = std::pow(std::fabs(std::sin(ang * 7 + 1.3f)), 6.0f);
            const float reach = 0.3f + 0.65f * std::sqrt(t);
            const float d = std::sqrt(x * x + v * v);
            const float body = rays * smoothstep(reach, reach * 0.4f, d) * smoothstep(-0.05f, 0.05f, x);
            const float flash = falloff(d / (0.4f * (1 - t) + 0.03f), 1.5f);
            return add(mix(hex(0xff9030), hex(0xfffae8), flash + body * 0.4f), (1.3f * body + flash) * (1 - t));
        });
    };
    r.images["boost"] = [] {
        return sheet(1, 16, 64, [](float t, int, float u, float v) {
            // A jet of thrust pointing along -x from the nozzle, which sits a
            // quarter of the cell ahead of its centre: three units long at
            // first, with bright shock diamonds in its core.
            const float x = 0.5f - u;  // 0 at the nozzle, growing backwards
            const float len = 1.45f - 0.55f * t;
            const float width = 0.12f + 0.2f * clamp01(x);
            const float along = smoothstep(len, len * 0.5f, x) * smoothstep(-0.06f, 0.03f, x);
            const float body = std::exp(-std::pow(v / width, 2.0f)) * along;
            const float core = std::exp(-std::pow(v / (width * 0.4f), 2.0f)) * along *
                               (0.75f + 0.25f * std::cos(x * 22 - t * 6)) * smoothstep(len * 0.8f, 0.0f, x);
            const float n = 0.75f + 0.5f * fbm(x * 5 + t * 8, v * 4, 91, 3);
            const float i = clamp01(body * n * 1.4f + core) * (1 - t * 0.6f);
            return add(mix(hex(0x2a80ff), hex(0xf4faff), clamp01(core * 1.2f + 0.3f * body - x * 0.2f)), i);
        });
    };
    r.images["disc_blast"] = [] {
        return sheet(1, 11, 96, [](float t, int, float u, float v) {
            // A directional blast, widest along the vertical axis of the cell.
            const float d = std::sqrt(u * u * 2.2f + v * v * 0.8f);
            RGBA c = fireball(t, u * 1.4f, v * 0.9f, 111);
            const float ring = std::exp(-std::pow((d - (0.2f + 0.8f * t)) * 10, 2.0f)) * (1 - t);
            c.a = clamp01(c.a + ring * 0.7f);
            c = mix(c, RGBA{1.0f, 0.85f, 0.5f, c.a}, ring * 0.5f);
            return c;
        }, true);
    };
}

}  // namespace

void add_effects(Registry& r) {
    add_glows_and_flames(r);
    add_weapon_and_status_glows(r);
    add_blast_sheets(r);
    add_muzzle_and_thrust_sheets(r);
}

}  // namespace assetgen
