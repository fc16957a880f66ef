#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Physics/physics.hpp"
#include "world.hpp"

namespace {

using Queries = testkit::WorldTest;

// A probe particle, as the weapons make them: not in the particle set.
struct Probe : CParticle {
    Probe(CVector p, CVector v, float r) {
        pos = p;
        vel = v;
        props.radius = r;
    }
};

TEST_F(Queries, ParticleTouchesAFigureNow) {
    CFigure* box = new_box(0, 0, 2, 2, 1);
    box->props.radius = 1.0f;
    struct Case {
        const char* name;
        CVector pos;
        float radius;
        bool touches;
    };
    const Case cases[] = {
        {"centres exactly the sum of radii apart, radius reaching the edge", {2, 0}, 1.0f, true},
        {"just short of the circle", {2, 0}, 0.999f, false},
        {"inside, every edge farther than the radius", {0.2f, -0.1f}, 0.01f, true},
        {"beside an edge within the radius", {0, 1.4f}, 0.5f, true},
        {"beside an edge out of reach", {0, 1.6f}, 0.5f, false},
    };
    for (const Case& c : cases) {
        Probe p(c.pos, CVector(), c.radius);
        EXPECT_EQ(CPhysics::check_col_now(&p, box), c.touches) << c.name;
    }
    // The present pose: turning the box by 45 degrees brings a corner to (0, 1.41).
    box->set_ang_pos(0.785375f);
    box->props.radius = std::sqrt(2.0f);
    Probe above(CVector(0, 1.6f), CVector(), 0.25f);
    EXPECT_TRUE(CPhysics::check_col_now(&above, box));
    // Moving things are tested where they are, not where they go.
    box->set_ang_pos(0);
    box->vel = CVector(0, 5);
    EXPECT_FALSE(CPhysics::check_col_now(&above, box));
}

TEST_F(Queries, ParticleTouchesAFigureAfterTheNextMove) {
    CFigure* box = new_box(0, 0, 2, 2, 1);
    Probe p(CVector(1.5f, 0), CVector(-0.6f, 0), 0.1f);
    EXPECT_FALSE(CPhysics::check_col_now(&p, box));
    EXPECT_TRUE(CPhysics::check_col(&p, box));
    // The figure moves too, and is turned by its cache.
    p.vel = CVector();
    box->vel = CVector(0.45f, 0);
    EXPECT_TRUE(CPhysics::check_col(&p, box));
    box->vel = CVector();
    box->set_ang_vel(0.785375f);  // a corner swings out to x = 1.41
    p.pos = CVector(1.3f, 0);
    p.props.radius = 0.05f;
    EXPECT_FALSE(CPhysics::check_col_now(&p, box));
    EXPECT_TRUE(CPhysics::check_col(&p, box));
    // A fast particle whose present centre is beyond the circles does not hit,
    // even when it lands inside.
    box->set_ang_vel(0);
    Probe fast(CVector(5, 0), CVector(-5, 0), 0.1f);
    EXPECT_FALSE(CPhysics::check_col(&fast, box));
}

TEST_F(Queries, BounceOffAVerticalEdge) {
    CFigure* box = new_box(1, 0, 2, 4, 1);  // its left edge runs along the y axis
    Probe p(CVector(-2.9f, 0), CVector(3, 1), 0.2f);
    const CVector n = CPhysics::bounce_off(&p, box);
    EXPECT_EQ(p.vel, CVector(-3, 1));
    EXPECT_EQ(p.pos, CVector(-2.9f, 0));
    EXPECT_EQ(n, CVector(1, 0));  // into the clockwise outline
    // Off the top edge (y = 2) a falling particle goes up again.
    Probe q(CVector(1, 2.5f), CVector(0.5f, -0.6f), 0.2f);
    CPhysics::bounce_off(&q, box);
    EXPECT_EQ(q.vel, CVector(0.5f, 0.6f));
}

TEST_F(Queries, BounceTiesGoToTheEarlierEdge) {
    CFigure* box = new_box(0, 0, 2, 2, 1);
    // Equally near the top edge (0) and the right edge (1), beyond the corner.
    Probe p(CVector(2, 2), CVector(), 0.1f);
    const CVector n = CPhysics::bounce_off(&p, box);
    EXPECT_EQ(n, CVector(0, -1));
}

TEST(QueryHelpers, MinimumDistance) {
    EXPECT_FLOAT_EQ(minimum_distance(CVector(1, 1), CVector(1, 1), CVector(4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(minimum_distance(CVector(0, 0), CVector(10, 0), CVector(4, 3)), 3.0f);
    EXPECT_FLOAT_EQ(minimum_distance(CVector(0, 0), CVector(10, 0), CVector(-3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(minimum_distance(CVector(0, 0), CVector(10, 0), CVector(13, -4)), 5.0f);
}

TEST(QueryHelpers, LineSegmentIntersect) {
    struct Case {
        const char* name;
        CVector one, two;
        float a, b, c;
        CVector expect;
    };
    const Case cases[] = {
        {"slope form through a slanted edge", {0, 0}, {4, 4}, -1, -1, 4, {2, 2}},
        {"parallel to a slanted edge", {0, 0}, {4, 4}, 1, -1, 1, {}},
        {"horizontal line across a vertical edge", {5, 0}, {5, 4}, 0, -1, 2, {5, 2}},
        {"horizontal line past a vertical edge", {5, 0}, {5, 4}, 0, -1, 5, {}},
        {"crossing beyond the end, within tolerance", {0, 0}, {4, 0}, 1, -1, -4.0009f, {4.0009f, 0}},
        {"crossing beyond the tolerance", {0, 0}, {4, 0}, 1, -1, -4.002f, {}},
        {"vertical line across a slanted edge", {0, 1}, {6, 4}, 1, 0, -3, {3, 2.5f}},
        {"vertical line across a horizontal edge", {-2, 7}, {2, 7}, 1, 0, 0, {0, 7}},
        {"vertical line, other scale", {-2, 7}, {2, 7}, -2, 0, 3, {1.5f, 7}},
        {"vertical line past the end", {-2, 7}, {2, 7}, 1, 0, -2.01f, {}},
        {"vertical line at the end, within tolerance", {-2, 7}, {2, 7}, 1, 0, -2.0005f, {2.0005f, 7}},
        {"vertical line along a vertical edge", {3, 0}, {3, 4}, 1, 0, -3, {}},
        {"no line at all", {0, 0}, {4, 4}, 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        const CVector p = line_segment_intersect(c.one, c.two, c.a, c.b, c.c);
        EXPECT_NEAR(p.x, c.expect.x, 1e-6f) << c.name;
        EXPECT_NEAR(p.y, c.expect.y, 1e-6f) << c.name;
        EXPECT_EQ(p.z, 0.0f) << c.name;
    }
}

TEST(QueryHelpers, SteepLinesMeetFlatEdges) {
    // Rays a fraction of a degree from vertical: a * x and c nearly cancel.
    struct Case {
        CVector one, two;
        float a, c, x;
    };
    const Case cases[] = {
        {{398, 400}, {602, 400}, 44.7048378f, -25099.1973f, 570.39f},
        {{848, 1150}, {1152, 1150}, -38.6502113f, 43536.9414f, 1096.68f},
    };
    for (const Case& c : cases) {
        const CVector p = line_segment_intersect(c.one, c.two, c.a, -1, c.c);
        EXPECT_NEAR(p.x, c.x, 0.01f) << c.a;
        EXPECT_EQ(p.y, c.one.y) << c.a;
    }
}

// A closed room of four walls (boxes of the given thickness, overlapping at
// the corners), turned by `angle` about its centre.
struct Room {
    CVector centre;
    float w, h, thickness, angle;
};

std::vector<CFigure*> build_room(const Room& r) {
    const float t = r.thickness;
    struct Wall {
        float x, y, w, h;
    };
    const Wall walls[] = {
        {0, r.h / 2 + t / 2, r.w + 2 * t, t},
        {r.w / 2 + t / 2, 0, t, r.h + 2 * t},
        {0, -r.h / 2 - t / 2, r.w + 2 * t, t},
        {-r.w / 2 - t / 2, 0, t, r.h + 2 * t},
    };
    std::vector<CFigure*> out;
    for (const Wall& w : walls) {
        const CVector at = r.centre + CVector(w.x, w.y).rotate(r.angle);
        CFigure* f = new_box(at.x, at.y, w.w, w.h, 1);
        f->props.immovable = true;
        f->set_ang_pos(r.angle);
        out.push_back(f);
    }
    return out;
}

TEST_F(Queries, RaysFromInsideAClosedRoomMeetItsInnerFaceAtEveryHeading) {
    const Room rooms[] = {
        {{100, 100}, 40, 30, 2, 0},
        {{500, 400}, 204, 300, 0.05f, 0},       // thin walls
        {{1000, 1000}, 304, 150, 1, 0.5f},      // turned
        {{-700, 900}, 60, 90, 0.05f, 2.0f},     // turned, thin walls
    };
    const float spots[][2] = {{0, 0}, {0.3f, -0.2f}, {-0.4f, 0.35f}, {0.45f, 0.45f}};
    int rays = 0;
    int failures = 0;
    for (const Room& room : rooms) {
        const std::vector<CFigure*> walls = build_room(room);
        // The inner face, turned as the walls are.
        double qx[4], qy[4];
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int i = 0; i < 4; ++i) {
            const CVector q =
                room.centre + CVector(corners[i][0] * room.w / 2, corners[i][1] * room.h / 2).rotate(room.angle);
            qx[i] = q.x;
            qy[i] = q.y;
        }
        for (const auto& spot : spots) {
            const CVector o = room.centre + CVector(spot[0] * room.w, spot[1] * room.h).rotate(room.angle);
            for (int k = 0; k < 3600; ++k) {
                // Heading 0 faces +y; the direction is (-sin, cos).
                const double heading = k * 0.1 * M_PI / 180.0;
                const double dx = -std::sin(heading);
                const double dy = std::cos(heading);
                // Where the ray leaves the inner face, in double precision.
                double best = 1e30;
                for (int i = 0; i < 4; ++i) {
                    const double ex = qx[(i + 1) % 4] - qx[i];
                    const double ey = qy[(i + 1) % 4] - qy[i];
                    const double den = dx * ey - dy * ex;
                    if (den == 0) continue;
                    const double s = ((qx[i] - o.x) * ey - (qy[i] - o.y) * ex) / den;
                    const double u = ((qx[i] - o.x) * dy - (qy[i] - o.y) * dx) / den;
                    if (s > 0 && u >= -1e-9 && u <= 1 + 1e-9) best = std::min(best, s);
                }
                const double hx = o.x + best * dx;
                const double hy = o.y + best * dy;
                // The line as a caller passes it: y = a*x + c, or x = -c/a when vertical.
                float a = 1, b = 0, c = -o.x;
                if (std::fabs(dx) > 1e-9) {
                    a = static_cast<float>(dy / dx);
                    b = -1;
                    c = o.y - a * o.x;
                }
                // The nearest crossing ahead of the origin over all walls.
                double found = 1e30;
                CVector hit;
                for (CFigure* wall : walls) {
                    const CVector p = CPhysics::line_figure_intersect(wall, a, b, c, o);
                    if (p.x == 0 && p.y == 0) continue;
                    const double along = (p.x - o.x) * dx + (p.y - o.y) * dy;
                    if (along > 0 && along < found) {
                        found = along;
                        hit = p;
                    }
                }
                ++rays;
                const double miss = std::hypot(hit.x - hx, hit.y - hy);
                if (found == 1e30 || miss > 0.01) {
                    if (++failures <= 5)
                        ADD_FAILURE() << "room at " << room.centre.x << "," << room.centre.y << " from " << o.x
                                      << "," << o.y << " heading " << k * 0.1 << ": hit " << hit.x << ","
                                      << hit.y << ", inner face at " << hx << "," << hy;
                }
            }
        }
        testkit::WorldTest::clear_world();
    }
    EXPECT_EQ(rays, 4 * 4 * 3600);
    EXPECT_EQ(failures, 0);
}

TEST_F(Queries, LineFigureIntersectFindsTheNearestCrossing) {
    CFigure* wall = new_box(0, 10, 2, 2, 1);
    // A ray straight up (heading 0) as x = 0.5 meets the wall's lower edge.
    CVector p = CPhysics::line_figure_intersect(wall, 1, 0, -0.5f, CVector(0.5f, 0));
    EXPECT_EQ(p, CVector(0.5f, 9));
    // From above, the upper edge is nearer.
    p = CPhysics::line_figure_intersect(wall, 1, 0, -0.5f, CVector(0.5f, 30));
    EXPECT_EQ(p, CVector(0.5f, 11));
    // Slope form: y = 10 from the left.
    p = CPhysics::line_figure_intersect(wall, 0, -1, 10, CVector(-5, 10));
    EXPECT_EQ(p, CVector(-1, 10));
    // Ties at equal distance: the earlier edge (the right side, edge 1) wins.
    p = CPhysics::line_figure_intersect(wall, 0, -1, 10, CVector(0, 10));
    EXPECT_EQ(p, CVector(1, 10));
    // Misses.
    EXPECT_EQ(CPhysics::line_figure_intersect(wall, 0, -1, 20, CVector()), CVector());
    EXPECT_EQ(CPhysics::line_figure_intersect(wall, 1, 0, -5, CVector()), CVector());
    EXPECT_EQ(CPhysics::line_figure_intersect(wall, 0, 0, 1, CVector()), CVector());
    // The centre pre-test alone can turn a line away: radius shrunk below the
    // line's distance from the centre while the outline still spans it.
    wall->props.radius = 0.5f;
    EXPECT_EQ(CPhysics::line_figure_intersect(wall, 1, 0, -0.9f, CVector(0.9f, 0)), CVector());
    // The predicted outline counts: a wall moving down is met lower.
    wall->props.radius = std::sqrt(2.0f);
    wall->vel = CVector(0, -1);
    p = CPhysics::line_figure_intersect(wall, 1, 0, -0.5f, CVector(0.5f, 0));
    EXPECT_EQ(p, CVector(0.5f, 8));
}

TEST_F(Queries, NonSolidFiguresAnswerNothing) {
    const float pts[2][2] = {{1, 0}, {-1, 0}};
    CFigure line(0, 0, 2, pts);
    Probe p(CVector(), CVector(0, 1), 1);
    EXPECT_FALSE(CPhysics::check_col_now(&p, &line));
    EXPECT_FALSE(CPhysics::check_col(&p, &line));
    EXPECT_EQ(CPhysics::bounce_off(&p, &line), CVector());
    EXPECT_EQ(p.vel, CVector(0, 1));
    EXPECT_EQ(CPhysics::line_figure_intersect(&line, 0, -1, 0, CVector()), CVector());
}

TEST(QueryHelpers, AngFromVector) {
    EXPECT_NEAR(CPhysics::ang_from_vector(CVector(0, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(CPhysics::ang_from_vector(CVector(-1, 0)), 1.5708f, 1e-4f);
    EXPECT_NEAR(CPhysics::ang_from_vector(CVector(0, -1)), -3.1415f, 1e-4f);
    EXPECT_NEAR(CPhysics::ang_from_vector(CVector(1, 0)), -1.57075f, 1e-6f);
}

TEST_F(Queries, ParticleMotion) {
    struct Case {
        CVector vel;
        float heading;
    };
    for (const Case& c : {Case{{0, 1}, 0.0f}, Case{{-1, 0}, 1.5708f}, Case{{0, -1}, 3.1416f}}) {
        Probe p(CVector(1, 1), c.vel, 1);
        p.ang_from_dir = true;
        p.update(1);
        EXPECT_NEAR(p.ang_pos, c.heading, 1e-4f) << c.vel.x << "," << c.vel.y;
        EXPECT_EQ(p.pos, CVector(1, 1) + c.vel);
    }
    Probe spin(CVector(), CVector(0.5f, 0), 1);
    spin.ang_pos = 6.2f;
    spin.ang_vel = 0.2f;
    spin.update(2);
    EXPECT_EQ(spin.pos, CVector(1, 0));
    EXPECT_NEAR(spin.ang_pos, 0.3169f, 1e-4f);
    spin.ang_vel = -1.0f;
    spin.update(1);
    EXPECT_NEAR(spin.ang_pos, 0.3169f - 1.0f + 6.2831f, 1e-4f);
    // Frozen time: nothing moves, but the heading still follows the velocity.
    CPhysics::time_multiplier = 0.0f;
    Probe frozen(CVector(3, 3), CVector(-1, 0), 1);
    frozen.ang_from_dir = true;
    frozen.ang_vel = 0.5f;
    frozen.update(1);
    EXPECT_EQ(frozen.pos, CVector(3, 3));
    EXPECT_NEAR(frozen.ang_pos, 1.5708f, 1e-4f);
}

}  // namespace
