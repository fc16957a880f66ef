/*
 * Builds, turns and deletes the polygon bodies held in `figures`. Each keeps a fixed outline in
 * its own frame plus a turned copy; the heading and spin setters only mark the copy stale, and
 * triangles_future_compute() rebuilds it on demand. The wreck-piece builders share new_piece(),
 * which appends its result to the list; the constructor alone does not.
 */
#include "Basic/figure.hpp"

#include <cmath>

std::list<CFigure*> figures;

CFigure::CFigure() = default;

CFigure::CFigure(float a, float b, int n, const float (*pts)[2]) : pos(a, b, 0.0f) {
    if (pts == nullptr || n < 0) n = 0;
    tri_num = n;
    triangles.reserve(n);
    triangles_future.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;  // the last edge closes the outline
        triangles.push_back(new CTri(pts[i][0], pts[i][1], pts[j][0], pts[j][1], this));
        triangles_future.push_back(new CTri(pts[i][0], pts[i][1], pts[j][0], pts[j][1], this));
    }
    if (n > 0) props.radius = std::sqrt(pts[0][0] * pts[0][0] + pts[0][1] * pts[0][1]);
    props.immovable = false;
}

CFigure::~CFigure() {
    CPhysics::forget(this);
    for (CTri* t : triangles) delete t;
    for (CTri* t : triangles_future) delete t;
}

// The turned outline depends on ang_pos + ang_vel, so it goes stale here. A direct write to
// ang_vel leaves the flag as it was, and a refresh may then return early.
void CFigure::set_ang_vel(float v) {
    ang_vel = v;
    triangles_future_valid = false;
}

void CFigure::set_ang_pos(float p) {
    ang_pos = p;
    triangles_future_valid = false;
}

int CFigure::edge_count() const {
    const size_t n = triangles.size() < triangles_future.size() ? triangles.size() : triangles_future.size();
    return static_cast<int>(n);
}

void CFigure::triangles_future_compute() {
    if (triangles_future_valid) return;
    const int n = edge_count();
    // Turns the fixed outline, not the last turned one, so rounding errors do not build up:
    // heading 1.0 with spin 0.1 gives edges at 1.1.
    const CTurn turn(ang_pos + ang_vel);
    for (int i = 0; i < n; ++i) {
        triangles_future[i]->a = triangles[i]->a.turned(turn);
        triangles_future[i]->b = triangles[i]->b.turned(turn);
    }
    triangles_future_valid = true;
}

void CFigure::set_gfx(int tex, s_color col, bool out, s_color o_col) {
    gfx.texture = tex;
    gfx.colour = col;
    gfx.outline = out;
    gfx.o_colour = o_col;
}

void erase_figure(figure_cursor* it) {
    // Unlinked first, deleted second: a destructor never finds itself in the list.
    delete erase_under_cursor(figures, it);
}

namespace {

CFigure* new_piece(float x, float y, float a, float b, float density, int n, const float (*pts)[2],
                   float radius) {
    auto* f = new CFigure(x, y, n, pts);
    // The shorter side serves as depth: a = 2, b = 4, density 1 give m = 2 * 8 = 16 and a moment
    // of (4 + 16) * 16 / 12, about 26.7. Triangles use the same formulas.
    const float m = min(a, b) * density * a * b;
    f->set_phy(false, 1.0f, 0.9f, m, (a * a + b * b) * m / 12.0f, 0.4f, 0.0f);
    f->props.radius = radius;
    f->set_gfx(-1, s_color{1.0f, 1.0f, 1.0f, 1.0f}, false, s_color{0.0f, 0.0f, 0.0f, 1.0f});
    f->gfx.geometry.push_back(CVector(a / 2, b / 2, 0.0f));
    f->gfx.geometry.push_back(CVector(a / 2, -b / 2, 0.0f));
    f->gfx.geometry.push_back(CVector(-a / 2, -b / 2, 0.0f));
    f->gfx.geometry.push_back(CVector(-a / 2, b / 2, 0.0f));
    figures.push_back(f);
    return f;
}

}  // namespace

CFigure* new_box(float x, float y, float a, float b, float density) {
    const float pts[4][2] = {{-a / 2, b / 2}, {a / 2, b / 2}, {a / 2, -b / 2}, {-a / 2, -b / 2}};
    return new_piece(x, y, a, b, density, 4, pts, std::sqrt(a * a + b * b) / 2);
}

CFigure* new_triangle_ul(float x, float y, float a, float b, float density) {
    // The right angle is at (a/4, -b/4): legs of 4 give (-3, -1), (1, 3), (1, -1), clockwise like
    // the box.
    const float pts[3][2] = {{-3 * a / 4, -b / 4}, {a / 4, 3 * b / 4}, {a / 4, -b / 4}};
    return new_piece(x, y, a, b, density, 3, pts, max(3 * a / 4, 3 * b / 4));
}

CFigure* new_triangle_ur(float x, float y, float a, float b, float density) {
    const float pts[3][2] = {{-a / 4, -b / 4}, {-a / 4, 3 * b / 4}, {3 * a / 4, -b / 4}};
    return new_piece(x, y, a, b, density, 3, pts, max(3 * a / 4, 3 * b / 4));
}
