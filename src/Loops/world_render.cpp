// The world pass: the level's background, free sprite layers and tile meshes
// interleaved with the figures and particles of the match, back to front.

#include "Loops/world_render.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/sprite_batch.hpp"
#include "Graphics/view_geometry.hpp"
#include "global.hpp"

namespace world_view {

CPlayer* local_ship(int view) {
    if (view == 0) return global::local_players[0];
    if (view == 1 && global::splitscreen) return global::local_players[1];
    return nullptr;
}

float full_armor(int model) {
    if (model < 0 || model >= global::ship_models) return 1.0f;
    const int armor = global::ships[model].armor;
    return armor > 0 ? static_cast<float>(armor) : 1.0f;
}

bool light_bands = true;

}  // namespace world_view

namespace {

using CDisplay::CViewGeometry;
using world_view::local_ship;

// Particles this far beyond their radius from the view centre are off screen.
constexpr float cull_margin = 80.0f;

// The tile atlases are stored with premultiplied alpha.
void premultiplied_blend() { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }
void alpha_blend() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

// The atlas of the detail setting: the half-resolution twin at low detail.
unsigned atlas(const char* name) {
    std::string key = name;
    if (global::options.gfx_settings == 0) key += "_lowres";
    return static_cast<unsigned>(CDisplay::set_texture(key));
}

void display_all(const std::vector<CParticle*>& layer) {
    for (const CParticle* p : layer) CDisplay::batch_sprite(*p);
    CDisplay::flush_sprites();
}

void draw_pickup(CPickup* box, int view) {
    const CLevel& level = global::level;
    if (box->visible) {
        CPlayer* viewer = local_ship(view);
        if (box->pickup_type == global::AMMO && viewer != nullptr) {
            // The viewer's own secondary weapon, upright on the screen.
            const float a = -static_cast<float>(level.tilt) * full_turn / 360.0f;
            const int icon = viewer->secondary.bullet_tex;
            const CVector shade = box->pos + CVector(0.1f, -0.1f).rotate(a);
            CDisplay::flush_sprites();
            CDisplay::draw_tex(shade.x, shade.y, 4, 4, {0, 0, 0, 1}, icon, ALPHA, a);
            CDisplay::draw_tex(box->pos.x, box->pos.y, 4, 4, s_color::white, icon, ALPHA, a);
        }
        CDisplay::batch_sprite(*box);
    }
    if (box->pickup_type == global::HEALTH) {
        CDisplay::flush_sprites();
        // The charge glows in two layers: the first over its first half, the
        // second over the second half.
        const float s = 2.0f * box->props.radius;
        const float f = box->respawn_max > 0
                            ? 2.0f * static_cast<float>(box->spawn_timer) / static_cast<float>(box->respawn_max)
                            : 0.0f;
        const float low = min(f, 1.0f), high = max(f - 1.0f, 0.0f);
        CDisplay::draw_tex(box->pos.x, box->pos.y, s, s, {low, low, low, 1}, CDisplay::set_texture("healthbg"),
                           ADD, box->ang_pos);
        CDisplay::draw_tex(box->pos.x, box->pos.y, s, s, {high, high, high, 1},
                           CDisplay::set_texture("healthmain"), ADD, box->ang_pos);
    }
}

void draw_mine(CParticle* mine) {
    if (mine->counter < 50) {
        CDisplay::batch_sprite(*mine);
        return;
    }
    // Armed: a dark ring under it and a glow over it.
    CDisplay::flush_sprites();
    CDisplay::draw_tex(mine->pos.x, mine->pos.y, 2.4f, 2.4f, s_color::white, CDisplay::set_texture("minebg"), ALPHA,
                       mine->ang_pos);
    mine->display(0);
    CDisplay::draw_tex(mine->pos.x, mine->pos.y, 2.4f, 2.4f, s_color::white, CDisplay::set_texture("mineover"), ADD,
                       mine->ang_pos);
}

// Large additive sprites. A pixel whose sample falls in a cell of the
// texture that holds no light (texture_shape::add_cells) adds nothing, and
// an additive sprite covering much of the view blends all of its square:
// such a sprite is drawn once per band of view rows, with the scissor cut to
// the columns of that band that its lit cells reach. The quad is the same
// each time and the bands do not overlap, so every pixel gets exactly what
// the whole quad gives it.
constexpr float band_min_pixels = 96.0f;  // half the side of a sprite worth cutting
constexpr int light_band_count = 8;

// A sprite that may be cut into bands: additive, textured, on the plane
// z = 0, no sheet animation, and the square quad of its radius.
bool band_sprite(const CParticle& p) {
    const graphical& g = p.gfx;
    if (g.blend != ADD || g.texture == -1 || p.pos.z != 0.0f) return false;
    if (g.animation == LOOP || g.animation == ONCE || g.animation == BACK || g.animation == FORTH) return false;
    const float r = p.props.radius;
    return g.geometry.size() == 4 && r > 0.0f && g.geometry[0] == CVector(r, r) &&
           g.geometry[1] == CVector(r, -r) && g.geometry[2] == CVector(-r, -r) && g.geometry[3] == CVector(-r, r);
}

// A box of view pixels.
struct pixel_box {
    float x0, y0, x1, y1;
};

// The pixel boxes of the sprite's lit cells, with a margin for rounding on
// the way to the pixels; *bottom and *top take the lowest and highest row.
std::vector<pixel_box> lit_boxes(const CParticle& p, const CDisplay::texture_shape& shape,
                                 const CViewGeometry& geo, float* bottom, float* top) {
    // Texture coordinates (s, t) to view pixels: the quad's corner (±r, ±r)
    // has s, t = 1 or 0; turned as batch_sprite turns it, then placed where
    // the view shows that point of the plane z = 0.
    const float r = p.props.radius;
    float ca = 1.0f, sa = 0.0f;
    CDisplay::sprite_turn(p.ang_pos, &ca, &sa);
    const auto pixel = [&](float s_, float t_, float* px, float* py) {
        const float x = (2.0f * s_ - 1.0f) * r * p.gfx.ratio, y = (2.0f * t_ - 1.0f) * r;
        const CVector at = geo.pixel(p.pos.x + ca * x - sa * y, p.pos.y + sa * x + ca * y);
        *px = at.x;
        *py = at.y;
    };
    // Image row 0 is t = 1.
    constexpr int n = CDisplay::shape_cells;
    std::vector<pixel_box> lit;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            if (!shape.add_cells[static_cast<std::size_t>(row * n + col)]) continue;
            pixel_box b{1e30f, 1e30f, -1e30f, -1e30f};
            for (const int ds : {0, 1})
                for (const int dt : {0, 1}) {
                    float x = 0, y = 0;
                    pixel(static_cast<float>(col + ds) / n, 1.0f - static_cast<float>(row + dt) / n, &x, &y);
                    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
                }
            b = {b.x0 - 2.0f, b.y0 - 2.0f, b.x1 + 2.0f, b.y1 + 2.0f};
            lit.push_back(b);
            *bottom = std::min(*bottom, b.y0);
            *top = std::max(*top, b.y1);
        }
    return lit;
}

// Draws the sprite once in each of the bands of view rows y_first to
// y_last, with the scissor cut to the columns of the band that lit boxes
// reach and to the scissor box already set; the scissor is put back after.
void draw_bands(const CParticle& p, const CDisplay::s_view& v, const std::vector<pixel_box>& lit, int y_first,
                int y_last) {
    GLint old_box[4] = {0, 0, 0, 0};
    const bool was_cut = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (was_cut) glGetIntegerv(GL_SCISSOR_BOX, old_box);
    glEnable(GL_SCISSOR_TEST);
    const int rows = y_last - y_first;
    for (int k = 0; k < light_band_count; ++k) {
        const int y0 = y_first + rows * k / light_band_count, y1 = y_first + rows * (k + 1) / light_band_count;
        if (y0 >= y1) continue;
        float x0 = 1e30f, x1 = -1e30f;
        for (const pixel_box& b : lit)
            if (b.y1 >= static_cast<float>(y0) && b.y0 <= static_cast<float>(y1)) {
                x0 = std::min(x0, b.x0);
                x1 = std::max(x1, b.x1);
            }
        int bx0 = std::clamp(static_cast<int>(std::floor(x0)), 0, v.w) + v.x;
        int bx1 = std::clamp(static_cast<int>(std::ceil(x1)), 0, v.w) + v.x;
        int by0 = y0 + v.y, by1 = y1 + v.y;
        if (was_cut) {
            bx0 = std::max(bx0, old_box[0]);
            by0 = std::max(by0, old_box[1]);
            bx1 = std::min(bx1, old_box[0] + old_box[2]);
            by1 = std::min(by1, old_box[1] + old_box[3]);
        }
        if (bx0 >= bx1 || by0 >= by1) continue;
        glScissor(bx0, by0, bx1 - bx0, by1 - by0);
        CDisplay::batch_sprite(p);
        CDisplay::flush_sprites();
    }
    if (was_cut)
        glScissor(old_box[0], old_box[1], old_box[2], old_box[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

bool draw_in_bands(const CParticle& p, const CViewGeometry& geo) {
    if (!world_view::light_bands || !band_sprite(p)) return false;
    const CDisplay::texture_shape* shape = CDisplay::shape_of(p.gfx.texture);
    constexpr int n = CDisplay::shape_cells;
    if (shape == nullptr || shape->add_cells.size() != static_cast<std::size_t>(n * n)) return false;
    const CDisplay::s_view& v = geo.view();
    if (!geo.has_area() || geo.distance() <= 2.0f) return false;
    const float r = p.props.radius;
    if (r * static_cast<float>(v.h) / (2.0f * CViewGeometry::half_height(geo.distance())) < band_min_pixels)
        return false;

    float top = -1e30f, bottom = 1e30f;
    const std::vector<pixel_box> lit = lit_boxes(p, *shape, geo, &bottom, &top);
    CDisplay::flush_sprites();
    if (lit.empty()) return true;  // no light anywhere: nothing to draw
    // Bands of whole rows of the view, from the lowest lit row to the highest.
    const int y_first = std::clamp(static_cast<int>(std::floor(bottom)), 0, v.h);
    const int y_last = std::clamp(static_cast<int>(std::ceil(top)), 0, v.h);
    if (y_first >= y_last) return true;  // above or below the view
    draw_bands(p, v, lit, y_first, y_last);
    return true;
}

// One particle by the rules of its kind.
void draw_particle(CParticle* p, int view, const CViewGeometry& geo) {
    switch (p->type) {
    case global::PICKUP:
        draw_pickup(static_cast<CPickup*>(p), view);
        break;
    case global::MINE:
        draw_mine(p);
        break;
    case global::OUTLINE: {
        // Other ships' outlines run from green at full health to red.
        CPlayer* ship = active_slot_ship(p->counter);
        if (ship == nullptr || ship == global::local_players[view] || ship->waiting_for_spawn) break;
        const float f = static_cast<float>(ship->health) / world_view::full_armor(ship->model);
        p->ang_pos = ship->get_ang_pos();
        p->gfx.colour = {1.0f - f, f, 0.0f, 1.0f};
        CDisplay::batch_sprite(*p);
        break;
    }
    case global::SHADOW: {
        CPlayer* ship = active_slot_ship(p->counter);
        if (ship == nullptr) break;
        p->gfx.colour = global::level.shadow_col;
        if (!ship->waiting_for_spawn) CDisplay::batch_sprite(*p);
        break;
    }
    case global::PLAYER: {
        CPlayer* ship = active_slot_ship(p->counter);
        if (ship != nullptr && !ship->waiting_for_spawn) CDisplay::batch_sprite(*p);
        break;
    }
    case global::INDICATOR_0:
        if (view == 0) CDisplay::batch_sprite(*p);
        break;
    case global::INDICATOR_1:
        if (view == 1) CDisplay::batch_sprite(*p);
        break;
    case global::FIRECONE:
        CDisplay::batch_sprite(*p);
        ++p->counter;
        break;
    default:
        if (!draw_in_bands(*p, geo)) CDisplay::batch_sprite(*p);
        break;
    }
}

// Which particles the view can show. A particle is drawn only within its
// radius plus 80 units of the view centre, and only where its quad (with a
// margin for the pickups' and mines' extra images) reaches the part of its
// plane that the view's camera sees: the same picture, without the draws
// of what lies off screen.
class view_bounds {
public:
    view_bounds(const CViewGeometry& geo, CVector centre) : geo_(geo), c_(centre) {}

    bool shows(const CParticle& p) const {
        const float reach = p.props.radius + cull_margin;
        const float dx = p.pos.x - c_.x, dy = p.pos.y - c_.y, dz = p.pos.z;
        if (dx * dx + dy * dy + dz * dz >= reach * reach) return false;
        const float d = geo_.distance() - p.pos.z;
        if (!geo_.has_area() || d <= CDisplay::near_plane) return true;
        const float b = extent(p) + 3.0f;
        const CVector s = geo_.turned(dx, dy);
        return std::fabs(s.x) < geo_.half_width(d) + b && std::fabs(s.y) < CViewGeometry::half_height(d) + b;
    }

private:
    // Reach of the quad's corners from its centre, whichever way it turns.
    static float extent(const CParticle& p) {
        float ex = p.props.radius, ey = p.props.radius;
        for (const CVector& k : p.gfx.geometry) {
            ex = std::max(ex, std::fabs(k.x * p.gfx.ratio));
            ey = std::max(ey, std::fabs(k.y));
        }
        return ex + ey;
    }

    const CViewGeometry& geo_;
    CVector c_;
};

// The world rectangle, axis aligned, that holds every point of the plane
// z = 0 that view `view` shows; unknown for a view without area or a camera
// that is not above the plane within the range the render pass draws.
struct plane_rect {
    bool known = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

plane_rect plane_in_view(const CViewGeometry& geo) {
    plane_rect r;
    const float depth = geo.distance();
    if (!geo.has_area() || depth <= 2.0f || depth >= 500.0f) return r;
    const float half_h = CViewGeometry::half_height(depth), half_w = geo.half_width(depth);
    r.known = true;
    r.x0 = r.y0 = 1e30f;
    r.x1 = r.y1 = -1e30f;
    for (const float ex : {-half_w, half_w})
        for (const float ey : {-half_h, half_h}) {
            const CVector k = geo.plane_point(ex, ey);
            r.x0 = std::min(r.x0, k.x);
            r.y0 = std::min(r.y0, k.y);
            r.x1 = std::max(r.x1, k.x);
            r.y1 = std::max(r.y1, k.y);
        }
    // A margin for rounding on the way to the pixels.
    r.x0 -= 1.0f;
    r.y0 -= 1.0f;
    r.x1 += 1.0f;
    r.y1 += 1.0f;
    return r;
}

// The part of `area` that the floor mesh, drawn without any translucent
// texel, leaves open: nothing drawn before the floor can be seen elsewhere.
// Empty (x0 >= x1) when the floor covers all of it; unknown when it cannot
// tell. Only tiles that are upright rectangles count, on a grid of whole
// world units. Corners of turned tiles land a rounding error off the grid:
// a thousandth of a unit (a hundredth of a pixel) counts as on it.
// A whole number of grid cells as an index clamped to 0..hi; NaN gives 0.
// (A tile from a level file may lie any distance away.)
int grid_index(float v, int hi) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

plane_rect floor_gap(const plane_rect& area, const CLevel& level, int floor_tex, int floor_vertices) {
    plane_rect gap;
    if (!area.known || level.below_mesh == nullptr || floor_vertices <= 0) return gap;
    const CDisplay::texture_shape* shape = CDisplay::shape_of(floor_tex);
    if (shape == nullptr || !shape->opaque || !CDisplay::vbo_holds(floor_vertices)) return gap;
    const float gx = std::floor(area.x0), gy = std::floor(area.y0);
    const float span_x = std::ceil(area.x1) - gx, span_y = std::ceil(area.y1) - gy;
    if (!(span_x >= 1.0f && span_x <= 1000.0f && span_y >= 1.0f && span_y <= 1000.0f)) return gap;
    const int w = static_cast<int>(span_x), h = static_cast<int>(span_y);
    std::vector<unsigned char> covered(static_cast<std::size_t>(w * h), 0);
    for (int q = 0; q + 3 < floor_vertices; q += 4) {
        const VertexGL* k = level.below_mesh + q;
        const float x0 = std::min({k[0].x, k[1].x, k[2].x, k[3].x}), x1 = std::max({k[0].x, k[1].x, k[2].x, k[3].x});
        const float y0 = std::min({k[0].y, k[1].y, k[2].y, k[3].y}), y1 = std::max({k[0].y, k[1].y, k[2].y, k[3].y});
        if (x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1) continue;
        // The corners in turn round the rectangle: each edge runs along one axis.
        constexpr float eps = 1e-3f;
        const auto same = [](float a, float b) { return std::fabs(a - b) <= eps; };
        bool rectangle = x0 + eps < x1 && y0 + eps < y1;
        for (int i = 0; i < 4 && rectangle; ++i) {
            const VertexGL& a = k[i];
            const VertexGL& b = k[(i + 1) % 4];
            rectangle = (same(a.x, x0) || same(a.x, x1)) && (same(a.y, y0) || same(a.y, y1)) &&
                        (same(a.x, b.x) != same(a.y, b.y));
        }
        if (!rectangle) continue;
        const int i0 = grid_index(std::ceil(x0 - eps - gx), w);
        const int i1 = grid_index(std::floor(x1 + eps - gx), w);
        const int j0 = grid_index(std::ceil(y0 - eps - gy), h);
        const int j1 = grid_index(std::floor(y1 + eps - gy), h);
        for (int j = j0; j < j1; ++j)
            std::fill(covered.begin() + j * w + i0, covered.begin() + j * w + std::max(i0, i1), 1);
    }
    int i0 = w, i1 = 0, j0 = h, j1 = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (covered[static_cast<std::size_t>(j * w + i)] == 0) {
                i0 = std::min(i0, i);
                i1 = std::max(i1, i + 1);
                j0 = std::min(j0, j);
                j1 = std::max(j1, j + 1);
            }
    gap.known = true;
    gap.x0 = gx + static_cast<float>(i0);
    gap.x1 = gx + static_cast<float>(i1);
    gap.y0 = gy + static_cast<float>(j0);
    gap.y1 = gy + static_cast<float>(j1);
    return gap;
}

// Limits drawing to the pixels of the view that can show `part` of the plane
// z = 0, with a margin; false (and no limit) when that cannot be worked out.
bool scissor_to(const CViewGeometry& geo, const plane_rect& part) {
    if (!part.known || !geo.has_area() || geo.distance() <= 2.0f) return false;
    const CDisplay::s_view& v = geo.view();
    float px0 = 1e30f, py0 = 1e30f, px1 = -1e30f, py1 = -1e30f;
    for (const float wx : {part.x0, part.x1})
        for (const float wy : {part.y0, part.y1}) {
            const CVector p = geo.pixel(wx, wy);
            px0 = std::min(px0, p.x);
            py0 = std::min(py0, p.y);
            px1 = std::max(px1, p.x);
            py1 = std::max(py1, p.y);
        }
    const int x0 = std::clamp(static_cast<int>(std::floor(px0)) - 2, 0, v.w);
    const int y0 = std::clamp(static_cast<int>(std::floor(py0)) - 2, 0, v.h);
    const int x1 = std::clamp(static_cast<int>(std::ceil(px1)) + 2, 0, v.w);
    const int y1 = std::clamp(static_cast<int>(std::ceil(py1)) + 2, 0, v.h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x + x0, v.y + y0, x1 - x0, y1 - y0);
    return true;
}

// Whether the background square covers the whole of `area`.
bool background_fills(CVector centre, const plane_rect& area) {
    constexpr float half = 2000.0f;
    return area.known && area.x0 >= centre.x - half && area.x1 <= centre.x + half &&
           area.y0 >= centre.y - half && area.y1 <= centre.y + half;
}

}  // namespace

void world_render(int view) {
    if (global::game_state != global::GAME && global::game_state != global::WINNER) return;
    if (view < 0 || view > 1 || !CDisplay::has_window()) return;
    const CLevel& level = global::level;
    const global::CLocalPlayerData& data = global::local_pdata[view];
    CDisplay::set_color(s_color::white);

    // The world point at the middle of the view.
    const CVector c = (CVector(data.camera.x, data.camera.y, 0.0f) + data.camera_off) * -1.0f;
    const int floors = static_cast<int>(level.floors.size()) * 4;
    const int low_walls = static_cast<int>(level.low_walls.size()) * 4;
    const int walls = static_cast<int>(level.walls.size()) * 4;
    const unsigned floor_tex = atlas("floors");
    const CDisplay::texture_shape* floor_shape = CDisplay::shape_of(static_cast<int>(floor_tex));
    const bool opaque_floor = floor_shape != nullptr && floor_shape->opaque;

    // What an opaque floor covers is not drawn: the same picture. The
    // background is a clear where it is opaque and fills the view.
    const CViewGeometry geo = CViewGeometry::of_view(view);
    const plane_rect area = plane_in_view(geo);
    const plane_rect gap = floor_gap(area, level, static_cast<int>(floor_tex), floors);
    const bool cleared = level.background_col.a >= 1.0f && background_fills(c, area);
    if (cleared) CDisplay::fill_view(static_cast<unsigned>(view), level.background_col);
    if (!gap.known || gap.x0 < gap.x1) {
        const bool cut = scissor_to(geo, gap);
        if (!cleared) CDisplay::draw_box(c.x - 2000.0f, c.y - 2000.0f, 4000.0f, 4000.0f, level.background_col);
        display_all(level.free_lowest);
        if (cut) glDisable(GL_SCISSOR_TEST);
    }

    // The floor is drawn in white whatever colour the layers before left; an
    // atlas without translucent texels needs no blending.
    CDisplay::set_color(s_color::white);
    premultiplied_blend();
    if (opaque_floor) glDisable(GL_BLEND);
    CDisplay::render_vbo(floor_tex, 0, floors - 1, floors, 0);
    glEnable(GL_BLEND);
    alpha_blend();
    display_all(level.free_low);

    CDisplay::set_color(s_color::white);
    premultiplied_blend();
    CDisplay::render_vbo(atlas("walls"), floors, floors + low_walls - 1, low_walls, 0);
    alpha_blend();

    // Ships are drawn as sprites and level solids as tiles.
    for (global::it = figures.begin(); global::it != figures.end(); ++global::it) {
        CFigure* f = *global::it;
        if (f->type != global::PLAYER && f->type != global::MAP) f->display();
    }

    const view_bounds bounds(geo, c);
    for (global::it2 = particles.begin(); global::it2 != particles.end(); ++global::it2) {
        CParticle* p = *global::it2;
        if (bounds.shows(*p)) draw_particle(p, view, geo);
    }
    CDisplay::flush_sprites();

    display_all(level.free_high);

    CDisplay::set_color(s_color::white);
    premultiplied_blend();
    CDisplay::render_vbo(atlas("walls"), floors + low_walls, floors + low_walls + walls - 1, walls, 0);
    alpha_blend();

    display_all(level.free_highest);
}

CVector world_to_screen(CVector w, CVector player, int p) {
    if (p < 0 || p > 1) p = 0;
    const global::CLocalPlayerData& data = global::local_pdata[p];
    const float a = static_cast<float>(global::level.tilt) / 360.0f * full_turn;
    const int split = global::splitscreen ? 4 : 2;
    const CVector m(static_cast<float>(CDisplay::width() / split), static_cast<float>(CDisplay::height() / 2));
    // Pixels per world unit: the view shows view_height_units from bottom to
    // top with the camera at camera_height, proportionally fewer closer.
    const float depth = data.camera.z < 0.0f ? -data.camera.z : data.camera.z;
    float k = static_cast<float>(CDisplay::height()) / CDisplay::view_height_units;
    if (depth > 0.0f) k *= CDisplay::camera_height / depth;
    const CVector d = w - player + data.camera_off;
    const CVector r = CVector(d.x, d.y).rotate(a);
    return CVector(r.x * k + m.x, r.y * k + m.y);
}
