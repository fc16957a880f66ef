#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// A body that moves no other (wreck debris) bounces off a ship and leaves
// it as it was; two such bodies still push each other.
TEST_F(Physics, ABodyThatMovesNoOtherBouncesOffItAlone) {
    struct Row {
        bool a_moves, b_moves;
        bool a_pushed, b_pushed;
    };
    for (const Row& r : std::vector<Row>{
             {true, true, true, true}, {false, true, true, false}, {true, false, false, true}, {false, false, true, true}}) {
        clear_world();
        CFigure* a = new_box(-1.05f, 0, 2, 2, 1);
        CFigure* b = new_box(1.05f, 0.5f, 2, 2, 1);
        a->props.moves_others = r.a_moves;
        b->props.moves_others = r.b_moves;
        a->vel = CVector(0.2f, 0);
        b->vel = CVector(-0.2f, 0);
        CPhysics::update();
        SCOPED_TRACE(testing::Message() << r.a_moves << r.b_moves);
        ASSERT_FALSE(CPhysics::contacts.empty());
        EXPECT_EQ(a->vel != CVector(0.2f, 0), r.a_pushed);
        EXPECT_EQ(b->vel != CVector(-0.2f, 0), r.b_pushed);
        // What is pushed turns back, as off a wall when the other stays.
        EXPECT_EQ(a->vel.x < 0.0f, r.a_pushed);
        EXPECT_EQ(b->vel.x > 0.0f, r.b_pushed);
        EXPECT_EQ(a->ang_vel != 0.0f, r.a_pushed);
        EXPECT_EQ(b->ang_vel != 0.0f, r.b_pushed);
    }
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

// The impulse arithmetic with numbers worked out from the formulas: boxes of
// 2 x 2 at density 1 have mass 8 and inertia 8 * 8 / 12 = 16 / 3, elasticity
// 0.9 and friction 0.4, so two of them meet with e = 0.81 and f = 0.16.

TEST_F(Physics, ABoxSlidingOntoTheFloorLosesExactlyTheFrictionBound) {
    struct Case {
        const char* name;
        float box_friction, floor_friction;
        float vel_x;  // expected after the step
    };
    // Moving at (0.3, -0.2) onto the floor: n = (0, -1), vrn = -0.2, vrt = -0.3.
    // jn = 1.81 * 0.2 * 8 = 2.896 stops the fall and bounces it at 0.162; the
    // friction impulse would be 0.3 * 8 = 2.4 but is bounded by f * jn.
    const Case cases[] = {
        {"bounded: f = 0.16 takes 0.16 * 2.896 / 8", 0.4f, 0.4f, 0.3f - 0.05792f},
        {"bounded: f = 0.5 takes 0.5 * 2.896 / 8", 0.5f, 1.0f, 0.3f - 0.181f},
        {"unbounded: f = 1 stops the slide", 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFigure* ground = new_box(0, 0, 10, 2, 1);
        ground->props.immovable = true;
        ground->props.friction = c.floor_friction;
        CFigure* box = new_box(0, 1.9f, 2, 2, 1);
        box->props.rotate = false;
        box->props.friction = c.box_friction;
        box->vel = CVector(0.3f, -0.2f);
        CPhysics::update();
        ASSERT_EQ(CPhysics::contacts.size(), 2u);
        EXPECT_NEAR(box->vel.x, c.vel_x, 1e-5f);
        EXPECT_NEAR(box->vel.y, 0.162f, 1e-5f);
        testkit::WorldTest::clear_world();
    }
}

// Two boxes closing at 0.4 along x, one contact: a's corner in b's left edge.
struct Closing {
    CFigure* a;
    CFigure* b;
};
Closing closing_boxes() {
    CFigure* a = new_box(-1.05f, 0, 2, 2, 1);
    CFigure* b = new_box(1.05f, 0.5f, 2, 2, 1);
    a->props.rotate = false;
    b->props.rotate = false;
    a->vel = CVector(0.2f, 0);
    b->vel = CVector(-0.2f, 0);
    CPhysics::check_col(a, b);
    return {a, b};
}

TEST_F(Physics, TheInelasticPassStopsTheApproachAndTheElasticOneReversesIt) {
    Closing c = closing_boxes();
    ASSERT_EQ(CPhysics::contacts.size(), 1u);
    // elastic 0: jn = 0.4 / (1/8 + 1/8) = 1.6, each box loses 0.2.
    CPhysics::resolve_collisions(0.0f);
    EXPECT_NEAR(c.a->vel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(c.b->vel.x, 0.0f, 1e-6f);
    // elastic 1: jn = 1.81 * 0.4 * 4 = 2.896, each box changes by 0.362 and
    // they part at e * 0.4 = 0.324.
    c.a->vel = CVector(0.2f, 0);
    c.b->vel = CVector(-0.2f, 0);
    CPhysics::resolve_collisions(1.0f);
    EXPECT_NEAR(c.a->vel.x, -0.162f, 1e-6f);
    EXPECT_NEAR(c.b->vel.x, 0.162f, 1e-6f);
    EXPECT_NEAR(c.b->vel.x - c.a->vel.x, 0.81f * 0.4f, 1e-6f);
    EXPECT_EQ(c.a->vel.y, 0.0f);
    EXPECT_EQ(c.b->vel.y, 0.0f);
}

TEST_F(Physics, TheSecondRoundPassesAPushAlongAChain) {
    // a box b resting against an immovable wall w, hit by a box a from the
    // right; nothing bounces. Only a's turn tests the pair a, b, and b's
    // contacts with the wall come first: [b in w, w in b, a in b, b in a].
    CFigure* b = new_box(-0.05f, 0, 2, 2, 1);
    CFigure* a = new_box(1.85f, 0.5f, 2, 2, 1);
    CFigure* w = new_box(-2, 0.5f, 2, 2, 1);
    w->props.immovable = true;
    for (CFigure* f : {a, b, w}) {
        f->props.rotate = false;
        f->props.elasticity = 0.0f;
        f->layer = f == a ? 1 : 2;
    }
    b->col_layers[1] = false;
    a->vel = CVector(-0.2f, 0);
    CPhysics::update();
    ASSERT_EQ(CPhysics::contacts.size(), 4u);
    // Each pass first stops b at the wall, then shares a's and b's closing
    // speed between them: a goes -0.2, -0.1, -0.05 in round one and -0.025,
    // -0.0125 in round two, and b ends the step with it.
    EXPECT_NEAR(a->vel.x, -0.0125f, 1e-6f);
    EXPECT_NEAR(b->vel.x, -0.0125f, 1e-6f);
    EXPECT_EQ(w->vel, CVector());
}

TEST_F(Physics, AnOffCentreHitTurnsBothBodiesAndKeepsAngularMomentum) {
    // b's lower left corner comes down into a's top edge left of a's centre.
    // Their predicted angles are 0, their spins 0.05 and -0.03; a is twice as
    // heavy (mass 16, inertia 8) so that the two levers cannot trade places.
    CFigure* a = new_box(0, 0, 2, 2, 1);
    CFigure* b = new_box(0.5f, 1.9f, 2, 2, 1);
    a->props.mass = 16.0f;
    a->props.inertia = 8.0f;
    a->props.friction = b->props.friction = 1.0f;
    a->ang_pos = -0.05f;
    a->ang_vel = 0.05f;
    b->ang_pos = 0.03f;
    b->ang_vel = -0.03f;
    b->vel = CVector(0.1f, -0.2f);
    const CVector ca = a->pos + a->vel;
    const CVector cb = b->pos + b->vel;
    auto momentum = [&] {
        return 16.0f * (ca ^ a->vel).z + 8.0f * a->ang_vel + 8.0f * (cb ^ b->vel).z + 16.0f / 3.0f * b->ang_vel;
    };
    const float before = momentum();
    const CVector edge[2] = {{-1, 1}, {1, 1}};
    // Levers r1 = (-1, -1) on b, r2 = (-0.4, 0.7) on a; n = (0, -1), t = (1, 0).
    // vr = (-0.105, 0.15): vrn = -0.15, vrt = -0.105.
    // kn = 1/16 + 1/8 + 1 * 3/16 + 0.16 / 8 = 0.395,
    // kt = 1/16 + 1/8 + 1 * 3/16 + 0.49 / 8 = 0.43625.
    // jn = 1.81 * 0.15 / kn = 0.687342, jt = 0.105 / kt = 0.240688.
    CPhysics::solve_col(b, a, CVector(-1, -1), edge, 1.0f);
    EXPECT_NEAR(b->vel.x, 0.0699140f, 2e-4f);
    EXPECT_NEAR(b->vel.y, -0.1140823f, 2e-4f);
    EXPECT_NEAR(b->ang_vel, -0.2040055f, 2e-4f);
    EXPECT_NEAR(a->vel.x, 0.0150430f, 2e-4f);
    EXPECT_NEAR(a->vel.y, -0.0429589f, 2e-4f);
    EXPECT_NEAR(a->ang_vel, 0.0633069f, 2e-4f);
    EXPECT_NEAR(before, -2.08f, 1e-5f);
    EXPECT_NEAR(momentum(), before, 1e-3f);
}

TEST_F(Physics, AContactOnTurnedFiguresKeepsUnturnedPointsAndSignedVelocities) {
    // A floor turned by 0.2 and a box whose predicted angle is 0.4: only the
    // box's corner (-1, -1) reaches into the floor, 0.1 below its top edge.
    CFigure* floor = new_box(0, 0, 10, 2, 1);
    floor->props.immovable = true;
    floor->set_ang_pos(0.2f);
    CFigure* box = new_box(0, 2.34f, 2, 2, 1);
    box->set_ang_pos(0.3f);
    box->set_ang_vel(0.1f);
    box->vel = CVector(0.1f, -0.2f);
    CPhysics::check_col(box, floor);
    ASSERT_EQ(CPhysics::contacts.size(), 1u);
    for (const CContact& c : {*CPhysics::contacts[0], box->contacts.at(0), floor->contacts.at(0)}) {
        EXPECT_EQ(c.one, box);
        EXPECT_EQ(c.two, floor);
        EXPECT_EQ(c.point_one, CVector(-1, -1));
        EXPECT_EQ(c.points_two[0], CVector(-5, 1));
        EXPECT_EQ(c.points_two[1], CVector(5, 1));
        // The top edge turned by 0.2: n = (sin 0.2, -cos 0.2).
        EXPECT_NEAR(c.col_normal.x, 0.198669f, 2e-3f);
        EXPECT_NEAR(c.col_normal.y, -0.980067f, 2e-3f);
        // The corner at r1 = (-0.53164, -1.31048) moves at vel + perp(r1) * 0.1
        // = (0.23105, -0.25316); the floor's point is still: vr = -(that).
        EXPECT_NEAR(c.perpendicular_vel, -0.294020f, 2e-3f);
        EXPECT_NEAR(c.parallel_vel, -0.176146f, 2e-3f);
    }
}

TEST_F(Physics, BodiesWithoutMassOrInertiaTakeNoImpulse) {
    struct Case {
        const char* name;
        float mass, inertia;
        bool rotate;
    };
    const Case cases[] = {
        {"density 0", 0.0f, 0.0f, true},
        {"inertia 0", 8.0f, 0.0f, true},
        {"negative mass", -8.0f, 16.0f / 3.0f, true},
        {"infinite mass", INFINITY, 16.0f / 3.0f, true},
        {"inertia NaN", 8.0f, NAN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFigure* ground = new_box(0, 0, 10, 2, 1);
        ground->props.immovable = true;
        CFigure* box = new_box(0.3f, 2.05f, 2, 2, 1);
        box->props.mass = c.mass;
        box->props.inertia = c.inertia;
        box->props.rotate = c.rotate;
        box->props.drag = 0.5f;
        box->vel = CVector(0.05f, -0.2f);
        CPhysics::update();
        ASSERT_FALSE(CPhysics::contacts.empty());
        EXPECT_EQ(box->vel, CVector(0.05f, -0.2f));
        EXPECT_EQ(box->ang_vel, 0.0f);
        box->update(1.0f);  // neither drag nor the fall makes it NaN
        EXPECT_TRUE(std::isfinite(box->vel.x) && std::isfinite(box->vel.y));
        EXPECT_TRUE(std::isfinite(box->pos.x) && std::isfinite(box->pos.y));
        EXPECT_EQ(box->ang_vel, 0.0f);
        testkit::WorldTest::clear_world();
    }
    // Without spin the inertia is never used: such a box still bounces.
    CFigure* ground = new_box(0, 0, 10, 2, 1);
    ground->props.immovable = true;
    CFigure* box = new_box(0, 2.05f, 2, 2, 1);
    box->props.inertia = 0.0f;
    box->props.rotate = false;
    box->vel = CVector(0, -0.2f);
    CPhysics::update();
    EXPECT_NEAR(box->vel.y, 0.162f, 1e-5f);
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

Motion integrate(Motion m, float gravity, float damping, float tm, float drag, float t, int slices,
                 float gravity_multi = 1.0f) {
    CPhysics::gravity = gravity;
    CPhysics::damping = damping;
    CPhysics::time_multiplier = tm;
    CFigure* f = new_box(0, 0, 2, 2, 1);
    f->props.drag = drag;
    f->props.gravity_multi = gravity_multi;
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
    // The figure's own factor scales it: half gravity.
    m = integrate({{0, -0.48f}, 0, 0}, -0.007f, 0, 1, 0, 1, 1, 0.5f);
    EXPECT_FLOAT_EQ(m.vel.y, -0.4835f);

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
