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

// The faction look of each model. Values are chosen so that every hull reads
// on the dark and the light floors alike: a mid-tone body, a dark edge line
// and a light rim inside it.
struct Style {
    RGBA hull_hi, hull_lo, trim, accent, glass, rim;
    int faction;  // 0 Order, 1 Dentai, 2 Royal Space Force, 3 Xi
};

Style style_of(int model) {
    switch (model) {
    case 0:
    case 3:  // THE ORDER OF MAGNITUDE: gunmetal, heavy plates, orange sensors
        return {hex(0xb4bcc6), hex(0x56606c), hex(0x1c2026), hex(0xff8a1e), hex(0xffb050), hex(0xe6ecf2), 0};
    case 1:
    case 2:  // THE DENTAI: pale blue-grey, sleek, cyan lights
        return {hex(0xc8d6e2), hex(0x5c6e84), hex(0x1e2632), hex(0x28e0ff), hex(0x60f0ff), hex(0xf4fbff), 1};
    case 4:
    case 5:  // THE ROYAL SPACE FORCE: steel blue, white stripes, amber
        return {hex(0xa8c0dc), hex(0x47648a), hex(0x16223a), hex(0xffc040), hex(0x7fd8ff), hex(0xe8f2ff), 2};
    default:  // THE XI: violet carapace, green bioluminescence
        return {hex(0xc8a4ec), hex(0x74529c), hex(0x1c1028), hex(0x6bff9a), hex(0xc070ff), hex(0xe6d4ff), 3};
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

// Corner radius of a model's hull: the Xi grow rounded carapaces, the others
// have slightly softened metal corners.
double corner_radius(int model) { return model >= 6 ? 0.55 : 0.1; }

// Hull path in ship units (y up): the outline with every convex corner
// rounded off inside it, so that nothing is drawn where shots pass; concave
// corners stay sharp for the same reason.
void hull_path(cairo_t* cr, const std::vector<Pt>& p, double radius, double scale = 1.0) {
    cairo_new_path(cr);
    const size_t n = p.size();
    auto P = [&](size_t i) { Pt q = p[i % n]; return Pt{q.x * scale, q.y * scale}; };
    double area = 0;
    for (size_t i = 0; i < n; ++i) area += P(i).x * P(i + 1).y - P(i + 1).x * P(i).y;
    for (size_t i = 0; i < n; ++i) {
        const Pt a = P(i + n - 1), v = P(i), b = P(i + 1);
        const double ax = a.x - v.x, ay = a.y - v.y, bx = b.x - v.x, by = b.y - v.y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        const double turn = (v.x - a.x) * (b.y - v.y) - (v.y - a.y) * (b.x - v.x);
        const double r = std::min({radius * scale, 0.45 * la, 0.45 * lb});
        if (turn * area <= 0 || r <= 0) {  // concave or straight: keep the corner
            if (i == 0)
                cairo_move_to(cr, v.x, v.y);
            else
                cairo_line_to(cr, v.x, v.y);
            continue;
        }
        const Pt p1{v.x + ax / la * r, v.y + ay / la * r}, p2{v.x + bx / lb * r, v.y + by / lb * r};
        if (i == 0)
            cairo_move_to(cr, p1.x, p1.y);
        else
            cairo_line_to(cr, p1.x, p1.y);
        cairo_curve_to(cr, p1.x + (v.x - p1.x) * 0.55, p1.y + (v.y - p1.y) * 0.55, p2.x + (v.x - p2.x) * 0.55,
                       p2.y + (v.y - p2.y) * 0.55, p2.x, p2.y);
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

// Soft metal mottling for the large renderings only: a few octaves of value
// noise at a scale of several pixels.
cairo_surface_t* noise_surface(int size, uint32_t seed) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = fbm(x / 24.0f, y / 24.0f, seed, 4);
            const float streak = noise(x / 90.0f, y / 5.0f, seed + 7);  // brushed metal
            const float v = clamp01(0.6f * n + 0.4f * streak);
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
// hi -> mid (at `at`) -> lo, and rims it with a line `w` wide.
void canopy(cairo_t* cr, cairo_pattern_t* g, RGBA hi, RGBA mid, double at, RGBA lo, RGBA rim, double w) {
    cairo_pattern_add_color_stop_rgba(g, 0, hi.r, hi.g, hi.b, hi.a);
    cairo_pattern_add_color_stop_rgba(g, at, mid.r, mid.g, mid.b, mid.a);
    cairo_pattern_add_color_stop_rgba(g, 1, lo.r, lo.g, lo.b, lo.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_rgba(cr, rim);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

void stroke(cairo_t* cr, RGBA c, float alpha, double width) {
    set_rgba(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// What every step of drawing a hull needs: its paint, its outline and
// extents, and line widths for the scale it is drawn at. `px` is one pixel in
// ship units; `fine` marks the large art of the selection screen.
struct Hull {
    int model;
    double px;
    bool fine;
    Style st;
    std::vector<Pt> p;
    double radius, fy, by, hw, len, mid;
    double seam, thin;  // line widths in ship units: bold enough for play scale
};

Hull hull_of(int model, double px, bool fine) {
    Hull h{model, px, fine, style_of(model), outline(model), corner_radius(model), 0, 0, 0, 0, 0, 0, 0};
    h.fy = front_y(h.p);
    h.by = back_y(h.p);
    h.hw = half_width(h.p);
    h.len = h.fy - h.by;
    h.mid = (h.fy + h.by) / 2;
    h.seam = fine ? 0.045 : std::max(3.5 * px, 0.08);
    h.thin = fine ? 2 * px : h.seam;
    return h;
}

// Body: its paint and broad shading, and metal grain on the large art.
void shade_hull(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const double fy = h.fy, by = h.by, hw = h.hw;
    // Lit from the upper left, darker towards the right and the tail.
    cairo_pattern_t* g = cairo_pattern_create_linear(-hw, fy, hw, by);
    cairo_pattern_add_color_stop_rgba(g, 0, st.hull_hi.r, st.hull_hi.g, st.hull_hi.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, st.hull_lo.r, st.hull_lo.g, st.hull_lo.b, 1);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Broad shading that rounds the hull: a highlight left of the spine,
    // falling off to both flanks, the far one turned away from the light.
    cairo_pattern_t* side = cairo_pattern_create_linear(-hw, 0, hw, 0);
    cairo_pattern_add_color_stop_rgba(side, 0, 0, 0, 0.03, 0.18);
    cairo_pattern_add_color_stop_rgba(side, 0.38, 1, 1, 1, 0.12);
    cairo_pattern_add_color_stop_rgba(side, 0.55, 0, 0, 0.03, 0.0);
    cairo_pattern_add_color_stop_rgba(side, 1, 0, 0, 0.03, 0.3);
    cairo_set_source(cr, side);
    cairo_paint(cr);
    cairo_pattern_destroy(side);

    if (h.fine) {
        const int grain = 512;
        cairo_surface_t* ns = noise_surface(grain, 11u + h.model);
        cairo_save(cr);
        cairo_scale(cr, 6.6 / grain, 6.6 / grain);
        cairo_translate(cr, -grain / 2.0, -grain / 2.0);
        cairo_set_source_surface(cr, ns, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOFT_LIGHT);
        cairo_paint_with_alpha(cr, 0.5);
        cairo_restore(cr);
        cairo_surface_destroy(ns);
    }
}

void draw_plate_seams(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const double by = h.by, hw = h.hw, len = h.len, fy = h.fy, px = h.px, thin = h.thin;
    const bool fine = h.fine;
    // Plate seams across the hull; the large art adds seams along it,
    // rivet rows and vents.
    for (int k = 1; k <= 3; ++k) {
        const double y = by + len * k / 4.0;
        line(cr, -hw, y, hw, y);
        stroke(cr, st.trim, 0.45f, thin);
        if (!fine) continue;
        line(cr, -hw, y - 2.5 * px, hw, y - 2.5 * px);
        stroke(cr, st.hull_hi, 0.4f, thin);
        for (double x = -hw + 0.1; x < hw; x += 0.18) {
            cairo_arc(cr, x, y + 0.06, 1.8 * px, 0, 2 * M_PI);
            set_rgba(cr, st.trim, 0.45f);
            cairo_fill(cr);
        }
    }
    if (fine) {
        for (int s = -1; s <= 1; s += 2) {
            line(cr, s * hw * 0.45, fy, s * hw * 0.45, by);
            stroke(cr, st.trim, 0.35f, thin);
            for (int v = 0; v < 4; ++v) {
                const double y = by + len * 0.12 + v * 0.09;
                line(cr, s * hw * 0.18, y, s * hw * 0.36, y);
                stroke(cr, hex(0x0a0c10), 0.55f, 3 * px);
            }
        }
    }
}

// The faction's paint: plates, lines, canopies and lights.
void paint_faction(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const std::vector<Pt>& p = h.p;
    const double fy = h.fy, by = h.by, hw = h.hw, len = h.len, mid = h.mid;
    const double radius = h.radius, seam = h.seam, thin = h.thin;
    const bool fine = h.fine;
    switch (st.faction) {
    case 0: {  // Order: a heavy armour plate, bolted, with a sensor bar
        hull_path(cr, p, radius, 0.62);
        set_rgba(cr, st.hull_lo, 0.6f);
        cairo_fill_preserve(cr);
        stroke(cr, st.trim, 0.85f, seam);
        for (int s = -1; s <= 1; s += 2) {
            line(cr, s * hw * 0.35, by + 0.3, s * hw * 0.75, mid);
            stroke(cr, st.trim, 0.8f, seam);
            for (int r = 0; r < 3; ++r) {
                cairo_arc(cr, s * hw * 0.55, by + 0.55 + r * len * 0.2, fine ? 0.06 : 0.09, 0, 2 * M_PI);
                set_rgba(cr, st.rim, 0.9f);
                cairo_fill(cr);
            }
        }
        rounded_rect(cr, -0.6, fy - 0.8, 1.2, 0.3, 0.12);
        set_rgba(cr, hex(0x100c08));
        cairo_fill(cr);
        glow(cr, 0, fy - 0.65, 0.7, {st.accent.r, st.accent.g, st.accent.b, 0.45f});
        rounded_rect(cr, -0.48, fy - 0.72, 0.96, 0.14, 0.07);
        set_rgba(cr, st.accent);
        cairo_fill(cr);
        break;
    }
    case 1: {  // Dentai: swept cyan lines and a long canopy
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, s * 0.25, fy - 0.4);
            cairo_curve_to(cr, s * 0.5, mid, s * hw * 0.8, by + 0.6, s * hw * 0.95, by + 0.35);
            stroke(cr, st.accent, 0.95f, 0.12);
            cairo_move_to(cr, s * 0.45, by + 0.2);
            cairo_line_to(cr, s * hw * 0.6, mid - 0.3);
            stroke(cr, st.trim, 0.6f, thin);
        }
        ellipse(cr, 0, fy - len * 0.33, 0.3, len * 0.17);
        canopy(cr, cairo_pattern_create_linear(-0.3, fy, 0.3, fy - len * 0.5), {0.8f, 1, 1, 1},
               {st.glass.r * 0.5f, st.glass.g * 0.5f, st.glass.b * 0.6f, 1}, 0.4, {0.02f, 0.1f, 0.15f, 1}, st.trim,
               seam);
        break;
    }
    case 2: {  // Royal Space Force: white stripes, a bubble canopy and roundels
        for (int s = -1; s <= 1; s += 2) {
            line(cr, s * 0.22, fy - 0.3, s * 0.22, by + 0.2);
            stroke(cr, hex(0xf4f8ff), 0.9f, 0.13);
            cairo_arc(cr, s * hw * 0.62, mid - 0.15, 0.26, 0, 2 * M_PI);
            set_rgba(cr, hex(0x16223a));
            cairo_fill(cr);
            cairo_arc(cr, s * hw * 0.62, mid - 0.15, 0.18, 0, 2 * M_PI);
            set_rgba(cr, st.accent);
            cairo_fill(cr);
            cairo_arc(cr, s * hw * 0.62, mid - 0.15, 0.08, 0, 2 * M_PI);
            set_rgba(cr, hex(0xf4f8ff));
            cairo_fill(cr);
        }
        ellipse(cr, 0, fy - len * 0.3, 0.34, 0.46);
        canopy(cr, cairo_pattern_create_radial(-0.1, fy - len * 0.25, 0.02, 0, fy - len * 0.3, 0.5), {0.9f, 1, 1, 1},
               {st.glass.r * 0.6f, st.glass.g * 0.6f, st.glass.b * 0.8f, 1}, 0.35, {0.03f, 0.08f, 0.18f, 1}, st.trim,
               seam);
        break;
    }
    default: {  // Xi: carapace segments, glowing veins and nodes
        for (int s = 1; s <= 4; ++s) {
            const double y = by + len * s / 5.0;
            cairo_move_to(cr, -hw, y - 0.25);
            cairo_curve_to(cr, -hw * 0.4, y + 0.15, hw * 0.4, y + 0.15, hw, y - 0.25);
            stroke(cr, st.trim, 0.6f, seam);
        }
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, 0, fy - 0.5);
            cairo_curve_to(cr, s * 0.6, mid + 0.3, s * hw * 0.3, mid - 0.5, s * hw * 0.8, by + 0.5);
            stroke(cr, st.accent, 0.85f, 0.09);
            glow(cr, s * hw * 0.42, mid - 0.2, 0.4, {st.accent.r, st.accent.g, st.accent.b, 0.8f});
            cairo_arc(cr, s * hw * 0.42, mid - 0.2, 0.12, 0, 2 * M_PI);
            set_rgba(cr, hex(0xe8ffe8));
            cairo_fill(cr);
        }
        ellipse(cr, 0, fy - len * 0.3, 0.26, 0.42);
        cairo_pattern_t* cg = cairo_pattern_create_radial(0, fy - len * 0.27, 0.02, 0, fy - len * 0.3, 0.45);
        cairo_pattern_add_color_stop_rgba(cg, 0, 1.0, 0.9, 1.0, 1);
        cairo_pattern_add_color_stop_rgba(cg, 0.45, st.glass.r, st.glass.g, st.glass.b, 1);
        cairo_pattern_add_color_stop_rgba(cg, 1, 0.25, 0.05, 0.4, 1);
        cairo_set_source(cr, cg);
        cairo_fill(cr);
        cairo_pattern_destroy(cg);
        break;
    }
    }
}

// Each model's own marking, bold enough to tell apart at play scale the
// two models that share a faction's paint.
void draw_model_marking(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const double fy = h.fy, by = h.by, len = h.len, mid = h.mid;
    switch (h.model) {
    case 0:  // twin orange stripes down the whole hull, either side of the spine
        for (int s = -1; s <= 1; s += 2) {
            line(cr, s * 0.36, fy - 1.0, s * 0.36, by + 0.45);
            stroke(cr, st.accent, 0.95f, 0.17);
        }
        break;
    case 3: {  // a gun turret amidships, its barrel run out to the muzzle
        const double ty = mid - 0.15;
        cairo_arc(cr, 0, ty, 0.72, 0, 2 * M_PI);
        set_rgba(cr, st.trim);
        cairo_fill(cr);
        rounded_rect(cr, -0.13, ty, 0.26, fy - 0.25 - ty, 0.08);
        set_rgba(cr, st.trim);
        cairo_fill_preserve(cr);
        set_rgba(cr, hex(0xd8dee6));
        cairo_set_line_width(cr, 0.09);
        cairo_stroke(cr);
        cairo_arc(cr, 0, ty, 0.56, 0, 2 * M_PI);
        cairo_pattern_t* dome = cairo_pattern_create_radial(-0.2, ty + 0.2, 0.05, 0, ty, 0.6);
        cairo_pattern_add_color_stop_rgba(dome, 0, 0.92, 0.94, 0.97, 1);
        cairo_pattern_add_color_stop_rgba(dome, 1, st.hull_lo.r, st.hull_lo.g, st.hull_lo.b, 1);
        cairo_set_source(cr, dome);
        cairo_fill(cr);
        cairo_pattern_destroy(dome);
        cairo_arc(cr, 0, ty, 0.56, 0, 2 * M_PI);
        stroke(cr, st.accent, 0.95f, 0.12);
        break;
    }
    case 4:  // red wingtips with a white band inboard of them
        for (int s = -1; s <= 1; s += 2) {
            cairo_rectangle(cr, s > 0 ? 1.45 : -2.4, by - 0.2, 0.95, len + 0.4);
            set_rgba(cr, hex(0xe0362c));
            cairo_fill(cr);
            cairo_rectangle(cr, s > 0 ? 1.17 : -1.45, by - 0.2, 0.28, len + 0.4);
            set_rgba(cr, hex(0xf4f8ff));
            cairo_fill(cr);
        }
        break;
    case 5:  // a broad amber chevron pointing to the nose
        cairo_move_to(cr, -1.25, by + 0.55);
        cairo_line_to(cr, 0, mid + 0.95);
        cairo_line_to(cr, 1.25, by + 0.55);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        stroke(cr, st.accent, 1.0f, 0.3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    default:
        break;
    }
}

// The spine, the nozzles and the navigation lights.
void draw_fittings(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const std::vector<Pt>& p = h.p;
    const CShip& ship = global::ships[h.model];
    const double fy = h.fy, by = h.by, thin = h.thin;
    // Spine.
    line(cr, 0, fy - 0.2, 0, by + 0.2);
    stroke(cr, st.trim, 0.35f, thin);

    // Nozzles at the exhausts (stored mirrored), inside the hull.
    for (int e = 0; e < 2; ++e) {
        const double ex = -ship.exh[e].x, ey = -ship.exh[e].y;
        rounded_rect(cr, ex - 0.22, ey - 0.14, 0.44, 0.36, 0.09);
        set_rgba(cr, hex(0x15181c));
        cairo_fill(cr);
        ellipse(cr, ex, ey - 0.02, 0.15, 0.09);
        set_rgba(cr, hex(0xffb060));
        cairo_fill(cr);
    }

    // Navigation lights just inside the widest points: red to port, green to starboard.
    if (st.faction != 3) {
        for (int s = -1; s <= 1; s += 2) {
            Pt q = {0, 0};
            for (const Pt& c : p)
                if (c.x * s > q.x * s + 1e-3 || (std::fabs(c.x - q.x) < 1e-3 && c.y > q.y))
                    q = c;  // the widest point on this side, the foremost of equals
            const double x = q.x * 0.8, y = q.y - 0.08;
            const RGBA c = q.x < 0 ? hex(0xff3030) : hex(0x30ff70);
            glow(cr, x, y, 0.3, {c.r, c.g, c.b, 0.8f});
            cairo_arc(cr, x, y, 0.08, 0, 2 * M_PI);
            set_rgba(cr, mix(c, hex(0xffffff), 0.6f));
            cairo_fill(cr);
        }
    }
}

void draw_edge(cairo_t* cr, const Hull& h) {
    const Style& st = h.st;
    const std::vector<Pt>& p = h.p;
    const double px = h.px, radius = h.radius;
    const bool fine = h.fine;
    // The edge: a light rim inside a dark line, both inside the outline and
    // each about a screen pixel wide in play at 768 lines: the line keeps
    // pale hulls apart from the light floors, the rim dark hulls from the
    // dark ones.
    const double edge = fine ? 5 * px : std::max(4.5 * px, 0.11), rim = fine ? 7 * px : std::max(5.0 * px, 0.13);
    hull_path(cr, p, radius);
    stroke(cr, st.rim, 0.95f, 2 * (edge + rim));
    if (fine) {
        // A specular line along the lit edge.
        cairo_save(cr);
        cairo_translate(cr, 0.6 * edge, -0.6 * edge);
        hull_path(cr, p, radius);
        cairo_restore(cr);
        stroke(cr, hex(0xffffff), 0.5f, 2 * px);
    }
    hull_path(cr, p, radius);
    stroke(cr, st.trim, 0.95f, 2 * edge);
}

// Draws ship `model` in the current ship space (see ship_space), all of it
// inside the collision outline. `px` is one pixel in ship units. The play
// sprite (`fine` false) is seen at a quarter of its size: its lines are at
// least 3 px wide and it carries no grain. The large art of the selection
// screen (`fine` true) adds thin panel lines, rivets and metal grain.
void draw_ship(cairo_t* cr, int model, double px, bool fine) {
    const Hull h = hull_of(model, px, fine);
    cairo_save(cr);
    hull_path(cr, h.p, h.radius);
    cairo_clip(cr);
    shade_hull(cr, h);
    draw_plate_seams(cr, h);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    paint_faction(cr, h);
    draw_model_marking(cr, h);
    draw_fittings(cr, h);
    draw_edge(cr, h);
    cairo_restore(cr);  // clip
}

ImagePtr ship_sprite(int model) {
    const int S = 256;
    auto img = std::make_unique<Image>(S, S);
    const double k = S / 6.0;
    cairo_save(img->cr);
    ship_space(img->cr, model, S / 2.0, S / 2.0, k);
    draw_ship(img->cr, model, 1.0 / k, false);
    cairo_restore(img->cr);
    clear_border(*img, 3);
    return img;
}

// The white silhouette of a ship in an S x S image covering `units` world
// units, grown by a band of `grow` units, softened by `blur` px; its corners
// rounded by `radius` units.
ImagePtr silhouette(int model, int S, double units, double grow, int blur, double radius) {
    auto img = std::make_unique<Image>(S, S);
    cairo_t* cr = img->cr;
    cairo_save(cr);
    ship_space(cr, model, S / 2.0, S / 2.0, S / units);
    hull_path(cr, outline(model), radius);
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

// Outline halo: the collision outline grown by a soft band, on the sprite's
// quad, so that it encloses everything a shot can hit.
ImagePtr ship_halo(int model) { return silhouette(model, 256, 6.0, 0.21, 3, 0.0); }

// Drop shadow: the hull at the ship's own size within the smaller quad.
ImagePtr ship_shadow(int model) { return silhouette(model, 128, 4.6, 0.0, 2, corner_radius(model)); }

// The large art of the selection screen: the same hull at four times the
// sprite's resolution with its fine detail, over a faction-coloured glow.
ImagePtr ship_backdrop(int model) {
    const int S = 1024;
    auto img = std::make_unique<Image>(S, S);
    const Style st = style_of(model);
    glow(img->cr, S / 2.0, S / 2.0, S * 0.48, {st.accent.r, st.accent.g, st.accent.b, 0.35f}, 2.5);
    const double k = S / 6.6;
    cairo_save(img->cr);
    ship_space(img->cr, model, S / 2.0, S / 2.0 - global::ships[model].offset * k, k);
    draw_ship(img->cr, model, 1.0 / k, true);
    cairo_restore(img->cr);
    return img;
}

// Pilot portraits: a framed card with a bust of the pilot. Every pilot has a
// head or helmet of their own; all are lit from the upper left with a rim
// light of the faction's colour from behind, and wear its insignia.

// Fills the current path lit from the upper left (hi to lo), then lays a rim
// light of `rim` along its right edge and a dark outline; the path is used up.
void lit_fill(cairo_t* cr, double x0, double y0, double x1, double y1, RGBA hi, RGBA lo, RGBA rim) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, hi.r, hi.g, hi.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, lo.r, lo.g, lo.b, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_append_path(cr, path);
    cairo_clip(cr);
    cairo_append_path(cr, path);
    cairo_pattern_t* r = cairo_pattern_create_linear(x0 + (x1 - x0) * 0.55, 0, x1, 0);
    cairo_pattern_add_color_stop_rgba(r, 0, rim.r, rim.g, rim.b, 0);
    cairo_pattern_add_color_stop_rgba(r, 1, rim.r, rim.g, rim.b, 0.95);
    cairo_set_source(cr, r);
    cairo_set_line_width(cr, 14);
    cairo_stroke(cr);
    cairo_pattern_destroy(r);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0.02, 0.03, 0.05, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

// The faction's insignia, centred at (x, y), about 2r across.
void insignia(cairo_t* cr, int faction, double x, double y, double r, RGBA accent) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    switch (faction) {
    case 0:  // a hexagonal nut around a dot
        for (int i = 0; i < 6; ++i) {
            const double a = M_PI / 6 + i * M_PI / 3;
            if (i == 0)
                cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
            else
                cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_arc_negative(cr, 0, 0, r * 0.45, 2 * M_PI, 0);
        set_rgba(cr, accent);
        cairo_fill(cr);
        break;
    case 1:  // two chevrons
        for (int i = 0; i < 2; ++i) {
            cairo_move_to(cr, -r, -r * 0.1 + i * r * 0.7);
            cairo_line_to(cr, 0, -r * 0.8 + i * r * 0.7);
            cairo_line_to(cr, r, -r * 0.1 + i * r * 0.7);
            set_rgba(cr, accent);
            cairo_set_line_width(cr, r * 0.32);
            cairo_stroke(cr);
        }
        break;
    case 2:  // a roundel
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        set_rgba(cr, hex(0x16223a));
        cairo_fill(cr);
        cairo_arc(cr, 0, 0, r * 0.78, 0, 2 * M_PI);
        set_rgba(cr, accent);
        cairo_fill(cr);
        cairo_arc(cr, 0, 0, r * 0.36, 0, 2 * M_PI);
        set_rgba(cr, hex(0xf4f8ff));
        cairo_fill(cr);
        break;
    default:  // three lobes around an eye
        for (int i = 0; i < 3; ++i) {
            const double a = -M_PI / 2 + i * 2 * M_PI / 3;
            ellipse(cr, r * 0.5 * std::cos(a), r * 0.5 * std::sin(a), r * 0.42, r * 0.42);
            set_rgba(cr, accent, 0.9f);
            cairo_fill(cr);
        }
        cairo_arc(cr, 0, 0, r * 0.22, 0, 2 * M_PI);
        set_rgba(cr, hex(0x0c0614));
        cairo_fill(cr);
        break;
    }
    cairo_restore(cr);
}

// How a human pilot looks: skin, hair and eye colours, the head's size,
// the jaw from pointed (0) to square (1), and the hair and facial hair.
struct FaceLook {
    RGBA skin, hair, eyes;
    double w, h;  // head width and brow-to-chin height
    double jaw;
    double brow;  // eyebrow weight in px
    int hair_style;  // 0 hidden under headgear, 1 short crop, 2 bob with a fringe
    bool moustache = false;
    bool lined = false;  // creases of age round the eyes and mouth
    bool lashes = false;  // dark lashes and coloured lips
};

// Radial shade: colour c at (x, y), fading out by radius r.
void shade_spot(cairo_t* cr, double x, double y, double rx, double ry, RGBA c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// The eyes of a face: white, iris, pupil and a catch light under a dark
// upper lid, and the brows.
void face_eyes(cairo_t* cr, double cx, double top, const FaceLook& f) {
    const double w = f.w, h = f.h;
    for (int side = -1; side <= 1; side += 2) {
        const double ex = cx + side * w * 0.2, ey = top + h * 0.35;
        ellipse(cr, ex, ey, w * 0.09, h * 0.04);
        set_rgba(cr, hex(0xf2ece4));
        cairo_fill(cr);
        cairo_save(cr);
        ellipse(cr, ex, ey, w * 0.09, h * 0.04);
        cairo_clip(cr);
        cairo_arc(cr, ex + 1, ey + 1, h * 0.034, 0, 2 * M_PI);
        set_rgba(cr, f.eyes);
        cairo_fill(cr);
        cairo_arc(cr, ex + 1, ey + 1, h * 0.016, 0, 2 * M_PI);
        set_rgba(cr, hex(0x080604));
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_arc(cr, ex - 2, ey - 2, 2.2, 0, 2 * M_PI);
        set_rgba(cr, hex(0xffffff), 0.9f);
        cairo_fill(cr);
        cairo_move_to(cr, ex - w * 0.1, ey + 1);
        cairo_curve_to(cr, ex - w * 0.05, ey - h * 0.06, ex + w * 0.05, ey - h * 0.06, ex + w * 0.1, ey);
        stroke(cr, hex(0x1a0c08), 0.95f, f.lashes ? 4.5 : 3);
        if (f.lashes) {  // a flick at the outer corner
            cairo_move_to(cr, ex + side * w * 0.085, ey - h * 0.01);
            cairo_line_to(cr, ex + side * w * 0.13, ey - h * 0.04);
            stroke(cr, hex(0x1a0c08), 0.95f, 3);
        }
        // Brow.
        cairo_move_to(cr, ex - side * w * 0.1, ey - h * 0.08);
        cairo_curve_to(cr, ex - side * w * 0.02, ey - h * 0.12, ex + side * w * 0.06, ey - h * 0.12, ex + side * w * 0.12, ey - h * 0.08);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        stroke(cr, f.hair, 1.0f, f.brow);
    }
}

// The hair of a face, by its style (none shows under headgear).
void face_hair(cairo_t* cr, double cx, double top, const FaceLook& f, RGBA rim) {
    const double w = f.w, h = f.h;
    if (f.hair_style == 1) {  // a short crop with a side parting
        cairo_move_to(cr, cx - w * 0.53, top + h * 0.22);
        cairo_curve_to(cr, cx - w * 0.6, top - h * 0.66, cx + w * 0.6, top - h * 0.66, cx + w * 0.53, top + h * 0.22);
        cairo_curve_to(cr, cx + w * 0.45, top + h * 0.02, cx + w * 0.2, top - h * 0.04, cx - w * 0.15, top - h * 0.02);
        cairo_curve_to(cr, cx - w * 0.35, top - h * 0.02, cx - w * 0.47, top + h * 0.05, cx - w * 0.53, top + h * 0.22);
        cairo_close_path(cr);
        lit_fill(cr, cx - w * 0.6, top - h * 0.35, cx + w * 0.6, top + h * 0.2, mix(f.hair, hex(0xffffff), 0.18f), f.hair, rim);
    } else if (f.hair_style == 2) {  // a bob to the jaw with a swept fringe
        cairo_move_to(cr, cx - w * 0.58, top + h * 0.72);
        cairo_curve_to(cr, cx - w * 0.74, top - h * 0.88, cx + w * 0.74, top - h * 0.88, cx + w * 0.58, top + h * 0.72);
        cairo_line_to(cr, cx + w * 0.46, top + h * 0.7);
        cairo_curve_to(cr, cx + w * 0.5, top + h * 0.3, cx + w * 0.4, top + h * 0.1, cx + w * 0.1, top + h * 0.12);
        cairo_curve_to(cr, cx - w * 0.2, top + h * 0.14, cx - w * 0.4, top + h * 0.05, cx - w * 0.46, top + h * 0.3);
        cairo_line_to(cr, cx - w * 0.46, top + h * 0.7);
        cairo_close_path(cr);
        lit_fill(cr, cx - w * 0.7, top - h * 0.4, cx + w * 0.7, top + h * 0.7, mix(f.hair, hex(0xffffff), 0.2f), f.hair, rim);
    }
}

// A human face from brow to chin, centred on cx, lit from the upper left:
// ears, a modelled head, eyes with lids and irises, brows, a shaded nose,
// lips, and the hair.
void face(cairo_t* cr, double cx, double top, const FaceLook& f, RGBA rim) {
    const double w = f.w, h = f.h;
    const RGBA shadow = mix(f.skin, hex(0x2a0e08), 0.45f), deep = mix(f.skin, hex(0x1a0804), 0.7f);
    // Ears.
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * w * 0.5, top + h * 0.4, w * 0.07, h * 0.13);
        set_rgba(cr, side < 0 ? f.skin : shadow);
        cairo_fill_preserve(cr);
        set_rgba(cr, deep, 0.8f);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // The head: full temples, cheekbones, then the jaw down to the chin.
    const double jaw_x = w * (0.2 + 0.2 * f.jaw), jaw_y = top + h * (0.8 + 0.06 * f.jaw);
    cairo_move_to(cr, cx - w * 0.5, top - h * 0.05);
    cairo_curve_to(cr, cx - w * 0.52, top + h * 0.35, cx - w * 0.5, top + h * 0.55, cx - jaw_x - w * 0.06, jaw_y - h * 0.06);
    cairo_curve_to(cr, cx - jaw_x, jaw_y + h * 0.02, cx - w * 0.14, top + h, cx, top + h);
    cairo_curve_to(cr, cx + w * 0.14, top + h, cx + jaw_x, jaw_y + h * 0.02, cx + jaw_x + w * 0.06, jaw_y - h * 0.06);
    cairo_curve_to(cr, cx + w * 0.5, top + h * 0.55, cx + w * 0.52, top + h * 0.35, cx + w * 0.5, top - h * 0.05);
    cairo_curve_to(cr, cx + w * 0.48, top - h * 0.5, cx - w * 0.48, top - h * 0.5, cx - w * 0.5, top - h * 0.05);
    cairo_close_path(cr);
    cairo_path_t* head = cairo_copy_path(cr);
    lit_fill(cr, cx - w * 0.5, top, cx + w * 0.6, top + h, mix(f.skin, hex(0xffffff), 0.12f), shadow, rim);
    cairo_save(cr);
    cairo_append_path(cr, head);
    cairo_clip(cr);
    // Modelling: shadow under the cheekbones and on the far side, a warm
    // cheek, the eye sockets.
    shade_spot(cr, cx + w * 0.34, top + h * 0.62, w * 0.22, h * 0.22, {shadow.r, shadow.g, shadow.b, 0.55f});
    shade_spot(cr, cx - w * 0.3, top + h * 0.62, w * 0.16, h * 0.14, {0.85f, 0.35f, 0.3f, 0.18f});
    for (int side = -1; side <= 1; side += 2)
        shade_spot(cr, cx + side * w * 0.2, top + h * 0.34, w * 0.16, h * 0.09, {shadow.r, shadow.g, shadow.b, 0.6f});
    if (f.lined)
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, cx + side * w * 0.12, top + h * 0.6);
            cairo_curve_to(cr, cx + side * w * 0.2, top + h * 0.68, cx + side * w * 0.2, top + h * 0.76, cx + side * w * 0.16, top + h * 0.8);
            stroke(cr, deep, 0.5f, 2.5);
        }
    cairo_restore(cr);
    cairo_path_destroy(head);
    face_eyes(cr, cx, top, f);
    // Nose: a shadow down its far side, the nostrils and a light on the bridge.
    cairo_move_to(cr, cx + w * 0.04, top + h * 0.38);
    cairo_curve_to(cr, cx + w * 0.06, top + h * 0.5, cx + w * 0.1, top + h * 0.58, cx + w * 0.06, top + h * 0.64);
    stroke(cr, shadow, 0.8f, 4);
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * w * 0.055, top + h * 0.645, w * 0.03, h * 0.014);
        set_rgba(cr, deep, 0.85f);
        cairo_fill(cr);
    }
    line(cr, cx - w * 0.02, top + h * 0.42, cx - w * 0.015, top + h * 0.58);
    stroke(cr, hex(0xffffff), 0.25f, 3);
    // Lips.
    const double my = top + h * 0.78, mw = w * (0.17 + 0.03 * f.jaw);
    cairo_move_to(cr, cx - mw, my);
    cairo_curve_to(cr, cx - mw * 0.4, my + h * 0.045, cx + mw * 0.4, my + h * 0.045, cx + mw, my);
    cairo_curve_to(cr, cx + mw * 0.4, my + h * 0.012, cx - mw * 0.4, my + h * 0.012, cx - mw, my);
    set_rgba(cr, mix(f.skin, hex(0xb03a40), f.lashes ? 0.7f : 0.45f));
    cairo_fill(cr);
    cairo_move_to(cr, cx - mw, my);
    cairo_curve_to(cr, cx - mw * 0.4, my - h * 0.012, cx + mw * 0.4, my - h * 0.012, cx + mw, my);
    stroke(cr, hex(0x3a140e), 0.9f, 2.5);
    if (f.moustache) {
        cairo_move_to(cr, cx - mw * 1.35, my + h * 0.01);
        cairo_curve_to(cr, cx - mw * 0.8, my - h * 0.09, cx - mw * 0.2, my - h * 0.07, cx, my - h * 0.05);
        cairo_curve_to(cr, cx + mw * 0.2, my - h * 0.07, cx + mw * 0.8, my - h * 0.09, cx + mw * 1.35, my + h * 0.01);
        cairo_curve_to(cr, cx + mw * 0.7, my - h * 0.025, cx - mw * 0.7, my - h * 0.025, cx - mw * 1.35, my + h * 0.01);
        set_rgba(cr, f.hair);
        cairo_fill(cr);
    }
    face_hair(cr, cx, top, f, rim);
}

// The pilot's build from the neck down: how broad and how high the
// shoulders sit, and what they wear.
enum class Wear { armour, flightsuit, chassis, jacket, uniform, slim_carapace, heavy_carapace };

struct Build {
    double shoulders;  // half width at the shoulder line
    double top;        // height of the shoulder line
    double slope;      // how far the shoulders fall to the arms
    double neck;       // half width of the neck
    Wear wear;
};

// What the pilot wears over the chest, by the build's kind of wear.
void wear(cairo_t* cr, const Style& st, RGBA rim, const Build& b, double cx, double H) {
    const double sw = b.shoulders, y = b.top;
    switch (b.wear) {
    case Wear::armour:  // great pauldrons and a ridged breastplate
        for (int s = -1; s <= 1; s += 2) {
            cairo_save(cr);
            cairo_translate(cr, cx + s * sw * 0.78, y + b.slope * 0.6);
            cairo_rotate(cr, s * 0.35);
            for (int k = 2; k >= 0; --k) {
                ellipse(cr, 0, k * 16, 52 - k * 6, 30);
                lit_fill(cr, -50, -30, 50, 60, st.hull_hi, st.hull_lo, rim);
            }
            cairo_restore(cr);
        }
        cairo_move_to(cr, cx, y + 20);
        cairo_line_to(cr, cx, H);
        stroke(cr, st.trim, 0.8f, 5);
        cairo_move_to(cr, cx - 60, y + 70);
        cairo_curve_to(cr, cx - 30, y + 95, cx + 30, y + 95, cx + 60, y + 70);
        stroke(cr, st.trim, 0.7f, 4);
        break;
    case Wear::flightsuit:  // a harness over a close suit, piped in the faction's light
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, cx + s * 40, y + 6);
            cairo_line_to(cr, cx + s * 26, H);
            stroke(cr, st.trim, 0.9f, 9);
            cairo_move_to(cr, cx + s * sw * 0.55, y + b.slope * 0.3);
            cairo_curve_to(cr, cx + s * sw * 0.8, y + b.slope + 20, cx + s * (sw + 6), y + b.slope + 80, cx + s * (sw + 16), H);
            stroke(cr, st.accent, 0.9f, 3);
        }
        rounded_rect(cr, cx - 18, y + 90, 36, 26, 6);
        lit_fill(cr, cx - 18, y + 90, cx + 18, y + 116, st.hull_hi, st.trim, rim);
        break;
    case Wear::chassis:  // a boxy frame, neck pistons, a vent grille
        rounded_rect(cr, cx - sw * 0.7, y + 14, sw * 1.4, 80, 10);
        lit_fill(cr, cx - sw * 0.7, y + 14, cx + sw * 0.7, y + 94, st.hull_lo, st.trim, rim);
        for (int k = 0; k < 5; ++k) {
            line(cr, cx - sw * 0.5, y + 30 + k * 12, cx + sw * 0.5, y + 30 + k * 12);
            stroke(cr, hex(0x0a0c10), 0.85f, 4);
        }
        for (int s = -1; s <= 1; s += 2) {
            line(cr, cx + s * (b.neck + 6), y - 60, cx + s * (b.neck + 14), y + 10);
            stroke(cr, st.hull_hi, 1.0f, 7);
            cairo_arc(cr, cx + s * sw * 0.85, y + b.slope + 20, 9, 0, 2 * M_PI);
            set_rgba(cr, st.accent);
            cairo_fill(cr);
        }
        break;
    case Wear::jacket:  // a flight jacket under an orange life vest
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, cx + s * 20, y);
            cairo_line_to(cr, cx + s * 62, y + 60);
            cairo_line_to(cr, cx + s * 58, H);
            cairo_line_to(cr, cx + s * 24, H);
            cairo_close_path(cr);
            lit_fill(cr, cx - 62, y, cx + 62, H, hex(0xffa040), hex(0xa04810), rim);
        }
        line(cr, cx - 60, y + 110, cx + 60, y + 110);
        stroke(cr, st.trim, 0.9f, 8);
        break;
    case Wear::uniform:  // a high collar, epaulettes, a row of ribbons and buttons
        for (int s = -1; s <= 1; s += 2) {
            rounded_rect(cr, cx + (s < 0 ? -sw * 0.95 : sw * 0.45), y + b.slope * 0.4 - 6, sw * 0.5, 18, 6);
            lit_fill(cr, cx - sw, y, cx + sw, y + 30, st.accent, mix(st.accent, hex(0x402000), 0.5f), rim);
            for (int k = 0; k < 5; ++k) {
                const double fx = cx + s * (sw * 0.55 + k * sw * 0.08);
                line(cr, fx, y + b.slope * 0.4 + 12, fx, y + b.slope * 0.4 + 24);
                stroke(cr, st.accent, 0.9f, 3);
            }
        }
        for (int k = 0; k < 3; ++k) {
            cairo_rectangle(cr, cx + 26 + k * 16, y + 56, 14, 8);
            set_rgba(cr, k == 1 ? hex(0xd03030) : (k == 0 ? st.accent : hex(0x3a8ad0)));
            cairo_fill(cr);
        }
        for (int k = 0; k < 3; ++k) {
            cairo_arc(cr, cx, y + 40 + k * 34, 5, 0, 2 * M_PI);
            set_rgba(cr, st.accent);
            cairo_fill(cr);
        }
        cairo_rectangle(cr, cx - b.neck - 6, y - 24, 2 * b.neck + 12, 26);
        lit_fill(cr, cx - b.neck - 6, y - 24, cx + b.neck + 6, y + 2, hex(0x2a3a5a), hex(0x0e1626), rim);
        break;
    case Wear::slim_carapace:  // overlapping sloped plates down a narrow frame
        for (int k = 0; k < 4; ++k) {
            cairo_move_to(cr, cx - sw * (0.5 + 0.12 * k), y + 30 + k * 36);
            cairo_curve_to(cr, cx - 20, y + 52 + k * 36, cx + 20, y + 52 + k * 36, cx + sw * (0.5 + 0.12 * k), y + 30 + k * 36);
            stroke(cr, st.trim, 0.7f, 4);
        }
        cairo_move_to(cr, cx, y + 10);
        cairo_line_to(cr, cx, y + 60);
        stroke(cr, st.accent, 0.8f, 3);
        break;
    case Wear::heavy_carapace:  // a hunched shell with spines along its ridge
        for (int s = -1; s <= 1; s += 2)
            for (int k = 0; k < 3; ++k) {
                const double bx = cx + s * (sw * 0.35 + k * sw * 0.2), by = y + b.slope * (0.15 + 0.3 * k) - 6;
                cairo_move_to(cr, bx - 10, by + 10);
                cairo_line_to(cr, bx + s * 6, by - 26);
                cairo_line_to(cr, bx + 10, by + 10);
                cairo_close_path(cr);
                lit_fill(cr, bx - 10, by - 26, bx + 10, by + 10, st.hull_hi, st.trim, rim);
            }
        for (int s = -1; s <= 1; s += 2) {
            glow(cr, cx + s * sw * 0.5, y + 90, 26, {st.accent.r, st.accent.g, st.accent.b, 0.7f});
            cairo_arc(cr, cx + s * sw * 0.5, y + 90, 7, 0, 2 * M_PI);
            set_rgba(cr, hex(0xe8ffe8));
            cairo_fill(cr);
        }
        break;
    }
}

void body(cairo_t* cr, const Style& st, RGBA rim, const Build& b, RGBA neck_colour, double W, double H) {
    const double cx = W / 2.0, sw = b.shoulders, y = b.top;
    // Neck.
    cairo_rectangle(cr, cx - b.neck, y - 70, 2 * b.neck, 90);
    lit_fill(cr, cx - b.neck, y - 70, cx + b.neck, y + 20, neck_colour, mix(neck_colour, hex(0x000000), 0.5f), rim);
    // Shoulders and chest.
    cairo_move_to(cr, cx - sw - 30, H);
    cairo_curve_to(cr, cx - sw - 20, y + b.slope + 60, cx - sw, y + b.slope, cx - sw * 0.6, y + b.slope * 0.35);
    cairo_curve_to(cr, cx - sw * 0.35, y, cx - b.neck - 10, y, cx, y - 4);
    cairo_curve_to(cr, cx + b.neck + 10, y, cx + sw * 0.35, y, cx + sw * 0.6, y + b.slope * 0.35);
    cairo_curve_to(cr, cx + sw, y + b.slope, cx + sw + 20, y + b.slope + 60, cx + sw + 30, H);
    cairo_close_path(cr);
    const bool xi = b.wear == Wear::slim_carapace || b.wear == Wear::heavy_carapace;
    lit_fill(cr, cx - sw, y, cx + sw, H, xi ? st.hull_hi : mix(st.hull_hi, st.hull_lo, 0.25f),
             mix(st.hull_lo, hex(0x000000), 0.5f), rim);
    wear(cr, st, rim, b, cx, H);
}

// Order: an angular battle helm with a visor slit and a crest
void battle_helm(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA) {
    cairo_move_to(cr, cx - 70, 120);
    cairo_line_to(cr, cx + 70, 120);
    cairo_line_to(cr, cx + 84, 230);
    cairo_line_to(cr, cx + 50, 305);
    cairo_line_to(cr, cx - 50, 305);
    cairo_line_to(cr, cx - 84, 230);
    cairo_close_path(cr);
    lit_fill(cr, cx - 84, 120, cx + 84, 305, st.hull_hi, st.hull_lo, rim);
    rounded_rect(cr, cx - 64, 180, 128, 28, 8);
    set_rgba(cr, hex(0x120a04));
    cairo_fill(cr);
    glow(cr, cx, 194, 90, {st.accent.r, st.accent.g, st.accent.b, 0.6f});
    rounded_rect(cr, cx - 56, 188, 112, 12, 6);
    set_rgba(cr, st.accent);
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        line(cr, cx - 30 + i * 15, 242, cx - 30 + i * 15, 282);
        set_rgba(cr, st.trim, 0.9f);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx - 12, 122);
    cairo_line_to(cr, cx - 5, 62);
    cairo_line_to(cr, cx + 5, 62);
    cairo_line_to(cr, cx + 12, 122);
    cairo_close_path(cr);
    lit_fill(cr, cx - 12, 62, cx + 12, 122, st.accent, mix(st.accent, hex(0x000000), 0.5f), rim);
}

// Order: a round droid dome with one great lens and an antenna
void droid_dome(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA) {
    cairo_arc(cr, cx, 205, 92, 0, 2 * M_PI);
    lit_fill(cr, cx - 92, 113, cx + 92, 297, st.hull_hi, st.hull_lo, rim);
    rounded_rect(cr, cx - 60, 262, 120, 40, 12);
    lit_fill(cr, cx - 60, 262, cx + 60, 302, st.hull_lo, st.trim, rim);
    for (int i = 0; i < 4; ++i) {
        line(cr, cx - 44, 272 + i * 8, cx + 44, 272 + i * 8);
        set_rgba(cr, hex(0x0a0c10), 0.8f);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx + 6, 195, 46, 0, 2 * M_PI);
    set_rgba(cr, hex(0x0c0a08));
    cairo_fill(cr);
    glow(cr, cx + 6, 195, 70, {st.accent.r, st.accent.g, st.accent.b, 0.7f});
    cairo_arc(cr, cx + 6, 195, 24, 0, 2 * M_PI);
    set_rgba(cr, st.accent);
    cairo_fill(cr);
    cairo_arc(cr, cx - 2, 187, 8, 0, 2 * M_PI);
    set_rgba(cr, hex(0xfff4e0));
    cairo_fill(cr);
    line(cr, cx + 60, 138, cx + 84, 58);
    set_rgba(cr, st.hull_hi);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    glow(cr, cx + 84, 58, 16, {st.accent.r, st.accent.g, st.accent.b, 1});
}

// Dentai: Ren, who never shows his face: a sleek helmet, a wraparound visor and a fin
void sealed_helmet(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA) {
    cairo_move_to(cr, cx, 92);
    cairo_curve_to(cr, cx + 96, 96, cx + 96, 250, cx + 56, 300);
    cairo_line_to(cr, cx - 56, 300);
    cairo_curve_to(cr, cx - 96, 250, cx - 96, 96, cx, 92);
    cairo_close_path(cr);
    lit_fill(cr, cx - 96, 92, cx + 96, 300, st.hull_hi, st.hull_lo, rim);
    cairo_move_to(cr, cx - 84, 168);
    cairo_curve_to(cr, cx - 40, 150, cx + 40, 150, cx + 84, 168);
    cairo_curve_to(cr, cx + 80, 222, cx + 40, 236, cx, 238);
    cairo_curve_to(cr, cx - 40, 236, cx - 80, 222, cx - 84, 168);
    cairo_close_path(cr);
    canopy(cr, cairo_pattern_create_linear(cx - 60, 150, cx + 60, 240), {1, 1, 1, 1}, st.accent, 0.3,
           {st.accent.r * 0.12f, st.accent.g * 0.15f, st.accent.b * 0.2f, 1}, st.trim, 3);
    cairo_move_to(cr, cx - 8, 96);
    cairo_curve_to(cr, cx - 6, 60, cx + 20, 40, cx + 40, 36);
    cairo_curve_to(cr, cx + 22, 60, cx + 12, 80, cx + 10, 98);
    cairo_close_path(cr);
    lit_fill(cr, cx - 8, 36, cx + 40, 98, st.accent, mix(st.accent, hex(0x002030), 0.6f), rim);
}

// Dentai: Kaede, an engineer, bare-headed, goggles pushed up, a headset microphone
void engineer_head(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA skin) {
    FaceLook f{skin, hex(0x1a1e2c), hex(0x3a7a5a), 118, 150, 0.15, 4, 2};
    f.lashes = true;
    face(cr, cx, 158, f, rim);
    line(cr, cx - 66, 118, cx + 66, 118);
    stroke(cr, st.trim, 1.0f, 7);
    for (int side = -1; side <= 1; side += 2) {
        cairo_arc(cr, cx + side * 28, 116, 20, 0, 2 * M_PI);
        canopy(cr, cairo_pattern_create_linear(cx + side * 28 - 18, 98, cx + side * 28 + 18, 136), {1, 1, 1, 1},
               st.accent, 0.4, {0.02f, 0.1f, 0.15f, 1}, st.trim, 5);
    }
    cairo_arc(cr, cx - 70, 215, 16, 0, 2 * M_PI);
    set_rgba(cr, st.trim);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 70, 225);
    cairo_curve_to(cr, cx - 66, 262, cx - 40, 272, cx - 18, 268);
    set_rgba(cr, st.trim);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    glow(cr, cx - 18, 268, 10, {st.accent.r, st.accent.g, st.accent.b, 1});
}

// Royal Space Force: Varga, a grey veteran with a cropped head, a moustache and a scar
void veteran_head(cairo_t* cr, double cx, const Style&, RGBA rim, RGBA skin) {
    FaceLook f{skin, hex(0x9a968e), hex(0x4a6a8a), 136, 156, 0.95, 7, 1};
    f.moustache = true;
    f.lined = true;
    face(cr, cx, 150, f, rim);
    cairo_move_to(cr, cx + 18, 140);
    cairo_line_to(cr, cx + 40, 214);
    stroke(cr, mix(skin, hex(0xffffff), 0.35f), 0.9f, 4);
    cairo_move_to(cr, cx + 20, 141);
    cairo_line_to(cr, cx + 42, 215);
    stroke(cr, hex(0x5a2a20), 0.6f, 2);
}

// Royal Space Force: Mira, a young ace in her flight helmet, visor up
void ace_in_helmet(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA skin) {
    cairo_arc(cr, cx, 188, 88, M_PI * 0.92, M_PI * 2.08);
    cairo_line_to(cr, cx + 74, 282);
    cairo_line_to(cr, cx - 74, 282);
    cairo_close_path(cr);
    lit_fill(cr, cx - 88, 100, cx + 88, 282, hex(0xe8eef6), st.hull_lo, rim);
    FaceLook f{skin, hex(0x2a1810), hex(0x5a3a1a), 108, 134, 0.1, 4, 0};
    f.lashes = true;
    face(cr, cx, 160, f, rim);
    cairo_move_to(cr, cx - 84, 150);
    cairo_curve_to(cr, cx - 40, 128, cx + 40, 128, cx + 84, 150);
    cairo_line_to(cr, cx + 80, 120);
    cairo_curve_to(cr, cx + 40, 100, cx - 40, 100, cx - 80, 120);
    cairo_close_path(cr);
    canopy(cr, cairo_pattern_create_linear(cx - 60, 100, cx + 60, 150), {1, 0.95f, 0.8f, 1}, hex(0xffb030), 0.4,
           {0.3f, 0.15f, 0.02f, 1}, st.trim, 3);
    // The microphone of her headset, and the unit's wings on the helmet.
    cairo_move_to(cr, cx - 78, 236);
    cairo_curve_to(cr, cx - 70, 266, cx - 44, 276, cx - 26, 270);
    stroke(cr, st.trim, 1.0f, 5);
    insignia(cr, 2, cx - 56, 176, 14, st.accent);
}

// Xi: a long skull with four eyes and glowing veins
void long_skull(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA) {
    cairo_move_to(cr, cx, 70);
    cairo_curve_to(cr, cx + 98, 84, cx + 82, 240, cx + 36, 304);
    cairo_curve_to(cr, cx + 15, 322, cx - 15, 322, cx - 36, 304);
    cairo_curve_to(cr, cx - 82, 240, cx - 98, 84, cx, 70);
    cairo_close_path(cr);
    lit_fill(cr, cx - 90, 70, cx + 90, 320, st.hull_hi, st.hull_lo, rim);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 10, 96);
        cairo_curve_to(cr, cx + side * 50, 126, cx + side * 60, 158, cx + side * 45, 172);
        set_rgba(cr, st.accent, 0.6f);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 4; ++i) {
        const double ex = cx + (i % 2 ? 1 : -1) * (i < 2 ? 32 : 22), ey = i < 2 ? 192 : 228;
        const double r = i < 2 ? 14 : 9;
        glow(cr, ex, ey, r * 3.5, {st.accent.r, st.accent.g, st.accent.b, 0.55f});
        ellipse(cr, ex, ey, r, r * 0.6);
        set_rgba(cr, st.accent);
        cairo_fill(cr);
    }
}

// Xi: a broad hammer head with two compound eyes and mandibles
void hammer_head(cairo_t* cr, double cx, const Style& st, RGBA rim, RGBA) {
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 22, 270);
        cairo_curve_to(cr, cx + side * 40, 300, cx + side * 30, 320, cx + side * 8, 330);
        cairo_curve_to(cr, cx + side * 20, 310, cx + side * 18, 296, cx + side * 6, 280);
        cairo_close_path(cr);
        lit_fill(cr, cx - 40, 270, cx + 40, 330, st.hull_hi, st.trim, rim);
    }
    cairo_move_to(cr, cx - 120, 150);
    cairo_curve_to(cr, cx - 110, 100, cx + 110, 100, cx + 120, 150);
    cairo_curve_to(cr, cx + 120, 190, cx + 60, 200, cx + 40, 240);
    cairo_curve_to(cr, cx + 30, 290, cx - 30, 290, cx - 40, 240);
    cairo_curve_to(cr, cx - 60, 200, cx - 120, 190, cx - 120, 150);
    cairo_close_path(cr);
    lit_fill(cr, cx - 120, 100, cx + 120, 290, st.hull_hi, st.hull_lo, rim);
    for (int side = -1; side <= 1; side += 2) {
        const double ex = cx + side * 88, ey = 154;
        glow(cr, ex, ey, 60, {1.0f, 0.4f, 0.8f, 0.5f});
        ellipse(cr, ex, ey, 28, 22);
        cairo_pattern_t* eg = cairo_pattern_create_radial(ex - 8, ey - 8, 2, ex, ey, 28);
        cairo_pattern_add_color_stop_rgba(eg, 0, 1, 0.9, 1, 1);
        cairo_pattern_add_color_stop_rgba(eg, 0.4, 1, 0.38, 0.75, 1);
        cairo_pattern_add_color_stop_rgba(eg, 1, 0.3, 0.02, 0.25, 1);
        cairo_set_source(cr, eg);
        cairo_fill(cr);
        cairo_pattern_destroy(eg);
        for (int k = -1; k <= 1; ++k) {
            line(cr, ex - 24, ey + k * 9, ex + 24, ey + k * 9);
            set_rgba(cr, hex(0x300a28), 0.5f);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    }
    cairo_arc(cr, cx, 200, 8, 0, 2 * M_PI);
    set_rgba(cr, st.accent);
    cairo_fill(cr);
    glow(cr, cx, 200, 30, {st.accent.r, st.accent.g, st.accent.b, 0.6f});
}

ImagePtr portrait(int model) {
    const int W = 300, H = 500;
    auto img = std::make_unique<Image>(W, H);
    cairo_t* cr = img->cr;
    const Style st = style_of(model);
    const RGBA rim = mix(st.accent, hex(0xffffff), 0.35f);
    // Card, with a clear margin left and right: the selection screen sets
    // the pilot's texts just inside the picture's right edge.
    const double margin = 26;
    auto card = [&] { rounded_rect(cr, margin, 6, W - 2 * margin, H - 12, 18); };
    card();
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgba(bg, 0, 0.10, 0.13, 0.18, 0.92);
    cairo_pattern_add_color_stop_rgba(bg, 1, 0.03, 0.04, 0.06, 0.92);
    cairo_set_source(cr, bg);
    cairo_fill(cr);
    cairo_pattern_destroy(bg);
    cairo_save(cr);
    card();
    cairo_clip(cr);
    glow(cr, W * 0.62, 200, 200, {st.accent.r, st.accent.g, st.accent.b, 0.3f});
    const double cx = W / 2.0;

    // The build of each pilot, with the insignia on the left breast.
    static const Build builds[8] = {
        {118, 330, 40, 34, Wear::armour},     {78, 348, 62, 22, Wear::flightsuit},
        {92, 338, 50, 27, Wear::flightsuit},  {110, 325, 24, 30, Wear::chassis},
        {114, 336, 38, 32, Wear::jacket},     {90, 342, 52, 24, Wear::uniform},
        {70, 352, 78, 18, Wear::slim_carapace}, {126, 300, 34, 46, Wear::heavy_carapace},
    };
    const RGBA skin[8] = {st.trim, hex(0xe0b898), st.hull_lo, st.trim, hex(0xc89a78), hex(0x8a5a3c), st.hull_lo, st.hull_lo};
    const Build& build = builds[model];
    body(cr, st, rim, build, skin[model], W, H);
    insignia(cr, st.faction, cx - build.shoulders * 0.62, build.top + 78, 20, st.accent);

    // The head of each pilot.
    static void (*const heads[8])(cairo_t*, double, const Style&, RGBA, RGBA) = {
        battle_helm, engineer_head, sealed_helmet, droid_dome,
        veteran_head, ace_in_helmet, long_skull, hammer_head};
    heads[model](cr, cx, st, rim, skin[model]);

    // Faction stripe at the foot of the card, and its frame.
    rounded_rect(cr, margin + 16, H - 40, W - 2 * margin - 32, 8, 4);
    set_rgba(cr, st.accent, 0.9f);
    cairo_fill(cr);
    cairo_restore(cr);
    card();
    set_rgba(cr, st.accent, 0.8f);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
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
            hull_path(cr, hull, corner_radius(model));
            cairo_pattern_t* f = cairo_pattern_create_linear(-2, 0, 2, 0);
            cairo_pattern_add_color_stop_rgba(f, 0, 0.95, 0.98, 1.0, bright);
            cairo_pattern_add_color_stop_rgba(f, 1, 0.6, 0.78, 0.92, bright);
            cairo_set_source(cr, f);
            cairo_fill(cr);
            cairo_pattern_destroy(f);
            std::vector<Pt> inset;
            for (const Pt& q : hull) inset.push_back({q.x * 0.7, q.y * 0.75});
            hull_path(cr, inset, corner_radius(model) * 0.7);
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
