/*
 * Works out where figures will run into each other on their next move and corrects their
 * velocities and spins with impulses before they make it. A world step clears the old contacts,
 * runs check_col both ways on each pair that passes tests_pair, and then lets solve_col work
 * through the shared contact list in several passes. The list owns its contacts while figures hold
 * copies, so reset and forget have to keep the list, the copies and the touched figures in step.
 * Positions change here only in CFigure::update, which moves a figure by the velocities the step
 * has left.
 */
#include "Physics/physics.hpp"

#include <algorithm>
#include <cmath>

#include "Basic/figure.hpp"

namespace CPhysics {

float gravity = -0.007f;
float damping = 0.003f;
float time_multiplier = 1.0f;
std::vector<CContact*> contacts;

namespace {

// Figures whose contact copies are not empty, so that reset visits only them
// (the network rewind resets once per figure per replayed step).
std::vector<CFigure*> touched;

// A figure enters touched with its first copy. Since forget can empty the copies of a figure that
// stays in touched, a figure may be listed twice; reset then just clears it again.
void add_copy(CFigure* fig, const CContact& c) {
    if (fig->contacts.empty()) touched.push_back(fig);
    fig->contacts.push_back(c);
}

// The predicted world vertex i of a figure: the start of its turned edge i.
CVector predicted(const CFigure* fig, int i) { return fig->triangles_future[i]->a + fig->pos + fig->vel; }

// Interval of the predicted vertices along the unit direction u.
CVector project_unit(CVector u, const CFigure* fig, int n) {
    // Vertices 0 and 1 are read unconditionally, so n must be at least 2. With lo <= hi from the
    // start, a vertex can widen only one end.
    const float p0 = u * predicted(fig, 0);
    const float p1 = u * predicted(fig, 1);
    float lo = min(p0, p1);
    float hi = max(p0, p1);
    for (int i = 2; i < n; ++i) {
        const float p = u * predicted(fig, i);
        if (p < lo)
            lo = p;
        else if (p > hi)
            hi = p;
    }
    return {lo, hi, 0.0f};
}

// Whether the point lies inside the closed outline of the n edges (s[i],
// e[i]), by counting crossings to its left. Horizontal edges never cross.
bool inside(CVector v, const CVector* s, const CVector* e, int n) {
    bool in = false;
    for (int i = 0; i < n; ++i) {
        const bool spans = (s[i].y <= v.y && v.y <= e[i].y) || (e[i].y <= v.y && v.y <= s[i].y);
        if (!spans || e[i].y == s[i].y) continue;
        const float x = (e[i].x - s[i].x) * (v.y - s[i].y) / (e[i].y - s[i].y) + s[i].x;
        // An edge counts when it crosses the point's height at or beyond the point's x. For a box
        // from (0, 0) to (2, 2), the point (1, 1) counts only the side at x = 2 and is inside,
        // while (-1, 1) counts both sides and is outside.
        if (v.x <= x) in = !in;
    }
    return in;
}

// The 2-D cross product of two flat vectors.
float cross(CVector a, CVector b) { return (a ^ b).z; }

// Whether the world step tests `i` against `j`: i moves, j is on a layer i
// admits, and their circles meet.
bool tests_pair(const CFigure* i, const CFigure* j) {
    // The test is not symmetric: a pair refused because i is immovable can still pass with the
    // roles swapped.
    if (i == nullptr || j == nullptr || i == j || i->props.immovable) return false;
    // Layers come from level files: one outside 0..7 is admitted by nobody.
    if (j->layer < 0 || j->layer > 7 || !i->col_layers[j->layer]) return false;
    const float r = i->props.radius + j->props.radius;
    const float dx = i->pos.x - j->pos.x;
    const float dy = i->pos.y - j->pos.y;
    const float dz = i->pos.z - j->pos.z;
    return !(r * r < dx * dx + dy * dy + dz * dz);
}

void resolve_rounds() {
    // An impulse at one contact disturbs the others on the same figure, so the list is worked
    // through repeatedly. The pass at 1 gives the bounce; the pass at 0 only stops what still
    // approaches.
    for (int round = 0; round < 2; ++round) {
        resolve_collisions(1.0f);
        resolve_collisions(0.0f);
    }
}

}  // namespace

float grav() { return gravity; }
float damp() { return damping; }

void reset() {
    for (CContact* c : contacts) delete c;
    contacts.clear();
    for (CFigure* f : touched) f->reset();
    touched.clear();
}

void forget(CFigure* fig) {
    auto names = [fig](const CContact& c) { return c.one == fig || c.two == fig; };
    for (CContact* c : contacts) {
        if (!names(*c)) continue;
        CFigure* other = c->one == fig ? c->two : c->one;
        // Runs before the deletion below because it reads the contacts. The list of fig itself is
        // left as it is.
        if (other != fig) std::erase_if(other->contacts, names);
    }
    std::erase_if(contacts, [&](CContact* c) {
        if (!names(*c)) return false;
        delete c;
        return true;
    });
    std::erase(touched, fig);
}

void update() {
    reset();
    for (CFigure* i : figures) {
        if (i == nullptr || i->props.immovable) continue;
        for (CFigure* j : figures) {
            if (!tests_pair(i, j)) continue;
            // A call only finds vertices of its first figure inside the second, so both directions
            // are needed.
            check_col(i, j);
            check_col(j, i);
        }
    }
    resolve_rounds();
}

void update_one(CFigure* fig) {
    reset();
    if (fig == nullptr) return;
    for (CFigure* i : figures) {
        // Walking the whole list keeps the order of update(). With figures A, B, C and fig = B,
        // the pairs come as A-B, then B-A and B-C, then C-B. Another order would give other
        // velocities, as each impulse builds on the previous ones.
        if (i == fig) {
            for (CFigure* j : figures) {
                if (!tests_pair(fig, j)) continue;
                check_col(fig, j);
                check_col(j, fig);
            }
        } else if (tests_pair(i, fig)) {
            check_col(i, fig);
            check_col(fig, i);
        }
    }
    resolve_rounds();
}

bool check_col(CFigure* fig1, CFigure* fig2) {
    if (!fig1->is_solid() || !fig2->is_solid()) return false;
    fig2->triangles_future_compute();
    fig1->triangles_future_compute();
    const int n2 = fig2->edge_count();
    const int n1 = fig1->edge_count();
    // Predicted world edges of fig2; small outlines stay on the stack.
    constexpr int local = 16;
    CVector s_local[local], e_local[local];
    std::vector<CVector> s_heap, e_heap;
    CVector* s = s_local;
    CVector* e = e_local;
    if (n2 > local) {
        s_heap.resize(n2);
        e_heap.resize(n2);
        s = s_heap.data();
        e = e_heap.data();
    }
    const CVector off2 = fig2->pos + fig2->vel;
    for (int i = 0; i < n2; ++i) {
        s[i] = fig2->triangles_future[i]->a + off2;
        e[i] = fig2->triangles_future[i]->b + off2;
    }

    // Separating axes: the edge normals of fig2 (the reverse call tests fig1's).
    float best = 1000.0f;
    CVector chosen[2];
    for (int i = 0; i < n2; ++i) {
        const CVector u = (s[i] - e[i]).perp().norm();
        const float o = overlap(project_unit(u, fig2, n2), project_unit(u, fig1, n1));
        // One axis without overlap settles it, before any contact has been made.
        if (o == 0.0f) return false;
        // The edge with the least overlap is the shortest way out. Opposite edges of a box tie, up
        // to rounding, and either may win, because solve_col picks the side of the normal itself.
        if (o < best) {
            best = o;
            // Stored unturned, since solve_col turns the points by the angle and spin that hold
            // when it runs.
            chosen[0] = fig2->triangles[i]->a;
            chosen[1] = fig2->triangles[i]->b;
        }
    }

    for (int i = 0; i < n1; ++i) {
        if (!inside(predicted(fig1, i), s, e, n2)) continue;
        auto* c = new CContact(fig1, fig2, fig1->triangles[i]->a, chosen);
        contacts.push_back(c);
        add_copy(fig1, *c);
        add_copy(fig2, *c);
    }
    return false;
}

CVector project(CVector vec, CFigure* fig) {
    fig->triangles_future_compute();
    const int n = fig->edge_count();
    if (n < 2) return {};
    return project_unit(vec.norm(), fig, n);
}

// For (0, 3) and (2, 5) the result is 3 - 2 = 1. When one interval contains the other it is the
// shorter shift that frees them: (0, 10) and (2, 3) give min(3 - 0, 10 - 2) = 3, not the inner
// width 1.
float overlap(CVector one, CVector two) {
    if (one.x < two.x && two.x < one.y) {
        if (one.y < two.y) return one.y - two.x;
        return min(two.y - one.x, one.y - two.x);
    }
    if (two.x < one.x && one.x < two.y) {
        if (two.y <= one.y) return two.y - one.x;
        return min(one.y - two.x, two.y - one.x);
    }
    if (one.x == two.x) return min(one.y, two.y) - one.x;
    return 0.0f;
}

void resolve_collisions(float elastic) {
    const size_t n = contacts.size();
    for (size_t i = 0; i < n; ++i) {
        CContact* c = contacts[i];
        // Passes the points rather than the velocities stored in the contact, which earlier
        // impulses have already outdated.
        solve_col(c->one, c->two, c->point_one, c->points_two, elastic);
    }
}

int solve_col(CFigure* one, CFigure* two, CVector pts_1, const CVector* pts_2, float elastic) {
    const physical& p1 = one->props;
    const physical& p2 = two->props;
    const float e = p1.elasticity * p2.elasticity * elastic;
    const CVector r1 = pts_1.rotate(one->ang_pos + one->ang_vel);
    const CVector P1 = one->pos + one->vel;
    const CVector P2 = two->pos + two->vel;
    // The same world point as r1, seen from the centre of two.
    const CVector r2 = (r1 + P1) - P2;

    const float w2 = two->ang_pos + two->ang_vel;
    CVector n = (pts_2[0].rotate(w2) - pts_2[1].rotate(w2)).perp().norm();
    // Makes n point from one towards two. With P1 = (0, 0), P2 = (3, 0) and n = (-1, 0), adding n
    // brings P2 closer (9 > 4), so n becomes (1, 0). A negative vrn below therefore means the
    // bodies approach.
    if ((P1 - P2).len2() > (P1 - (P2 + n)).len2()) n = CVector(-n.x, -n.y, 0.0f);
    const CVector t = n.perp();

    const CVector vr = (two->vel + r2.perp() * two->ang_vel) - (one->vel + r1.perp() * one->ang_vel);
    const float vrn = vr * n;
    const float vrt = vr * t;

    // Debris bounces off a ship and leaves it as it was.
    const bool moved_one = p1.takes_impulses() && (p2.moves_others || !p1.moves_others);
    const bool moved_two = p2.takes_impulses() && (p1.moves_others || !p2.moves_others);
    float kn = 0.0f;
    float kt = 0.0f;
    // Sums the inverse masses felt at the contact. A body that is not moved adds nothing and so
    // acts as infinitely heavy; for a moved one takes_impulses has ruled out division by zero.
    auto add_body = [&](const physical& p, CVector r, bool moved) {
        if (!moved) return;
        kn += 1.0f / p.mass;
        kt += 1.0f / p.mass;
        if (!p.rotate) return;
        const float rn = cross(r, n);
        const float rt = cross(r, t);
        kn += rn * rn / p.inertia;
        kt += rt * rt / p.inertia;
    };
    add_body(p1, r1, moved_one);
    add_body(p2, r2, moved_two);
    // Two bodies that take no impulse: nothing to solve.
    if (!(kn > 0.0f) || !(kt > 0.0f)) return 0;

    // Two bodies of mass 1 without rotation give kn = 2. At vrn = -2 and e = 1, jn is 2 and they
    // swap velocities; at e = 0 it is 1 and they end up equal.
    float jn = -(1.0f + e) * vrn / kn;
    if (jn < 0.0f) jn = 0.0f;
    const float f = p1.friction * p2.friction;
    // Friction is capped by the normal impulse, so a separating contact (jn = 0) gets none. The
    // product f must not be negative, or the clamp bounds would be reversed.
    const float jt = std::clamp(-vrt / kt, -f * jn, f * jn);

    const CVector F = n * jn + t * jt;
    if (moved_one) one->apply_force(r1, F * -1.0f);
    if (moved_two) two->apply_force(r2, F);
    return 0;
}

}  // namespace CPhysics

// Records the velocities before any impulse is solved. Unlike in solve_col, the normal is not
// turned to point from one to two.
CContact::CContact(CFigure* a, CFigure* b, CVector pts_1, const CVector* pts_2)
    : one(a), two(b), point_one(pts_1), points_two{pts_2[0], pts_2[1]} {
    const CVector r1 = pts_1.rotate(a->ang_pos + a->ang_vel);
    const CVector r2 = (r1 + a->pos + a->vel) - (b->pos + b->vel);
    const float w2 = b->ang_pos + b->ang_vel;
    col_normal = (pts_2[0].rotate(w2) - pts_2[1].rotate(w2)).perp().norm();
    const CVector vr = (b->vel + r2.perp() * b->ang_vel) - (a->vel + r1.perp() * a->ang_vel);
    perpendicular_vel = vr * col_normal;
    parallel_vel = vr * col_normal.perp();
}

// Always switches rotation on, so a figure set up here needs a positive inertia to take impulses.
// The radius and moves_others keep their values.
void CFigure::set_phy(bool s, float a, float b, float m, float i, float f, float d) {
    props.immovable = s;
    props.gravity_multi = a;
    props.elasticity = b;
    props.mass = m;
    props.inertia = i;
    props.friction = f;
    props.drag = d;
    props.rotate = true;
    props.special_type = 0;
}

void CFigure::reset() { contacts.clear(); }

bool physical::takes_impulses() const {
    if (immovable || !std::isfinite(mass) || mass <= 0.0f) return false;
    return !rotate || (std::isfinite(inertia) && inertia > 0.0f);
}

// The force acts as an impulse, with no time factor. The point is the arm from the centre, so (0,
// 0) changes no spin.
void CFigure::apply_force(CVector point, CVector force) {
    if (!props.takes_impulses()) return;
    vel += force / props.mass;
    if (props.rotate) ang_vel += (point.x * force.y - point.y * force.x) / props.inertia;
    triangles_future_compute();
}

void CFigure::update(float t) {
    const float tm = CPhysics::time_multiplier;
    apply_force(CVector(0.0f, 0.0f), vel.norm() * (-props.drag) * (vel * vel) * t);
    if (props.immovable) return;
    // The cached outline holds only the turn, while pos and vel are added when it is read. Hence
    // only a change of angle or spin makes it stale.
    const float old_pos = ang_pos;
    const float old_vel = ang_vel;
    // Moves before gravity and damping are applied, so those two show only in the next move.
    pos += vel * t * tm;
    ang_pos += ang_vel * t * tm;
    // Brings the angle back to between 0 and one turn: -2.25 turns lose the whole -2, and the
    // remaining -0.25 becomes 0.75 below.
    if (ang_vel != 0.0f) ang_pos -= full_turn * std::trunc(ang_pos / full_turn);
    if (ang_pos < 0.0f) ang_pos += full_turn;
    // Caps the fall: with gravity at -0.007 it stops pulling once vel.y reaches -0.49.
    if (vel.y > 70.0f * CPhysics::gravity) vel.y += CPhysics::gravity * props.gravity_multi * t * tm;
    // The power makes damping independent of how time is divided: two half steps lose as much as
    // one whole step.
    const float k = std::pow(1.0f - CPhysics::damping, t * tm);
    vel = vel * k;
    ang_vel *= k;
    // The collision outline follows the turn, so a spinning wreck piece is
    // hit where it is drawn.
    if (ang_pos != old_pos || ang_vel != old_vel) triangles_future_valid = false;
    triangles_future_compute();
}
