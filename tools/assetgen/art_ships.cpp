// Ship sprites drawn from the ship table's own outlines, their halos and drop
// shadows, the large renderings of the selection screen, pilot portraits and
// the scrolling strip of ship silhouettes.

#include <cmath>
#include <vector>

#include "Entities/ships.hpp"
#include "registry.hpp"

namespace assetgen {
namespace {

struct Pt {
    double x, y;
};

// The faction look of each model.
struct Style {
    RGBA hull_hi, hull_lo, trim, accent, glass;
    int faction;  // 0 Order, 1 Dentai, 2 Royal Space Force, 3 Xi
};

Style style_of(int model) {
    switch (model) {
    case 0:
    case 3:  // THE ORDER OF MAGNITUDE: dark gunmetal, heavy plates, orange sensors
        return {hex(0xa2acb6), hex(0x4a525c), hex(0x23272c), hex(0xff8a1e), hex(0xffb050), 0};
    case 1:
    case 2:  // THE DENTAI: pale blue-grey, sleek, cyan lights
        return {hex(0xdfe8f0), hex(0x7f8fa0), hex(0x3c4856), hex(0x28e0ff), hex(0x60f0ff), 1};
    case 4:
    case 5:  // THE ROYAL SPACE FORCE: steel blue, white stripes, amber
        return {hex(0x9db4d0), hex(0x3a5578), hex(0x1d2c40), hex(0xffc040), hex(0x7fd8ff), 2};
    default:  // THE XI: dark violet carapace, green bioluminescence
        return {hex(0x8a6aa8), hex(0x2e2040), hex(0x1a1024), hex(0x6bff9a), hex(0xc070ff), 3};
    }
}

std::vector<Pt> outline(int model) {
    const CShip& s = global::ships[model];
    std::vector<Pt> p;
    for (int i = 0; i < s.tri_num; ++i) p.push_back({s.pts[i].x, s.pts[i].y});
    return p;
}

double front_y(const std::vector<Pt>& p) {
    double m = -1e9;
    for (const Pt& q : p) m = std::max(m, q.y);
    return m;
}
double back_y(const std::vector<Pt>& p) {
    double m = 1e9;
    for (const Pt& q : p) m = std::min(m, q.y);
    return m;
}
double half_width(const std::vector<Pt>& p) {
    double m = 0;
    for (const Pt& q : p) m = std::max(m, std::fabs(q.x));
    return m;
}

// Hull path in ship units (y up). The Xi grow their hulls: a smooth curve
// through the outline points; the others keep hard edges.
void hull_path(cairo_t* cr, const std::vector<Pt>& p, bool organic, double scale = 1.0) {
    cairo_new_path(cr);
    const size_t n = p.size();
    auto P = [&](size_t i) { Pt q = p[i % n]; return Pt{q.x * scale, q.y * scale}; };
    if (!organic) {
        cairo_move_to(cr, P(0).x, P(0).y);
        for (size_t i = 1; i < n; ++i) cairo_line_to(cr, P(i).x, P(i).y);
        cairo_close_path(cr);
        return;
    }
    cairo_move_to(cr, P(0).x, P(0).y);
    for (size_t i = 0; i < n; ++i) {
        const Pt p0 = P(i + n - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
        const double t = 0.16;  // gentle tension keeps the curve close to the outline
        cairo_curve_to(cr, p1.x + (p2.x - p0.x) * t, p1.y + (p2.y - p0.y) * t,
                       p2.x - (p3.x - p1.x) * t, p2.y - (p3.y - p1.y) * t, p2.x, p2.y);
    }
    cairo_close_path(cr);
}

// Sets up ship units: origin at the ship's centre of rotation, y up.
void ship_space(cairo_t* cr, int model, double cx, double cy, double k) {
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, k, -k);
    cairo_translate(cr, 0, -global::ships[model].offset);
}

// Fades the outermost pixels out: textures wrap, so a sprite touching its
// edge would show a seam on the opposite side. Only ship 6's tail reaches it.
void clear_border(Image& img, float width) {
    const float w = static_cast<float>(img.w), h = static_cast<float>(img.h);
    img.mask([=](float x, float y) {
        const float d = std::min({x, w - x, y, h - y});
        return smoothstep(1.0f, 1.0f + width, d);
    });
}

cairo_surface_t* noise_surface(int size, uint32_t seed) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = fbm(x / 6.0f, y / 6.0f, seed, 4);
            const float streak = noise(x / 40.0f, y / 1.5f, seed + 7);  // brushed metal
            const float v = clamp01(0.5f * n + 0.5f * streak);
            const auto c = static_cast<uint32_t>(v * 255);
            *reinterpret_cast<uint32_t*>(d + y * stride + x * 4) = 0xff000000u | c << 16 | c << 8 | c;
        }
    cairo_surface_mark_dirty(s);
    return s;
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Fills the current path as glass with the gradient `g` (taken over) running
// hi -> mid (at `at`) -> lo, and rims it.
void canopy(cairo_t* cr, cairo_pattern_t* g, RGBA hi, RGBA mid, double at, RGBA lo, RGBA rim, double px) {
    cairo_pattern_add_color_stop_rgba(g, 0, hi.r, hi.g, hi.b, hi.a);
    cairo_pattern_add_color_stop_rgba(g, at, mid.r, mid.g, mid.b, mid.a);
    cairo_pattern_add_color_stop_rgba(g, 1, lo.r, lo.g, lo.b, lo.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_rgba(cr, rim);
    cairo_set_line_width(cr, 1.5 * px);
    cairo_stroke(cr);
}

// Draws ship `model` in the current ship space (see ship_space).
void draw_ship(cairo_t* cr, int model, double px_per_unit) {
    const Style st = style_of(model);
    const std::vector<Pt> p = outline(model);
    const bool organic = st.faction == 3;
    const double fy = front_y(p), by = back_y(p), hw = half_width(p);
    const double px = 1.0 / px_per_unit;  // one pixel in ship units
    const CShip& ship = global::ships[model];

    // Engine glow behind the hull at the exhausts.
    for (int e = 0; e < 2; ++e) {
        const double ex = -ship.exh[e].x, ey = -ship.exh[e].y;
        glow(cr, ex, ey - 0.15, 0.55, {1.0f, 0.55f, 0.15f, 0.55f}, 2.0);
    }

    // Hull: metal gradient lit from the upper left.
    hull_path(cr, p, organic);
    cairo_pattern_t* g = cairo_pattern_create_linear(-hw, fy, hw, by);
    cairo_pattern_add_color_stop_rgba(g, 0, st.hull_hi.r, st.hull_hi.g, st.hull_hi.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, st.hull_lo.r, st.hull_lo.g, st.hull_lo.b, 1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);

    cairo_save(cr);
    cairo_clip(cr);
    // Metal grain at about one noise texel per pixel.
    const int grain = std::min(1024, static_cast<int>(std::ceil(6.6 * px_per_unit)));
    cairo_surface_t* ns = noise_surface(grain, 11u + model);
    cairo_save(cr);
    cairo_scale(cr, 6.6 / grain, 6.6 / grain);
    cairo_translate(cr, -grain / 2.0, -grain / 2.0);
    cairo_set_source_surface(cr, ns, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOFT_LIGHT);
    cairo_paint_with_alpha(cr, 0.45);
    cairo_restore(cr);
    cairo_surface_destroy(ns);

    // A ridge along the spine: the right half turned away from the light.
    cairo_rectangle(cr, 0, by - 1, hw + 1, fy - by + 2);
    cairo_set_source_rgba(cr, 0, 0, 0.02, 0.22);
    cairo_fill(cr);
    // Plate seams across the hull and an inset panel line.
    for (int k = 1; k <= 3; ++k) {
        const double y = by + (fy - by) * k / 4.0;
        line(cr, -hw, y, hw, y);
        set_rgba(cr, st.trim, 0.45f);
        cairo_set_line_width(cr, 1.2 * px);
        cairo_stroke(cr);
        line(cr, -hw, y - 1.2 * px, hw, y - 1.2 * px);
        set_rgba(cr, st.hull_hi, 0.3f);
        cairo_set_line_width(cr, 1.0 * px);
        cairo_stroke(cr);
    }
    {
        double cx = 0, cy = 0;
        for (const Pt& q : p) {
            cx += q.x;
            cy += q.y;
        }
        cx /= p.size();
        cy /= p.size();
        std::vector<Pt> inset;
        for (const Pt& q : p) inset.push_back({cx + (q.x - cx) * 0.78, cy + (q.y - cy) * 0.8});
        hull_path(cr, inset, organic);
        set_rgba(cr, st.trim, 0.5f);
        cairo_set_line_width(cr, 1.3 * px);
        cairo_stroke(cr);
    }

    // Inner rim: a dark band inside the edge and a light bevel on the lit side.
    hull_path(cr, p, organic);
    set_rgba(cr, st.trim, 0.55f);
    cairo_set_line_width(cr, 0.32);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.05, -0.05);
    hull_path(cr, p, organic);
    cairo_restore(cr);
    set_rgba(cr, st.hull_hi, 0.5f);
    cairo_set_line_width(cr, 0.12);
    cairo_stroke(cr);

    const double len = fy - by;
    const double mid = (fy + by) / 2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (st.faction) {
    case 0: {  // Order: heavy armour plates with rivets and a sensor bar
        hull_path(cr, p, false, 0.62);
        set_rgba(cr, st.hull_lo, 0.55f);
        cairo_fill_preserve(cr);
        set_rgba(cr, st.trim, 0.9f);
        cairo_set_line_width(cr, 1.5 * px);
        cairo_stroke(cr);
        for (int side = -1; side <= 1; side += 2) {
            line(cr, side * hw * 0.35, by + 0.3, side * hw * 0.75, mid);
            set_rgba(cr, st.trim, 0.8f);
            cairo_set_line_width(cr, 1.2 * px);
            cairo_stroke(cr);
            for (int r = 0; r < 3; ++r) {
                cairo_arc(cr, side * hw * 0.55, by + 0.55 + r * len * 0.2, 0.06, 0, 2 * M_PI);
                set_rgba(cr, st.hull_hi, 0.9f);
                cairo_fill(cr);
            }
        }
        // Sensor slit.
        rounded_rect(cr, -0.55, fy - 0.75, 1.1, 0.22, 0.1);
        set_rgba(cr, hex(0x100c08));
        cairo_fill(cr);
        rounded_rect(cr, -0.45, fy - 0.71, 0.9, 0.14, 0.07);
        set_rgba(cr, st.accent);
        cairo_fill(cr);
        glow(cr, 0, fy - 0.64, 0.8, {st.accent.r, st.accent.g, st.accent.b, 0.35f});
        break;
    }
    case 1: {  // Dentai: swept cyan lines and a long canopy
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, side * 0.25, fy - 0.4);
            cairo_curve_to(cr, side * 0.5, mid, side * hw * 0.8, by + 0.6, side * hw * 0.95, by + 0.35);
            set_rgba(cr, st.accent, 0.9f);
            cairo_set_line_width(cr, 0.09);
            cairo_stroke(cr);
            cairo_move_to(cr, side * 0.45, by + 0.2);
            cairo_line_to(cr, side * hw * 0.6, mid - 0.3);
            set_rgba(cr, st.trim, 0.6f);
            cairo_set_line_width(cr, 1.2 * px);
            cairo_stroke(cr);
        }
        ellipse(cr, 0, fy - len * 0.33, 0.28, len * 0.17);
        canopy(cr, cairo_pattern_create_linear(-0.3, fy, 0.3, fy - len * 0.5), {0.75f, 1, 1, 1},
               {st.glass.r * 0.5f, st.glass.g * 0.5f, st.glass.b * 0.6f, 1}, 0.4, {0.02f, 0.1f, 0.15f, 1}, st.trim, px);
        break;
    }
    case 2: {  // Royal Space Force: white stripes, a bubble canopy and a roundel
        for (int side = -1; side <= 1; side += 2) {
            line(cr, side * 0.2, fy - 0.3, side * 0.2, by + 0.2);
            set_rgba(cr, hex(0xf4f8ff), 0.85f);
            cairo_set_line_width(cr, 0.12);
            cairo_stroke(cr);
            cairo_arc(cr, side * hw * 0.62, mid - 0.15, 0.24, 0, 2 * M_PI);
            set_rgba(cr, hex(0x1d2c40));
            cairo_fill(cr);
            cairo_arc(cr, side * hw * 0.62, mid - 0.15, 0.17, 0, 2 * M_PI);
            set_rgba(cr, st.accent);
            cairo_fill(cr);
            cairo_arc(cr, side * hw * 0.62, mid - 0.15, 0.07, 0, 2 * M_PI);
            set_rgba(cr, hex(0xf4f8ff));
            cairo_fill(cr);
        }
        ellipse(cr, 0, fy - len * 0.3, 0.32, 0.45);
        canopy(cr, cairo_pattern_create_radial(-0.1, fy - len * 0.25, 0.02, 0, fy - len * 0.3, 0.5), {0.9f, 1, 1, 1},
               {st.glass.r * 0.6f, st.glass.g * 0.6f, st.glass.b * 0.8f, 1}, 0.35, {0.03f, 0.08f, 0.18f, 1}, st.trim, px);
        break;
    }
    default: {  // Xi: carapace segments, veins and glowing nodes
        for (int s = 1; s <= 4; ++s) {
            const double y = by + len * s / 5.0;
            cairo_move_to(cr, -hw, y - 0.25);
            cairo_curve_to(cr, -hw * 0.4, y + 0.15, hw * 0.4, y + 0.15, hw, y - 0.25);
            set_rgba(cr, st.trim, 0.75f);
            cairo_set_line_width(cr, 2.0 * px);
            cairo_stroke(cr);
        }
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, 0, fy - 0.5);
            cairo_curve_to(cr, side * 0.6, mid + 0.3, side * hw * 0.3, mid - 0.5, side * hw * 0.8, by + 0.5);
            set_rgba(cr, st.accent, 0.55f);
            cairo_set_line_width(cr, 0.06);
            cairo_stroke(cr);
            glow(cr, side * hw * 0.45, mid - 0.2, 0.35, {st.accent.r, st.accent.g, st.accent.b, 0.8f});
            cairo_arc(cr, side * hw * 0.45, mid - 0.2, 0.08, 0, 2 * M_PI);
            set_rgba(cr, hex(0xe8ffe8));
            cairo_fill(cr);
        }
        ellipse(cr, 0, fy - len * 0.28, 0.22, 0.38);
        cairo_pattern_t* cg = cairo_pattern_create_radial(0, fy - len * 0.25, 0.02, 0, fy - len * 0.28, 0.4);
        cairo_pattern_add_color_stop_rgba(cg, 0, 1.0, 0.85, 1.0, 1);
        cairo_pattern_add_color_stop_rgba(cg, 0.4, st.glass.r, st.glass.g, st.glass.b, 1);
        cairo_pattern_add_color_stop_rgba(cg, 1, 0.15, 0.02, 0.25, 1);
        cairo_set_source(cr, cg);
        cairo_fill(cr);
        break;
    }
    }
    // Spine.
    line(cr, 0, fy - 0.15, 0, by + 0.15);
    set_rgba(cr, st.trim, 0.35f);
    cairo_set_line_width(cr, 1.0 * px);
    cairo_stroke(cr);
    cairo_restore(cr);  // clip

    // Nozzles at the exhausts.
    for (int e = 0; e < 2; ++e) {
        const double ex = -ship.exh[e].x, ey = -ship.exh[e].y;
        rounded_rect(cr, ex - 0.2, ey - 0.12, 0.4, 0.34, 0.08);
        set_rgba(cr, hex(0x15181c));
        cairo_fill(cr);
        ellipse(cr, ex, ey - 0.02, 0.13, 0.08);
        set_rgba(cr, hex(0xffb060));
        cairo_fill(cr);
    }

    // Crisp dark outline.
    hull_path(cr, p, organic);
    set_rgba(cr, hex(0x0b0d10), 0.9f);
    cairo_set_line_width(cr, 1.6 * px);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    // Navigation lights just inside the widest points: red to port, green to starboard.
    if (st.faction != 3) {
        for (int side = -1; side <= 1; side += 2) {
            Pt q = {0, 0};
            for (const Pt& c : p)
                if (c.x * side > q.x * side + 1e-3 || (std::fabs(c.x - q.x) < 1e-3 && c.y > q.y))
                    q = c;  // the widest point on this side, the foremost of equals
            {
                const double x = q.x * 0.86, y = q.y - 0.05;
                const RGBA c = q.x < 0 ? hex(0xff3030) : hex(0x30ff70);
                glow(cr, x, y, 0.32, {c.r, c.g, c.b, 0.7f});
                cairo_arc(cr, x, y, 0.06, 0, 2 * M_PI);
                set_rgba(cr, mix(c, hex(0xffffff), 0.6f));
                cairo_fill(cr);
            }
        }
    }
}

ImagePtr ship_sprite(int model) {
    const int S = 256;
    auto img = std::make_unique<Image>(S, S);
    const double k = S / 6.0;
    cairo_save(img->cr);
    ship_space(img->cr, model, S / 2.0, S / 2.0, k);
    draw_ship(img->cr, model, k);
    cairo_restore(img->cr);
    clear_border(*img, 3);
    return img;
}

// The white silhouette of a ship in an S x S image covering `units` world
// units, grown by a band of `grow` units, softened by `blur` px.
ImagePtr silhouette(int model, int S, double units, double grow, int blur) {
    auto img = std::make_unique<Image>(S, S);
    cairo_t* cr = img->cr;
    cairo_save(cr);
    ship_space(cr, model, S / 2.0, S / 2.0, S / units);
    hull_path(cr, outline(model), model >= 6);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    if (grow > 0) {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 2 * grow);
        cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    img->blur(blur);
    clear_border(*img, blur + 2);
    return img;
}

// Outline halo: the silhouette grown by a soft band, on the sprite's quad.
ImagePtr ship_halo(int model) { return silhouette(model, 256, 6.0, 0.21, 3); }

// Drop shadow: the silhouette at the ship's own size within the smaller quad.
ImagePtr ship_shadow(int model) { return silhouette(model, 128, 4.6, 0.0, 2); }

ImagePtr ship_backdrop(int model) {
    const int S = 512;
    auto img = std::make_unique<Image>(S, S);
    const Style st = style_of(model);
    glow(img->cr, S / 2.0, S / 2.0, S * 0.48, {st.accent.r, st.accent.g, st.accent.b, 0.35f}, 2.5);
    const double k = S / 6.6;
    cairo_save(img->cr);
    ship_space(img->cr, model, S / 2.0, S / 2.0 - global::ships[model].offset * k, k);
    draw_ship(img->cr, model, k);
    cairo_restore(img->cr);
    return img;
}

// Pilot portraits: a framed card with a stylised head of the faction.
ImagePtr portrait(int model) {
    const int W = 300, H = 500;
    auto img = std::make_unique<Image>(W, H);
    cairo_t* cr = img->cr;
    const Style st = style_of(model);
    // Card.
    rounded_rect(cr, 6, 6, W - 12, H - 12, 18);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgba(bg, 0, 0.10, 0.13, 0.18, 0.92);
    cairo_pattern_add_color_stop_rgba(bg, 1, 0.03, 0.04, 0.06, 0.92);
    cairo_set_source(cr, bg);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(bg);
    set_rgba(cr, st.accent, 0.8f);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    glow(cr, W / 2.0, 210, 190, {st.accent.r, st.accent.g, st.accent.b, 0.28f});
    // Scan lines.
    for (int y = 14; y < H - 14; y += 4) {
        line(cr, 12, y, W - 12, y);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.025);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    const double cx = W / 2.0;
    // Shoulders.
    cairo_move_to(cr, 30, H - 14);
    cairo_curve_to(cr, 40, 360, 90, 330, cx, 325);
    cairo_curve_to(cr, W - 90, 330, W - 40, 360, W - 30, H - 14);
    cairo_close_path(cr);
    cairo_pattern_t* sg = cairo_pattern_create_linear(0, 320, 0, H);
    cairo_pattern_add_color_stop_rgba(sg, 0, st.hull_hi.r, st.hull_hi.g, st.hull_hi.b, 1);
    cairo_pattern_add_color_stop_rgba(sg, 1, st.hull_lo.r * 0.5, st.hull_lo.g * 0.5, st.hull_lo.b * 0.5, 1);
    cairo_set_source(cr, sg);
    cairo_fill(cr);
    cairo_pattern_destroy(sg);
    // Collar.
    rounded_rect(cr, cx - 45, 300, 90, 60, 14);
    set_rgba(cr, st.trim);
    cairo_fill(cr);

    cairo_pattern_t* hg = cairo_pattern_create_linear(cx - 80, 100, cx + 80, 300);
    cairo_pattern_add_color_stop_rgba(hg, 0, st.hull_hi.r, st.hull_hi.g, st.hull_hi.b, 1);
    cairo_pattern_add_color_stop_rgba(hg, 1, st.hull_lo.r, st.hull_lo.g, st.hull_lo.b, 1);
    switch (st.faction) {
    case 0:  // a robot head: angular helm with a glowing visor slit
        cairo_move_to(cr, cx - 70, 120);
        cairo_line_to(cr, cx + 70, 120);
        cairo_line_to(cr, cx + 82, 230);
        cairo_line_to(cr, cx + 50, 300);
        cairo_line_to(cr, cx - 50, 300);
        cairo_line_to(cr, cx - 82, 230);
        cairo_close_path(cr);
        cairo_set_source(cr, hg);
        cairo_fill(cr);
        rounded_rect(cr, cx - 62, 180, 124, 26, 8);
        set_rgba(cr, hex(0x120a04));
        cairo_fill(cr);
        glow(cr, cx, 193, 90, {st.accent.r, st.accent.g, st.accent.b, 0.6f});
        rounded_rect(cr, cx - 55 + (model == 3 ? 20 : 0), 187, model == 3 ? 70 : 110, 12, 6);
        set_rgba(cr, st.accent);
        cairo_fill(cr);
        for (int i = 0; i < 5; ++i) {
            line(cr, cx - 30 + i * 15, 240, cx - 30 + i * 15, 280);
            set_rgba(cr, st.trim, 0.9f);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
        break;
    case 1:  // a pilot in a close helmet with a cyan visor
    case 2: {
        ellipse(cr, cx, 200, 78, 98);
        cairo_set_source(cr, hg);
        cairo_fill(cr);
        cairo_move_to(cr, cx - 62, 175);
        cairo_curve_to(cr, cx - 50, 150, cx + 50, 150, cx + 62, 175);
        cairo_curve_to(cr, cx + 58, 225, cx + 30, 245, cx, 248);
        cairo_curve_to(cr, cx - 30, 245, cx - 58, 225, cx - 62, 175);
        cairo_close_path(cr);
        cairo_pattern_t* vg = cairo_pattern_create_linear(cx - 60, 150, cx + 60, 250);
        const RGBA v = st.faction == 1 ? st.accent : hex(0xffb030);
        cairo_pattern_add_color_stop_rgba(vg, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(vg, 0.25, v.r, v.g, v.b, 1);
        cairo_pattern_add_color_stop_rgba(vg, 1, v.r * 0.15, v.g * 0.15, v.b * 0.2, 1);
        cairo_set_source(cr, vg);
        cairo_fill(cr);
        cairo_pattern_destroy(vg);
        // Helmet ridge and stripe.
        line(cr, cx, 104, cx, 150);
        set_rgba(cr, st.faction == 1 ? st.accent : hex(0xf4f8ff), 0.9f);
        cairo_set_line_width(cr, model == 1 || model == 4 ? 6 : 10);
        cairo_stroke(cr);
        break;
    }
    default:  // Xi: a long skull with four eyes
        cairo_move_to(cr, cx, 80);
        cairo_curve_to(cr, cx + 95, 90, cx + 80, 240, cx + 35, 300);
        cairo_curve_to(cr, cx + 15, 320, cx - 15, 320, cx - 35, 300);
        cairo_curve_to(cr, cx - 80, 240, cx - 95, 90, cx, 80);
        cairo_close_path(cr);
        cairo_set_source(cr, hg);
        cairo_fill(cr);
        for (int i = 0; i < 4; ++i) {
            const double ex = cx + (i % 2 ? 1 : -1) * (i < 2 ? 32 : 22);
            const double ey = i < 2 ? 190 : 225;
            const double r = i < 2 ? 13 : 8;
            glow(cr, ex, ey, r * 3.5, {st.accent.r, st.accent.g, st.accent.b, 0.55f});
            ellipse(cr, ex, ey, r, r * 0.6);
            set_rgba(cr, model == 6 ? st.accent : hex(0xff60c0));
            cairo_fill(cr);
        }
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, cx + side * 10, 100);
            cairo_curve_to(cr, cx + side * 50, 130, cx + side * 60, 160, cx + side * 45, 175);
            set_rgba(cr, st.accent, 0.5f);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
        }
        break;
    }
    cairo_pattern_destroy(hg);
    // What tells the two pilots of a faction apart.
    switch (model) {
    case 0:  // a knight's crest
        cairo_move_to(cr, cx - 10, 120);
        cairo_line_to(cr, cx - 4, 70);
        cairo_line_to(cr, cx + 4, 70);
        cairo_line_to(cr, cx + 10, 120);
        cairo_close_path(cr);
        set_rgba(cr, st.accent);
        cairo_fill(cr);
        break;
    case 3:  // an antenna mast
        line(cr, cx + 50, 122, cx + 62, 60);
        set_rgba(cr, st.hull_hi);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        glow(cr, cx + 62, 60, 12, {st.accent.r, st.accent.g, st.accent.b, 1});
        break;
    case 1:  // cheek stripes
        for (int side = -1; side <= 1; side += 2) {
            line(cr, cx + side * 66, 210, cx + side * 52, 260);
            set_rgba(cr, st.accent);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        }
        break;
    case 2:  // a red slash across the helmet
        line(cr, cx - 70, 150, cx - 20, 115);
        set_rgba(cr, hex(0xe03030));
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
        break;
    case 4:  // rank chevrons on the shoulder
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, 60, 390 + i * 14);
            cairo_line_to(cr, 80, 378 + i * 14);
            cairo_line_to(cr, 100, 390 + i * 14);
            set_rgba(cr, hex(0xffc040));
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        }
        break;
    case 5:  // gold wings on the helmet
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, cx + side * 74, 190);
            cairo_curve_to(cr, cx + side * 100, 170, cx + side * 110, 140, cx + side * 112, 120);
            cairo_curve_to(cr, cx + side * 96, 140, cx + side * 88, 150, cx + side * 76, 160);
            cairo_close_path(cr);
            set_rgba(cr, hex(0xffc040));
            cairo_fill(cr);
        }
        break;
    default:
        break;
    }
    // Faction stripe at the foot of the card.
    rounded_rect(cr, 24, H - 40, W - 48, 8, 4);
    set_rgba(cr, st.accent, 0.9f);
    cairo_fill(cr);
    return img;
}

// Seamless strip of bright ship silhouettes flying right, each with an
// engine trail (2048 x 248, aspect 8.26 like both of its draw sizes).
ImagePtr bg_ships() {
    const int W = 2048, H = 248;
    auto img = std::make_unique<Image>(W, H);
    cairo_t* cr = img->cr;
    const int count = 11;
    for (int i = 0; i < count; ++i) {
        const int model = (i * 3 + 1) % 8;
        const double x = (i + 0.5) * W / count + (hash01(i, 1) - 0.5) * 80;
        const double y = 36 + hash01(i, 2) * (H - 72);
        const double k = 11 + hash01(i, 3) * 13;
        const double bright = 0.55 + 0.45 * hash01(i, 4);
        const std::vector<Pt> hull = outline(model);
        for (int wrap = -1; wrap <= 1; ++wrap) {
            const double ox = x + wrap * W;
            // Trail from the ship's tail.
            const double tail = ox + back_y(hull) * k;
            cairo_pattern_t* g = cairo_pattern_create_linear(tail, 0, tail - 9 * k, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, 0.7, 0.95, 1.0, 0.55 * bright);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.7, 0.95, 1.0, 0.0);
            cairo_set_source(cr, g);
            cairo_rectangle(cr, tail - 9 * k, y - 0.22 * k, 9 * k, 0.44 * k);
            cairo_fill(cr);
            cairo_pattern_destroy(g);

            cairo_save(cr);
            cairo_translate(cr, ox, y);
            cairo_rotate(cr, M_PI / 2);  // nose to the right
            cairo_scale(cr, k, -k);
            hull_path(cr, hull, model >= 6);
            cairo_pattern_t* f = cairo_pattern_create_linear(-2, 0, 2, 0);
            cairo_pattern_add_color_stop_rgba(f, 0, 0.95, 0.98, 1.0, bright);
            cairo_pattern_add_color_stop_rgba(f, 1, 0.6, 0.78, 0.92, bright);
            cairo_set_source(cr, f);
            cairo_fill(cr);
            cairo_pattern_destroy(f);
            std::vector<Pt> inset;
            for (const Pt& q : hull) inset.push_back({q.x * 0.7, q.y * 0.75});
            hull_path(cr, inset, model >= 6);
            cairo_set_source_rgba(cr, 0.2, 0.3, 0.4, 0.5 * bright);
            cairo_set_line_width(cr, 1.5 / k);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    return img;
}

}  // namespace

void add_ship_art(Registry& r) {
    make_ships();  // before any worker thread reads the table
    for (int m = 0; m < 8; ++m) {
        const std::string n = std::to_string(m);
        r.images["ship" + n] = [m] { return ship_sprite(m); };
        r.images["ship" + n + "shadow"] = [m] { return ship_halo(m); };
        r.images["ship" + n + "shadow2"] = [m] { return ship_shadow(m); };
        r.images["ship" + n + "_backdrop"] = [m] { return ship_backdrop(m); };
        r.images["char" + n] = [m] { return portrait(m); };
    }
    r.images["bg_ships"] = bg_ships;
}

}  // namespace assetgen
