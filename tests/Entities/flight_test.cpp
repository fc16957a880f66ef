// Ship flight: turning, thrust, the double-tap strafe, boost and its
// cooldown, contact effects and the motion among solids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "player_fixture.hpp"

namespace {

using Flight = ShipWorld;

// Each update keeps 95% of the turning speed and adds 0.0034 while a key is held. The speed
// therefore settles where the loss equals the gain, at 0.0034 / 0.05 = 0.068.
TEST_F(Flight, TurningBuildsUpAndDecays) {
    CPlayer* p = flying(0);
    // The brake cuts the thrust, which leaves a pure turn.
    p->handbrake = true;
    p->left = true;
    p->update_player();
    EXPECT_NEAR(p->ang_vel, 0.0034f, 1e-6f);
    p->update_player();
    EXPECT_NEAR(p->ang_vel, 0.0034f * 0.95f + 0.0034f, 1e-6f);
    // After 400 updates the remaining gap has shrunk by 0.95 to the power of 400, far below the
    // tolerance.
    for (int i = 0; i < 400; ++i) p->update_player();
    EXPECT_NEAR(p->ang_vel, 0.068f, 1e-4f);
    p->left = false;
    const float before = p->ang_vel;
    p->update_player();
    EXPECT_NEAR(p->ang_vel, before * 0.95f, 1e-6f);

    CPlayer* q = flying(3);
    q->handbrake = true;
    q->right = true;
    q->update_player();
    // Turning right is negative, and model 3 turns as strongly as model 0.
    EXPECT_NEAR(q->ang_vel, -0.0034f, 1e-6f);
    q->left = true;  // both keys: the couples cancel
    for (int i = 0; i < 3; ++i) q->update_player();
    EXPECT_NEAR(q->ang_vel, -0.0034f * 0.95f * 0.95f * 0.95f, 1e-6f);
}

TEST_F(Flight, ThrustAcceleratesToTheTopSpeedAndTheBrakeCutsIt) {
    CPlayer* p = flying(0);
    p->update_player();
    EXPECT_NEAR(p->vel.len(), 0.0084375f, 1e-6f);
    // At angle zero the ship faces up the y axis, so thrust leaves x alone.
    EXPECT_NEAR(p->vel.x, 0.0f, 1e-6f);
    EXPECT_GT(p->vel.y, 0.0f);
    EXPECT_EQ(count_particles(global::FUMES), 16);
    for (int i = 0; i < 3000; ++i) p->update_player();
    // Thrust and drag balance at the model's top speed (within the thrust
    // of one step, which the reading comes after).
    EXPECT_NEAR(p->vel.len(), 0.425f, 0.0085f);
    EXPECT_GT(p->vel.len(), 0.42f);

    CPlayer* q = flying(1);
    q->handbrake = true;
    // The first ship's fumes are still in the list, so the braked ship is judged by the
    // difference.
    const int fumes = count_particles(global::FUMES);
    q->update_player();
    EXPECT_EQ(q->vel.len(), 0.0f);
    EXPECT_EQ(count_particles(global::FUMES), fumes);
}

TEST_F(Flight, DoubleTapStrafes) {
    struct tap_case {
        const char* what;
        // Each number is a count of updates. The key starts held and flips after every run, so {3,
        // 5, 1} is a short tap, a pause and a second press.
        std::vector<int> pattern;  // alternating runs: held, released, held, ...
        bool strafes;
    };
    // The cases stand on both sides of the limits: a first press of 13 updates and a pause of 14
    // still count, while 14 and 15 do not. The last one holds the second press for 20 updates and
    // must still give a single strafe.
    const tap_case cases[] = {
        {"held 3, released 5, pressed", {3, 5, 1}, true},
        {"held 13, released 14, pressed", {13, 14, 1}, true},
        {"first press held 14", {14, 5, 1}, false},
        {"gap of 15 released steps", {3, 15, 1}, false},
        {"holding after the strafe", {3, 5, 20}, true},
    };
    for (const tap_case& c : cases) {
        for (const char* side : {"left", "right"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + side);
            testkit::WorldTest::clear_world();
            // With gravity and damping off, the speed can jump only through the strafe.
            CPhysics::gravity = CPhysics::damping = 0.0f;
            CPlayer* p = flying(0);
            p->handbrake = true;  // no thrust: the strafe is the only push
            const bool is_left = side[0] == 'l';
            int strafes = 0;
            float last_speed = 0.0f;
            float strafe_speed = 0.0f, sideways = 0.0f;
            bool held = true;
            for (int run : c.pattern) {
                for (int i = 0; i < run; ++i) {
                    (is_left ? p->left : p->right) = held;
                    p->update_player();
                    const float speed = p->vel.len();
                    // A strafe shows as a sudden gain in one update. The expected push is 500 /
                    // 2200, about 0.227, well over the 0.1 that counts as a jump.
                    if (speed > last_speed + 0.1f) {
                        ++strafes;
                        strafe_speed = speed;
                        // The dot product with the ship's own x axis, turned to its present angle,
                        // gives the speed to its side: positive is to the right.
                        sideways = p->vel * CVector(1, 0).rotate(p->ang_pos);
                    }
                    last_speed = speed;
                }
                held = !held;
            }
            EXPECT_EQ(strafes, c.strafes ? 1 : 0);
            if (c.strafes) {
                // Thrown to the side opposite the turn: model 0 by M / 2200.
                EXPECT_NEAR(strafe_speed, 500.0f / 2200.0f, 5e-4f);
                // A left double tap throws the ship to the right. At least 0.22 of the 0.227 has
                // to be sideways, so hardly any goes forwards or back.
                EXPECT_GT(is_left ? sideways : -sideways, 0.22f);
            }
        }
    }
}

TEST_F(Flight, BoostAndItsCooldown) {
    CPlayer* p = flying(0);
    p->idle = true;  // no thrust, but boosts
    p->forward = true;
    p->update_player();
    EXPECT_NEAR(p->vel.len(), 500.0f / 1100.0f, 1e-5f);
    // The boosting update sets the full 150 and does not count it down. The first step off comes
    // with the next update.
    EXPECT_EQ(p->boost_cooldown, 150);
    EXPECT_FALSE(p->forward);
    // Away: the boost flames and light stay off, the cooldown runs.
    p->update_player();
    EXPECT_EQ(count_particles(global::BOOST_ANIM), 0);
    EXPECT_EQ(p->boost_cooldown, 149);

    // A request during the cooldown is dropped, not kept.
    p->forward = true;
    const float speed = p->vel.len();
    p->update_player();
    EXPECT_FALSE(p->forward);
    EXPECT_LE(p->vel.len(), speed);
    // Two updates have brought the cooldown from 150 to 148, so these 148 end it exactly.
    for (int i = 0; i < 148; ++i) p->update_player();
    EXPECT_EQ(p->boost_cooldown, 0);
    EXPECT_LE(p->vel.len(), speed);

    // Braking blocks a boost even with the cooldown over.
    p->handbrake = true;
    p->forward = true;
    p->update_player();
    // A boost would have set this to 150. Still being zero, it shows that the braked request was
    // used up without effect.
    EXPECT_EQ(p->boost_cooldown, 0);
    EXPECT_FALSE(p->forward);
}

// The boost itself happens before the counting starts. From the next update on there are two
// flames each for 32 updates, and one light each for all 150 updates of the cooldown.
TEST_F(Flight, BoostFlamesForThirtyTwoUpdatesAndTheLightThroughTheCooldown) {
    CPlayer* p = flying(2);
    p->forward = true;
    p->update_player();
    std::vector<int> flames, lights;
    for (int i = 0; i < 150; ++i) {
        // Older effects stay in the list, so each update is measured by the change in the counts.
        const int f0 = count_particles(global::BOOST_ANIM);
        const int l0 = count_particles(global::PLASMA_LIGHT);
        p->update_player();
        flames.push_back(count_particles(global::BOOST_ANIM) - f0);
        lights.push_back(count_particles(global::PLASMA_LIGHT) - l0);
    }
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(flames[i], i < 32 ? 2 : 0) << "update " << i;
        EXPECT_EQ(lights[i], 1) << "update " << i;
    }
    EXPECT_EQ(p->boost_cooldown, 0);
    const int l0 = count_particles(global::PLASMA_LIGHT);
    p->update_player();
    EXPECT_EQ(count_particles(global::PLASMA_LIGHT), l0);

    // Away from the controls: it still boosts, without flames.
    CPlayer* q = flying(2);
    q->idle = true;
    q->forward = true;
    q->update_player();
    EXPECT_EQ(q->boost_cooldown, 150);
    const int f0 = count_particles(global::BOOST_ANIM);
    q->update_player();
    EXPECT_EQ(count_particles(global::BOOST_ANIM), f0);
}

TEST_F(Flight, AWreckIgnoresItsControls) {
    CPlayer* p = flying(0);
    // Plasma leaves a burning wreck, so the next update meets a ship that is destroyed but has not
    // yet exploded.
    p->damage(500, global::PLASMA, 0, p);
    ASSERT_TRUE(p->destroyed);
    p->left = true;
    p->forward = true;
    p->update_player();
    EXPECT_EQ(p->ang_vel, 0.0f);
    EXPECT_EQ(p->vel.len(), 0.0f);
    // A flying ship clears the request even when it cannot boost. Here it stays set, which shows
    // that the controls were not read at all.
    EXPECT_TRUE(p->forward);
    EXPECT_EQ(count_particles(global::FUMES), 0);
}

// A hand-made contact is given straight to collision_effect(), so no real collision is needed. The
// speed into the surface makes bounce sparks, the speed along it grinding sparks.
TEST_F(Flight, ContactSparksAndGrinding) {
    struct contact_case {
        float perpendicular, parallel;
        int bounce_sparks, grind_sparks;
        int grind_cooldown;
    };
    // The size of the speed counts, not its sign: 0.35 and -0.35 both give three bounce sparks.
    // The grind cooldown of 15 starts only when grinding sparks fly, so -0.15 along the wall
    // leaves it at zero.
    const contact_case cases[] = {
        {0.35f, 0.0f, 3, 0, 0},
        {0.25f, 0.0f, 2, 0, 0},
        {0.1f, 0.0f, 0, 0, 0},
        {-0.35f, 0.0f, 3, 0, 0},
        {0.0f, 0.35f, 0, 2, 15},
        {0.0f, -0.15f, 0, 0, 0},
        {0.0f, 0.25f, 0, 1, 15},
    };
    for (const contact_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perpendicular << " / " << c.parallel);
        testkit::WorldTest::clear_world();
        CPlayer* p = flying(1);
        p->vel = CVector(0.3f, 0);
        CContact contact;
        contact.one = p;
        contact.point_one = CVector(0, 1);
        contact.col_normal = CVector(0, 1);
        contact.perpendicular_vel = c.perpendicular;
        contact.parallel_vel = c.parallel;
        p->contacts.push_back(contact);
        const int before = count_particles(global::SMALL_SPARK);
        p->collision_effect();
        // Both kinds have the same particle type. A gfx.ratio of 0.3 is what marks a bounce spark.
        int bounce = 0, grind = 0;
        for (const CParticle* q : particles) {
            if (q->type != global::SMALL_SPARK) continue;
            EXPECT_TRUE(q->ang_from_dir);
            EXPECT_TRUE(q->pos == CVector(0, 1));
            (q->gfx.ratio == 0.3f ? bounce : grind) += 1;
        }
        EXPECT_EQ(bounce + grind, count_particles(global::SMALL_SPARK) - before);
        EXPECT_EQ(bounce, c.bounce_sparks);
        EXPECT_EQ(grind, c.grind_sparks);
        EXPECT_EQ(p->grind_cooldown, c.grind_cooldown);
    }
}

// A closed box of four walls around the origin, inner half-size `half`.
void build_box(float half, float thick) {
    // The walls run on by their own thickness past the inner corners, so they overlap there and
    // leave no gap.
    const float l = half + thick;
    // Each row is centre x, centre y, half width, half height. For half 20 and thick 4 the top
    // wall is centred at y = 22 with half height 2, and so fills 20 to 24.
    const float walls[4][4] = {{0, half + thick / 2, l, thick / 2},
                               {0, -half - thick / 2, l, thick / 2},
                               {half + thick / 2, 0, thick / 2, l},
                               {-half - thick / 2, 0, thick / 2, l}};
    for (const auto& w : walls) {
        // The corners are relative to the wall's own centre and run clockwise from the lower left.
        const float pts[4][2] = {{-w[2], -w[3]}, {-w[2], w[3]}, {w[2], w[3]}, {w[2], -w[3]}};
        auto* f = new CFigure(w[0], w[1], 4, pts);
        f->set_phy(true, 0.0f, 0.5f, 1000.0f, 1000.0f, 0.5f, 0.0f);
        // The distance from centre to corner, so the circle encloses the whole wall: about 24.1
        // for half sizes 24 and 2.
        f->props.radius = std::sqrt(w[2] * w[2] + w[3] * w[3]);
        f->type = global::MAP;
        figures.push_back(f);
    }
}

TEST_F(Flight, AShipFlownIntoAClosedBoxStaysInsideAndFinite) {
    build_box(20.0f, 4.0f);
    CPlayer* p = flying(6);
    p->set_ang_pos(0.3f);
    bool grinded = false;
    int sparks = 0;
    for (int step = 0; step < 3000; ++step) {
        p->left = (step / 200) % 3 == 0;
        // A request every 160 steps is just more than the cooldown of 150, so each comes when a
        // boost is free again.
        p->forward = step % 160 == 0;
        p->update_player();
        CPhysics::update();
        // The cooldown runs out again, so any grinding has to be remembered as it happens.
        grinded = grinded || p->grind_cooldown > 0;
        for (float v : {p->pos.x, p->pos.y, p->vel.x, p->vel.y, p->ang_pos, p->ang_vel})
            ASSERT_TRUE(std::isfinite(v)) << "step " << step;
        ASSERT_LT(std::fabs(p->pos.x), 20.0f) << "step " << step;
        ASSERT_LT(std::fabs(p->pos.y), 20.0f) << "step " << step;
        // The effects would age away in the logic step; here they are counted and dropped.
        for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
            const int kind = (*c)->type;
            // The ship, its outline and its shadow are particles too, and the player keeps
            // pointers to them, so they must stay.
            if (kind == global::PLAYER || kind == global::OUTLINE || kind == global::SHADOW) continue;
            sparks += kind == global::SMALL_SPARK ? 1 : 0;
            // The cursor is passed by address, so the erase can move it off the removed particle
            // before the loop steps on.
            erase_particle(&c);
        }
    }
    EXPECT_TRUE(grinded);
    EXPECT_GT(sparks, 0);
}

TEST_F(Flight, OnTheWinnerScreenTheShipMovesInFourSlices) {
    CPlayer* p = flying(0);
    global::game_state = global::WINNER;
    p->update_player();
    // Half of the 16 fumes that a full-thrust update leaves during play.
    EXPECT_EQ(count_particles(global::FUMES), 8);
}

TEST_F(Flight, SpritesFollowTheShip) {
    global::level.tilt = 90;
    CPlayer* p = flying(2);  // sprite offset 0.5
    p->handbrake = true;
    p->pos = CVector(10, 5);
    p->set_ang_pos(1.57075f);
    p->update_player();
    // The ship has made a quarter turn to the left, so its forward offset of 0.5 now points along
    // negative x.
    EXPECT_NEAR(p->ship->pos.x, 10.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(p->ship->pos.y, 5.0f, 1e-3f);
    EXPECT_NEAR(p->ship->ang_pos, 1.57075f, 1e-5f);
    EXPECT_NEAR(p->outline->ang_pos, -1.570775f, 1e-5f);
    // The shadow starts from the sprite, not from the ship's position, and lies 0.8485 off on each
    // axis, a distance of 1.2 along the diagonal.
    EXPECT_NEAR(p->shadow->pos.x, 10.0f - 0.5f - 0.8485f, 2e-3f);
    EXPECT_NEAR(p->shadow->pos.y, 5.0f + 0.8485f, 2e-3f);
}

}  // namespace
