#pragma once
// The physics world of figures and particles: the contacts and the world
// step (physics.cpp), particle motion and the geometric queries (queries.cpp).
//
// Every collision, bounce and ray routine tests figures where they will stand
// after one more step: at `pos` + `vel`, turned by `ang_pos` + `ang_vel`
// (the figure's outline cache). Only `check_col_now` tests the present pose.

#include <cmath>
#include <vector>

#include "Basic/primitives.hpp"

class CFigure;
class CParticle;

// The physical block every body carries (`props` of figures and particles).
struct physical {
    float elasticity = 0.0f;     // restitution, multiplied by the other body's
    float mass = 0.0f;
    float friction = 0.0f;       // multiplied by the other body's
    float inertia = 0.0f;        // moment of inertia
    float gravity_multi = 0.0f;  // factor on the world gravity
    float radius = 0.0f;         // pre-test circle (figures), collision radius and half quad size (particles)
    float drag = 0.0f;           // quadratic drag coefficient
    bool immovable = false;      // never moved, never starts a pair test
    bool rotate = false;         // impulses change the spin
    int special_type = 0;        // unused
    // False for a body that bounces off others but moves none of them, but
    // for its own kind: wreck debris, which every machine makes for itself
    // at random and which must not steer a ship apart from its copies on
    // the other machines.
    bool moves_others = true;

    // Movable, with a finite positive mass and, when it turns, a finite
    // positive inertia. Anything else (a figure before set_phy, a piece of
    // density 0) is moved by no impulse, drag included.
    bool takes_impulses() const;
};

// One contact: a vertex of `one` found inside the predicted outline of `two`.
// Copies go into both figures' `contacts`, where the ship code reads them.
class CContact {
public:
    CFigure* one = nullptr;     // the figure whose vertex penetrates
    CFigure* two = nullptr;     // the figure whose edge is penetrated
    CVector point_one;          // the vertex, in one's own frame, unturned
    CVector points_two[2];      // the chosen edge of two, in two's own frame, unturned
    CVector col_normal;         // unit normal of that edge at two's predicted angle
    float perpendicular_vel = 0.0f;  // relative velocity along the normal when made
    float parallel_vel = 0.0f;       // relative velocity along the edge when made

    CContact() = default;
    CContact(CFigure* a, CFigure* b, CVector pts_1, const CVector* pts_2);
};

namespace CPhysics {

// Gravity along y per logic step squared (negative pulls down), the fraction
// of velocity and spin lost per logic step, and the slow-motion factor on all
// motion of figures and particles.
extern float gravity;
extern float damping;
extern float time_multiplier;

// The contacts found since the last reset, in creation order; owned here.
extern std::vector<CContact*> contacts;

// One world step over `figures`: finds the contacts and changes velocities
// and spins (positions move in CFigure::update).
void update();
// The world step for the pairs that involve `fig` alone, tested and solved
// in the order update() takes them: a figure that touches only immovable
// ones ends it as it would end update().
void update_one(CFigure* fig);
// Deletes every contact and empties the contact copies of the figures.
void reset();
// Creates a contact for every vertex of fig1 inside fig2, both predicted.
// Always false: the contacts are the outcome.
bool check_col(CFigure* fig1, CFigure* fig2);
// Interval (x = min, y = max) of fig's predicted vertices along vec.
CVector project(CVector vec, CFigure* fig);
// How far two intervals (x = min, y = max) overlap; 0 when apart or touching.
float overlap(CVector one, CVector two);
// One pass of impulses over the contacts in creation order.
void resolve_collisions(float elastic);
// The impulse of one contact (always 0).
int solve_col(CFigure* one, CFigure* two, CVector pts_1, const CVector* pts_2, float elastic);
float grav();
float damp();

// Drops every contact that names `fig`, from `contacts` and from the copies
// of the other figure of each; the figure destructor calls it.
void forget(CFigure* fig);

// Circles of radius ra about a and rb about b lie apart: the first test of
// check_col_now and check_col, here for loops that can pass over a figure
// before calling them.
inline bool circles_apart(CVector a, float ra, CVector b, float rb) {
    const CVector d = a - b;
    const float reach = ra + rb;
    // Far apart along one axis: the length cannot be within reach. The
    // margin covers the rounding of the length; the rest is decided by it.
    const float clear = reach * 1.0001f + 0.0001f;
    if (std::fabs(d.x) > clear || std::fabs(d.y) > clear) return true;
    return d.len() > reach;
}
// The particle touches the figure now.
bool check_col_now(CParticle* par, CFigure* fig);
// The particle will touch the figure after both have made their next move.
bool check_col(CParticle* par, CFigure* fig);
// Mirrors the particle's velocity at the figure's nearest predicted edge and
// returns that edge's unit normal.
CVector bounce_off(CParticle* par, CFigure* fig);
// The crossing of the line a*x + b*y + c = 0 with the figure's predicted
// outline nearest to `origin`, on either side of it; (0, 0) for none. Lines
// come in slope form (b = -1) or as x = -c/a (b = 0).
CVector line_figure_intersect(CFigure* fig, float a, float b, float c, CVector origin);
// A line a*x + b*y + c = 0 in the forms line_figure_intersect takes.
struct CLine {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
};
// The line through `point` along the direction `dir`: slope form, or
// x = point.x when the direction is vertical.
CLine line_along(CVector point, CVector dir);
// Heading of the direction v: atan2(v.y, v.x) - 1.57075, not wrapped.
float ang_from_vector(CVector v);

}  // namespace CPhysics

// The crossing of the line a*x + b*y + c = 0 (b = -1 or b = 0) with the
// segment from one to two, with a tolerance of 0.001; (0, 0) for none.
CVector line_segment_intersect(CVector one, CVector two, float a, float b, float c);
// Distance from the point p to the segment from a to b.
float minimum_distance(CVector a, CVector b, CVector p);
