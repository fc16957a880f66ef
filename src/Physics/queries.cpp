// The geometric questions asked of figures: touching, bouncing and the
// crossings of straight lines.

#include <cmath>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Physics/physics.hpp"

float minimum_distance(CVector a, CVector b, CVector p) {
    if ((a - b).len2() == 0.0f) return (p - a).len();  // the length is 0 exactly when its square is
    const CVector d = b - a;
    const float u = ((p - a) * d) / (d.x * d.x + d.y * d.y);
    if (u < 0.0f) return (p - a).len();
    if (u > 1.0f) return (p - b).len();
    return (p - (a + d * u)).len();
}

CVector line_segment_intersect(CVector one, CVector two, float a, float b, float c) {
    const CVector d = two - one;
    float x = 0.0f;
    float y = 0.0f;
    if (b == 0.0f) {
        // The vertical line x = -c/a, computed exactly: slope form cannot hold it.
        if (a == 0.0f || d.x == 0.0f) return {};  // no line, or a parallel segment
        x = -c / a;
        y = one.y + (x - one.x) / d.x * d.y;
    } else {
        if (d.x != 0.0f) {
            const float a2 = d.y / d.x;
            const float b2 = -1.0f;
            const float c2 = one.y - one.x * a2;
            if (a2 == a) return {};  // parallel
            x = (b * c2 - c * b2) / (a * b2 - b * a2);
            // The crossing's y on the flatter of the two lines: on a steep line
            // a*x and c nearly cancel, and the error would exceed the tolerance
            // against a flat edge. Measured from the segment's own start, a
            // horizontal edge gives its y exactly.
            if (std::fabs(a2 * b) < std::fabs(a * b2)) {
                y = one.y + (x - one.x) * a2;
            } else {
                y = (x * a + c) / (-b);
            }
        } else {
            x = one.x;
            y = (x * a + c) / (-b);
        }
    }
    constexpr float tol = 0.001f;
    if (min(one.x, two.x) - tol <= x && x <= max(one.x, two.x) + tol && min(one.y, two.y) - tol <= y &&
        y <= max(one.y, two.y) + tol)
        return {x, y, 0.0f};
    return {};
}

namespace CPhysics {

namespace {

bool circles_apart(const CParticle* par, const CFigure* fig) {
    return CPhysics::circles_apart(par->pos, par->props.radius, fig->pos, fig->props.radius);
}

// The particle's centre v against the world edges given by edge(i) -> (s, e):
// inside the outline, or within the particle's radius of an edge.
template <class Edge>
bool touches(const CParticle* par, CVector v, int n, Edge edge) {
    float nearest = 1000000.0f;
    bool in = false;
    for (int i = 0; i < n; ++i) {
        CVector s, e;
        edge(i, s, e);
        nearest = min(nearest, minimum_distance(s, e, v));
        const bool spans = (s.y <= v.y && v.y <= e.y) || (e.y <= v.y && v.y <= s.y);
        if (!spans || e.y == s.y) continue;  // horizontal edges never cross
        if (v.x <= (e.x - s.x) * (v.y - s.y) / (e.y - s.y) + s.x) in = !in;
    }
    return in || par->props.radius >= nearest;
}

// Edge i of the figure's predicted world outline.
void predicted_edge(CFigure* fig, int i, CVector& s, CVector& e) {
    const CVector off = fig->pos + fig->vel;
    s = fig->triangles_future[i]->a + off;
    e = fig->triangles_future[i]->b + off;
}

}  // namespace

bool check_col_now(CParticle* par, CFigure* fig) {
    if (circles_apart(par, fig) || !fig->is_solid()) return false;
    const CTurn turn(fig->ang_pos);
    const CVector at = fig->pos;
    return touches(par, par->pos, fig->edge_count(), [fig, &turn, at](int i, CVector& s, CVector& e) {
        s = fig->triangles[i]->a.turned(turn) + at;
        e = fig->triangles[i]->b.turned(turn) + at;
    });
}

bool check_col(CParticle* par, CFigure* fig) {
    if (circles_apart(par, fig) || !fig->is_solid()) return false;
    fig->triangles_future_compute();
    return touches(par, par->pos + par->vel, fig->edge_count(),
                   [fig](int i, CVector& s, CVector& e) { predicted_edge(fig, i, s, e); });
}

CVector bounce_off(CParticle* par, CFigure* fig) {
    if (!fig->is_solid()) return {};
    const CVector v = par->pos + par->vel;
    float best = 1000000.0f;
    CVector chosen_s, chosen_e;
    fig->triangles_future_compute();
    for (int i = 0; i < fig->edge_count(); ++i) {
        CVector s, e;
        predicted_edge(fig, i, s, e);
        const float d = minimum_distance(s, e, v);
        if (d < best) {
            best = d;
            chosen_s = s;
            chosen_e = e;
        }
    }
    const CVector n = (chosen_s - chosen_e).perp().norm();
    par->vel = par->vel - n * 2.0f * (n * par->vel);
    return n;
}

CLine line_along(CVector point, CVector dir) {
    CLine line;
    line.c = -point.x;
    if (dir.x != 0.0f) {
        line.a = dir.y / dir.x;
        line.b = -1.0f;
        line.c = point.y - line.a * point.x;
    }
    return line;
}

CVector line_figure_intersect(CFigure* fig, float a, float b, float c, CVector origin) {
    CVector result;
    if ((a == 0.0f && b == 0.0f) || !fig->is_solid()) return result;
    if (std::fabs(a * fig->pos.x + b * fig->pos.y + c) / std::sqrt(a * a + b * b) > fig->props.radius)
        return result;
    float best = -1.0f;
    fig->triangles_future_compute();
    for (int i = 0; i < fig->edge_count(); ++i) {
        CVector s, e;
        predicted_edge(fig, i, s, e);
        const CVector p = line_segment_intersect(s, e, a, b, c);
        if (p.x == 0.0f && p.y == 0.0f) continue;
        const float d = (p - origin).len();
        if (best == -1.0f || d < best) {
            result = p;
            best = d;
        }
    }
    return result;
}

float ang_from_vector(CVector v) { return std::atan2(v.y, v.x) - quarter_turn; }

}  // namespace CPhysics
