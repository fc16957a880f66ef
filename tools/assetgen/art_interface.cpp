// Heads-up display, windows, buttons, menu art, the emblem and the default
// tile atlases. Panels share one look: dark blue-grey glass with cut corners
// and thin cyan edges; highlighted states glow.

#include <cmath>

#include "registry.hpp"

namespace assetgen {
namespace {

const RGBA panel_top = hex(0x16212e, 0.92f), panel_bottom = hex(0x080d14, 0.92f);
const RGBA edge = hex(0x38d8ff), edge_dim = hex(0x2a6a84), orange = hex(0xff8a1e);

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// A rectangle with cut corners (c px).
void chamfer(cairo_t* cr, double x, double y, double w, double h, double c) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + c, y);
    cairo_line_to(cr, x + w - c, y);
    cairo_line_to(cr, x + w, y + c);
    cairo_line_to(cr, x + w, y + h - c);
    cairo_line_to(cr, x + w - c, y + h);
    cairo_line_to(cr, x + c, y + h);
    cairo_line_to(cr, x, y + h - c);
    cairo_line_to(cr, x, y + c);
    cairo_close_path(cr);
}

void vgradient(cairo_t* cr, double y0, double y1, RGBA a, RGBA b, bool preserve = true) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(g, 1, b.r, b.g, b.b, b.a);
    cairo_set_source(cr, g);
    if (preserve) cairo_fill_preserve(cr);
    else cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void stroke(cairo_t* cr, RGBA c, double w) {
    set_rgba(cr, c);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

// A glass panel filling the image, with a cyan edge and corner accents.
ImagePtr panel(int w, int h, double cut = 10, bool accents = true) {
    auto img = std::make_unique<Image>(w, h);
    cairo_t* cr = img->cr;
    chamfer(cr, 1, 1, w - 2, h - 2, cut);
    vgradient(cr, 0, h, panel_top, panel_bottom);
    stroke(cr, edge_dim, 1.5);
    if (accents) {
        line(cr, 1 + cut, 1.5, std::min(w * 0.35, w - cut - 2.0), 1.5);
        stroke(cr, edge, 2);
        line(cr, w - 1.5 - cut, h - 1.5, std::max(w * 0.65, cut + 2.0), h - 1.5);
        stroke(cr, edge, 2);
    }
    return img;
}

// A recessed slot.
void slot(cairo_t* cr, double x, double y, double w, double h) {
    chamfer(cr, x, y, w, h, std::min(4.0, h / 3));
    set_rgba(cr, hex(0x03060a, 0.9f));
    cairo_fill_preserve(cr);
    stroke(cr, hex(0x3a4a5a), 1);
}

// A button plate; `hot` adds the hover glow.
ImagePtr button(int w, int h, bool hot, RGBA accent = edge) {
    auto img = std::make_unique<Image>(w, h);
    cairo_t* cr = img->cr;
    const double cut = std::min(12.0, h / 3.0);
    if (hot) {
        chamfer(cr, 1, 1, w - 2, h - 2, cut);
        set_rgba(cr, accent, 0.25f);
        cairo_fill(cr);
    }
    chamfer(cr, 3, 3, w - 6, h - 6, cut - 1);
    vgradient(cr, 0, h, hot ? hex(0x24506a, 0.95f) : hex(0x1c2a3a, 0.92f),
              hot ? hex(0x0c2434, 0.95f) : hex(0x0a1018, 0.92f));
    stroke(cr, hot ? accent : edge_dim, hot ? 2 : 1.5);
    // Light bar along the bottom.
    line(cr, 3 + cut + 4, h - 6, w - 3 - cut - 4, h - 6);
    stroke(cr, {accent.r, accent.g, accent.b, hot ? 0.9f : 0.45f}, 2);
    return img;
}

ImagePtr healthbar() {
    // Frame around the health bar window at x 11-82, y 2-13.
    auto img = std::make_unique<Image>(84, 50);
    cairo_t* cr = img->cr;
    cairo_rectangle(cr, 9.5, 0.5, 74, 14);
    stroke(cr, hex(0x0a0f14, 0.9f), 2.5);
    cairo_rectangle(cr, 9.5, 0.5, 74, 14);
    stroke(cr, hex(0xc8e8f4, 0.8f), 1);
    // A small bracket on the left that points at the ship.
    cairo_move_to(cr, 7, 1);
    cairo_line_to(cr, 2, 1);
    cairo_line_to(cr, 2, 14);
    cairo_line_to(cr, 7, 14);
    stroke(cr, edge, 1.5);
    return img;
}

ImagePtr namebar() {
    auto img = std::make_unique<Image>(84, 50);
    cairo_t* cr = img->cr;
    chamfer(cr, 14, 0, 70, 13, 4);
    set_rgba(cr, hex(0x060a10, 0.6f));
    cairo_fill(cr);
    line(cr, 14, 13.5, 84, 13.5);
    stroke(cr, edge, 1);
    cairo_rectangle(cr, 2, 2, 9, 9);
    stroke(cr, edge_dim, 1);
    return img;
}

ImagePtr pip(int w, int h) {
    auto img = std::make_unique<Image>(w, h);
    rounded_rect(img->cr, 1, 1, w - 2, h - 2, h / 2.0 - 1);
    cairo_set_source_rgba(img->cr, 1, 1, 1, 1);
    cairo_fill(img->cr);
    return img;
}

// Made at the 50 x 50 px the heads-up display draws it, so that its lines
// land on whole pixels: the centre lies on a pixel corner and every stroke
// is an even number of pixels wide.
ImagePtr crosshair() {
    const int S = 50;
    const double c = S / 2.0;
    auto img = std::make_unique<Image>(S, S);
    cairo_t* cr = img->cr;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int pass = 0; pass < 2; ++pass) {
        const RGBA col = pass == 0 ? RGBA{0, 0, 0, 0.45f} : RGBA{1, 1, 1, 1};
        const double w = pass == 0 ? 4 : 2;
        for (int i = 0; i < 4; ++i) {
            cairo_save(cr);
            cairo_translate(cr, c, c);
            cairo_rotate(cr, i * M_PI / 2);
            line(cr, 0, -7, 0, -16 - (pass == 0 ? 1 : 0));
            stroke(cr, col, w);
            cairo_arc(cr, 0, 0, 20, -M_PI / 2 - 0.33, -M_PI / 2 + 0.33);
            stroke(cr, col, w);
            cairo_restore(cr);
        }
        cairo_rectangle(cr, c - w / 2, c - w / 2, w, w);
        set_rgba(cr, col);
        cairo_fill(cr);
    }
    return img;
}

ImagePtr idle() {
    auto img = std::make_unique<Image>(20, 20);
    cairo_t* cr = img->cr;
    rounded_rect(cr, 4, 3, 4.5, 14, 1.5);
    rounded_rect(cr, 11.5, 3, 4.5, 14, 1.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    return img;
}

ImagePtr keycap() {
    auto img = std::make_unique<Image>(80, 30);
    cairo_t* cr = img->cr;
    rounded_rect(cr, 1, 1, 78, 28, 5);
    vgradient(cr, 0, 30, hex(0x9aa6b2), hex(0x6a7682));
    cairo_new_path(cr);
    rounded_rect(cr, 3, 2, 74, 22, 4);
    vgradient(cr, 0, 24, hex(0xf4f8fc), hex(0xd0d8e0));
    stroke(cr, hex(0x8894a0), 1);
    return img;
}

ImagePtr backdrop() {
    auto img = std::make_unique<Image>(1024, 768);
    img->shade([](float x, float y) {
        const float u = x / 1024, v = y / 768;
        const float n = fbm(u * 5, v * 4, 201, 5);
        const float neb = smoothstep(0.45f, 0.8f, n);
        RGBA c = mix(hex(0x050a12), hex(0x0c1c30), 1 - v);
        c = mix(c, hex(0x123850), neb * 0.6f);
        c.a = 0.72f;
        return c;
    });
    cairo_t* cr = img->cr;
    // A faint hexagonal grid.
    for (int row = 0; row < 30; ++row)
        for (int col = 0; col < 40; ++col) {
            const double x = col * 30 + (row % 2) * 15, y = row * 26;
            cairo_arc(cr, x, y, 1.2, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 0.3, 0.8, 1.0, 0.08 + 0.08 * hash01(row, col, 9));
            cairo_fill(cr);
        }
    for (int i = 0; i < 220; ++i) {
        const double x = hash01(i, 1, 7) * 1024, y = hash01(i, 2, 7) * 768;
        const double b = hash01(i, 3, 7);
        cairo_arc(cr, x, y, 0.6 + b * 1.1, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0.85, 0.92, 1.0, 0.3 + 0.6 * b);
        cairo_fill(cr);
    }
    return img;
}

ImagePtr hud() {
    // Laid out from the panel's bottom-left corner as the game places its
    // parts; image y = H - y.
    const int W = 293, H = 139;
    auto img = std::make_unique<Image>(W, H);
    cairo_t* cr = img->cr;
    cairo_move_to(cr, 1, H - 1);
    cairo_line_to(cr, 1, 84);
    cairo_line_to(cr, 120, 2);
    cairo_line_to(cr, W - 1, 2);
    cairo_line_to(cr, W - 1, H - 1);
    cairo_close_path(cr);
    vgradient(cr, 0, H, panel_top, panel_bottom);
    stroke(cr, edge_dim, 1.5);
    line(cr, 122, 3, 200, 3);
    stroke(cr, edge, 2.5);
    line(cr, 3, 86, 3, 130);
    stroke(cr, orange, 2.5);
    slot(cr, 182 - 60, H - 90 - 15, 120, 30);  // heat bar, 113 x 24
    slot(cr, 272 - 20, H - 90 - 20, 40, 40);   // primary icon, 32 x 32
    slot(cr, 142 - 116, H - 39 - 10, 232, 20); // speed bar, 225 x 13
    // Socket of the secondary icon, whose lower half sits in the panel's top edge.
    cairo_arc(cr, 262, 0, 31, 0, M_PI);
    cairo_close_path(cr);
    set_rgba(cr, hex(0x03060a, 0.9f));
    cairo_fill(cr);
    cairo_arc(cr, 262, 0, 31, 0.05, M_PI - 0.05);
    stroke(cr, edge, 1.5);
    // Ticks under the speed bar.
    for (int i = 0; i <= 10; ++i) {
        const double x = 30 + i * 22.4;
        line(cr, x, H - 26, x, H - (i % 5 == 0 ? 17 : 21));
        stroke(cr, edge_dim, 1);
    }
    return img;
}

ImagePtr heatback() {
    auto img = std::make_unique<Image>(113, 24);
    img->shade([](float x, float y) {
        const float t = x / 113;
        RGBA c = t < 0.5f ? mix(hex(0x20c8ff), hex(0xffd040), t * 2) : mix(hex(0xffd040), hex(0xff3010), t * 2 - 1);
        const float sheen = 1 - 0.35f * std::fabs(y / 24 - 0.35f);
        return RGBA{c.r * sheen, c.g * sheen, c.b * sheen, 1};
    });
    return img;
}

ImagePtr heatover() {
    auto img = std::make_unique<Image>(113, 24);
    img->blend = Blend::add;
    cairo_t* cr = img->cr;
    cairo_rectangle(cr, 1, 1, 111, 22);
    stroke(cr, hex(0xc0e8ff), 1.5);
    for (int i = 1; i < 8; ++i) {
        const double x = i * 113.0 / 8;
        line(cr, x, 1, x, 6);
        line(cr, x, 18, x, 23);
        stroke(cr, hex(0x80b0c8), 1);
    }
    return img;
}

ImagePtr speedbar() {
    auto img = std::make_unique<Image>(225, 13);
    img->shade([](float x, float y) {
        const float t = x / 225;
        RGBA c = mix(hex(0x1060a0), hex(0x60f0ff), t);
        const float seg = std::fmod(x, 9.0f) < 7.5f ? 1.0f : 0.55f;
        const float sheen = 1 - 0.4f * std::fabs(y / 13 - 0.35f);
        return RGBA{c.r * sheen * seg, c.g * sheen * seg, c.b * sheen * seg, 1};
    });
    return img;
}

ImagePtr stat() {
    auto img = std::make_unique<Image>(235, 15);
    img->shade([](float x, float y) {
        RGBA c = mix(hex(0xff7a1a), hex(0xffd060), x / 235);
        const float seg = std::fmod(x, 8.0f) < 6.5f ? 1.0f : 0.6f;
        const float sheen = 1 - 0.4f * std::fabs(y / 15 - 0.35f);
        return RGBA{c.r * sheen * seg, c.g * sheen * seg, c.b * sheen * seg, 1};
    });
    return img;
}

ImagePtr weaponmenu() {
    const int W = 331, H = 341;
    auto img = panel(W, H, 14);
    cairo_t* cr = img->cr;
    // Heading band.
    chamfer(cr, 8, 8, W - 16, 60, 8);
    set_rgba(cr, hex(0x1e3448, 0.6f));
    cairo_fill(cr);
    // Places measured from the bottom-left corner, as the window lays them out:
    // two weapon selectors, their icons and the spawn button.
    for (int y : {150, 90}) {
        slot(cr, 8, H - y - 32, 244, 34);
        slot(cr, 290 - 29, H - (y + 15) - 29, 58, 58);
    }
    line(cr, 20, H - 75, W - 20, H - 75);
    stroke(cr, edge_dim, 1);
    return img;
}

ImagePtr arrow(bool hot) {
    auto img = std::make_unique<Image>(28, 42);
    cairo_t* cr = img->cr;
    if (hot) glow(cr, 12, 21, 18, {edge.r, edge.g, edge.b, 0.5f});
    cairo_move_to(cr, 5, 5);
    cairo_line_to(cr, 24, 21);
    cairo_line_to(cr, 5, 37);
    cairo_line_to(cr, 9, 21);
    cairo_close_path(cr);
    vgradient(cr, 0, 42, hot ? hex(0xe0fcff) : hex(0x8ab4c8), hot ? hex(0x40d8ff) : hex(0x3a6a84));
    stroke(cr, hex(0x061018), 1);
    return img;
}

ImagePtr scorebg() {
    // Vertically uniform so that it survives any stretch.
    auto img = std::make_unique<Image>(400, 16);
    img->shade([](float x, float) {
        const float d = std::min(x, 400 - x);
        RGBA c = mix(hex(0x0a1018), hex(0x121c28), smoothstep(0.0f, 200.0f, d));
        c.a = 0.9f;
        if (d < 2.5f) c = mix(edge_dim, c, d / 2.5f);
        c.a = 0.9f;
        return c;
    });
    return img;
}

ImagePtr score_band(bool top) {
    const int W = 402, H = 87;
    auto img = std::make_unique<Image>(W, H);
    cairo_t* cr = img->cr;
    if (top) {
        chamfer(cr, 1, 1, W - 2, H + 20, 14);
    } else {
        chamfer(cr, 1, -20, W - 2, H + 19, 14);
    }
    if (top) {
        // The scoreboard lays this band over its header row (the upper 40
        // px), which is written before it: there the band is a light tint
        // so that the column titles read through it.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, H);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.11, 0.17, 0.24, 0.25);
        cairo_pattern_add_color_stop_rgba(g, 40.0 / H, 0.11, 0.17, 0.24, 0.25);
        cairo_pattern_add_color_stop_rgba(g, 46.0 / H, 0.09, 0.14, 0.2, 0.92);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.055, 0.086, 0.125, 0.92);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
    } else {
        vgradient(cr, 0, H, hex(0x0c141e, 0.95f), hex(0x16222e, 0.95f));
    }
    stroke(cr, edge_dim, 1.5);
    if (top) {
        line(cr, 16, 2, 180, 2);
        stroke(cr, edge, 2.5);
        line(cr, 10, 42, W - 10, 42);  // under the header row
        stroke(cr, edge_dim, 1);
        for (double x : {201.0, 301.0}) {
            line(cr, x, 8, x, 36);
            stroke(cr, edge_dim, 1);
        }
    } else {
        line(cr, W - 16, H - 2, W - 180, H - 2);
        stroke(cr, orange, 2.5);
        // Over the footer row, the lowest 50 px of the board, which holds the
        // score goal: the board's last row stands above this line.
        line(cr, 10, 47, W - 10, 47);
        stroke(cr, edge_dim, 1);
    }
    return img;
}

// A text field: a dark well with a clearly visible border; the active one
// has a bright cyan edge, a glow and an underline.
ImagePtr field(bool active) {
    auto img = std::make_unique<Image>(270, 50);
    cairo_t* cr = img->cr;
    if (active) {
        cairo_rectangle(cr, 2, 2, 266, 46);
        set_rgba(cr, edge, 0.25f);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 3, 3, 264, 44);
    vgradient(cr, 0, 50, active ? hex(0x10304a, 0.92f) : hex(0x04070c, 0.85f),
              active ? hex(0x0a1c2c, 0.92f) : hex(0x0a121c, 0.85f));
    stroke(cr, active ? edge : hex(0x7aa8c4), 2);
    // A lighter top edge inside the well reads as a bevel at any size.
    line(cr, 5, 5, 265, 5);
    stroke(cr, active ? hex(0x9aeaff, 0.8f) : hex(0x4a6a80, 0.9f), 2);
    if (active) {
        line(cr, 6, 44, 264, 44);
        stroke(cr, edge, 2);
    }
    return img;
}

ImagePtr checkbox() {
    auto img = std::make_unique<Image>(40, 40);
    cairo_t* cr = img->cr;
    chamfer(cr, 3, 3, 34, 34, 6);
    set_rgba(cr, hex(0x060a10, 0.8f));
    cairo_fill_preserve(cr);
    stroke(cr, edge, 2);
    return img;
}

ImagePtr tabhighlight() {
    auto img = std::make_unique<Image>(150, 65);
    cairo_t* cr = img->cr;
    img->shade([](float x, float y) {
        const float u = (x - 75) / 75, v = (y - 40) / 40;
        return RGBA{edge.r, edge.g, edge.b, 0.45f * std::pow(clamp01(1 - std::sqrt(u * u + v * v)), 1.5f)};
    });
    line(cr, 15, 62, 135, 62);
    stroke(cr, edge, 3);
    return img;
}

// Decorative band, dark at the screen edge and fading towards the middle.
ImagePtr band(bool top) {
    const int W = 1024, H = 300;
    auto img = std::make_unique<Image>(W, H);
    img->shade([=](float x, float y) {
        const float e = top ? y / H : 1 - y / H;  // 0 at the screen edge
        const float n = fbm(x / 120, e * 3, top ? 301 : 302, 4);
        RGBA c = mix(hex(0x0a1420), hex(0x102a40), n * (1 - e));
        c.a = 0.85f * std::pow(1 - e, 1.6f);
        return c;
    });
    cairo_t* cr = img->cr;
    const double y = top ? 70 : H - 70, dir = top ? 1 : -1;
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, 330, y);
    cairo_line_to(cr, 360, y + dir * 22);
    cairo_line_to(cr, W - 360, y + dir * 22);
    cairo_line_to(cr, W - 330, y);
    cairo_line_to(cr, W, y);
    stroke(cr, edge, 1.5);
    cairo_move_to(cr, 370, y + dir * 30);
    cairo_line_to(cr, W - 370, y + dir * 30);
    stroke(cr, {orange.r, orange.g, orange.b, 0.8f}, 2);
    for (int i = 0; i < 12; ++i) {
        const double x = 40 + i * 22;
        line(cr, x, y - dir * 6, x, y - dir * 14);
        line(cr, W - x, y - dir * 6, W - x, y - dir * 14);
        stroke(cr, edge_dim, 1.5);
    }
    return img;
}

ImagePtr border() {
    auto img = std::make_unique<Image>(8, 512);
    img->shade([](float x, float y) {
        const float v = y / 512;
        const float fade = smoothstep(0.0f, 0.15f, v) * smoothstep(1.0f, 0.85f, v);
        const float line = std::exp(-std::pow((x - 4) / 1.2f, 2.0f));
        return RGBA{edge.r, edge.g, edge.b, fade * (0.25f + 0.75f * line)};
    });
    return img;
}

void text(cairo_t* cr, const char* s, double size, double x, double y, bool centre, bool bold = true) {
    cairo_select_font_face(cr, "Play", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, centre ? x - e.width / 2 - e.x_bearing : x, y);
    cairo_text_path(cr, s);
}

// The game's emblem: a ring around a stylised ship and a "Z" chevron.
void emblem(cairo_t* cr, double cx, double cy, double r, RGBA metal, RGBA accent, bool glowing) {
    if (glowing) glow(cr, cx, cy, r * 1.5, {accent.r, accent.g, accent.b, 0.35f});
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_arc_negative(cr, cx, cy, r * 0.84, 2 * M_PI, 0);
    vgradient(cr, cy - r, cy + r, metal, mix(metal, hex(0x000000), 0.5f), false);
    for (int i = 0; i < 24; ++i) {
        const double a = i * M_PI / 12;
        line(cr, cx + r * 0.88 * std::cos(a), cy + r * 0.88 * std::sin(a), cx + r * 0.96 * std::cos(a),
             cy + r * 0.96 * std::sin(a));
        stroke(cr, {accent.r, accent.g, accent.b, 0.7f}, r * 0.012);
    }
    // The Z: two bars and a diagonal, cut like a blade.
    const double s = r * 0.55;
    cairo_move_to(cr, cx - s, cy - s * 0.85);
    cairo_line_to(cr, cx + s, cy - s * 0.85);
    cairo_line_to(cr, cx + s * 0.75, cy - s * 0.5);
    cairo_line_to(cr, cx - s * 0.25, cy + s * 0.5);
    cairo_line_to(cr, cx + s, cy + s * 0.5);
    cairo_line_to(cr, cx + s * 0.75, cy + s * 0.85);
    cairo_line_to(cr, cx - s, cy + s * 0.85);
    cairo_line_to(cr, cx - s * 0.75, cy + s * 0.5);
    cairo_line_to(cr, cx + s * 0.25, cy - s * 0.5);
    cairo_line_to(cr, cx - s, cy - s * 0.5);
    cairo_close_path(cr);
    vgradient(cr, cy - s, cy + s, mix(metal, hex(0xffffff), 0.4f), metal);
    stroke(cr, accent, r * 0.02);
    // The orange slash of a ship's trail.
    cairo_move_to(cr, cx - r * 0.95, cy + r * 0.25);
    cairo_line_to(cr, cx - r * 0.35, cy + r * 0.1);
    stroke(cr, orange, r * 0.04);
}

ImagePtr logo() {
    const int W = 406, H = 513;
    auto img = std::make_unique<Image>(W, H);
    // An opaque plate of night sky behind the emblem and the name, its edge
    // feathered into the backdrop: the star field and the strip of ships
    // that scroll behind the title never show through the emblem's ring,
    // the name or its underline.
    img->shade([](float x, float y) {
        const float disc = smoothstep(196.0f, 168.0f, std::hypot(x - W / 2.0f, y - 200.0f));
        const float dx = std::max(0.0f, std::fabs(x - W / 2.0f) - 150.0f), dy = std::max(0.0f, std::fabs(y - 458.0f) - 26.0f);
        const float plate = smoothstep(26.0f, 4.0f, std::hypot(dx, dy));
        const RGBA sky = mix(hex(0x081424), hex(0x050b14), clamp01(y / H));
        return RGBA{sky.r, sky.g, sky.b, std::max(disc, plate)};
    });
    cairo_t* cr = img->cr;
    emblem(cr, W / 2.0, 200, 170, hex(0x8a9cb0), edge, true);
    text(cr, "ZENTROVA", 62, W / 2.0, 455, true);
    vgradient(cr, 400, 460, hex(0xf0f8ff), hex(0x7fa8c8));
    stroke(cr, hex(0x0a1420), 1.5);
    line(cr, 60, 478, W - 60, 478);
    stroke(cr, orange, 3);
    return img;
}

ImagePtr brelux() {
    auto img = std::make_unique<Image>(28, 391);
    cairo_t* cr = img->cr;
    line(cr, 14, 4, 14, 60);
    stroke(cr, edge_dim, 2);
    line(cr, 14, 331, 14, 387);
    stroke(cr, edge_dim, 2);
    cairo_save(cr);
    cairo_translate(cr, 21, 196);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, "BRELUX", 20, 0, 0, true);
    set_rgba(cr, hex(0xc8dcec));
    cairo_fill(cr);
    cairo_restore(cr);
    return img;
}

ImagePtr splash() {
    // Dark emblem for the light loading-screen background.
    auto img = std::make_unique<Image>(512, 512);
    cairo_t* cr = img->cr;
    emblem(cr, 256, 220, 170, hex(0x26323e), hex(0x1aa0c8), false);
    text(cr, "ZENTROVA", 64, 256, 478, true);
    set_rgba(cr, hex(0x1c2630));
    cairo_fill(cr);
    return img;
}

ImagePtr preview_fallback() {
    auto img = std::make_unique<Image>(512, 512);
    cairo_t* cr = img->cr;
    emblem(cr, 256, 256, 200, hex(0x8a9cb0), edge, true);
    return img;
}

// Tile atlases: 4 x 4 cells of 256 px, straight alpha; tile t is column
// t % 4 of row t / 4, rows counted from the bottom of the image as the game
// draws them. Every tile is seamless against every other.
RGBA floor_tile(int t, float lx, float ly, float x, float y) {
    const float n = fbm(x / 24, y / 24, 401 + t, 4);
    const float grain = noise(x / 60, y / 2, 402);
    // Broad light and dark patches across the tile, so that a floor of one
    // design does not read as a grid of identical plates.
    const float broad = fbm(lx / 110 + t * 3.7f, ly / 110, 409, 2);
    float base = (0.13f + 0.05f * n + 0.025f * grain) * (0.8f + 0.4f * broad);
    const float plate = (t == 1 || t == 6) ? 256.0f : 128.0f;
    const float px = std::fmod(lx, plate), py = std::fmod(ly, plate);
    const float seam = std::min({px, plate - px, py, plate - py});
    if (seam < 1.5f) base *= 0.45f;
    else if (seam < 4) base *= 1.15f;
    RGBA c{base * 0.82f, base * 0.95f, base * 1.15f, 1};
    const float cx = lx - 128, cy = ly - 128;
    const RGBA paint = hex(0x7a8694);  // worn floor markings
    auto grate = [&](float size) {
        const float gx = std::fmod(lx, size), gy = std::fmod(ly, size);
        return gx > size * 0.2f && gx < size * 0.8f && gy > size * 0.2f && gy < size * 0.8f;
    };
    switch (t) {
    case 2:  // grating
        if (seam > 6 && grate(16)) c = {0.03f, 0.04f, 0.05f, 1};
        break;
    case 3:  // a grated trench across the tile
        if (std::fabs(cy) < 40 && grate(12)) c = {0.03f, 0.04f, 0.05f, 1};
        if (std::fabs(std::fabs(cy) - 42) < 2) c = mix(c, hex(0x8a96a4), 0.7f);
        break;
    case 4:  // hazard band along the top
    case 5:  // and along the left
        if ((t == 4 ? ly : lx) < 28) c = std::fmod(lx + ly, 40.0f) < 20 ? RGBA{0.85f, 0.5f, 0.1f, 1} : RGBA{0.08f, 0.08f, 0.08f, 1};
        break;
    case 6: {  // landing ring with four ticks
        const float d = std::hypot(cx, cy);
        if (std::fabs(d - 96) < 5) c = mix(c, paint, 0.6f);
        const bool tick = d > 62 && d < 92 && (std::fabs(cx) < 5 || std::fabs(cy) < 5);
        if (tick || d < 8) c = mix(c, paint, 0.6f);
        break;
    }
    case 7:  // guide lights along y
    case 8: {  // and along x
        const float d = std::fabs(t == 7 ? cx : cy);
        const float along = t == 7 ? ly : lx;
        c = mix(c, hex(0x40e0ff), std::exp(-d * d / 10) * (std::fmod(along, 32.0f) < 20 ? 1.0f : 0.3f));
        break;
    }
    case 9: {  // fan vent
        const float d = std::hypot(cx, cy), a = std::atan2(cy, cx);
        if (d < 90) c = {0.04f, 0.05f, 0.06f, 1};
        if (d < 84 && d > 14 && std::fmod(a + 7.0f, 0.785f) < 0.3f) c = mix(c, hex(0x4a5560), 0.9f);
        if (std::fabs(d - 90) < 3) c = mix(c, hex(0x8a96a4), 0.8f);
        break;
    }
    case 10:  // spawn pad: cyan corner marks
        if ((std::fabs(cx) > 96 && std::fabs(cx) < 110 && std::fabs(cy) > 70 && std::fabs(cy) < 110) ||
            (std::fabs(cy) > 96 && std::fabs(cy) < 110 && std::fabs(cx) > 70 && std::fabs(cx) < 110))
            c = hex(0x30d0f0);
        break;
    case 11: {  // worn plate: scuffed patches and a few short scratches at random angles
        c = mix(c, hex(0x505a66), 0.4f * smoothstep(0.55f, 0.8f, fbm(x / 40, y / 40, 403, 3)));
        for (int k = 0; k < 6; ++k) {
            const float a = hash01(404, k) * 3.1416f, sx = 30 + hash01(405, k) * 196, sy = 30 + hash01(406, k) * 196;
            const float dx = lx - sx, dy = ly - sy;
            const float along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
            if (std::fabs(along) < 26 && std::fabs(across) < 1.5f) c = mix(c, hex(0x6a7684), 0.5f);
        }
        break;
    }
    case 12: {  // arrow marking
        const bool shaft = std::fabs(cx) < 10 && cy > -70 && cy < 30;
        const bool head = cy <= -30 && cy > -90 && std::fabs(cx) < (cy + 90) * 0.7f && cy < -30 + 1e3f && cy >= -90;
        if (shaft || (head && cy < -30)) c = mix(c, paint, 0.6f);
        break;
    }
    case 13:  // cable trench
        if (std::fabs(cx) < 30) {
            c = {0.03f, 0.035f, 0.04f, 1};
            for (int k = 0; k < 3; ++k) {
                const float off = -16 + k * 16 + 4 * std::sin(ly / 30 + k);
                if (std::fabs(cx - off) < 5) c = mix(hex(0x202830), k == 1 ? hex(0xb05018) : hex(0x304050), 1 - std::fabs(cx - off) / 5);
            }
        }
        break;
    case 14:  // darker plate
        c = {c.r * 0.7f, c.g * 0.7f, c.b * 0.75f, 1};
        break;
    default:
        break;
    }
    // Rivets at the plate corners.
    for (float rx : {10.0f, plate - 10})
        for (float ry : {10.0f, plate - 10}) {
            const float d = std::hypot(px - rx, py - ry);
            if (d < 3) c = mix(c, hex(0x8a96a4), 1 - d / 3);
        }
    return c;
}

// Wall pieces. Every cell says which of its four sides are the wall's outer
// faces; its open sides continue into the next cell, so runs of pieces join
// without seams and end caps close them. The relief is symmetric (a dark
// outer line, a light rim, a flat top), so a piece reads the same turned by
// any multiple of a right angle. Cells 4 and 5 (corner and T) also close the
// inner corners where two runs meet.
struct WallPiece {
    bool n, e, s, w;     // outer faces: top, right, bottom, left of the cell
    int inner;           // inner corners, bits: 1 NE, 2 SE, 4 SW, 8 NW
    int detail;          // 0 plain, 1 vent, 2 lamp, 3 brace, 4 pipes, 5 hazard, 6 light strip, 7 screen, 8 cap
};

const WallPiece wall_pieces[16] = {
    {true, true, true, true, 0, 0},     // 0 block
    {true, false, true, false, 0, 0},   // 1 run
    {true, false, true, true, 0, 0},    // 2 end cap
    {true, false, false, true, 2, 0},   // 3 corner
    {true, false, false, false, 6, 0},  // 4 T junction
    {false, false, false, false, 15, 0},// 5 cross
    {false, false, false, false, 0, 0}, // 6 fill (inside a thick wall)
    {true, false, true, false, 0, 1},   // 7 run with a vent
    {true, false, true, false, 0, 6},   // 8 run with a light strip
    {true, false, true, false, 0, 5},   // 9 run with a hazard band
    {true, false, true, true, 0, 2},    // 10 end cap with a warning lamp
    {true, true, true, true, 0, 7},     // 11 block with a screen
    {true, false, true, false, 0, 4},   // 12 run with pipes
    {true, true, true, true, 0, 3},     // 13 braced block
    {false, false, false, false, 0, 4}, // 14 fill with pipes
    {true, true, true, true, 0, 8},     // 15 pillar cap
};

RGBA wall_tile(int t, float lx, float ly, float, float) {
    const WallPiece& p = wall_pieces[t & 15];
    // Image y grows downwards: the cell's top (north) side is ly = 0.
    float d = 1e9f;
    if (p.n) d = std::min(d, ly);
    if (p.s) d = std::min(d, 256 - ly);
    if (p.w) d = std::min(d, lx);
    if (p.e) d = std::min(d, 256 - lx);
    const float cx[4] = {256, 256, 0, 0}, cy[4] = {0, 256, 256, 0};
    for (int k = 0; k < 4; ++k)
        if (p.inner & (1 << k)) d = std::min(d, std::max(std::fabs(lx - cx[k]), std::fabs(ly - cy[k])));
    // Noise that repeats every cell, the same in every cell: open sides join.
    const float n = fbm(lx / 64, ly / 64, 501, 3, 4);
    float base = 0.27f + 0.05f * n;
    if (d < 6) base *= 0.35f;
    else if (d < 20) base *= 1.5f;
    else if (d < 24) base *= 0.8f;
    RGBA c{base * 0.88f, base * 0.97f, base * 1.12f, 1};
    const float ix = lx - 128, iy = ly - 128;
    const bool inner = d > 26;
    switch (p.detail) {
    case 1:  // vent slats across the run
        if (std::fabs(ix) < 64 && std::fabs(iy) < 60 && std::fmod(lx + 3, 16.0f) < 7) c = mix(c, hex(0x05080a), 0.9f);
        break;
    case 2: {  // warning lamp
        const float r = std::hypot(ix, iy);
        c = mix(c, hex(0xff8a1e), clamp01(1.2f - r / 30) * 0.95f);
        if (std::fabs(r - 36) < 4) c = mix(c, hex(0x101418), 0.85f);
        break;
    }
    case 3: {  // cross brace
        const float d1 = std::fabs(ix - iy) / 1.414f, d2 = std::fabs(ix + iy) / 1.414f;
        if (inner && std::min(d1, d2) < 10) c = mix(c, hex(0x1c242e), 0.85f);
        break;
    }
    // Details of run pieces stay clear of the open ends, so that any run
    // piece may follow any other.
    case 4: {  // pipes along the run, ending in flanges (through the fill)
        const bool run = p.n || p.s;
        const float ax = std::fabs(ix);
        for (int k = -1; k <= 1; ++k) {
            const float q = std::fabs(iy - k * 40);
            if (run && ax > 100) continue;
            if ((inner || !run) && q < 13) c = mix(hex(0x3a4654), hex(0x9aa8b8), std::cos(q / 13 * 1.57f));
            if (run && ax > 90 && q < 17) c = mix(hex(0x2a3440), hex(0x7a8898), std::cos(q / 17 * 1.57f));
        }
        break;
    }
    case 5:  // hazard band along the run
        if (std::fabs(iy) < 24 && std::fabs(ix) < 100)
            c = std::fmod(lx + ly, 48.0f) < 24 ? RGBA{0.82f, 0.48f, 0.1f, 1} : RGBA{0.07f, 0.07f, 0.07f, 1};
        else if (std::fabs(iy) < 28 && std::fabs(ix) < 104)
            c = hex(0x101418);
        break;
    case 6:  // cyan light strip along the run
        c = mix(c, hex(0x40e0ff), clamp01(std::exp(-iy * iy / 40) * 0.95f + std::exp(-iy * iy / 600) * 0.3f) *
                                      smoothstep(108, 92, std::fabs(ix)));
        break;
    case 7:  // screen
        if (std::fabs(ix) < 76 && std::fabs(iy) < 56) {
            c = hex(0x06121a);
            if (std::fmod(ly, 8.0f) < 3) c = mix(c, hex(0x1a90b0), 0.4f * (0.5f + 0.5f * noise(lx / 24, ly / 8, 504)));
        }
        break;
    case 8: {  // pillar cap: a round boss with a cyan ring
        const float r = std::hypot(ix, iy);
        if (r < 70) c = mix(c, hex(0x9aa8b8), 0.35f * (1 - r / 70));
        if (std::fabs(r - 76) < 5) c = mix(c, hex(0x38c8ee), 0.85f);
        break;
    }
    default:  // a seam across the run every half cell
        if (inner && std::fabs(std::fmod(lx, 128.0f) - 64) < 2) c = mix(c, hex(0x10161e), 0.6f);
        break;
    }
    return c;
}

ImagePtr atlas(RGBA (*tile)(int, float, float, float, float)) {
    auto img = std::make_unique<Image>(1024, 1024);
    img->shade([tile](float x, float y) {
        const int t = (3 - static_cast<int>(y / 256)) * 4 + static_cast<int>(x / 256);
        return tile(t, std::fmod(x, 256.0f), std::fmod(y, 256.0f), x, y);
    });
    return img;
}

ImagePtr floors() { return atlas(floor_tile); }
ImagePtr walls() { return atlas(wall_tile); }

}  // namespace

void add_interface(Registry& r) {
    r.images["healthbar"] = healthbar;
    r.images["namebar"] = namebar;
    r.images["heat"] = [] { return pip(24, 14); };
    r.images["ammo"] = [] { return pip(32, 16); };
    r.images["crosshair"] = crosshair;
    r.images["idle"] = idle;
    r.images["key"] = keycap;
    r.images["backdrop"] = backdrop;
    r.images["chat"] = [] {
        // The input field runs along the bottom, window x 10-510, y 10-36.
        auto img = panel(509, 246, 12);
        slot(img->cr, 8, 246 - 38, 493, 30);
        return img;
    };
    r.images["hud"] = hud;
    r.images["heatback"] = heatback;
    r.images["heatover"] = heatover;
    r.images["speedbar"] = speedbar;
    r.images["stat"] = stat;
    r.images["weaponmenu"] = weaponmenu;
    r.images["range"] = [] { return arrow(false); };
    r.images["rangehover"] = [] { return arrow(true); };
    r.images["spawnbutton"] = [] { return button(293, 40, false, orange); };
    r.images["spawnbuttonhover"] = [] { return button(293, 40, true, orange); };
    r.images["scorebg"] = scorebg;
    r.images["scoretop"] = [] { return score_band(true); };
    r.images["scorebottom"] = [] { return score_band(false); };
    r.images["empty"] = [] { return std::make_unique<Image>(16, 16); };
    r.images["cornerscore"] = [] { return panel(200, 60, 8); };
    r.images["tooltip"] = [] { return panel(250, 130, 8, false); };
    r.images["checkbox"] = checkbox;
    r.images["textbox"] = [] { return field(false); };
    r.images["textbox_active"] = [] { return field(true); };
    r.images["apply"] = [] { return button(130, 50, false); };
    r.images["back"] = [] { return button(130, 50, false, orange); };
    r.images["next"] = [] { return button(230, 80, false); };
    r.images["tabhighlight"] = tabhighlight;
    r.images["bottom_back"] = [] { return band(false); };
    r.images["top_back"] = [] { return band(true); };
    r.images["left_border"] = border;
    r.images["right_border"] = border;
    r.images["logo"] = logo;
    r.images["brelux"] = brelux;
    r.images["gfx/splash.png"] = splash;
    r.images["gfx/logo.png"] = preview_fallback;
    r.images["gfx/floors.png"] = floors;
    r.images["gfx/walls.png"] = walls;
}

}  // namespace assetgen
