// Projectiles, pickups, wreck debris and the weapon icons.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "registry.hpp"

namespace assetgen {
namespace {

const RGBA metal_hi = hex(0xb8c4d0), metal_lo = hex(0x48525e), metal_dark = hex(0x1c2128);

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void poly(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts) {
    cairo_new_path(cr);
    for (const auto& [x, y] : pts) cairo_line_to(cr, x, y);
    cairo_close_path(cr);
}

void fill_gradient(cairo_t* cr, double x0, double y0, double x1, double y1, RGBA a, RGBA b) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(g, 1, b.r, b.g, b.b, b.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

void outline(cairo_t* cr, RGBA c, double w) {
    set_rgba(cr, c);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

// Every shot in flight is drawn in bright or strongly coloured paint only:
// it is seen against the dark floors and the light ones alike, where any
// mid grey or dark line would sink into one of them.
const RGBA hot_white = hex(0xfffbf0), warm_red = hex(0xf0401a), amber = hex(0xffc23a);

// Textures wrap: a glow reaching the image's edge would show on the far side.
void clear_edge(Image& img) {
    const float w = static_cast<float>(img.w), h = static_cast<float>(img.h);
    img.mask([w, h](float x, float y) { return smoothstep(1.0f, 2.5f, std::min({x, w - x, y, h - y})); });
}

ImagePtr missile() {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Exhaust glow at the nozzle, inside the cell.
    glow(cr, 32, 58, 7, {1.0f, 0.75f, 0.3f, 0.9f}, 1.5);
    // Fins.
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 32 + s * 4, 36);
        cairo_line_to(cr, 32 + s * 13, 50);
        cairo_line_to(cr, 32 + s * 13, 57);
        cairo_line_to(cr, 32 + s * 4, 53);
        cairo_close_path(cr);
        set_rgba(cr, warm_red);
        cairo_fill(cr);
    }
    // Body: white, shaded only down to a light grey.
    cairo_move_to(cr, 32, 3);
    cairo_curve_to(cr, 38.5, 10, 38.5, 16, 38.5, 22);
    cairo_line_to(cr, 38.5, 55);
    cairo_line_to(cr, 25.5, 55);
    cairo_line_to(cr, 25.5, 22);
    cairo_curve_to(cr, 25.5, 16, 25.5, 10, 32, 3);
    cairo_close_path(cr);
    fill_gradient(cr, 25, 0, 39, 0, hex(0xffffff), hex(0xc4ccd8));
    outline(cr, warm_red, 1.2);
    // Red nose cone and a stripe, amber band, glowing nozzle.
    cairo_save(cr);
    cairo_move_to(cr, 32, 3);
    cairo_curve_to(cr, 38.5, 10, 38.5, 16, 38.5, 22);
    cairo_line_to(cr, 25.5, 22);
    cairo_curve_to(cr, 25.5, 16, 25.5, 10, 32, 3);
    cairo_close_path(cr);
    set_rgba(cr, warm_red);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, 26, 24, 12, 4);
    set_rgba(cr, amber);
    cairo_fill(cr);
    cairo_rectangle(cr, 28, 54, 8, 5);
    set_rgba(cr, amber);
    cairo_fill(cr);
    clear_edge(*img);
    return img;
}

ImagePtr mine() {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    // Spikes: amber, tipped with white.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        cairo_save(cr);
        cairo_translate(cr, 32, 32);
        cairo_rotate(cr, a);
        cairo_move_to(cr, -4, -17);
        cairo_line_to(cr, 0, -29);
        cairo_line_to(cr, 4, -17);
        cairo_close_path(cr);
        fill_gradient(cr, 0, -17, 0, -29, amber, hot_white);
        cairo_new_path(cr);
        cairo_restore(cr);
    }
    // A red shell with an amber hazard ring and a white-hot core.
    cairo_arc(cr, 32, 32, 20, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(26, 25, 2, 32, 32, 21);
    cairo_pattern_add_color_stop_rgba(g, 0, 1.0, 0.45, 0.35, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 1.0, 0.16, 0.08, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 8; ++i) {
        const double a0 = i * M_PI / 4, a1 = a0 + M_PI / 8;
        cairo_arc(cr, 32, 32, 15, a0, a1);
        cairo_arc_negative(cr, 32, 32, 11, a1, a0);
        cairo_close_path(cr);
        set_rgba(cr, amber);
        cairo_fill(cr);
    }
    glow(cr, 32, 32, 9, {1.0f, 0.95f, 0.8f, 1.0f}, 1.2);
    cairo_arc(cr, 32, 32, 4, 0, 2 * M_PI);
    set_rgba(cr, hot_white);
    cairo_fill(cr);
    return img;
}

ImagePtr minebg() {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    cairo_arc(cr, 32, 32, 27, 0, 2 * M_PI);
    set_rgba(cr, hex(0x2a0a08), 0.55f);
    cairo_fill(cr);
    for (int i = 0; i < 12; ++i) {
        const double a0 = i * M_PI / 6, a1 = a0 + M_PI / 10;
        cairo_arc(cr, 32, 32, 25, a0, a1);
        cairo_arc_negative(cr, 32, 32, 20, a1, a0);
        cairo_close_path(cr);
        set_rgba(cr, hex(0xd03020), 0.9f);
        cairo_fill(cr);
    }
    return img;
}

// An acid pellet: a glowing bead of acid, a white-green core in a bright
// green body, inside a soft green glow that fills most of its cell.
ImagePtr blob() {
    auto img = std::make_unique<Image>(64, 64);
    img->shade([](float x, float y) {
        const float u = x / 32 - 1, v = y / 32 - 1;
        const float ang = std::atan2(v, u);
        const float wobble = 0.56f + 0.08f * noise(std::cos(ang) * 2 + 3, std::sin(ang) * 2 + 3, 5);
        const float r = std::sqrt(u * u + v * v);
        const float d = r / wobble;  // 1 at the body's edge
        const float body = smoothstep(1.0f, 0.9f, d);
        const float halo = std::pow(clamp01(1 - (r - wobble) / (0.9f - wobble)), 1.6f);
        const float shine = std::exp(-((u + 0.18f) * (u + 0.18f) + (v + 0.2f) * (v + 0.2f)) * 40);
        RGBA c = mix(hex(0x80ff10), hex(0xd8ff70), clamp01(1.1f - d));
        c = mix(c, hex(0xf8fff0), clamp01(shine + 0.6f * smoothstep(0.55f, 0.0f, d)));
        c = mix(hex(0x8cff28), c, body);
        c.a = std::max(body, 0.7f * halo);
        return c;
    });
    return img;
}

ImagePtr disc() {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    // A bright steel ring round a glowing orange rotor.
    cairo_arc(cr, 32, 32, 25, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(25, 24, 2, 32, 32, 26);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.74, 0.8, 0.88, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_arc(cr, 32, 32, 24.2, 0, 2 * M_PI);
    outline(cr, amber, 1.8);
    cairo_arc(cr, 32, 32, 18, 0, 2 * M_PI);
    set_rgba(cr, hex(0xff6a14));
    cairo_fill(cr);
    // Leading edge, rotor blades and the hot core.
    cairo_arc(cr, 32, 32, 22, -M_PI * 0.85, -M_PI * 0.15);
    set_rgba(cr, amber);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 32, 32);
        cairo_rotate(cr, i * M_PI / 3);
        line(cr, 0, -6, 0, -16);
        outline(cr, amber, 3);
        cairo_restore(cr);
    }
    glow(cr, 32, 32, 11, {1.0f, 0.95f, 0.75f, 1.0f}, 1.3);
    return img;
}

// A tracer round, squeezed to 0.4 of its width in play: a white-hot core
// with its head at the top, in an orange glow that fills the cell's width
// and trails off behind it.
ImagePtr bullet() {
    auto img = std::make_unique<Image>(64, 64);
    img->shade([](float x, float y) {
        const float u = x / 32 - 1, v = 1 - y / 32;  // v up
        const float across = std::fabs(u);
        const float along = clamp01((v + 0.92f) / 1.72f);  // 0 at the tail, 1 at the head
        const float head = smoothstep(0.9f, 0.72f, v);
        // The core: a rounded slug over the front two thirds.
        const float core_w = 0.3f * std::sqrt(clamp01((0.8f - v) / 0.25f)) * smoothstep(-0.35f, 0.15f, v);
        const float core = smoothstep(core_w + 0.08f, core_w - 0.04f, across) * (core_w > 0 ? 1.0f : 0.0f);
        // The glow: full width near the head, narrowing and fading to the tail.
        const float glow_w = 0.35f + 0.55f * along;
        const float glow_a = std::exp(-std::pow(across / glow_w, 2.0f) * 2.2f) * std::pow(along, 0.8f) * head;
        RGBA c = mix(hex(0xff5a10), hex(0xffa830), along);
        c = mix(c, hex(0xfffce8), core);
        c.a = clamp01(std::max(core * head, 0.95f * glow_a));
        return c;
    });
    clear_edge(*img);
    return img;
}

ImagePtr nail() {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    poly(cr, {{32, 3}, {38, 16}, {36, 60}, {28, 60}, {26, 16}});
    fill_gradient(cr, 26, 0, 38, 0, hex(0xf0f4f8), hex(0x505a66));
    outline(cr, metal_dark, 1.2);
    for (int i = 0; i < 3; ++i) {
        line(cr, 27, 30 + i * 9, 37, 30 + i * 9);
        outline(cr, metal_dark, 1);
    }
    return img;
}

ImagePtr block() {
    auto img = std::make_unique<Image>(32, 32);
    cairo_t* cr = img->cr;
    poly(cr, {{6, 9}, {19, 4}, {28, 13}, {25, 26}, {11, 28}, {4, 19}});
    fill_gradient(cr, 4, 4, 28, 28, hex(0xf4f4f4), hex(0x9a9a9a));
    outline(cr, hex(0x707070), 1);
    return img;
}

ImagePtr disc_part(bool left) {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    const double a0 = left ? M_PI / 2 : -M_PI / 2, a1 = a0 + M_PI;
    cairo_arc(cr, 32, 32, 24, a0, a1);
    cairo_arc_negative(cr, 32, 32, 17, a1, a0);
    cairo_close_path(cr);
    fill_gradient(cr, 8, 8, 56, 56, hex(0xd0d8e0), hex(0x3c4550));
    outline(cr, metal_dark, 1.5);
    return img;
}

// Wreck debris: a torn hull plate filling the w x h quad, seen from above:
// light painted metal with a bevelled, lit edge, a panel seam and rivets, a
// dark scorch spreading from a glowing, torn side. Broad shapes only: the
// pieces are small on screen and spin, so fine creases read as paper.
ImagePtr gib(int w, int h, uint32_t seed, int corner_cut) {
    auto img = std::make_unique<Image>(w, h);
    cairo_t* cr = img->cr;
    const int n = 10;
    // The plate's outline: a rectangle with a few straight torn cuts.
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * (i + 0.5) / n;
        double x = std::cos(t), y = std::sin(t);
        const double m = std::max(std::fabs(x), std::fabs(y));
        x /= m;
        y /= m;
        const double jag = 0.84 + 0.14 * hash01(seed, i);
        double px = w / 2.0 + x * (w / 2.0 - 2) * jag, py = h / 2.0 + y * (h / 2.0 - 2) * jag;
        if (corner_cut && x > 0.2 && y * corner_cut < -0.2) {  // a triangle's cut corner
            px = w / 2.0 + (px - w / 2.0) * 0.35;
            py = h / 2.0 + (py - h / 2.0) * 0.35;
        }
        pts.emplace_back(px, py);
    }
    auto plate = [&] {
        cairo_new_path(cr);
        for (const auto& [x, y] : pts) cairo_line_to(cr, x, y);
        cairo_close_path(cr);
    };
    const double s = std::min(w, h);
    // The torn side, where the scorch and the glow sit.
    const double tx = w * (0.15 + 0.7 * hash01(seed, 70)), ty = hash01(seed, 71) < 0.5 ? 0.0 : h;
    plate();
    fill_gradient(cr, 0, 0, w, h, hex(0xe6eaee), hex(0x8c949e));
    cairo_new_path(cr);
    cairo_save(cr);
    plate();
    cairo_clip(cr);
    // A panel seam with rivets along it.
    const bool across = w >= h;
    const double seam = 0.35 + 0.3 * hash01(seed, 60);
    if (across)
        line(cr, w * seam, 0, w * seam, h);
    else
        line(cr, 0, h * seam, w, h * seam);
    outline(cr, hex(0x4a525c), std::max(2.0, s * 0.08));
    for (int k = 0; k < 3; ++k) {
        const double f = (k + 0.5) / 3;
        const double rx = across ? w * seam + s * 0.14 : w * f, ry = across ? h * f : h * seam + s * 0.14;
        cairo_arc(cr, rx, ry, std::max(1.5, s * 0.05), 0, 2 * M_PI);
        set_rgba(cr, hex(0x5a626c));
        cairo_fill(cr);
    }
    // Scorch from the torn side, with a hot glow right at the tear.
    glow(cr, tx, ty, std::max(w, h) * 0.75, {0.08f, 0.05f, 0.04f, 0.85f}, 1.3);
    glow(cr, tx, ty, s * 0.6, {1.0f, 0.45f, 0.08f, 0.9f}, 1.6);
    // The bevel: a light band inside a dark outer line.
    plate();
    outline(cr, hex(0xf8fafc), std::max(3.0, s * 0.16));
    plate();
    outline(cr, hex(0x30363e), std::max(2.0, s * 0.08));
    cairo_restore(cr);
    plate();
    outline(cr, hex(0x14171a), 1.5);
    return img;
}

// Ammunition box: a frame with corner brackets; the centre stays clear for
// the weapon icon that the game draws under it.
ImagePtr ammo_box() {
    auto img = std::make_unique<Image>(128, 128);
    cairo_t* cr = img->cr;
    rounded_rect(cr, 8, 8, 112, 112, 14);
    set_rgba(cr, hex(0x0a1420), 0.15f);
    cairo_fill(cr);
    rounded_rect(cr, 8, 8, 112, 112, 14);
    rounded_rect(cr, 18, 18, 92, 92, 8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fill_gradient(cr, 0, 0, 128, 128, hex(0xaab6c4), hex(0x3a4450));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    outline(cr, metal_dark, 2);
    for (int i = 0; i < 4; ++i) {
        const double x = i % 2 ? 104 : 24, y = i / 2 ? 104 : 24;
        const double sx = i % 2 ? -1 : 1, sy = i / 2 ? -1 : 1;
        cairo_move_to(cr, x, y + sy * 16);
        cairo_line_to(cr, x, y);
        cairo_line_to(cr, x + sx * 16, y);
        set_rgba(cr, hex(0x30e0ff));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    glow(cr, 64, 64, 46, {0.2f, 0.85f, 1.0f, 0.1f});
    return img;
}

ImagePtr health_pad() {
    auto img = std::make_unique<Image>(128, 128);
    cairo_t* cr = img->cr;
    // Octagonal pad.
    cairo_new_path(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = (i + 0.5) * M_PI / 4;
        const double x = 64 + 60 * std::cos(a), y = 64 + 60 * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    fill_gradient(cr, 0, 0, 128, 128, hex(0x6c7886), hex(0x262c34));
    outline(cr, metal_dark, 2.5);
    cairo_arc(cr, 64, 64, 46, 0, 2 * M_PI);
    set_rgba(cr, hex(0x10161c));
    cairo_fill_preserve(cr);
    outline(cr, hex(0x8a96a4), 1.5);
    // Recessed cross.
    cairo_rectangle(cr, 53, 33, 22, 62);
    cairo_rectangle(cr, 33, 53, 62, 22);
    set_rgba(cr, hex(0x1f5a32));
    cairo_fill(cr);
    cairo_rectangle(cr, 56, 36, 16, 56);
    cairo_rectangle(cr, 36, 56, 56, 16);
    set_rgba(cr, hex(0x2e8a4a));
    cairo_fill(cr);
    // Hazard ticks around the rim.
    for (int i = 0; i < 16; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 64, 64);
        cairo_rotate(cr, i * M_PI / 8);
        line(cr, 0, -50, 0, -56);
        outline(cr, hex(0xc8d4e0), 2);
        cairo_restore(cr);
    }
    return img;
}

// Icons: white glyphs on transparent, 64 x 64.
using Glyph = void (*)(cairo_t*);

ImagePtr icon(Glyph g) {
    auto img = std::make_unique<Image>(64, 64);
    cairo_t* cr = img->cr;
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    g(cr);
    return img;
}

void icon_machinegun(cairo_t* cr) {
    for (int i = 0; i < 3; ++i) {
        const double x = 16 + i * 16;
        cairo_move_to(cr, x, 10);
        cairo_curve_to(cr, x + 6, 16, x + 6, 20, x + 6, 24);
        cairo_line_to(cr, x + 6, 52);
        cairo_line_to(cr, x - 6, 52);
        cairo_line_to(cr, x - 6, 24);
        cairo_curve_to(cr, x - 6, 20, x - 6, 16, x, 10);
        cairo_fill(cr);
        cairo_rectangle(cr, x - 7, 54, 14, 4);
        cairo_fill(cr);
    }
}
void icon_plasma(cairo_t* cr) {
    cairo_arc(cr, 32, 32, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 32, 32, 20, 0, 2 * M_PI);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2 + M_PI / 4;
        cairo_move_to(cr, 32 + 24 * std::cos(a), 32 + 24 * std::sin(a));
        cairo_line_to(cr, 32 + 29 * std::cos(a), 32 + 29 * std::sin(a));
        cairo_stroke(cr);
    }
}
void icon_laser(cairo_t* cr) {
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 32 + s * 10, 56);
        cairo_line_to(cr, 32 + s * 10, 8);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        cairo_arc(cr, 32 + s * 10, 8, 4, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_move_to(cr, 14, 56);
    cairo_line_to(cr, 50, 56);
    cairo_stroke(cr);
}
void icon_discharger(cairo_t* cr) {
    poly(cr, {{36, 6}, {18, 36}, {31, 36}, {26, 58}, {46, 26}, {33, 26}});
    cairo_fill(cr);
}
void icon_rocket(cairo_t* cr) {
    cairo_move_to(cr, 32, 4);
    cairo_curve_to(cr, 41, 12, 41, 20, 41, 26);
    cairo_line_to(cr, 41, 46);
    cairo_line_to(cr, 50, 56);
    cairo_line_to(cr, 50, 60);
    cairo_line_to(cr, 14, 60);
    cairo_line_to(cr, 14, 56);
    cairo_line_to(cr, 23, 46);
    cairo_line_to(cr, 23, 26);
    cairo_curve_to(cr, 23, 20, 23, 12, 32, 4);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void icon_bolt(cairo_t* cr) {
    poly(cr, {{32, 3}, {39, 20}, {36, 56}, {28, 56}, {25, 20}});
    cairo_fill(cr);
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 32 + s * 12, 28);
        cairo_line_to(cr, 32 + s * 12, 60);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
}
void icon_mine(cairo_t* cr) {
    cairo_arc(cr, 32, 32, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        cairo_move_to(cr, 32 + 14 * std::cos(a), 32 + 14 * std::sin(a));
        cairo_line_to(cr, 32 + 25 * std::cos(a), 32 + 25 * std::sin(a));
        cairo_stroke(cr);
    }
}
void icon_bio(cairo_t* cr) {
    // A drop with two satellite droplets.
    cairo_move_to(cr, 30, 6);
    cairo_curve_to(cr, 36, 20, 48, 30, 48, 40);
    cairo_curve_to(cr, 48, 50, 40, 58, 30, 58);
    cairo_curve_to(cr, 20, 58, 12, 50, 12, 40);
    cairo_curve_to(cr, 12, 30, 24, 20, 30, 6);
    cairo_fill(cr);
    cairo_arc(cr, 53, 20, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 55, 52, 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
}
void icon_rebounder(cairo_t* cr) {
    cairo_move_to(cr, 8, 52);
    cairo_line_to(cr, 24, 14);
    cairo_line_to(cr, 40, 46);
    cairo_line_to(cr, 50, 24);
    cairo_stroke(cr);
    cairo_arc(cr, 52, 20, 7, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 6, 60);
    cairo_line_to(cr, 58, 60);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}
void icon_sling(cairo_t* cr) {
    cairo_arc(cr, 32, 12, 7, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 14, 46, 6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 50, 46, 6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 14, 38);
    cairo_curve_to(cr, 14, 22, 24, 14, 28, 13);
    cairo_stroke(cr);
    cairo_move_to(cr, 50, 38);
    cairo_curve_to(cr, 50, 22, 40, 14, 36, 13);
    cairo_stroke(cr);
}
void icon_repair(cairo_t* cr) {
    cairo_rectangle(cr, 25, 10, 14, 44);
    cairo_rectangle(cr, 10, 25, 44, 14);
    cairo_fill(cr);
}

}  // namespace

void add_objects(Registry& r) {
    r.images["missile"] = missile;
    r.images["mine"] = mine;
    r.images["minebg"] = minebg;
    r.images["blob"] = blob;
    r.images["disc"] = disc;
    r.images["bullet"] = bullet;
    r.images["nail"] = nail;
    r.images["block"] = block;
    r.images["disc_part1"] = [] { return disc_part(true); };
    r.images["disc_part2"] = [] { return disc_part(false); };
    r.images["gib1"] = [] { return gib(80, 24, 1, 0); };
    r.images["gib2"] = [] { return gib(32, 64, 2, 0); };
    r.images["gib3"] = [] { return gib(24, 64, 3, 0); };
    r.images["gib4"] = [] { return gib(64, 32, 4, 1); };
    r.images["gib5"] = [] { return gib(64, 48, 5, 0); };
    r.images["gib6"] = [] { return gib(64, 64, 6, -1); };
    r.images["box"] = ammo_box;
    r.images["health"] = health_pad;
    r.images["machinegun_icon"] = [] { return icon(icon_machinegun); };
    r.images["plasma_icon"] = [] { return icon(icon_plasma); };
    r.images["laser_icon"] = [] { return icon(icon_laser); };
    r.images["discharger_icon"] = [] { return icon(icon_discharger); };
    r.images["rocket_icon"] = [] { return icon(icon_rocket); };
    r.images["bolt_icon"] = [] { return icon(icon_bolt); };
    r.images["mine_icon"] = [] { return icon(icon_mine); };
    r.images["bio_icon"] = [] { return icon(icon_bio); };
    r.images["rebounder_icon"] = [] { return icon(icon_rebounder); };
    r.images["sling_icon"] = [] { return icon(icon_sling); };
    r.images["repair_icon"] = [] { return icon(icon_repair); };
}

}  // namespace assetgen
