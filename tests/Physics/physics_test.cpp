#include <gtest/gtest.h>

#include <cmath>

#include "Basic/figure.hpp"
#include "Physics/physics.hpp"
#include "world.hpp"

namespace {

using Physics = testkit::WorldTest;

TEST(PhysicsOverlap, Table) {
    struct Case {
        float a0, a1, b0, b1, expect;
    };
    const Case cases[] = {
        {0, 2, 1, 3, 1},     // one starts first
        {1, 3, 0, 2, 1},     // two starts first
        {0, 10, 2, 3, 3},    // two inside one: the shorter way out
        {2, 3, 0, 10, 3},    // one inside two
        {0, 10, 8, 10, 2},   // inside, sharing the maximum
        {0, 2, 0, 3, 2},     // same minimum
        {0, 3, 0, 2, 2},
        {0, 1, 1, 2, 0},     // touching
        {1, 2, 0, 1, 0},
        {0, 1, 2, 3, 0},     // apart
        {-3, -1, -2, 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CPhysics::overlap(CVector(c.a0, c.a1), CVector(c.b0, c.b1)), c.expect)
            << c.a0 << ".." << c.a1 << " vs " << c.b0 << ".." << c.b1;
}

TEST_F(Physics, ProjectUsesThePredictedVertices) {
    CFigure* box = new_box(1, 0, 2, 4, 1);
    box->vel = CVector(1, 0.5f);
    const CVector x = CPhysics::project(CVector(5, 0), box);
    EXPECT_FLOAT_EQ(x.x, 1.0f);
    EXPECT_FLOAT_EQ(x.y, 3.0f);
    const CVector y = CPhysics::project(CVector(0, -1), box);
    EXPECT_FLOAT_EQ(y.x, -2.5f);
    EXPECT_FLOAT_EQ(y.y, 1.5f);
}

int count_naming(const std::vector<CContact>& list, const CFigure* f) {
    int n = 0;
    for (const CContact& c : list) n += (c.one == f || c.two == f);
    return n;
}

TEST_F(Physics, TwoMovableBoxesGetEveryContactTwice) {
    CFigure* a = new_box(0, 0, 2, 2, 1);
    CFigure* b = new_box(1.5f, 1.5f, 2, 2, 1);
    CPhysics::update();
    // a's corner (1, 1) lies in b and b's corner (0.5, 0.5) in a: two contacts, each twice.
    ASSERT_EQ(CPhysics::contacts.size(), 4u);
    EXPECT_EQ(a->contacts.size(), 4u);
    EXPECT_EQ(b->contacts.size(), 4u);
    int a_in_b = 0;
    for (const CContact* c : CPhysics::contacts) {
        if (c->one == a) {
            ++a_in_b;
            EXPECT_EQ(c->two, b);
            EXPECT_EQ(c->point_one, CVector(1, 1));
        } else {
            EXPECT_EQ(c->point_one, CVector(-1, -1));
        }
    }
    EXPECT_EQ(a_in_b, 2);
}

TEST_F(Physics, AMovableBoxOnAnImmovableOneGetsEachContactOnce) {
    CFigure* ground = new_box(0, 0, 10, 2, 1);
    ground->props.immovable = true;
    // Falling at 0.2 per step; without spin the two corners share one impulse.
    CFigure* box = new_box(0, 1.9f, 2, 2, 1);
    box->vel = CVector(0, -0.2f);
    box->props.rotate = false;
    CPhysics::update();
    ASSERT_EQ(CPhysics::contacts.size(), 2u);  // the box's two lower corners
    for (const CContact* c : CPhysics::contacts) {
        EXPECT_EQ(c->one, box);
        EXPECT_EQ(c->two, ground);
        EXPECT_FLOAT_EQ(c->point_one.y, -1.0f);
        // The ground's top edge, normal along y (its side follows the edge).
        EXPECT_EQ(c->points_two[0], CVector(-5, 1));
        EXPECT_EQ(c->points_two[1], CVector(5, 1));
        EXPECT_NEAR(std::fabs(c->col_normal.y), 1.0f, 1e-6f);
    }
    EXPECT_EQ(box->contacts.size(), 2u);
    EXPECT_EQ(ground->contacts.size(), 2u);
    EXPECT_EQ(ground->vel, CVector());  // never moved
    // The first corner bounces the box back at e = 0.9 * 0.9 of its speed; the
    // second corner then separates and gets nothing.
    EXPECT_NEAR(box->vel.y, 0.81f * 0.2f, 1e-6f);
    EXPECT_EQ(box->vel.x, 0.0f);
    // reset empties the world's list and every copy.
    CPhysics::reset();
    EXPECT_TRUE(CPhysics::contacts.empty());
    EXPECT_TRUE(box->contacts.empty());
    EXPECT_TRUE(ground->contacts.empty());
}

TEST_F(Physics, PairTestsAreLayerAndCircleFiltered) {
    struct Case {
        const char* name;
        float radius_b;  // a has radius 1, the centres are 1.5 apart
        bool a_admits_b;
        bool b_admits_a;
        size_t contacts;
    };
    const Case cases[] = {
        {"circles exactly touching are tested", 0.5f, true, true, 4},
        {"circles apart are not", 0.49f, true, true, 0},
        {"neither admits the other's layer", 0.5f, false, false, 0},
        {"one-sided: only a's turn tests the pair", 0.5f, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // b's two left corners lie in a: two contacts per pair test.
        CFigure* a = new_box(0, 0, 2, 2, 1);
        CFigure* b = new_box(1.5f, 0, 2, 1, 1);
        a->props.radius = 1.0f;
        b->props.radius = c.radius_b;
        a->layer = 3;
        b->layer = 4;
        a->col_layers[4] = c.a_admits_b;
        b->col_layers[3] = c.b_admits_a;
        CPhysics::update();
        EXPECT_EQ(CPhysics::contacts.size(), c.contacts);
        testkit::WorldTest::clear_world();
    }
}

TEST_F(Physics, LayersOutsideTheRangeAreAdmittedByNobody) {
    CFigure* a = new_box(0, 0, 2, 2, 1);
    CFigure* b = new_box(1, 0, 2, 2, 1);
    for (int bad : {8, -1, 1000000}) {
        b->layer = bad;
        a->layer = bad;
        CPhysics::update();
        EXPECT_TRUE(CPhysics::contacts.empty()) << bad;
    }
}

TEST_F(Physics, TouchingAlongAnAxisGivesNoContact) {
    CFigure* a = new_box(0, 0, 2, 2, 1);
    CFigure* b = new_box(2, 0.5f, 2, 2, 1);
    CPhysics::check_col(a, b);
    CPhysics::check_col(b, a);
    EXPECT_TRUE(CPhysics::contacts.empty());
    EXPECT_TRUE(a->contacts.empty());
    // Moving one step into each other, they do touch.
    a->vel = CVector(0.25f, 0);
    CPhysics::check_col(a, b);
    EXPECT_EQ(CPhysics::contacts.size(), 1u);
}

TEST_F(Physics, NoAxisUnder1000GivesAZeroEdgeAndNormalX) {
    CFigure* outer = new_box(0, 0, 4000, 4000, 1);
    CFigure* inner = new_box(0, 0, 3000, 3000, 1);
    CPhysics::check_col(inner, outer);
    ASSERT_EQ(CPhysics::contacts.size(), 4u);
    for (const CContact* c : CPhysics::contacts) {
        EXPECT_EQ(c->points_two[0], CVector());
        EXPECT_EQ(c->points_two[1], CVector());
        EXPECT_EQ(c->col_normal, CVector(1, 0, 0));
    }
}

TEST_F(Physics, HeadOnHitConservesMomentumAndBounces) {
    CFigure* a = new_box(-1.05f, 0, 2, 2, 1);
    CFigure* b = new_box(1.05f, 0.5f, 2, 2, 1);
    a->vel = CVector(0.2f, 0);
    b->vel = CVector(-0.2f, 0);
    CPhysics::update();
    ASSERT_FALSE(CPhysics::contacts.empty());
    const CVector p = a->vel * a->props.mass + b->vel * b->props.mass;
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_LT(a->vel.x, 0.0f);
    EXPECT_GT(b->vel.x, 0.0f);
}

TEST_F(Physics, SeparatingContactsGetNoImpulse) {
    CFigure* a = new_box(-0.5f, 0, 2, 2, 1);
    CFigure* b = new_box(0.5f, 0.5f, 2, 2, 1);
    a->vel = CVector(-0.1f, 0);
    b->vel = CVector(0.1f, 0);
    CPhysics::update();
    ASSERT_FALSE(CPhysics::contacts.empty());
    EXPECT_EQ(a->vel, CVector(-0.1f, 0));
    EXPECT_EQ(b->vel, CVector(0.1f, 0));
    EXPECT_EQ(a->ang_vel + b->ang_vel, 0.0f);
    for (const CContact* c : CPhysics::contacts) EXPECT_NE(c->perpendicular_vel, 0.0f);
}

TEST_F(Physics, InelasticPassesAndDegenerateMasses) {
    // A box falling onto the ground: with no restitution it stops instead of bouncing.
    CFigure* ground = new_box(0, 0, 10, 2, 1);
    ground->props.immovable = true;
    CFigure* box = new_box(0, 2.05f, 2, 2, 1);
    box->props.rotate = false;
    box->props.elasticity = 0.0f;
    box->vel = CVector(0, -0.2f);
    CPhysics::update();
    ASSERT_FALSE(CPhysics::contacts.empty());
    EXPECT_NEAR(box->vel.y, 0.0f, 1e-6f);
    // Two immovable figures in contact: no impulse, no division by zero.
    box->props.immovable = true;
    box->vel = CVector(0, -0.2f);
    CPhysics::reset();
    CPhysics::check_col(box, ground);
    ASSERT_FALSE(CPhysics::contacts.empty());
    CPhysics::resolve_collisions(1.0f);
    EXPECT_EQ(box->vel, CVector(0, -0.2f));
}

TEST_F(Physics, NonSolidFiguresNeverCollide) {
    const float pts[2][2] = {{1, 0}, {-1, 0}};
    auto* line = new CFigure(0, 0, 2, pts);
    line->set_phy(false, 1, 1, 1, 1, 1, 0);
    figures.push_back(line);
    CFigure* box = new_box(0, 0, 2, 2, 1);
    CPhysics::update();
    EXPECT_TRUE(CPhysics::contacts.empty());
    EXPECT_EQ(box->vel, CVector());
}

TEST_F(Physics, ErasedFiguresLeaveNoContactBehind) {
    CFigure* ground = new_box(0, 0, 10, 2, 1);
    ground->props.immovable = true;
    CFigure* a = new_box(-2, 1.9f, 2, 2, 1);
    CFigure* b = new_box(2, 1.9f, 2, 2, 1);
    CPhysics::update();
    ASSERT_EQ(CPhysics::contacts.size(), 4u);
    ASSERT_EQ(ground->contacts.size(), 4u);
    // The wreck piece a burns out between two steps.
    for (figure_cursor it = figures.begin(); it != figures.end(); ++it)
        if (*it == a) erase_figure(&it);
    EXPECT_EQ(CPhysics::contacts.size(), 2u);
    for (const CContact* c : CPhysics::contacts) EXPECT_TRUE(c->one != a && c->two != a);
    EXPECT_EQ(count_naming(ground->contacts, a), 0);
    EXPECT_EQ(ground->contacts.size(), 2u);
    EXPECT_EQ(b->contacts.size(), 2u);
    // What the ship code and the rewind do next touches only live figures.
    for (const CContact& c : ground->contacts) EXPECT_FLOAT_EQ(c.one->props.mass, 8.0f);
    CPhysics::resolve_collisions(1.0f);
    // A figure deleted outside the list is forgotten as well.
    figures.remove(b);
    delete b;
    EXPECT_TRUE(CPhysics::contacts.empty());
    EXPECT_TRUE(ground->contacts.empty());
    CPhysics::reset();
}

TEST_F(Physics, ResetClearsOnlyWhatItMustButEverythingItShould) {
    CFigure* ground = new_box(0, 0, 10, 2, 1);
    ground->props.immovable = true;
    CFigure* box = new_box(0, 1.9f, 2, 2, 1);
    CFigure* far = new_box(100, 100, 2, 2, 1);
    for (int step = 0; step < 3; ++step) {
        // The rewind's pattern: reset, one pair, two passes.
        CPhysics::reset();
        CPhysics::check_col(box, ground);
        CPhysics::resolve_collisions(1.0f);
        CPhysics::resolve_collisions(0.0f);
        EXPECT_EQ(box->contacts.size(), 2u);
        EXPECT_EQ(ground->contacts.size(), 2u);
    }
    // A figure's own reset does not confuse the world's.
    box->reset();
    CPhysics::check_col(box, ground);
    CPhysics::reset();
    EXPECT_TRUE(box->contacts.empty());
    EXPECT_TRUE(ground->contacts.empty());
    EXPECT_TRUE(far->contacts.empty());
}

TEST_F(Physics, ApplyForce) {
    CFigure* box = new_box(0, 0, 2, 2, 1);  // mass 8, inertia 64/12
    box->apply_force(CVector(1, 0), CVector(0, 8));
    EXPECT_EQ(box->vel, CVector(0, 1));
    EXPECT_FLOAT_EQ(box->ang_vel, 8.0f / (64.0f / 12.0f));
    box->props.rotate = false;
    box->apply_force(CVector(1, 0), CVector(0, 8));
    EXPECT_FLOAT_EQ(box->ang_vel, 8.0f / (64.0f / 12.0f));
    // An immovable figure changes in nothing, not even its outline cache.
    CFigure* wall = new_box(0, 0, 2, 2, 1);
    wall->props.immovable = true;
    wall->set_ang_pos(1.0f);
    wall->apply_force(CVector(1, 0), CVector(3, 8));
    EXPECT_EQ(wall->vel, CVector());
    EXPECT_EQ(wall->ang_vel, 0.0f);
    EXPECT_FALSE(wall->triangles_future_valid);
    // A movable one refreshes a stale cache.
    box->set_ang_pos(1.0f);
    box->apply_force(CVector(), CVector(1, 0));
    EXPECT_TRUE(box->triangles_future_valid);
}

struct Motion {
    CVector vel;
    float ang_pos, ang_vel;
};

Motion integrate(Motion m, float gravity, float damping, float tm, float drag, float t, int slices) {
    CPhysics::gravity = gravity;
    CPhysics::damping = damping;
    CPhysics::time_multiplier = tm;
    CFigure* f = new_box(0, 0, 2, 2, 1);
    f->props.drag = drag;
    f->vel = m.vel;
    f->ang_pos = m.ang_pos;
    f->ang_vel = m.ang_vel;
    for (int i = 0; i < slices; ++i) f->update(t);
    Motion out{f->vel, f->ang_pos, f->ang_vel};
    testkit::WorldTest::clear_world();
    return out;
}

TEST_F(Physics, UpdateTable) {
    // Angle wrap, both ways.
    Motion m = integrate({{}, 6.2f, 0.2f}, 0, 0, 1, 0, 1, 1);
    EXPECT_NEAR(m.ang_pos, 0.1169f, 1e-4f);
    m = integrate({{}, 0.1f, -0.3f}, 0, 0, 1, 0, 1, 1);
    EXPECT_NEAR(m.ang_pos, 6.0831f, 1e-4f);
    m = integrate({{}, 20.0f, 0.0f}, 0, 0, 1, 0, 1, 1);
    EXPECT_EQ(m.ang_pos, 20.0f);  // without spin nothing is folded

    // Gravity grows a fall only up to 70 times gravity.
    m = integrate({{0, -0.48f}, 0, 0}, -0.007f, 0, 1, 0, 1, 1);
    EXPECT_FLOAT_EQ(m.vel.y, -0.487f);
    m = integrate({{0, -0.5f}, 0, 0}, -0.007f, 0, 1, 0, 1, 1);
    EXPECT_FLOAT_EQ(m.vel.y, -0.5f);

    // Eight slices of 1/8 damp as one step of 1.
    const Motion one = integrate({{1, 0.5f}, 0, 0.4f}, 0, 0.003f, 1, 0, 1, 1);
    const Motion eight = integrate({{1, 0.5f}, 0, 0.4f}, 0, 0.003f, 1, 0, 0.125f, 8);
    EXPECT_NEAR(one.vel.x, 0.997f, 1e-6f);
    EXPECT_NEAR(eight.vel.x, one.vel.x, 1e-6f);
    EXPECT_NEAR(eight.vel.y, one.vel.y, 1e-6f);
    EXPECT_NEAR(eight.ang_vel, one.ang_vel, 1e-6f);

    // Time multiplier 0: nothing moves, turns, falls or is damped; drag still acts.
    CPhysics::gravity = -0.007f;
    CPhysics::time_multiplier = 0.0f;
    CFigure* f = new_box(3, 4, 2, 2, 1);
    f->vel = CVector(0.2f, 0);
    f->ang_vel = 0.1f;
    f->ang_pos = 1.0f;
    f->update(1);
    EXPECT_EQ(f->pos, CVector(3, 4));
    EXPECT_EQ(f->ang_pos, 1.0f);
    EXPECT_EQ(f->vel, CVector(0.2f, 0));
    EXPECT_EQ(f->ang_vel, 0.1f);
    f->props.drag = 10.0f;  // loses drag * |v|^2 / mass = 10 * 0.04 / 8
    f->update(1);
    EXPECT_FLOAT_EQ(f->vel.x, 0.15f);
    EXPECT_EQ(f->pos, CVector(3, 4));
}

TEST_F(Physics, UpdateMovesAndKeepsTheOutlineWithTheTurn) {
    CPhysics::damping = 0.0f;
    CPhysics::gravity = 0.0f;
    CFigure* f = new_box(0, 0, 2, 2, 1);
    f->vel = CVector(0.5f, -0.25f);
    f->ang_vel = 1.57075f;
    f->update(1);
    EXPECT_EQ(f->pos, CVector(0.5f, -0.25f));
    EXPECT_FLOAT_EQ(f->ang_pos, 1.57075f);
    // The collision outline stands at ang_pos + ang_vel: half a turn from the start.
    EXPECT_TRUE(f->triangles_future_valid);
    EXPECT_NEAR(f->triangles_future[0]->a.x, 1.0f, 0.003f);
    EXPECT_NEAR(f->triangles_future[0]->a.y, -1.0f, 0.003f);
    // Immovable figures stay put.
    CFigure* wall = new_box(0, 0, 2, 2, 1);
    wall->props.immovable = true;
    wall->vel = CVector(1, 1);
    wall->update(1);
    EXPECT_EQ(wall->pos, CVector());
}

}  // namespace
