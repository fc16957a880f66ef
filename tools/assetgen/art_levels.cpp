// Theme images of the shipped levels: for each theme the floor and wall
// atlases and the free-layer sprites under levels/<theme>/gfx/, and for each
// level its preview levels/<level>.png, drawn from the level's plan.
//
// Atlases are 4 x 4 cells with straight alpha. Tile index row * 4 + col sits
// in column col counted from the left and row counted from the BOTTOM of the
// image; inside a cell u grows to the right and v upwards, as the world's x
// and y do on an unturned tile. Cells that lie side by side in a level are
// drawn seamless against each other.

#include <algorithm>
#include <cmath>

#include "level_plans.hpp"
#include "registry.hpp"

namespace assetgen {
namespace {

constexpr float PI = 3.14159265f;

using TileFn = std::function<RGBA(int t, float u, float v)>;

ImagePtr tile_atlas(int size, const TileFn& fn) {
    auto img = std::make_unique<Image>(size, size);
    const float cell = size / 4.0f;
    img->shade([&](float x, float y) {
        const int col = static_cast<int>(x / cell), row = 3 - static_cast<int>(y / cell);
        const float u = std::fmod(x, cell) / cell, v = 1 - std::fmod(y, cell) / cell;
        return fn(row * 4 + col, u, v);
    });
    return img;
}

// Noise that repeats across every cell edge: `period` lattice steps per cell.
float cell_noise(float u, float v, uint32_t seed, int period = 6, int octaves = 4) {
    return fbm(u * period, v * period, seed, octaves, period);
}

float edge_of(float u, float v) { return std::min({u, 1 - u, v, 1 - v}); }

RGBA shade_by(RGBA c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

RGBA with_alpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }

// A raised rim of width w around the cell: a dark outer line and a light
// band inside it, the same on every side, so that a tile reads the same at
// any turn. The brightness factor at (u, v).
float bevel(float u, float v, float w, float light = 1.45f, float dark = 0.55f) {
    const float e = std::min({u, 1 - u, v, 1 - v});
    if (e >= w) return 1.0f;
    return e < w * 0.35f ? dark : light;
}

// A rivet head: a factor near 1 outside, a dark ring round a dome that is
// brightest in its middle (lit from straight above, so it reads the same
// whichever way the tile is turned).
float rivet(float u, float v, float cu, float cv, float r) {
    const float du = (u - cu) / r, dv = (v - cv) / r;
    const float d2 = du * du + dv * dv;
    if (d2 >= 1.0f) {
        const float ring = std::sqrt(d2);
        return ring < 1.35f ? 0.6f + 0.4f * (ring - 1) / 0.35f : 1.0f;  // a shadow ring
    }
    return 1.4f - 0.45f * d2;
}

float rivets4(float u, float v, float inset, float r) {
    float k = 1;
    for (float cu : {inset, 1 - inset})
        for (float cv : {inset, 1 - inset}) k *= rivet(u, v, cu, cv, r);
    return k;
}

// Noise that is the same after a quarter turn of the cell, so that wall
// pieces turned to any side still meet their neighbours without a seam.
float turn_noise(float u, float v, uint32_t seed, int period = 6, int octaves = 4) {
    return 0.25f * (cell_noise(u, v, seed, period, octaves) + cell_noise(1 - v, u, seed, period, octaves) +
                    cell_noise(1 - u, 1 - v, seed, period, octaves) + cell_noise(v, 1 - u, seed, period, octaves));
}

// Wall pieces: 10 x 10 tiles that join into walls 10 units thick. `open` names
// the sides where the wall goes on into the next tile; the other sides are
// the wall's outer faces.
constexpr int OPEN_R = 1, OPEN_U = 2, OPEN_L = 4, OPEN_D = 8;
constexpr int PIECE_RUN = OPEN_L | OPEN_R;   // a straight piece along u
constexpr int PIECE_CAP = OPEN_R;            // the end of a run that goes on to the right
constexpr int PIECE_CAP_R = OPEN_L;          // the same end, half a turn round
constexpr int PIECE_CORNER = OPEN_R | OPEN_U;
constexpr int PIECE_TEE = OPEN_L | OPEN_R | OPEN_U;
constexpr int PIECE_CROSS = OPEN_L | OPEN_R | OPEN_U | OPEN_D;
constexpr int PIECE_BLOCK = 0;

// Distance from (u, v) to the wall's outer face, in cell widths: to the
// closed sides, and round the inner corners where two open sides meet. The
// outer corners are rounded by `round`; negative outside the wall. Along an
// open side it equals the straight piece's distance, so every pattern drawn
// as a function of it runs on through joints, corners and tees.
float wall_edge(float u, float v, int open, float round = 0.12f) {
    const bool r = open & OPEN_R, up = open & OPEN_U, l = open & OPEN_L, dn = open & OPEN_D;
    float d = 10;
    if (!l) d = std::min(d, u);
    if (!r) d = std::min(d, 1 - u);
    if (!dn) d = std::min(d, v);
    if (!up) d = std::min(d, 1 - v);
    if (r && up) d = std::min(d, std::hypot(1 - u, 1 - v));
    if (l && up) d = std::min(d, std::hypot(u, 1 - v));
    if (l && dn) d = std::min(d, std::hypot(u, v));
    if (r && dn) d = std::min(d, std::hypot(1 - u, v));
    auto outer = [&](bool a, bool b, float du, float dv) {
        if (!a && !b && du < round && dv < round) d = std::min(d, round - std::hypot(round - du, round - dv));
    };
    outer(l, dn, u, v);
    outer(r, dn, 1 - u, v);
    outer(l, up, u, 1 - v);
    outer(r, up, 1 - u, 1 - v);
    return d;
}

// Distance from (u, v) to the wall's middle line: from the cell's centre to
// the middle of every open side.
float wall_spine(float u, float v, int open) {
    const float cu = u - 0.5f, cv = v - 0.5f;
    float d = std::hypot(cu, cv);
    if (open & OPEN_R) d = std::min(d, cu > 0 ? std::fabs(cv) : d);
    if (open & OPEN_L) d = std::min(d, cu < 0 ? std::fabs(cv) : d);
    if (open & OPEN_U) d = std::min(d, cv > 0 ? std::fabs(cu) : d);
    if (open & OPEN_D) d = std::min(d, cv < 0 ? std::fabs(cu) : d);
    return d;
}

// The wall's rim as a brightness factor: a dark outer line and a light band
// inside it, at distance e from the outer face.
float rim(float e, float w, float light = 1.4f, float dark = 0.5f) {
    if (e >= w) return 1.0f;
    return e < w * 0.35f ? dark : light;
}

// Joints (corners, tees, crossings) and lone blocks carry a round plate in
// their middle; runs and caps do not.
bool is_joint(int open) {
    const int n = ((open & OPEN_R) != 0) + ((open & OPEN_U) != 0) + ((open & OPEN_L) != 0) + ((open & OPEN_D) != 0);
    return n != 1 && open != (OPEN_L | OPEN_R) && open != (OPEN_U | OPEN_D);
}

// Floor patches larger than a tile: a cell holds a quarter of a round patch
// centred on its top-right corner, and four copies turned by 0, 90, 180 and
// 270 degrees round one point make the whole patch, 40 units across. The
// patch's strength at (u, v), 1 in the middle and 0 from `reach` on, with a
// ragged rim that is the same after a quarter turn round the middle, so the
// four copies meet without a seam.
float quarter_patch(float u, float v, uint32_t seed, float reach = 0.92f, float ragged = 0.25f) {
    const float x = 1 - u, y = 1 - v;  // from the patch's middle
    const float d = std::hypot(x, y);
    const float rag = 0.25f * (fbm(x * 3 + 7, y * 3 + 3, seed, 3) + fbm(y * 3 + 7, -x * 3 + 3, seed, 3) +
                               fbm(-x * 3 + 7, -y * 3 + 3, seed, 3) + fbm(-y * 3 + 7, x * 3 + 3, seed, 3));
    const float r = reach * (1 - ragged + ragged * 2 * rag);
    return smoothstep(r, r * 0.55f, d) * smoothstep(reach, reach * 0.85f, d);
}

// Diagonal hazard stripes in two colours.
RGBA hazard(float u, float v, RGBA a, RGBA b, float period = 0.25f) {
    return std::fmod(u + v + 4.0f, period) < period / 2 ? a : b;
}

// Additive glow value of a soft round light.
float lamp_falloff(float d, float power = 2.0f) { return std::pow(clamp01(1 - d), power); }

// A sprite image whose outermost pixels stay clear (textures wrap).
ImagePtr sprite(int w, int h, Blend blend, const std::function<RGBA(float u, float v)>& fn) {
    auto img = std::make_unique<Image>(w, h);
    img->blend = blend;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    img->shade([&](float x, float y) { return fn(x / fw * 2 - 1, 1 - y / fh * 2); });
    img->mask([fw, fh](float x, float y) { return smoothstep(1.0f, 3.0f, std::min({x, fw - x, y, fh - y})); });
    return img;
}

// A sheet of rows x cols square frames of `cell` px, played left to right,
// top row first. fn gets the frame's phase t in [0, 1) (a loop ends where it
// began), the cell coordinates u, v in [-1, 1] (v up).
ImagePtr frames(int rows, int cols, int cell, Blend blend, const std::function<RGBA(float t, float u, float v)>& fn) {
    auto img = std::make_unique<Image>(cols * cell, rows * cell);
    img->blend = blend;
    const int n = rows * cols;
    const float c = static_cast<float>(cell);
    for (int f = 0; f < n; ++f) {
        const int cx = (f % cols) * cell, cy = (f / cols) * cell;
        const float t = static_cast<float>(f) / n;
        img->shade_rect(cx, cy, cx + cell, cy + cell, [&](float x, float y) {
            RGBA r = fn(t, (x - cx) / c * 2 - 1, 1 - (y - cy) / c * 2);
            const float edge = std::min({x - cx, cx + c - x, y - cy, cy + c - y});
            r.a *= smoothstep(1.0f, 3.0f, edge);
            return r;
        });
    }
    return img;
}

// A rotating blade set with `blades` blades, turned by `turn` radians.
float blades_at(float u, float v, int blades, float turn, float hub, float tip) {
    const float d = std::sqrt(u * u + v * v);
    if (d > tip || d < hub * 0.6f) return 0;
    const float a = std::atan2(v, u) - turn;
    const float sector = 2 * PI / blades;
    const float local = std::fmod(a + 40 * PI, sector) / sector;  // 0..1 across a sector
    const float sweep = 0.05f + 0.25f * (d - hub) / (tip - hub);   // blades widen and curve
    return local < 0.42f + sweep * 0.3f && local > sweep * 0.3f ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------
// proto: a clean blue-grey proving ground with cyan trim.

RGBA proto_floor(int t, float u, float v) {
    const float n = cell_noise(u, v, 101 + t, 4);
    const float scratch = cell_noise(u, v, 102 + t, 16, 2);
    // A gentle light and dark cast, different in every cell: plates framed
    // by their seams need not match their neighbours. It stays faint, as a
    // cell repeats all over a level and any blotch in it repeats with it.
    const float broad = fbm(u * 1.6f + t * 5.3f, v * 1.6f, 105, 2);
    float base = (0.21f + 0.035f * n + 0.02f * scratch) * (0.93f + 0.14f * broad);
    const bool alt = t % 2 == 1;
    if (alt) base *= 0.86f;
    RGBA c{base * 0.86f, base * 0.96f, base * 1.14f, 1};
    const float e = edge_of(u, v);
    if (e < 0.012f) return shade_by(c, 0.4f);
    c = shade_by(c, bevel(u, v, 0.03f, 1.25f, 0.75f));
    const float cu = u - 0.5f, cv = v - 0.5f;
    switch (t) {
    case 0:  // plain plate with an inset line and corner bolts
        if (std::fabs(e - 0.14f) < 0.006f) c = shade_by(c, 0.6f);
        c = shade_by(c, rivets4(u, v, 0.07f, 0.022f));
        break;
    case 1: {  // alternate: four sub-plates and a recessed centre
        const float sub = std::min(std::fabs(cu), std::fabs(cv));
        if (sub < 0.006f) c = shade_by(c, 0.55f);
        if (std::max(std::fabs(cu), std::fabs(cv)) < 0.12f) c = shade_by(c, 0.8f);
        break;
    }
    case 2:  // grating
        if (e > 0.06f && std::fmod(u * 12, 1.0f) > 0.25f && std::fmod(v * 12, 1.0f) > 0.25f) c = {0.03f, 0.04f, 0.05f, 1};
        break;
    case 3:  // cyan guide light along v
        c = mix(c, hex(0x50e8ff), std::exp(-cu * cu / 0.0008f) * (std::fmod(v * 4, 1.0f) < 0.6f ? 1.0f : 0.35f));
        break;
    case 4:  // worn plate: scuffed lighter where ships set down
        if (std::fabs(e - 0.14f) < 0.006f) c = shade_by(c, 0.6f);
        c = shade_by(c, 1 + 0.22f * lamp_falloff(std::hypot(cu, cv) / (0.42f + 0.1f * cell_noise(u, v, 141, 5)), 1.5f));
        c = shade_by(c, rivets4(u, v, 0.07f, 0.022f));
        break;
    case 5:  // a quarter of a landing ring (four make the ring)
        c = shade_by(c, rivets4(u, v, 0.07f, 0.022f));
        {
            // Soft edges a few texels wide: the level draws this atlas at
            // half its size, magnified about three times.
            const float off = std::fabs(std::hypot(1 - u, 1 - v) - 0.62f);
            c = shade_by(c, 1 - 0.4f * smoothstep(0.062f, 0.045f, off));
            c = mix(c, hex(0x50e8ff), 0.7f * smoothstep(0.045f, 0.027f, off));
        }
        c = shade_by(c, 1 - 0.25f * quarter_patch(u, v, 151, 0.55f, 0.0f));
        break;
    case 6:  // dark plate with a service hatch
        c = shade_by(c, 0.82f);
        if (std::max(std::fabs(cu), std::fabs(cv)) < 0.22f) c = shade_by(c, 0.8f);
        if (std::fabs(std::max(std::fabs(cu), std::fabs(cv)) - 0.22f) < 0.008f) c = shade_by(c, 0.45f);
        c = shade_by(c, rivets4(u, v, 0.31f, 0.018f));
        break;
    case 7:  // grime pooled round a corner (four make a stain)
        if (std::fabs(e - 0.14f) < 0.006f) c = shade_by(c, 0.6f);
        c = mix(c, hex(0x0a0c10), 0.3f * quarter_patch(u, v, 171));
        break;
    default:
        if (std::fabs(e - 0.2f) < 0.005f) c = shade_by(c, 0.7f);
        break;
    }
    return c;
}

// Wall pieces of the proving ground: blue steel with a light rim and a cyan
// line inset along the whole wall, a recessed top, and accents inside runs.
// `accent` 0 plain, 1 light panel, 2 vent, 3 hazard band, 4 conduit.
RGBA proto_piece(int open, int accent, float u, float v) {
    const float e = wall_edge(u, v, open);
    if (e < 0) return {0, 0, 0, 0};
    const float n = turn_noise(u, v, 211, 6);
    const float base = 0.31f + 0.05f * n;
    RGBA c{base * 0.84f, base * 0.93f, base * 1.1f, 1};
    c = shade_by(c, rim(e, 0.09f, 1.4f, 0.5f));
    const RGBA cyan = hex(0x38c8ee);
    if (std::fabs(e - 0.19f) < 0.018f) c = mix(c, cyan, 0.8f);
    if (e > 0.23f) c = shade_by(c, 0.8f);
    const float cu = u - 0.5f, cv = v - 0.5f;
    if (is_joint(open)) {
        const float d = std::hypot(cu, cv);
        if (d < 0.2f) c = shade_by(hex(0x4a5668), 0.9f + 0.35f * (1 - d / 0.2f));
        if (std::fabs(d - 0.2f) < 0.02f) c = shade_by(c, 0.5f);
        if (d < 0.07f) c = mix(hex(0x0c1820), hex(0x9ff4ff), lamp_falloff(d / 0.07f, 1.2f));
    } else if (open == PIECE_CAP || open == PIECE_CAP_R) {
        // A bolt head near the closed end.
        const float bu = open == PIECE_CAP ? 0.32f : 0.68f;
        c = shade_by(c, rivet(u, v, bu, 0.5f, 0.06f));
    }
    if (open != PIECE_RUN || std::fabs(cu) > 0.34f || std::fabs(cv) > 0.2f) return c;
    switch (accent) {
    case 1:  // light panel
        if (std::fabs(cv) < 0.06f) c = mix(hex(0x0c2030), hex(0x9ff4ff), std::fmod(u * 6, 1.0f) < 0.7f ? 0.9f : 0.2f);
        else if (std::fabs(cv) < 0.09f) c = shade_by(c, 0.55f);
        break;
    case 2:  // vent: slats across the run
        if (std::fabs(cv) < 0.15f && std::fabs(cu) < 0.3f) c = std::fmod(u * 14, 1.0f) < 0.45f ? hex(0x0e1218) : shade_by(c, 1.15f);
        break;
    case 3:  // hazard band
        if (std::fabs(cv) < 0.12f) c = mix(hazard(u, v, hex(0xd89a20), hex(0x16181c), 0.2f), c, 0.1f);
        break;
    case 4:  // conduit: a pipe along the run held by two clamps
        if (std::fabs(cv) < 0.07f) {
            c = mix(hex(0x2a3440), hex(0x8aa0b8), std::cos(cv / 0.07f * 1.5f));
            if (std::fabs(std::fabs(cu) - 0.22f) < 0.03f) c = hex(0x1a2028);
        }
        break;
    default:
        break;
    }
    return c;
}

// Wall atlas of the proving ground. Cells 0-4 are the placeholder atlas's
// block (now the straight wall piece), pillar top, wedge, post and arch, where
// the arena's objects expect them; the rest are the
// other wall pieces, accents and a crate.
RGBA proto_wall(int t, float u, float v) {
    const float n = turn_noise(u, v, 201 + t, 4);
    const float base = 0.30f + 0.05f * n;
    const RGBA steel{base * 0.84f, base * 0.93f, base * 1.1f, 1};
    const float cu = u - 0.5f, cv = v - 0.5f;
    switch (t) {
    case 0: return proto_piece(PIECE_RUN, 0, u, v);
    case 1: {  // pillar top: thick cap and a dark fan well
        RGBA c = shade_by(steel, bevel(u, v, 0.09f));
        const float d = std::sqrt(cu * cu + cv * cv);
        if (d < 0.36f) c = {0.05f, 0.06f, 0.08f, 1};
        if (std::fabs(d - 0.38f) < 0.025f) c = mix(c, hex(0x38c8ee), 0.8f);
        return shade_by(c, rivets4(u, v, 0.13f, 0.03f));
    }
    case 2: {  // wedge: right angle at the bottom left, the same rim on all three sides
        const float s = u + v;
        if (s > 1) return {0, 0, 0, 0};
        const float to_edge = std::min({u, v, (1 - s) * 0.7071f});
        RGBA c = shade_by(steel, rim(to_edge, 0.07f, 1.35f, 0.5f));
        if (to_edge > 0.1f && to_edge < 0.2f && std::fabs(std::fmod(u - v + 4, 0.2f)) < 0.1f)
            c = hex(0xd89a20);
        else if (to_edge > 0.1f && to_edge < 0.2f)
            c = hex(0x16181c);
        return c;
    }
    case 3: {  // post: a round head with a cyan core
        RGBA c = shade_by(steel, bevel(u, v, 0.12f));
        const float d = std::sqrt(cu * cu + cv * cv);
        if (d < 0.3f) c = mix(hex(0x0c1820), hex(0x9ff4ff), lamp_falloff(d / 0.3f, 1.5f));
        return c;
    }
    case 4: {  // arch: a girder bridge over a tinted glass roof
        const float side = std::min(u, 1 - u);
        RGBA c{0.35f, 0.55f, 0.7f, 0.28f};
        if (side < 0.14f) c = shade_by(with_alpha(steel, 0.95f), side < 0.03f ? 0.6f : (side > 0.11f ? 0.7f : 1.2f));
        const float brace = std::min(std::fabs(cu - cv), std::fabs(cu + cv));
        if (side >= 0.14f && brace < 0.035f) c = with_alpha(shade_by(steel, 0.9f), 0.85f);
        if (side >= 0.14f && std::fmod(v * 2 + 0.25f, 1.0f) < 0.06f) c = with_alpha(shade_by(steel, 1.1f), 0.9f);
        return c;
    }
    case 5: return proto_piece(PIECE_CAP, 0, u, v);
    case 6: return proto_piece(PIECE_CAP_R, 0, u, v);
    case 7: return proto_piece(PIECE_CORNER, 0, u, v);
    case 8: return proto_piece(PIECE_TEE, 0, u, v);
    case 9: return proto_piece(PIECE_CROSS, 0, u, v);
    case 10: return proto_piece(PIECE_BLOCK, 0, u, v);
    case 11: return proto_piece(PIECE_RUN, 1, u, v);
    case 12: return proto_piece(PIECE_RUN, 2, u, v);
    case 13: return proto_piece(PIECE_RUN, 3, u, v);
    case 14: {  // crate: a steel box with cross braces
        const float e = edge_of(u, v);
        RGBA c = shade_by(hex(0x4a5260), rim(e, 0.1f, 1.35f, 0.5f));
        if (e >= 0.1f && std::min(std::fabs(cu - cv), std::fabs(cu + cv)) < 0.05f) c = shade_by(hex(0x5a6270), 1.15f);
        if (e >= 0.1f && e < 0.13f) c = shade_by(c, 0.6f);
        return shade_by(c, rivets4(u, v, 0.05f, 0.025f));
    }
    default: return proto_piece(PIECE_RUN, 4, u, v);
    }
}

ImagePtr proto_nebula() {
    return sprite(512, 384, Blend::alpha, [](float u, float v) {
        const float x = u * 2.2f, y = v * 1.6f;
        const float n1 = fbm(x + 5, y + 1, 301, 6), n2 = fbm(x * 1.7f + 9, y * 1.7f + 3, 302, 5);
        const float r = std::sqrt(u * u + v * v);
        const float body = clamp01((n1 - 0.35f) * 2.2f) * lamp_falloff(r * 0.95f, 0.8f);
        RGBA c = mix(hex(0x1a1440), hex(0x4a2c8a), clamp01(n2 * 1.4f - 0.2f));
        c = mix(c, hex(0x2aa0d0), clamp01((n2 - 0.62f) * 3));
        float a = 0.25f + 0.75f * body;
        // Stars.
        const float sx = (u + 1) * 160, sy = (v + 1) * 120;
        const float h = hash01(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy), 303);
        if (h > 0.993f) {
            const float fx = sx - std::floor(sx) - 0.5f, fy = sy - std::floor(sy) - 0.5f;
            const float s = lamp_falloff(std::sqrt(fx * fx + fy * fy) * 2.2f);
            c = mix(c, {1, 1, 1, 1}, s);
            a = std::max(a, s);
        }
        a *= smoothstep(1.0f, 0.8f, std::max(std::fabs(u), std::fabs(v)));
        return with_alpha(c, a);
    });
}

// ---------------------------------------------------------------------------
// foundry: scorched iron, rust, hazard paint and molten metal.

// Colour of molten metal at heat h: black crust through deep red and orange to yellow-white.
RGBA lava_ramp(float h) {
    if (h < 0.3f) return mix(hex(0x140502), hex(0x5a0c02), clamp01(h / 0.3f));
    if (h < 0.55f) return mix(hex(0x5a0c02), hex(0xd03008), (h - 0.3f) / 0.25f);
    if (h < 0.8f) return mix(hex(0xd03008), hex(0xff8a20), (h - 0.55f) / 0.25f);
    return mix(hex(0xff8a20), hex(0xffe8a0), clamp01((h - 0.8f) / 0.25f));
}

RGBA molten(float u, float v, float t, uint32_t seed) {
    // Periodic in u and v, so that channel tiles join without a seam.
    const float flow = fbm(u * 3 + 17, v * 3 - t * 3, seed, 5, 3);
    const float crust = smoothstep(0.5f, 0.68f, fbm(u * 6 + 3, v * 6 + t * 6, seed + 7, 4, 6));
    return lava_ramp(0.35f + 0.75f * flow - 0.45f * crust);
}

RGBA iron(float u, float v, uint32_t seed) {
    const float n = cell_noise(u, v, seed, 5);
    const float rust = smoothstep(0.55f, 0.8f, cell_noise(u, v, seed + 1, 3, 5));
    const float base = 0.17f + 0.07f * n;
    RGBA c{base * 1.02f, base * 0.95f, base * 0.9f, 1};
    return mix(c, hex(0x5a2c14), rust * 0.7f);
}

RGBA foundry_floor(int t, float u, float v) {
    RGBA c = iron(u, v, 401 + (t == 1 ? 0 : t));
    const float e = edge_of(u, v);
    const float cu = u - 0.5f, cv = v - 0.5f;
    switch (t) {
    case 0:  // iron deck plate with corner rivets
        if (e < 0.01f) return shade_by(c, 0.35f);
        c = shade_by(c, bevel(u, v, 0.025f, 1.3f, 0.7f) * rivets4(u, v, 0.06f, 0.018f));
        break;
    case 1: {  // diamond tread plate, seamless
        if (e < 0.01f) return shade_by(c, 0.35f);
        const float a = std::fmod((u + v) * 10 + 20, 1.0f), b = std::fmod((u - v) * 10 + 20, 1.0f);
        const bool ridge = (std::fmod(std::floor((u + v) * 10) + std::floor((u - v) * 10) + 40, 2.0f) < 1)
                               ? std::fabs(a - 0.5f) < 0.12f && std::fabs(b - 0.5f) < 0.4f
                               : std::fabs(b - 0.5f) < 0.12f && std::fabs(a - 0.5f) < 0.4f;
        if (ridge) c = shade_by(c, 1.5f);
        break;
    }
    case 2: {  // grate over a molten channel
        const float slot = std::fmod(u * 8, 1.0f);
        if (e > 0.05f && slot > 0.3f && slot < 0.85f) {
            const RGBA m = molten(u, v, 0, 431);
            c = mix(shade_by(m, 0.7f), {0, 0, 0, 1}, smoothstep(0.1f, 0.45f, std::fabs(v - 0.5f)) * 0.25f);
        } else {
            c = shade_by(c, 1.2f);
        }
        break;
    }
    case 3:  // hazard band along the bottom edge
        if (v < 0.2f) c = mix(hazard(u, v, hex(0xd89018), hex(0x151210), 0.2f), c, 0.15f);
        else if (v < 0.23f) c = shade_by(c, 0.5f);
        break;
    case 4: {  // cracked concrete
        const float base = 0.28f + 0.08f * cell_noise(u, v, 441, 8);
        c = {base, base * 0.96f, base * 0.9f, 1};
        const float crack = std::fabs(cell_noise(u, v, 442, 3, 3) - 0.5f);
        if (crack < 0.012f) c = shade_by(c, 0.35f);
        if (e < 0.008f) c = shade_by(c, 0.6f);
        break;
    }
    case 5: {  // molten channel running along v, narrow enough that the tile stays dark
        const float w = 0.17f + 0.02f * std::sin(v * 2 * PI * 2);
        if (std::fabs(cu) < w) {
            c = molten(u, v, 0, 451);
        } else if (std::fabs(cu) < w + 0.06f) {
            c = shade_by(hex(0x3a3430), 0.9f + 0.6f * (std::fabs(cu) - w) / 0.06f);  // lip
        } else {
            c = mix(c, hex(0xff5010), 0.25f * lamp_falloff((std::fabs(cu) - w - 0.06f) / 0.2f));
        }
        break;
    }
    case 6: {  // furnace corner: the molten channel turns from the bottom to the right
        const float d = std::sqrt((u - 1) * (u - 1) + v * v);
        const float w = 0.22f;
        if (std::fabs(d - 0.5f) < w) c = molten(u, v, 0, 451);
        else if (std::fabs(d - 0.5f) < w + 0.06f) c = shade_by(hex(0x3a3430), 1.2f);
        else c = mix(c, hex(0xff5010), 0.35f * lamp_falloff((std::fabs(d - 0.5f) - w - 0.06f) / 0.2f));
        break;
    }
    case 7: {  // heal pad: painted ring and cross
        // Darker only inside the painted ring, fading out before it: a tile
        // darker as a whole shows as a square round the station.
        const float d = std::sqrt(cu * cu + cv * cv);
        c = shade_by(c, 1 - 0.14f * smoothstep(0.4f, 0.25f, d));
        c = mix(c, hex(0xe8e2d0), 0.75f * smoothstep(0.045f, 0.025f, std::fabs(d - 0.42f)));
        c = mix(c, hex(0xd89018), 0.8f * smoothstep(0.02f, 0.008f, std::fabs(d - 0.35f)));
        const float arm = std::max(smoothstep(0.08f, 0.065f, std::fabs(cu)) * smoothstep(0.23f, 0.215f, std::fabs(cv)),
                                   smoothstep(0.08f, 0.065f, std::fabs(cv)) * smoothstep(0.23f, 0.215f, std::fabs(cu)));
        c = mix(c, hex(0x38d070), 0.7f * arm);
        break;
    }
    case 8:  // scorched plate
        if (e < 0.01f) return shade_by(c, 0.35f);
        c = shade_by(c, 1 - 0.6f * lamp_falloff(std::sqrt(cu * cu + cv * cv) / (0.45f + 0.15f * cell_noise(u, v, 481, 4)), 1.2f));
        break;
    case 9: {  // heavy floor grate (dark pit below)
        const float gx = std::fmod(u * 6, 1.0f), gy = std::fmod(v * 6, 1.0f);
        if (gx > 0.18f && gy > 0.18f) c = {0.04f, 0.03f, 0.03f, 1};
        else c = shade_by(c, 1.3f);
        break;
    }
    case 10:  // deck plate with an oil stain
        if (e < 0.01f) return shade_by(c, 0.35f);
        c = shade_by(c, bevel(u, v, 0.025f, 1.3f, 0.7f) * rivets4(u, v, 0.06f, 0.018f));
        c = mix(c, hex(0x080604), 0.6f * smoothstep(0.55f, 0.45f, cell_noise(u, v, 4101, 3, 3) + std::hypot(cu, cv) * 0.8f));
        break;
    case 11:  // tread plate under a quarter of a spreading oil stain
        c = foundry_floor(1, u, v);
        return mix(c, hex(0x060504), 0.7f * quarter_patch(u, v, 4111));
    case 12:  // deck plate with a quarter of a blast mark
        c = foundry_floor(0, u, v);
        c = shade_by(c, 1 - 0.75f * quarter_patch(u, v, 4121, 0.95f, 0.35f));
        return mix(c, hex(0x3a1408), 0.3f * quarter_patch(u, v, 4122, 0.5f, 0.4f));
    case 13:  // worn tread plate, polished along its middle
        c = foundry_floor(1, u, v);
        return shade_by(c, 1 + 0.25f * smoothstep(0.35f, 0.05f, std::fabs(cu)) * (0.6f + 0.4f * cell_noise(u, v, 4131, 4)));
    case 14: {  // concrete with a patched square
        c = foundry_floor(4, u, v);
        if (std::max(std::fabs(cu + 0.08f), std::fabs(cv - 0.06f)) < 0.26f) c = shade_by(c, 0.78f);
        if (std::fabs(std::max(std::fabs(cu + 0.08f), std::fabs(cv - 0.06f)) - 0.26f) < 0.006f) c = shade_by(c, 0.55f);
        return c;
    }
    case 15:  // deck plate eaten by rust
        if (e < 0.01f) return shade_by(c, 0.35f);
        c = shade_by(c, bevel(u, v, 0.025f, 1.3f, 0.7f) * rivets4(u, v, 0.06f, 0.018f));
        return mix(c, hex(0x6a3418), 0.65f * smoothstep(0.4f, 0.65f, cell_noise(u, v, 4151, 4, 5)));
    default:
        if (e < 0.01f) return shade_by(c, 0.35f);
        break;
    }
    return c;
}

// Iron that looks the same after a quarter turn (see turn_noise).
RGBA turned_iron(float u, float v, uint32_t seed) {
    const float n = turn_noise(u, v, seed, 5);
    const float rust = smoothstep(0.55f, 0.75f, turn_noise(u, v, seed + 1, 3, 5));
    const float base = 0.17f + 0.07f * n;
    RGBA c{base * 1.02f, base * 0.95f, base * 0.9f, 1};
    return mix(c, hex(0x5a2c14), rust * 0.7f);
}

// Wall pieces of the foundry: riveted iron with a light rim and a weld seam
// inset along the whole wall; hazard paint at the ends. `accent` 0 plain,
// 1 pipes, 2 furnace vent, 3 hazard band.
RGBA foundry_piece(int open, int accent, float u, float v) {
    const float e = wall_edge(u, v, open, 0.1f);
    if (e < 0) return {0, 0, 0, 0};
    // Lighter, greyer iron than the floor plates, so walls stand out above them.
    RGBA c = mix(shade_by(turned_iron(u, v, 501), 1.5f), shade_by(hex(0x5e5850), 0.85f + 0.3f * turn_noise(u, v, 502, 5)), 0.4f);
    c = shade_by(c, rim(e, 0.08f, 1.45f, 0.5f));
    if (std::fabs(e - 0.15f) < 0.012f) c = shade_by(c, 0.55f);  // the weld seam
    const float cu = u - 0.5f, cv = v - 0.5f;
    if (is_joint(open)) {
        // A bolted round cover where the walls meet.
        const float d = std::hypot(cu, cv);
        if (d < 0.22f) c = shade_by(hex(0x5a4a40), 0.75f + 0.5f * (1 - d / 0.22f));
        if (std::fabs(d - 0.22f) < 0.02f) c = shade_by(c, 0.45f);
        for (int k = 0; k < 6; ++k) {
            const float a = k * PI / 3;
            c = shade_by(c, rivet(u, v, 0.5f + 0.15f * std::cos(a), 0.5f + 0.15f * std::sin(a), 0.025f));
        }
        return c;
    }
    if (open == PIECE_CAP) {
        // Hazard paint over the end of the wall, inside the rim.
        if (e > 0.08f && u < 0.38f) c = mix(hazard(u, v, hex(0xd89018), hex(0x151210), 0.2f), c, 0.15f);
        return c;
    }
    // Straight piece: two rivets across, and the accent in the middle.
    c = shade_by(c, rivet(u, v, 0.5f, 0.8f, 0.035f) * rivet(u, v, 0.5f, 0.2f, 0.035f));
    switch (accent) {
    case 1:  // a pair of pipes along the run, held by a clamp
        for (float pv : {0.38f, 0.62f}) {
            const float d = std::fabs(v - pv);
            if (d < 0.07f && std::fabs(cu) < 0.4f) c = mix(hex(0x4a3a30), hex(0xc09070), std::cos(d / 0.07f * 1.5f) * 0.8f);
            if (d < 0.085f && std::fabs(std::fabs(cu) - 0.38f) < 0.025f) c = shade_by(hex(0x3a3430), 1.2f);  // flanges
        }
        if (std::fabs(cu) < 0.03f && std::fabs(cv) < 0.2f) c = hex(0x2a2420);
        break;
    case 2:  // a glowing furnace vent
        if (std::fabs(cu) < 0.3f && std::fabs(cv) < 0.18f) {
            const bool slat = std::fmod(u * 20, 1.0f) < 0.4f;
            c = slat ? hex(0x201410) : shade_by(molten(u, v, 0.3f, 521), 0.9f);
        }
        break;
    case 3:  // hazard band
        if (std::fabs(cv) < 0.2f && std::fabs(cu) < 0.42f) c = mix(hazard(u, v, hex(0xd89018), hex(0x151210), 0.25f), c, 0.2f);
        break;
    default:
        break;
    }
    return c;
}

RGBA foundry_wall(int t, float u, float v) {
    RGBA c = iron(u, v, 501 + t);
    c = shade_by(c, 1.35f);
    const float cu = u - 0.5f, cv = v - 0.5f;
    switch (t) {
    case 0: return foundry_piece(PIECE_RUN, 0, u, v);
    case 1: return foundry_piece(PIECE_RUN, 1, u, v);
    case 2: return foundry_piece(PIECE_RUN, 2, u, v);
    case 3: return foundry_piece(PIECE_CAP, 0, u, v);
    case 10: return foundry_piece(PIECE_RUN, 3, u, v);
    case 13: return foundry_piece(PIECE_CORNER, 0, u, v);
    case 14: return foundry_piece(PIECE_TEE, 0, u, v);
    case 15: return foundry_piece(PIECE_CROSS, 0, u, v);
    case 4: {  // crate: a steel-banded wooden crate
        const float e = edge_of(u, v);
        const float grain = noise(u * 3, v * 40, 541);
        RGBA wood{0.42f + 0.08f * grain, 0.28f + 0.05f * grain, 0.14f, 1};
        if (std::fmod(v * 5, 1.0f) < 0.04f) wood = shade_by(wood, 0.6f);
        c = e < 0.1f ? shade_by(hex(0x5a5c60), bevel(u, v, 0.1f, 1.3f, 0.6f)) : wood;
        if (e >= 0.1f && std::min(std::fabs(cu - cv), std::fabs(cu + cv)) < 0.05f) c = shade_by(hex(0x5a5c60), 1.1f);
        return shade_by(c, rivets4(u, v, 0.05f, 0.025f));
    }
    case 5: {  // slag tank: round head on a square base
        const float d = std::sqrt(cu * cu + cv * cv);
        c = shade_by(c, bevel(u, v, 0.05f) * 0.8f);
        if (d < 0.46f) {
            const float dome = std::sqrt(clamp01(1 - (d / 0.46f) * (d / 0.46f)));
            c = shade_by(hex(0x6a4a38), 0.5f + 0.8f * dome);
        }
        if (std::fabs(d - 0.2f) < 0.03f) c = hex(0xd89018);
        return c;
    }
    case 6: {  // wedge: right angle at the bottom left, hazard on the long side
        const float s = u + v;
        if (s > 1) return {0, 0, 0, 0};
        const float hyp = (1 - s) * 0.7071f;
        if (hyp < 0.14f) return mix(hazard(u, -v, hex(0xd89018), hex(0x151210), 0.14f), c, 0.1f);
        return shade_by(c, rim(std::min(u, v), 0.06f, 1.35f, 0.5f));
    }
    case 7: {  // catwalk: see-through grate with rails along the sides (along v)
        const float side = std::min(u, 1 - u);
        if (side < 0.1f) return shade_by(hex(0x8a7a60), side < 0.03f ? 0.6f : 1.2f);
        const float gx = std::fmod(u * 10, 1.0f), gy = std::fmod(v * 10, 1.0f);
        if (gx < 0.2f || gy < 0.2f) return with_alpha(shade_by(hex(0x6a5c48), 1.0f), 0.95f);
        return {0.05f, 0.04f, 0.03f, 0.12f};
    }
    case 8: {  // pipe bundle overhead, running along u; air between the pipes
        for (auto [pv, r] : {std::pair{0.25f, 0.12f}, std::pair{0.55f, 0.15f}, std::pair{0.82f, 0.08f}}) {
            const float d = std::fabs(v - pv);
            if (d < r) {
                RGBA p = d < r * 0.2f ? hex(0xd8a070) : mix(hex(0x8a5a3a), hex(0x2a1a12), d / r);
                if (std::fmod(u * 2 + 0.25f, 1.0f) < 0.06f) p = shade_by(hex(0x3a3a3e), 1.2f);  // clamps
                return p;
            }
        }
        return {0, 0, 0, 0};
    }
    case 9: {  // press machine top: hazard frame and a plunger
        const float e = edge_of(u, v);
        if (e < 0.1f) return hazard(u, v, hex(0xd89018), hex(0x151210), 0.16f);
        const float d = std::sqrt(cu * cu + cv * cv);
        c = shade_by(hex(0x4a4c52), 0.8f + 0.4f * cell_noise(u, v, 591, 4));
        if (d < 0.25f) c = shade_by(hex(0x9aa0a8), 0.6f + 0.8f * std::sqrt(clamp01(1 - d / 0.25f)));
        return shade_by(c, rivets4(u, v, 0.17f, 0.03f));
    }
    case 12: {  // rim of the molten pit: a bevelled frame round a round opening
        const float d = std::sqrt(cu * cu + cv * cv);
        if (d < 0.44f) return {0, 0, 0, 0};
        c = shade_by(c, bevel(u, v, 0.06f));
        if (d < 0.48f) return shade_by(hex(0x3a3430), d < 0.455f ? 1.6f : 0.7f);  // the lip
        if (edge_of(u, v) > 0.06f && edge_of(u, v) < 0.12f) c = hazard(u, v, hex(0xd89018), hex(0x151210), 0.12f);
        return c;
    }
    case 11: {  // girder overhead along u
        const float d = std::fabs(cv);
        if (d < 0.18f) {
            RGBA g = shade_by(hex(0x5a5048), d > 0.14f ? 0.6f : 1.2f);
            const float web = std::fabs(std::fmod(u * 2 + 4, 1.0f) - 0.5f);
            if (d < 0.14f && std::fabs(web - std::fabs(cv) * 3) < 0.06f) g = shade_by(g, 1.4f);
            return g;
        }
        return {0, 0, 0, 0};
    }
    default:
        return shade_by(c, bevel(u, v, 0.08f));
    }
}

ImagePtr foundry_backdrop() {
    return sprite(512, 512, Blend::alpha, [](float u, float v) {
        const float rock = fbm(u * 3 + 2, v * 3 + 5, 601, 6);
        const float vein = std::fabs(fbm(u * 2 + 11, v * 2 + 1, 602, 5) - 0.5f);
        RGBA c = shade_by(hex(0x2a1c16), 0.5f + rock);
        c = mix(c, hex(0xff5a10), lamp_falloff(vein / 0.05f, 1.5f) * 0.9f);
        c = mix(c, hex(0xffd070), lamp_falloff(vein / 0.015f, 1.5f) * 0.8f);
        return with_alpha(c, smoothstep(1.0f, 0.85f, std::max(std::fabs(u), std::fabs(v))));
    });
}

// ---------------------------------------------------------------------------
// cryo: a white and ice-blue polar base under an aurora. Its walls are
// white; its floors are kept to dark, cool tones, the deck a blue steel and
// the snow a moonlit blue, so that white and grey hulls, smoke, the log's
// text and added light (shots, blasts) all read over every one of them.

RGBA hull(float u, float v, uint32_t seed) {
    const float n = cell_noise(u, v, seed, 5);
    const float base = 0.21f + 0.016f * n;
    return {base * 0.82f, base * 0.95f, base * 1.22f, 1};
}

// Moonlit snow: lighter and bluer than the deck, still dark enough for
// every hull and text to stand out on it.
const RGBA snow_colour{0.2f, 0.27f, 0.38f, 1};

// Wall panels: white hull.
RGBA wall_hull(float u, float v, uint32_t seed) {
    const float n = cell_noise(u, v, seed, 5);
    const float base = 0.72f + 0.08f * n;
    return {base * 0.9f, base * 0.95f, base * 1.0f, 1};
}

RGBA ice(float u, float v, uint32_t seed) {
    // Turned copies meet without a seam (the ice is drawn in quarter patches).
    const float n = turn_noise(u, v, seed, 4, 5);
    const float deep = turn_noise(u, v, seed + 1, 2, 3);
    RGBA c = mix(hex(0x0e2c46), hex(0x2e6486), clamp01((n - 0.5f) * 2.2f + 0.5f));
    c = mix(c, hex(0x081c30), deep * 0.4f);
    // Fine cracks, pale but not white: a bright network repeats loudly
    // from one ice tile to the next.
    const float crack = std::fabs(turn_noise(u, v, seed + 2, 3, 3) - 0.5f);
    c = mix(c, hex(0x8cc4dc), 0.4f * smoothstep(0.012f, 0.004f, crack));
    return c;
}

// Noise for ground that a level lays turned any way: the same after a
// quarter turn near the cell's edges, so that every copy meets every other
// without a seam, and free inside, so that copies turned differently differ
// and a field of them shows no repeating shape.
// `lay` picks the inside; the edges are the same for every lay.
float ground_noise(float u, float v, uint32_t seed, int lay, int period, int octaves) {
    const float free = smoothstep(0.04f, 0.3f, edge_of(u, v));
    const float edge = turn_noise(u, v, seed, period, octaves);
    return edge + (cell_noise(u, v, seed + 97 + 31 * static_cast<uint32_t>(lay), period, octaves) - edge) * free;
}

// Snow, one of two lays (`lay` 0 or 1) that differ inside and meet at their
// edges: broad soft drifts and a fine grain, both faint.
RGBA snow(float u, float v, int lay) {
    const float drift = ground_noise(u, v, 741, lay, 3, 3) - 0.5f;
    const float grain = turn_noise(u, v, 749, 12, 3) - 0.5f;
    const float k = 1 + 0.22f * drift + 0.08f * grain;
    return {snow_colour.r * k, snow_colour.g * k, snow_colour.b * k, 1};
}

// The health station's pad: a round steel plate lying on the floor, with a
// bevelled rim, bolts round it, a blue light ring and the red cross; its
// corners are clear, so the floor it lies on shows round it, darkened a
// little by the plate's shadow.
RGBA station_pad(float u, float v) {
    const float cu = u - 0.5f, cv = v - 0.5f;
    const float d = std::hypot(cu, cv);
    if (d > 0.47f) return {0.01f, 0.02f, 0.04f, 0.45f * smoothstep(0.5f, 0.47f, d)};  // shadow
    RGBA c = shade_by(hull(u, v, 761), 1.1f);
    // The rim: a dark outer line, a lit band, a dark step down to the face.
    if (d > 0.455f) c = shade_by(c, 0.45f);
    else if (d > 0.41f) c = shade_by(c, 1.25f + 0.25f * (cv - cu));  // light from the top left
    else if (d > 0.4f) c = shade_by(c, 0.6f);
    // Eight bolts on the lit band.
    const float a = std::atan2(cv, cu);
    const float near = std::round(a / (PI / 4)) * (PI / 4);
    c = shade_by(c, rivet(u, v, 0.5f + 0.432f * std::cos(near), 0.5f + 0.432f * std::sin(near), 0.012f));
    const RGBA blue = hex(0x3aa8e8);
    if (std::fabs(d - 0.33f) < 0.025f) c = mix(c, blue, 0.85f);
    else if (std::fabs(d - 0.33f) < 0.04f) c = shade_by(c, 0.6f);
    if ((std::fabs(cu) < 0.065f && std::fabs(cv) < 0.2f) || (std::fabs(cv) < 0.065f && std::fabs(cu) < 0.2f))
        c = mix(c, hex(0xd83848), 0.85f);
    return c;
}

RGBA cryo_floor(int t, float u, float v) {
    const float e = edge_of(u, v);
    const float cu = u - 0.5f, cv = v - 0.5f;
    RGBA c = hull(u, v, 701 + t);
    const RGBA blue = hex(0x3aa8e8);
    auto seam = [&](RGBA x) { return e < 0.01f ? shade_by(x, 0.7f) : shade_by(x, bevel(u, v, 0.025f, 1.06f, 0.9f)); };
    switch (t) {
    case 0:  // blue steel deck panel
        c = seam(c);
        if (std::fabs(e - 0.12f) < 0.005f) c = shade_by(c, 0.85f);
        return c;
    case 1: {  // frosted panel: a thin dusting of snow, soft and even
        c = seam(c);
        const float dust = smoothstep(0.35f, 0.8f, cell_noise(u, v, 711, 6, 3));
        return mix(c, snow_colour, 0.5f * dust);
    }
    case 2:  // ice sheet
        return ice(u, v, 721);
    case 3:  // snow, the second lay
        return snow(u, v, 1);
    case 4:  // snow, the first lay: its edges are those of every patch laid on snow
        return snow(u, v, 0);
    case 5:  // deck panel with a blue guide strip along v
        c = seam(c);
        if (std::fabs(cu) < 0.08f) c = mix(shade_by(c, 0.5f), blue, 0.6f + 0.4f * (std::fmod(v * 4, 1.0f) < 0.5f));
        return c;
    case 6:  // a health station's pad
        return station_pad(u, v);
    case 7:  // chevrons along v (landing lane)
        c = seam(c);
        if (std::fabs(std::fmod(v * 2 - std::fabs(cu) + 4, 1.0f) - 0.5f) < 0.1f && std::fabs(cu) < 0.35f)
            c = mix(c, hex(0xf0a020), 0.85f);
        return c;
    case 8: {  // dark tech floor with a blue grid
        c = {0.1f, 0.13f, 0.18f, 1};
        c = shade_by(c, 0.9f + 0.2f * cell_noise(u, v, 781, 4));
        const float g = std::min(std::fabs(std::fmod(u * 4 + 0.5f, 1.0f) - 0.5f), std::fabs(std::fmod(v * 4 + 0.5f, 1.0f) - 0.5f));
        if (g > 0.47f) c = mix(c, blue, 0.6f);
        else if (g > 0.44f) c = mix(c, blue, 0.2f);
        return c;
    }
    case 9:  // snow drifted over a panel: snow at the top, panel at the bottom
        return mix(seam(c), cryo_floor(4, u, v), smoothstep(0.35f, 0.75f, v + 0.15f * cell_noise(u, v, 791, 3) - 0.08f));
    case 10:  // deck panel with a service hatch
        c = seam(c);
        if (std::max(std::fabs(cu), std::fabs(cv)) < 0.24f) c = shade_by(c, 0.9f);
        if (std::fabs(std::max(std::fabs(cu), std::fabs(cv)) - 0.24f) < 0.008f) c = shade_by(c, 0.6f);
        return shade_by(c, rivets4(u, v, 0.3f, 0.018f));
    case 11:  // deck panel under a quarter of a frost patch
        return mix(cryo_floor(0, u, v), snow_colour,
                   0.9f * quarter_patch(u, v, 1111) * smoothstep(0.4f, 0.6f, turn_noise(u, v, 1112, 8)));
    case 12:  // snow over a quarter of a frozen pond
        return mix(cryo_floor(4, u, v), ice(u, v, 1121), quarter_patch(u, v, 1122, 0.85f, 0.3f));
    case 13:  // snow blown off a quarter of a patch of bare rock
        return mix(cryo_floor(4, u, v), shade_by(hex(0x4a5a6a), 0.6f + 0.8f * turn_noise(u, v, 1131, 6)),
                   quarter_patch(u, v, 1132, 0.8f, 0.4f));
    case 14: {  // dark tech floor with a blue light pooled round a corner
        c = cryo_floor(8, u, v);
        return mix(c, blue, 0.35f * quarter_patch(u, v, 1141, 0.9f, 0.0f));
    }
    case 15:  // grimy deck panel: darker where boots and sleds pass
        c = seam(shade_by(c, 0.93f));
        return shade_by(c, 1 - 0.18f * lamp_falloff(std::hypot(cu, cv) / (0.5f + 0.12f * cell_noise(u, v, 1151, 4)), 1.2f));
    default:
        return seam(c);
    }
}

// Wall pieces of the polar base: white hull with a light rim, a blue light
// line along the wall's middle that runs on through every joint, and a lamp
// where a wall ends. `accent` 0 plain, 1 window, 2 vent, 3 red beacon.
RGBA cryo_piece(int open, int accent, float u, float v) {
    const float e = wall_edge(u, v, open, 0.14f);
    if (e < 0) return {0, 0, 0, 0};
    const float n = turn_noise(u, v, 801, 5);
    const float base = 0.69f + 0.07f * n;
    RGBA c{base * 0.9f, base * 0.95f, base * 1.0f, 1};
    c = shade_by(c, rim(e, 0.09f, 1.15f, 0.55f));
    if (std::fabs(e - 0.2f) < 0.01f) c = shade_by(c, 0.82f);  // the panel line
    const RGBA blue = hex(0x40b8f0);
    const float cu = u - 0.5f, cv = v - 0.5f;
    const float spine = wall_spine(u, v, open);
    c = mix(c, blue, std::exp(-spine * spine / 0.0015f) * 0.9f);
    if (is_joint(open)) {
        const float d = std::hypot(cu, cv);
        if (std::fabs(d - 0.17f) < 0.03f) c = mix(c, blue, 0.85f);
        else if (std::fabs(d - 0.17f) < 0.05f) c = shade_by(c, 0.7f);
        return c;
    }
    if (open == PIECE_CAP) {
        const float d = std::hypot(cu, cv);
        if (d < 0.13f) c = mix(hex(0x2a78b0), hex(0xe8fbff), lamp_falloff(d / 0.13f, 1.2f));
        else if (d < 0.16f) c = shade_by(c, 0.6f);
        return c;
    }
    switch (accent) {
    case 1:  // a window onto the stars
        if (std::fabs(cu) < 0.34f && std::fabs(cv) < 0.22f) {
            c = mix(hex(0x040a18), hex(0x163a5a), clamp01(0.5f - std::fabs(cv) * 2));
            if (hash01(static_cast<uint32_t>(u * 120), static_cast<uint32_t>(v * 120), 811) > 0.985f) c = {1, 1, 1, 1};
            if (std::fabs(cu + cv) < 0.02f || std::fabs(cu - cv) < 0.02f) c = mix(c, {1, 1, 1, 1}, 0.2f);  // glare
        } else if (std::fabs(cu) < 0.38f && std::fabs(cv) < 0.26f) {
            c = shade_by(c, 0.6f);
        }
        break;
    case 2:  // a vent across the light line
        if (std::fabs(cu) < 0.3f && std::fabs(cv) < 0.2f) c = std::fmod(u * 16, 1.0f) < 0.5f ? hex(0x1a2430) : shade_by(c, 0.8f);
        break;
    case 3: {  // a red beacon on the light line
        const float d = std::hypot(cu, cv);
        if (d < 0.12f) c = mix(hex(0x60101a), hex(0xffb0a0), lamp_falloff(d / 0.12f, 1.2f));
        else if (d < 0.15f) c = shade_by(c, 0.55f);
        break;
    }
    default:
        break;
    }
    return c;
}

RGBA cryo_wall(int t, float u, float v) {
    RGBA c = shade_by(wall_hull(u, v, 801 + t), 0.95f);
    const float cu = u - 0.5f, cv = v - 0.5f;
    const RGBA blue = hex(0x40b8f0);
    switch (t) {
    case 0: return cryo_piece(PIECE_RUN, 0, u, v);
    case 1: return cryo_piece(PIECE_RUN, 1, u, v);
    case 2: return cryo_piece(PIECE_RUN, 2, u, v);
    case 3: return cryo_piece(PIECE_CAP, 0, u, v);
    case 12: return cryo_piece(PIECE_CORNER, 0, u, v);
    case 13: return cryo_piece(PIECE_TEE, 0, u, v);
    case 14: return cryo_piece(PIECE_CROSS, 0, u, v);
    case 15: return cryo_piece(PIECE_RUN, 3, u, v);
    case 4: {  // ice crystal cluster on a frozen mound shaped like its solid (an octagon)
        const float ax = std::fabs(cu), ay = std::fabs(cv);
        const float oct = std::max({ax, ay, (ax + ay) / 1.4f});  // 0.5 on the outline
        if (oct > 0.5f) return {0, 0, 0, 0};
        RGBA mound = shade_by(ice(u, v, 841), 1.1f);
        if (oct > 0.45f) mound = shade_by(mound, oct > 0.475f ? 0.65f : 1.3f);
        float best = 10;
        int shard = 0;
        for (int k = 0; k < 7; ++k) {
            const float a = k * 2 * PI / 7 + 0.3f, len = 0.34f + 0.1f * hash01(k, 842);
            const float px = std::cos(a), py = std::sin(a);
            const float along = cu * px + cv * py, across = std::fabs(-cu * py + cv * px);
            const float w = 0.13f * (1 - clamp01(along / len));
            if (along > -0.05f && along < len && across < w && across / w < best) {
                best = across / w;
                shard = k;
            }
        }
        if (best < 1) {
            // Facets: the two halves of a shard catch the light differently.
            RGBA s = mix(hex(0x7acff4), hex(0xf4fdff), 0.45f + 0.4f * std::sin(shard * 1.7f));
            return shade_by(s, best < 0.12f ? 1.2f : (0.8f + 0.2f * best));
        }
        const float core = std::sqrt(cu * cu + cv * cv);
        if (core < 0.16f) return mix(hex(0x5ab8e8), hex(0xe0f8ff), lamp_falloff(core / 0.16f));
        return mound;
    }
    case 5: {  // cryo tank: a frosted dome with a blue core on a square base
        const float d = std::sqrt(cu * cu + cv * cv);
        c = shade_by(c, bevel(u, v, 0.05f, 1.15f, 0.6f) * 0.85f);
        if (d < 0.44f) {
            const float dome = std::sqrt(clamp01(1 - (d / 0.44f) * (d / 0.44f)));
            c = mix(hex(0x2a5a80), hex(0xe0f4ff), 0.3f + 0.65f * dome);
            c = mix(c, hex(0x40c8ff), lamp_falloff(d / 0.2f) * 0.8f);
        }
        return c;
    }
    case 6: {  // wedge: right angle at the bottom left
        const float s = u + v;
        if (s > 1) return {0, 0, 0, 0};
        const float hyp = (1 - s) * 0.7071f;
        if (hyp < 0.08f) return mix(c, blue, 0.8f);
        return shade_by(c, rim(std::min(u, v), 0.06f, 1.15f, 0.55f));
    }
    case 7: {  // glass canopy: tinted glass between frame bars along v
        const float side = std::min(u, 1 - u);
        if (side < 0.06f) return shade_by(hex(0xd8e0e8), side < 0.02f ? 0.6f : 1.0f);
        if (std::fmod(v * 2 + 0.5f, 1.0f) < 0.04f) return with_alpha(hex(0xc0d0dc), 0.9f);
        const float glare = std::exp(-std::pow(u - v * 0.4f - 0.2f, 2.0f) / 0.004f);
        return with_alpha(mix(hex(0x7ac8f0), {1, 1, 1, 1}, glare * 0.6f), 0.22f + 0.3f * glare);
    }
    case 8: {  // supply crate, white with orange bands
        const float e = edge_of(u, v);
        c = shade_by(c, bevel(u, v, 0.06f, 1.15f, 0.6f));
        if (e > 0.06f && std::fabs(cv) < 0.1f) c = hex(0xe88a20);
        if (e > 0.06f && std::fabs(cu) < 0.05f) c = shade_by(c, 0.8f);
        return c;
    }
    case 9: {  // console: screens and keys
        c = shade_by(hex(0x303844), bevel(u, v, 0.06f, 1.3f, 0.6f));
        if (cv > -0.05f && cv < 0.38f && std::fabs(cu) < 0.38f) {
            c = hex(0x04121e);
            if (std::fmod(v * 40, 1.0f) < 0.35f) c = mix(c, hex(0x40d0ff), 0.4f * (0.5f + 0.5f * noise(u * 30, v * 40, 891)));
        }
        if (cv < -0.15f && cv > -0.38f && std::fabs(cu) < 0.38f && std::fmod(u * 12, 1.0f) < 0.7f && std::fmod(v * 24, 1.0f) < 0.6f)
            c = hex(0x8a96a4);
        return c;
    }
    case 10: {  // radar dish seen from above
        const float d = std::sqrt(cu * cu + cv * cv);
        c = shade_by(c, bevel(u, v, 0.05f, 1.15f, 0.6f) * 0.8f);
        if (d < 0.46f) c = shade_by(hex(0xe4eaf0), 0.7f + 0.4f * d / 0.46f);
        if (std::fabs(d - 0.46f) < 0.015f) c = hex(0x30343c);
        if (d < 0.05f || (std::min(std::fabs(cu - cv), std::fabs(cu + cv)) < 0.015f && d < 0.4f)) c = hex(0x30343c);
        return c;
    }
    case 11: {  // overhead girder along u
        const float d = std::fabs(cv);
        if (d < 0.16f) {
            RGBA g = shade_by(hex(0xb8c4d0), d > 0.12f ? 0.6f : 1.0f);
            const float web = std::fabs(std::fmod(u * 2 + 4, 1.0f) - 0.5f);
            if (d < 0.12f && std::fabs(web - std::fabs(cv) * 3) < 0.05f) g = shade_by(g, 0.7f);
            return g;
        }
        return {0, 0, 0, 0};
    }
    default:
        return shade_by(c, bevel(u, v, 0.09f, 1.15f, 0.6f));
    }
}

ImagePtr cryo_aurora() {
    return sprite(1024, 512, Blend::alpha, [](float u, float v) {
        RGBA c = mix(hex(0x02060e), hex(0x0a1a2c), clamp01(0.5f - v * 0.5f));
        for (int k = 0; k < 3; ++k) {
            const float centre = -0.3f + 0.35f * k + 0.18f * std::sin(u * (2.5f + k) + k * 1.3f) + 0.1f * (fbm(u * 2 + k * 7, 0.5f, 901 + k, 3) - 0.5f);
            const float d = v - centre;
            // The glow under each curtain rises smoothly out of it: the sprite
            // is seen magnified many times, so any step in it shows as a
            // staircase of texels.
            const float curtain = std::exp(-d * d / 0.008f) + 0.8f * std::exp(-std::max(d, 0.0f) * 4.5f) * smoothstep(-0.06f, 0.06f, d);
            const float rays = 0.35f + 0.65f * noise(u * 60 + k * 13, 0.3f, 905 + k);
            const RGBA col = k == 1 ? hex(0x60ffb0) : (k == 0 ? hex(0x40e0d0) : hex(0x9a70ff));
            c = mix(c, col, clamp01(curtain * rays * 0.6f));
        }
        // Stars: one soft dot at a random place in some of the 16 x 16 texel
        // cells, round however far the sprite is magnified.
        const float px = (u + 1) * 512, py = (v + 1) * 256;
        const auto cx = static_cast<uint32_t>(px / 16), cy = static_cast<uint32_t>(py / 16);
        if (hash01(cx, cy, 907) > 0.9f) {
            const float sx = (cx + 0.2f + 0.6f * hash01(cx, cy, 908)) * 16, sy = (cy + 0.2f + 0.6f * hash01(cx, cy, 909)) * 16;
            const float r2 = (px - sx) * (px - sx) + (py - sy) * (py - sy);
            const float size = 1.0f + 1.2f * hash01(cx, cy, 910);
            c = mix(c, {1, 1, 1, 1}, 0.85f * std::exp(-r2 / (size * size)));
        }
        return with_alpha(c, smoothstep(1.0f, 0.85f, std::max(std::fabs(u), std::fabs(v))));
    });
}

// ---------------------------------------------------------------------------
// Previews: a plan of the level seen from above in the theme's colours.

struct PreviewStyle {
    RGBA back, floor, wall, low, overhang, glow;
};

ImagePtr preview(const LevelPlan& plan, const PreviewStyle& s) {
    auto img = std::make_unique<Image>(512, 512);
    cairo_t* cr = img->cr;
    const double margin = 36;
    const double k = (512 - 2 * margin) / std::max(plan.width, plan.height);
    const double ox = (512 - plan.width * k) / 2, oy = (512 - plan.height * k) / 2;
    auto X = [&](double x) { return ox + x * k; };
    auto Y = [&](double y) { return 512 - (oy + y * k); };  // world y up

    set_rgba(cr, s.back);
    cairo_paint(cr);
    glow(cr, 256, 256, 300, with_alpha(s.glow, 0.25f), 1.5);
    // Floor with a faint grid.
    cairo_rectangle(cr, X(0), Y(plan.height), plan.width * k, plan.height * k);
    set_rgba(cr, s.floor);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    set_rgba(cr, shade_by(s.floor, 1.25f));
    for (double x = 20; x < plan.width; x += 20) {
        cairo_move_to(cr, X(x), Y(0));
        cairo_line_to(cr, X(x), Y(plan.height));
    }
    for (double y = 20; y < plan.height; y += 20) {
        cairo_move_to(cr, X(0), Y(y));
        cairo_line_to(cr, X(plan.width), Y(y));
    }
    cairo_stroke(cr);
    auto path = [&](const PlanShape& sh) {
        cairo_new_path(cr);
        for (int i = 0; i < sh.n; ++i) cairo_line_to(cr, X(sh.pts[i][0]), Y(sh.pts[i][1]));
        cairo_close_path(cr);
    };
    for (const PlanShape& sh : plan.shapes) {
        if (sh.kind != PLAN_OVERHANG) continue;
        path(sh);
        set_rgba(cr, s.overhang, 0.55f);
        cairo_fill(cr);
    }
    for (const PlanShape& sh : plan.shapes) {
        if (sh.kind == PLAN_OVERHANG) continue;
        path(sh);
        set_rgba(cr, sh.kind == PLAN_WALL ? s.wall : s.low);
        cairo_fill_preserve(cr);
        set_rgba(cr, shade_by(sh.kind == PLAN_WALL ? s.wall : s.low, 1.5f));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    for (const PlanMark& m : plan.marks) {
        const double x = X(m.x), y = Y(m.y);
        if (m.kind == PLAN_HEALTH) {
            glow(cr, x, y, 22, hex(0x40ff90, 0.9f));
            cairo_rectangle(cr, x - 2.5, y - 8, 5, 16);
            cairo_rectangle(cr, x - 8, y - 2.5, 16, 5);
            set_rgba(cr, hex(0xf0fff4));
            cairo_fill(cr);
        } else if (m.kind == PLAN_AMMO) {
            cairo_rectangle(cr, x - 5, y - 5, 10, 10);
            set_rgba(cr, hex(0xffb030));
            cairo_fill(cr);
        } else {
            const double a = -m.heading * PI / 180;  // 0 faces +y, counter-clockwise
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, a);
            cairo_move_to(cr, 0, -7);
            cairo_line_to(cr, 5, 5);
            cairo_line_to(cr, -5, 5);
            cairo_close_path(cr);
            set_rgba(cr, s.glow);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    return img;
}

// proto: 512 px atlases and the sprites of the test arena.
void add_proto_art(Registry& r) {
    r.images["levels/proto/gfx/floors.png"] = [] { return tile_atlas(512, proto_floor); };
    r.images["levels/proto/gfx/walls.png"] = [] { return tile_atlas(512, proto_wall); };
    r.images["levels/proto/gfx/nebula.png"] = proto_nebula;
    r.images["levels/proto/gfx/glow.png"] = [] {
        return sprite(128, 128, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return RGBA{0.35f, 0.85f, 1.0f, lamp_falloff(d, 2.2f) + 0.5f * lamp_falloff(d * 3, 1.5f)};
        });
    };
    r.images["levels/proto/gfx/pulse.png"] = [] {
        // A ring that swells outwards and fades; played forth and back.
        return frames(1, 8, 64, Blend::alpha, [](float t, float u, float v) {
            const float d = std::sqrt(u * u + v * v), ring = 0.45f + 0.45f * t;
            const float a = lamp_falloff(std::fabs(d - ring) / 0.08f, 1.5f) * (1 - 0.7f * t);
            return RGBA{1.0f, 0.75f, 0.25f, a};
        });
    };
    r.images["levels/proto/gfx/fan.png"] = [] {
        // Four blades turning a quarter turn over the sixteen frames: a seamless loop.
        return frames(4, 4, 128, Blend::alpha, [](float t, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            if (d > 0.9f) return RGBA{0, 0, 0, 0};
            if (d < 0.18f) return RGBA{0.55f, 0.6f, 0.68f, 1.0f};
            const float b = blades_at(u, v, 4, t * PI / 2, 0.18f, 0.86f);
            return b > 0 ? RGBA{0.42f, 0.47f, 0.54f, 0.95f} : RGBA{0, 0, 0, 0};
        });
    };
    r.images["levels/proto/gfx/beacon.png"] = [] {
        return sprite(64, 64, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float flare = lamp_falloff(std::fabs(u) * 12, 1) * lamp_falloff(std::fabs(v), 2) + lamp_falloff(std::fabs(v) * 12, 1) * lamp_falloff(std::fabs(u), 2);
            return RGBA{1.0f, 0.35f, 0.15f, clamp01(lamp_falloff(d, 3) + lamp_falloff(d * 2.5f, 1.2f) + 0.5f * flare)};
        });
    };
}

// foundry: atlases, backdrop and the sprites of its levels.
void add_foundry_art(Registry& r) {
    r.images["levels/foundry/gfx/floors.png"] = [] { return tile_atlas(1024, foundry_floor); };
    r.images["levels/foundry/gfx/walls.png"] = [] { return tile_atlas(1024, foundry_wall); };
    r.images["levels/foundry/gfx/backdrop.png"] = foundry_backdrop;
    r.images["levels/foundry/gfx/lavaglow.png"] = [] {
        return sprite(128, 128, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return RGBA{1.0f, 0.42f, 0.08f, lamp_falloff(d, 1.8f) * 0.9f};
        });
    };
    r.images["levels/foundry/gfx/molten.png"] = [] {
        // A churning pool; the warp moves round a circle in noise space, so the
        // sixteen frames loop without a jump.
        return frames(4, 4, 128, Blend::alpha, [](float t, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            if (d > 0.92f) return RGBA{0, 0, 0, 0};
            const float ox = std::cos(t * 2 * PI) * 0.7f, oy = std::sin(t * 2 * PI) * 0.7f;
            const float w1 = fbm(u * 2 + ox + 3, v * 2 + oy + 7, 611, 4);
            const float w2 = fbm(u * 2 - oy + 11, v * 2 + ox + 1, 613, 4);
            const float n = fbm(u * 3 + w1 * 1.6f, v * 3 + w2 * 1.6f, 612, 5);
            const float heat = n * 1.5f - 0.15f - 0.4f * smoothstep(0.5f, 0.92f, d);
            return with_alpha(lava_ramp(heat), smoothstep(0.92f, 0.84f, d));
        });
    };
    r.images["levels/foundry/gfx/warnlight.png"] = [] {
        // A rotating amber warning lamp: the beam sweeps once round over sixteen frames.
        return frames(4, 4, 128, Blend::add, [](float t, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            float da = std::atan2(v, u) - t * 2 * PI;
            da = std::fabs(std::remainder(da, 2 * PI));
            const float beam = lamp_falloff(da / 0.5f, 1.5f) * lamp_falloff(d, 1.2f);
            const float lamp = lamp_falloff(d / 0.18f, 1.5f);
            return RGBA{1.0f, 0.62f, 0.12f, clamp01(beam * 0.8f + lamp)};
        });
    };
    r.images["levels/foundry/gfx/steam.png"] = [] {
        return sprite(256, 256, Blend::alpha, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float n = fbm(u * 2.5f + 4, v * 2.5f + 9, 621, 5);
            return RGBA{0.85f, 0.82f, 0.8f, clamp01(lamp_falloff(d * (0.8f + 0.4f * n), 1.5f) * (0.3f + 0.6f * n))};
        });
    };
    r.images["levels/foundry/gfx/embers.png"] = [] {
        // Sparks rising through the cell; each climbs exactly one cell over the loop.
        return frames(1, 8, 128, Blend::add, [](float t, float u, float v) {
            float a = 0;
            for (int k = 0; k < 14; ++k) {
                const float x = hash01(k, 631) * 1.6f - 0.8f + 0.08f * std::sin((t + hash01(k, 632)) * 2 * PI);
                const float y = std::fmod(hash01(k, 633) + t, 1.0f) * 2 - 1;
                const float d = std::sqrt((u - x) * (u - x) + (v - y) * (v - y) * 0.5f);
                a += lamp_falloff(d / 0.05f, 1.5f) * lamp_falloff(std::fabs(y), 0.7f);
            }
            return RGBA{1.0f, 0.55f, 0.15f, clamp01(a)};
        });
    };
}

// cryo: atlases, aurora and the sprites of its levels.
void add_cryo_art(Registry& r) {
    r.images["levels/cryo/gfx/floors.png"] = [] { return tile_atlas(1024, cryo_floor); };
    r.images["levels/cryo/gfx/walls.png"] = [] { return tile_atlas(1024, cryo_wall); };
    r.images["levels/cryo/gfx/aurora.png"] = cryo_aurora;
    r.images["levels/cryo/gfx/bluelight.png"] = [] {
        return sprite(128, 128, Blend::add, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            return RGBA{0.3f, 0.75f, 1.0f, lamp_falloff(d, 2.0f) + 0.4f * lamp_falloff(d * 4, 1.2f)};
        });
    };
    r.images["levels/cryo/gfx/radar.png"] = [] {
        // A radar sweep with its fading trail, once round over sixteen frames.
        return frames(4, 4, 128, Blend::add, [](float t, float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            if (d > 0.92f) return RGBA{0, 0, 0, 0};
            float behind = t * 2 * PI - std::atan2(v, u);
            behind = std::fmod(behind + 8 * PI, 2 * PI);
            const float trail = std::exp(-behind * 2.2f);
            const float rings = std::fabs(std::fmod(d * 4, 1.0f) - 0.5f) > 0.46f ? 0.35f : 0.0f;
            const float blip = lamp_falloff(std::hypot(u - 0.35f, v + 0.3f) / 0.06f) * std::exp(-std::fmod(t * 2 * PI - std::atan2(-0.3f, 0.35f) + 8 * PI, 2 * PI) * 1.0f);
            return RGBA{0.35f, 1.0f, 0.75f, clamp01(trail * 0.7f + rings * 0.5f + blip) * smoothstep(0.92f, 0.85f, d)};
        });
    };
    r.images["levels/cryo/gfx/snowfall.png"] = [] {
        // Flakes drifting down; each falls exactly one cell over the loop.
        return frames(4, 4, 128, Blend::alpha, [](float t, float u, float v) {
            float a = 0;
            for (int k = 0; k < 24; ++k) {
                const float x = hash01(k, 941) * 2 - 1 + 0.06f * std::sin((t + hash01(k, 942)) * 4 * PI);
                const float y = 1 - std::fmod(hash01(k, 943) + t, 1.0f) * 2;
                const float size = 0.02f + 0.025f * hash01(k, 944);
                a += lamp_falloff(std::hypot(u - x, v - y) / size, 1.2f);
            }
            return RGBA{0.95f, 0.98f, 1.0f, clamp01(a) * 0.85f};
        });
    };
    r.images["levels/cryo/gfx/fog.png"] = [] {
        return sprite(256, 256, Blend::alpha, [](float u, float v) {
            const float d = std::sqrt(u * u + v * v);
            const float n = fbm(u * 2 + 31, v * 2 + 7, 951, 5);
            return RGBA{0.85f, 0.93f, 1.0f, clamp01(lamp_falloff(d, 1.2f) * (0.2f + 0.5f * n))};
        });
    };
}

// Previews of the shipped levels.
void add_level_previews(Registry& r) {
    const PreviewStyle proto_style{hex(0x080810), hex(0x262c38), hex(0x5a6678), hex(0x3a4656), hex(0x5a8aa8), hex(0x40d8ff)};
    const PreviewStyle foundry_style{hex(0x140a06), hex(0x2e2620), hex(0x6a5446), hex(0x8a5a2a), hex(0x8a7a60), hex(0xff7a20)};
    const PreviewStyle cryo_style{hex(0x040a14), hex(0x2c3848), hex(0xe8f0f8), hex(0x4aa8d8), hex(0x7ac8f0), hex(0x40c8ff)};
    for (const LevelPlan& plan : level_plans()) {
        const PreviewStyle s = plan.theme == std::string("foundry") ? foundry_style
                               : plan.theme == std::string("cryo") ? cryo_style
                                                                   : proto_style;
        r.images[std::string("levels/") + plan.name + ".png"] = [plan, s] { return preview(plan, s); };
    }
}

}  // namespace

void add_levels(Registry& r) {
    add_proto_art(r);
    add_foundry_art(r);
    add_cryo_art(r);
    add_level_previews(r);
}

}  // namespace assetgen
