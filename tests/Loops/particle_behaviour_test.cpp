/*
 * Runs the particle and wreck-piece rules one step at a time and compares counters, colours, radii
 * and positions with values worked out beside them. A test puts one or a few particles into the
 * shared global set, calls particle_pass() a known number of times and reads the particle back
 * while it is still in the set. Random rules are predicted by drawing the same numbers beforehand
 * from the same seed, so the order of draws in a test has to match the order in the rules. Wreck
 * pieces are figures instead: debris() is called on them directly, or from a small copy of the
 * figure loop that shares its iterator through a global. The expected numbers also pin whether a
 * counter rises before or after its rule runs, and whether slowing comes before or after the move.
 */
#include "Loops/particle_behaviour.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Basic/random.hpp"
#include "Entities/bullet.hpp"
#include "Entities/level.hpp"
#include "global.hpp"
#include "world.hpp"

namespace {

using namespace global;

using ParticleRules = testkit::WorldTest;

// A white particle of radius 1 at the origin flying along +x at 1 per step.
CParticle* effect(int kind, int counter = 0) {
    // Nothing here inserts the particle, yet the tests find it in the global set straight away:
    // constructing it is enough. The tests stop using the returned pointer once a pass has removed
    // the particle, and read what they need beforehand.
    auto* p = new CParticle(0, 0, 1);
    p->type = kind;
    p->counter = counter;
    p->vel = CVector(1, 0);
    return p;
}

// Keeps the order of the set, which the callers rely on: back() is taken as the newest flame, and
// fragment i is matched with the i-th group of draws.
std::vector<CParticle*> of_kind(int kind) {
    std::vector<CParticle*> out;
    for (CParticle* p : particles)
        if (p->type == kind) out.push_back(p);
    return out;
}

// The first n draws after seed(seed). The generator is seeded
// again, so the code under test sees the same draws in the same order.
std::vector<int> draws(unsigned seed, int n) {
    // This resets the global generator, so call it directly before the step under test. Any draw
    // made in between would shift the whole sequence.
    rng::seed(seed);
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(rng::draw());
    rng::seed(seed);
    return d;
}

// Angles come in steps of 1/50 radian. With mod 315 they run from 0 to 6.28, about a full turn: a
// draw of 1000 leaves 55 and gives 1.1.
float angle_of(int draw, int mod) { return static_cast<float>(draw % mod) / 50.0f; }

void expect_colour(const s_color& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// The wanted vectors mostly come out of rotations, so they are compared with an absolute
// tolerance. A relative one would be too strict for components close to zero.
void expect_near(CVector got, CVector want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

struct Rgba {
    float r, g, b, a;
};

// One row per kind, for effects that start at counter 0 and change by fixed factors. A row has to
// describe the state after the first step and, if the life is 4 or more, after the fourth.
struct CountedCase {
    const char* name;
    int kind;
    // The number of passes the particle survives; the pass after that removes it.
    int life;
    // The position stays put although the velocity is left as it was.
    bool still;
    float vel_k;     // velocity factor per step
    float radius_k;  // radius factor per step
    int blend;       // after its first step
    Rgba first;      // colour after the first step (counter 0 when changed)
    Rgba fourth;     // after the fourth (counter 3), when it lives that long
};

constexpr Rgba white{1, 1, 1, 1};

// The share of life left at counter c, as in f_of(100, 3) = 0.97.
float f_of(int life, int c) { return static_cast<float>(life - c) / static_cast<float>(life); }

// In these kinds the colour is worked out from the counter before it rises. The first step
// therefore shows counter 0 and the fourth counter 3: MINI_PLASMA with life 20 ends its fourth
// step at 17/20 = 0.85.
TEST_F(ParticleRules, CountedEffectsFadeMoveAndExpire) {
    const float exp3 = f_of(100, 3), fifty3 = f_of(50, 3), pos3 = f_of(100, 3);
    const CountedCase cases[] = {
        {"FIRECONE", FIRECONE, 1, true, 1, 1, ALPHA, white, white},
        {"PLASMA_LIGHT", PLASMA_LIGHT, 1, false, 1, 1, ALPHA, white, white},
        {"INDICATOR_0", INDICATOR_0, 1, false, 1, 1, ALPHA, white, white},
        {"INDICATOR_1", INDICATOR_1, 1, false, 1, 1, ALPHA, white, white},
        {"BOOST_ANIM", BOOST_ANIM, 1, true, 1, 1, ALPHA, white, white},
        {"EXP_LIGHT", EXP_LIGHT, 100, false, 1, 1, ADD, {1, 0.5f, 0.25f, 1}, {exp3, exp3 / 2, exp3 / 4, 1}},
        {"MINI_PLASMA", MINI_PLASMA, 20, false, 0.9f, 0.95f, ADD, white, {0.85f, 0.85f, 0.85f, 1}},
        {"PLASMA_EXP_LIGHT", PLASMA_EXP_LIGHT, 50, false, 1, 1, ADD, {0.13f, 0.4f, 0.5f, 1},
         {0.26f * fifty3 / 2, 0.8f * fifty3 / 2, fifty3 / 2, 1}},
        {"RAILGUN_TRACE", RAILGUN_TRACE, 70, false, 0.9f, 0.98f, ADD, {0.25f, 0.25f, 0.25f, 1},
         {f_of(70, 3) / 4, f_of(70, 3) / 4, f_of(70, 3) / 4, 1}},
        {"SPARK", SPARK, 30, false, 1, 1, ADD, {1, 1, 0.5f, 1}, {0.9f, 0.9f, 0.45f, 1}},
        {"YELLOW_LIGHT", YELLOW_LIGHT, 50, false, 1, 1, ADD, {0.5f, 0.5f, 0.25f, 1}, {0.47f, 0.47f, 0.235f, 1}},
        {"CONCRETE", CONCRETE, 100, false, 0.95f, 1, ALPHA, white, {1, 1, 1, 0.97f}},
        {"MACHINEGUN_LIGHT", MACHINEGUN_LIGHT, 10, false, 1, 1, ADD, {0.5f, 0.5f, 0.25f, 1},
         {0.35f, 0.35f, 0.175f, 1}},
        {"PLASMA_ANIM", PLASMA_ANIM, 32, false, 1, 1, ADD, white, {29 / 32.0f, 29 / 32.0f, 29 / 32.0f, 1}},
        {"MUZZLE_FLASH", MUZZLE_FLASH, 20, false, 1, 1, ADD, white, {0.85f, 0.85f, 0.85f, 1}},
        {"MINE_LIGHT", MINE_LIGHT, 100, false, 1, 1, ADD, {1, 1 / 3.0f, 1 / 3.0f, 1}, {exp3, exp3 / 3, exp3 / 3, 1}},
        {"GOO_FRAGS", GOO_FRAGS, 20, false, 1, 0.95f, ALPHA, white, {1, 1, 1, 0.85f}},
        {"LASER_FRAGS", LASER_FRAGS, 50, false, 0.95f, 1, ADD, white, {fifty3, fifty3, fifty3, fifty3}},
        {"SPAWN_LIGHT", SPAWN_LIGHT, 100, false, 1, 1, ADD, {0.26f, 0.8f, 1, 1}, {0.26f * exp3, 0.8f * exp3, exp3, 1}},
        {"BOUNCE_ANIM", BOUNCE_ANIM, 32, false, 1, 1, ADD, white, {29 / 32.0f, 29 / 32.0f, 29 / 32.0f, 1}},
        {"HEALER", HEALER, 30, false, 1, 1, ADD, {0, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}},
        {"SMALL_SPARK", SMALL_SPARK, 15, false, 1, 1, ADD, {1, 1, 0.5f, 1}, {0.8f, 0.8f, 0.4f, 1}},
        {"CHARGER_TRACE", CHARGER_TRACE, 100, false, 0.9f, 0.98f, ADD, white, {exp3, exp3, exp3, 1}},
        {"CHARGE_SPARK", CHARGE_SPARK, 15, false, 1, 1, ADD, white, {0.8f, 0.8f, 0.8f, 1}},
        // A third of a counted fade: (10 - c) / 30.
        {"CHARGER_TRACE_SHORT", CHARGER_TRACE_SHORT, 10, false, 0.9f, 0.98f, ADD, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1},
         {7 / 30.0f, 7 / 30.0f, 7 / 30.0f, 1}},
        {"SLING_EXPLOSION", SLING_EXPLOSION, 64, false, 1, 1, ADD, white, {61 / 64.0f, 61 / 64.0f, 61 / 64.0f, 1}},
        // Components above 1 are on the 0..255 scale.
        {"POSITRON_LIGHT", POSITRON_LIGHT, 100, false, 1, 1, ADD, {83 / 255.0f, 35 / 255.0f, 180 / 255.0f, 1},
         {(82 * pos3 + 1) / 255, (34 * pos3 + 1) / 255, (179 * pos3 + 1) / 255, 1}},
    };
    for (const CountedCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The size checks below count the whole set, so nothing may be left over from the row
        // before.
        clear_world();
        CParticle* p = effect(k.kind);
        p->set_anim(1, 4, 1, LOOP);  // every kind's animation advances too

        particle_pass();
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_EQ(p->counter, 1);
        EXPECT_EQ(p->gfx.anim_counter, 1);
        // The velocity is slowed before the move, so the first step covers vel_k and not 1:
        // RAILGUN_TRACE ends at x = 0.9.
        EXPECT_FLOAT_EQ(p->pos.x, k.still ? 0.0f : k.vel_k);
        EXPECT_FLOAT_EQ(p->vel.x, k.vel_k);
        EXPECT_FLOAT_EQ(p->props.radius, k.radius_k);
        EXPECT_EQ(p->gfx.blend, k.blend);
        expect_colour(p->gfx.colour, k.first.r, k.first.g, k.first.b, k.first.a);
        // Rows with a life of 1 would be gone by the fourth step, so their fourth colour is a
        // filler that is not compared.
        if (k.life >= 4) {
            for (int i = 0; i < 3; ++i) particle_pass();
            expect_colour(p->gfx.colour, k.fourth.r, k.fourth.g, k.fourth.b, k.fourth.a);
            // The radius factor has been applied once in each of the four steps, so MINI_PLASMA is
            // down to 0.95^4, about 0.815.
            EXPECT_FLOAT_EQ(p->props.radius, std::pow(k.radius_k, 4.0f));
        }
        // Shown for `life` steps, removed in the next.
        while (p->counter < k.life) particle_pass();
        // A counter equal to the life still leaves the particle in the set. It takes life + 1
        // passes in all to get rid of it.
        EXPECT_EQ(particles.size(), 1u);
        particle_pass();
        EXPECT_TRUE(particles.empty());
    }
}

// Each step takes one draw and multiplies the radius by a factor from 0.5 to 0.89, so the radius
// depends on the whole sequence and is carried along in r.
TEST_F(ParticleRules, FumesShrinkAtRandomAndHalveTheirLight) {
    const std::vector<int> d = draws(11, 3);
    CParticle* p = effect(FUMES);
    p->gfx.colour = s_color{0.8f, 0.6f, 0.4f, 0.7f};
    float r = 1;
    for (int step = 0; step < 3; ++step) {
        particle_pass();
        r *= 0.5f + static_cast<float>(d[step] % 40) / 100.0f;
        EXPECT_FLOAT_EQ(p->props.radius, r);
    }
    // Three halvings take red from 0.8 through 0.4 and 0.2 to 0.1. Alpha keeps its 0.7.
    expect_colour(p->gfx.colour, 0.1f, 0.075f, 0.05f, 0.7f);
    EXPECT_EQ(p->gfx.blend, ADD);
    EXPECT_EQ(particles.size(), 1u);  // drawn for three steps
    particle_pass();
    EXPECT_TRUE(particles.empty());  // removed in the fourth
}

// The fade in and the fade out write the colour, while counters 10 to 20 leave it alone, so a
// colour set from outside survives them. At counter 21 the rule takes over again with (30 - 21) /
// 10 = 0.9.
TEST_F(ParticleRules, HealerKeepsItsColourBetweenItsFades) {
    CParticle* p = effect(HEALER, 10);
    p->gfx.colour = s_color{0.5f, 0.25f, 0.75f, 1};
    for (int i = 0; i < 11; ++i) particle_pass();  // counters 10 to 20
    expect_colour(p->gfx.colour, 0.5f, 0.25f, 0.75f, 1);
    particle_pass();  // counter 21: fading out
    expect_colour(p->gfx.colour, 0.9f, 0.9f, 0.9f, 1);
}

// Unlike the counted effects, these raise the counter before the colour is worked out. With a life
// of 50 the first step already shows 49/50, and the 50th pass removes the blast instead of drawing
// it at zero. Alpha fades together with the colour.
TEST_F(ParticleRules, BlastsAgeFirstAndVanishInTheirLastStep) {
    const struct {
        const char* name;
        int kind, life;
    } cases[] = {{"EXPLOSION", EXPLOSION, 160},
                 {"PLASMA_EXPLOSION", PLASMA_EXPLOSION, 50},
                 {"MINE_EXPLOSION", MINE_EXPLOSION, 60},
                 {"SPAWN", SPAWN, 50},
                 {"DISC_EXPLOSION", DISC_EXPLOSION, 100}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        clear_world();
        CParticle* p = effect(k.kind);
        particle_pass();
        EXPECT_EQ(p->counter, 1);
        const float f = static_cast<float>(k.life - 1) / static_cast<float>(k.life);
        expect_colour(p->gfx.colour, f, f, f, f);
        EXPECT_EQ(p->pos, CVector());  // blasts stand still
        // Together with the pass above this makes life - 1 passes, which leaves the counter at
        // life - 1 and the colour at 1/life.
        for (int i = 2; i < k.life; ++i) particle_pass();
        ASSERT_EQ(particles.size(), 1u);
        const float last = 1.0f / static_cast<float>(k.life);
        expect_colour(p->gfx.colour, last, last, last, last);
        particle_pass();  // its life-th step
        EXPECT_TRUE(particles.empty());
    }
}

// With no rule of their own these kinds do not age, so the pass never removes them: the counter
// stays at 7 while the position and the animation go on.
TEST_F(ParticleRules, MovingKindsOnlyMove) {
    // The last three: kinds of projectiles and pickups on a particle that is
    // neither, which has no rule of its own either.
    const int kinds[] = {PLAYER,  KILLER,  ENEMY, FAST_BULLET, MAP, DEBRIS, HITSCAN, POSITION, SHADOW, GOO_LIGHT,
                         DUALSHOT, PLAYER2, OUTLINE, 67, 1000, -1, ROCKET, PICKUP, MACHINEGUN_TRACE};
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        clear_world();
        CParticle* p = effect(kind, 7);
        p->gfx.colour = s_color{0.5f, 0.5f, 0.5f, 0.5f};
        p->set_anim(1, 4, 1, LOOP);
        for (int i = 0; i < 3; ++i) particle_pass();
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_FLOAT_EQ(p->pos.x, 3.0f);
        EXPECT_EQ(p->counter, 7);
        EXPECT_EQ(p->gfx.anim_counter, 3);
        expect_colour(p->gfx.colour, 0.5f, 0.5f, 0.5f, 0.5f);
    }
}

// The counter rises first, then alpha is (1200 - c) / 200 once c is past 1000. The nail goes when
// c reaches 1200.
TEST_F(ParticleRules, NailStaysTenSecondsThenFadesForTwo) {
    CParticle* p = effect(NAIL, 999);
    particle_pass();  // 1000
    EXPECT_EQ(p->gfx.colour.a, 1.0f);
    EXPECT_EQ(p->pos, CVector());  // nails do not move
    particle_pass();  // 1001
    EXPECT_FLOAT_EQ(p->gfx.colour.a, 199 / 200.0f);
    // Skips the middle of the fade. The next pass makes this 1199, the last counter at which the
    // nail is still there.
    p->counter = 1198;
    particle_pass();  // 1199
    EXPECT_FLOAT_EQ(p->gfx.colour.a, 1 / 200.0f);
    particle_pass();  // 1200
    EXPECT_TRUE(particles.empty());
}

// The order here is move, then slow, the reverse of the counted effects: after one step x is a
// full 1.0 while the velocity is already 0.95, and the turn follows the same order. Past counter
// 100 alpha is (200 - c) / 100.
TEST_F(ParticleRules, DiscFragmentSlowsThenFades) {
    CParticle* p = effect(DISC_PART, 98);
    p->ang_vel = 0.5f;
    particle_pass();  // moves first, then slows: counter 99, still opaque
    EXPECT_FLOAT_EQ(p->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(p->vel.x, 0.95f);
    EXPECT_FLOAT_EQ(p->ang_vel, 0.475f);
    EXPECT_FLOAT_EQ(p->ang_pos, 0.5f);
    EXPECT_EQ(p->gfx.colour.a, 1.0f);
    particle_pass();  // 100
    EXPECT_FLOAT_EQ(p->gfx.colour.a, 1.0f);
    particle_pass();  // 101
    EXPECT_FLOAT_EQ(p->gfx.colour.a, 0.99f);
    p->counter = 198;
    particle_pass();  // 199
    EXPECT_FLOAT_EQ(p->gfx.colour.a, 0.01f);
    particle_pass();  // 200
    EXPECT_TRUE(particles.empty());
}

// The tracer moves as long as the distance left is at least one step. Here the step and the
// distance are both 2, so the equal case still moves; the next pass finds nothing left and removes
// it.
TEST_F(ParticleRules, TracerMovesUpToItsEndPointThenGoes) {
    auto* b = new CBullet();
    b->type = MACHINEGUN_TRACE;
    b->vel = CVector(0, 2);
    b->destination = CVector(0, 2);
    particles.insert(b);
    particle_pass();  // exactly as long as what is left: one more move
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(b->pos, CVector(0, 2));
    particle_pass();
    EXPECT_TRUE(particles.empty());
}

// The timer goes up by one per pass while the box is hidden, and the box stays in the set the
// whole time. The check at 200 passes only shows that it is back by then, not at which pass it
// returned.
TEST_F(ParticleRules, PickupsRunTheirOwnStepAndStay) {
    auto* box = new CPickup(0, 0, 2, AMMO);
    box->visible = false;
    box->spawn_timer = 0;
    for (int i = 0; i < 3; ++i) particle_pass();
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(box->spawn_timer, 3);
    EXPECT_FALSE(box->visible);
    for (int i = 3; i < 200; ++i) particle_pass();
    EXPECT_TRUE(box->visible);  // back after its respawn time
    EXPECT_EQ(particles.size(), 1u);
}

// --- Smoke with a random age -------------------------------------------------

TEST_F(ParticleRules, SmokeAgesBeforeItsRuleRocketSmokeAfter) {
    // Both kinds add 0 to 2 to their age per step and go at 50, but they differ in when they add
    // it. With a first draw worth 2, SMOKE shows (50 - 42) / 50 = 0.16 in its first step and
    // ROCKET_SMOKE (50 - 40) / 50 = 0.2.
    for (int kind : {SMOKE, ROCKET_SMOKE}) {
        SCOPED_TRACE(kind);
        clear_world();
        const std::vector<int> d = draws(5, 40);
        CParticle* p = effect(kind, 40);
        int c = 40;
        float r = 1, x = 0;
        for (int step = 0;; ++step) {
            // Also keeps d[step] inside the 40 draws taken above.
            ASSERT_LT(step, 40);
            if (kind == SMOKE) c += d[step] % 3;
            particle_pass();
            // This pass has removed the particle, so leave before p is read again.
            if (c >= 50) break;
            r *= 1.01f;
            x += 1;
            EXPECT_FLOAT_EQ(p->props.radius, r);
            EXPECT_FLOAT_EQ(p->gfx.colour.a, static_cast<float>(50 - c) / 50.0f);
            EXPECT_FLOAT_EQ(p->pos.x, x);
            if (kind == ROCKET_SMOKE) c += d[step] % 3;
            EXPECT_EQ(p->counter, c);
        }
        EXPECT_TRUE(particles.empty());
    }
}

// Alpha rises as c / den up to the peak and falls as (2 * peak - c) / den after it, so EXP_SMOKE
// reaches at most 100/100 and DEBRIS_SMOKE at most 80/260, about 0.31.
TEST_F(ParticleRules, ExplosionAndDebrisSmokeFadeInThenOut) {
    const struct {
        int kind, start, peak, den;
        float grow;
    } cases[] = {{EXP_SMOKE, 95, 100, 100, 1.003f}, {DEBRIS_SMOKE, 75, 80, 260, 1.002f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        clear_world();
        const std::vector<int> d = draws(9, 600);
        CParticle* p = effect(k.kind, k.start);
        int c = k.start;
        size_t next = 0;
        float r = 1, v = 1, x = 0, most = 0;
        for (int step = 0;; ++step) {
            // A step uses at most two draws, so 300 steps cannot read past the 600 prepared.
            ASSERT_LT(step, 300);
            // The age takes its draw first, and the growth takes a second one only below the peak.
            // That is why the draws are read through a running index and not by step number.
            c += d[next++] % 3;
            v *= 0.99f;
            x += v;
            particle_pass();
            if (c >= 2 * k.peak) break;
            float a = 0;
            if (c < k.peak) {
                // Growth is random as well: for EXP_SMOKE a factor from 1.003 to 1.007 per step.
                // From the peak on the radius stays as it is.
                r *= k.grow + static_cast<float>(d[next++] % 5) / 1000.0f;
                a = static_cast<float>(c) / static_cast<float>(k.den);
            } else {
                a = static_cast<float>(2 * k.peak - c) / static_cast<float>(k.den);
            }
            most = std::max(most, p->gfx.colour.a);
            EXPECT_EQ(p->counter, c);
            EXPECT_FLOAT_EQ(p->props.radius, r);
            EXPECT_FLOAT_EQ(p->gfx.colour.a, a);
            EXPECT_FLOAT_EQ(p->pos.x, x);
        }
        EXPECT_TRUE(particles.empty());
        EXPECT_LE(most, static_cast<float>(k.peak) / static_cast<float>(k.den));
    }
}

TEST_F(ParticleRules, GooBlobShrinksThenBurstsIntoFourFragments) {
    // At 24 the blob still has one ordinary step left: it shrinks, moves and ages by 0 to 2.
    CParticle* goo = effect(GOO_SMALL, 24);
    goo->pos = CVector(10, 20);
    goo->vel = CVector(0.5f, -0.25f);
    std::vector<int> d = draws(3, 20);
    particle_pass();
    EXPECT_FLOAT_EQ(goo->props.radius, 0.99f);
    EXPECT_EQ(goo->pos, CVector(10.5f, 19.75f));
    const int c = 24 + d[0] % 3;
    EXPECT_EQ(goo->counter, c);
    // Push it over the edge so that it bursts in the next step.
    goo->counter = 25;
    const CVector at = goo->pos;
    // Three draws for each of the four fragments, in the order speed, direction, own angle. Fresh
    // draws are needed because the step before has already used some of the generator's sequence.
    d = draws(4, 12);
    particle_pass();
    const std::vector<CParticle*> frags = of_kind(GOO_FRAGS);
    ASSERT_EQ(frags.size(), 4u);
    EXPECT_TRUE(of_kind(GOO_SMALL).empty());
    EXPECT_EQ(particles.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CParticle* f = frags[i];
        const float s = static_cast<float>(d[3 * i] % 30) / 100.0f;
        // A random push of up to 0.29 in any direction is added to 0.8 of the blob's velocity,
        // here (0.4, -0.2), so the burst drifts on the way the blob was flying.
        const CVector want = CVector(s, 0).rotate(angle_of(d[3 * i + 1], 315)) + CVector(0.5f, -0.25f) * 0.8f;
        EXPECT_EQ(f->pos, at);
        expect_near(f->vel, want);
        EXPECT_FLOAT_EQ(f->ang_pos, angle_of(d[3 * i + 2], 314));
        // A fixed size, not half of the blob's 0.99.
        EXPECT_FLOAT_EQ(f->props.radius, 0.5f);
        EXPECT_EQ(f->counter, 0);  // made after the last particle: first handled next step
        EXPECT_EQ(f->gfx.blend, ALPHA);
        expect_colour(f->gfx.colour, 1, 1, 1, 1);
    }
}

// --- Flames and their smoke --------------------------------------------------

TEST_F(ParticleRules, FlamesLeaveOneSmokeAtTheirSpawnAge) {
    const struct {
        const char* name;
        int kind, life, spawn, child;
        bool ahead;   // child placed one velocity ahead of the flame
        float grow;   // child radius minus the flame's
        Rgba colour;  // child colour
        // Whether the child gets a random angle; without it the angle stays 0.
        bool heading;
    } cases[] = {
        {"FLAME", FLAME, 120, 30, EXP_SMOKE, true, 0, white, true},
        {"DEBRIS_FLAME", DEBRIS_FLAME, 100, 30, DEBRIS_SMOKE, false, 0.5f, {1, 1, 0.5f, 1}, true},
        {"ROCKET_FLAME", ROCKET_FLAME, 10, 4, SMOKE, true, 0, white, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        clear_world();
        CParticle* p = effect(k.kind);
        particle_pass();
        EXPECT_EQ(p->gfx.blend, ADD);
        expect_colour(p->gfx.colour, 1, 1, 1, 1);  // f = (life - 0) / life
        particle_pass();
        const float f = static_cast<float>(k.life - 1) / static_cast<float>(k.life);
        expect_colour(p->gfx.colour, f, f, f, f);
        EXPECT_FLOAT_EQ(p->vel.x, 0.95f * 0.95f);
        EXPECT_FLOAT_EQ(p->props.radius, 1.005f * 1.005f);
        // Slowed before each move: 0.95 + 0.9025 = 1.8525 after two steps.
        EXPECT_FLOAT_EQ(p->pos.x, 0.95f + 0.95f * 0.95f);
        while (p->counter < k.spawn - 1) particle_pass();
        EXPECT_TRUE(of_kind(k.child).empty());

        // Seeded right before the spawning step, so that the child's angle is the first draw.
        const std::vector<int> d = draws(21, 1);
        particle_pass();  // its counter becomes the spawn age
        const std::vector<CParticle*> kids = of_kind(k.child);
        ASSERT_EQ(kids.size(), 1u);
        const CParticle* s = kids[0];
        // The flame has already slowed and moved in this step, so its present position and
        // velocity are the ones the child was made from.
        expect_near(s->pos, k.ahead ? p->pos + p->vel : p->pos);
        EXPECT_EQ(s->vel, p->vel);
        EXPECT_FLOAT_EQ(s->props.radius, p->props.radius + k.grow);
        expect_colour(s->gfx.colour, k.colour.r, k.colour.g, k.colour.b, k.colour.a);
        EXPECT_EQ(s->gfx.blend, ALPHA);
        EXPECT_EQ(s->gfx.layer, 5);
        // The child went in behind the point the walk had reached, so it was not aged in the pass
        // that made it.
        EXPECT_EQ(s->counter, 0);
        EXPECT_FLOAT_EQ(s->ang_pos, k.heading ? angle_of(d[0], 315) : 0.0f);

        // No second child; alive up to its last step, removed in the step
        // its counter reaches the life.
        while (p->counter < k.life - 1) {
            particle_pass();
            ASSERT_LE(of_kind(k.child).size(), 1u);
        }
        EXPECT_EQ(of_kind(k.kind).size(), 1u);
        particle_pass();
        EXPECT_TRUE(of_kind(k.kind).empty());
    }
}

TEST_F(ParticleRules, NewRocketFlareLeavesWhiteSmokeAndGoesInItsSeventhStep) {
    CParticle* p = effect(ROCKET_NEW);
    particle_pass();
    EXPECT_FLOAT_EQ(p->props.radius, 1.2f);
    expect_colour(p->gfx.colour, 1, 1, 1, 1);
    EXPECT_EQ(p->gfx.blend, ADD);
    EXPECT_FLOAT_EQ(p->vel.x, 1.0f);  // no slowing
    for (int i = 2; i <= 6; ++i) particle_pass();
    const float f = 2 / 7.0f;  // counter 5 at the sixth step
    expect_colour(p->gfx.colour, f, f, f, 1);
    ASSERT_EQ(particles.size(), 1u);
    // Both are worked out before the last pass, because the flare is gone after it. The flare
    // still grows by 1.2 in that step, so the smoke's size is 0.75 of the grown radius and not of
    // the one seen here.
    const CVector at = p->pos + p->vel;
    const float radius = p->props.radius * 1.2f;

    const std::vector<int> d = draws(8, 2);
    particle_pass();
    const std::vector<CParticle*> all(particles.begin(), particles.end());
    ASSERT_EQ(all.size(), 1u);  // the flare is gone, its smoke is there
    const CParticle* s = all[0];
    EXPECT_EQ(s->type, ROCKET_SMOKE);
    EXPECT_EQ(s->gfx.layer, 4);
    EXPECT_EQ(s->pos, at);
    EXPECT_FLOAT_EQ(s->props.radius, radius * 0.75f);
    // The first draw turns the slow drift and the second sets the smoke's own angle; swapping the
    // two in the rule would fail here.
    expect_near(s->vel, CVector(0.02f, 0).rotate(angle_of(d[0], 315)));
    EXPECT_FLOAT_EQ(s->ang_pos, angle_of(d[1], 315));
    EXPECT_EQ(s->counter, 0);
}

// --- The walk over the set ---------------------------------------------------

TEST_F(ParticleRules, PassRemovesFirstLastAndEveryParticle) {
    // Expiring first and last, two nails between them.
    CParticle* first = effect(PLASMA_LIGHT, 1);
    // Layers order the set, so this particle becomes the first and its removal is tested at the
    // very start of the walk. A counter of 1 is already the full life of this kind.
    first->set_layer(0);
    CParticle* a = effect(NAIL, 0);
    CParticle* b = effect(NAIL, 5);
    effect(PLASMA_LIGHT, 1);
    particle_pass();
    EXPECT_EQ(std::vector<CParticle*>(particles.begin(), particles.end()), (std::vector<CParticle*>{a, b}));
    EXPECT_EQ(a->counter, 1);  // each handled exactly once
    EXPECT_EQ(b->counter, 6);
    // The global iterator has to end up at end() even when the last particle was removed during
    // the walk.
    EXPECT_TRUE(global::it2 == particles.end());

    // Every particle expires.
    clear_world();
    for (int i = 0; i < 5; ++i) effect(i % 2 ? FIRECONE : INDICATOR_1, 1)->set_layer(i);
    particle_pass();
    EXPECT_TRUE(particles.empty());
    EXPECT_TRUE(global::it2 == particles.end());

    // An empty set is a pass that does nothing.
    particle_pass();
    EXPECT_TRUE(particles.empty());
}

// The walk settles on its next particle before it handles the current one. A child is reached in
// the same pass only if it goes in after that next particle, and its counter, 1 or 0, tells which
// case happened.
TEST_F(ParticleRules, ChildrenAheadOfTheWalkAreHandledInTheSamePass) {
    // A blob bursting before another particle of its layer: its fragments go
    // in after that one, so this pass reaches them.
    effect(GOO_SMALL, 30);
    CParticle* nail = effect(NAIL, 0);
    particle_pass();
    EXPECT_EQ(nail->counter, 1);
    std::vector<CParticle*> frags = of_kind(GOO_FRAGS);
    ASSERT_EQ(frags.size(), 4u);
    for (CParticle* f : frags) EXPECT_EQ(f->counter, 1);

    // Behind the walk: the blob is the last of its layer and the next
    // particle is on a later one; the fragments come before it.
    clear_world();
    effect(GOO_SMALL, 30);
    nail = effect(NAIL, 0);
    // Moves the nail behind the blob's layer, so the fragments land between the blob and the nail
    // that the walk already holds as its next.
    nail->set_layer(6);
    particle_pass();
    EXPECT_EQ(nail->counter, 1);
    frags = of_kind(GOO_FRAGS);
    ASSERT_EQ(frags.size(), 4u);
    for (CParticle* f : frags) EXPECT_EQ(f->counter, 0);

    // A flare's smoke moves to layer 4, behind the walk.
    clear_world();
    effect(ROCKET_NEW, 6);
    effect(NAIL, 0);
    particle_pass();
    ASSERT_EQ(of_kind(ROCKET_SMOKE).size(), 1u);
    EXPECT_EQ(of_kind(ROCKET_SMOKE)[0]->counter, 0);
}

// --- Wreck pieces ------------------------------------------------------------

TEST_F(ParticleRules, WreckPieceBurnsFadesAndBurnsOut) {
    CFigure* piece = new_box(4, 5, 2, 1, 0.01f);
    piece->type = DEBRIS;
    piece->set_gfx(-1, s_color{1, 1, 1, 1}, false, s_color{0, 0, 0, 1});
    EXPECT_EQ(debris(piece), 0);  // its first step: no flame
    EXPECT_TRUE(particles.empty());
    // Counters 1 to 24 leave one flame each. No particle pass runs in between, so the flames pile
    // up unchanged and after c of these calls there are c of them.
    for (int c = 1; c <= 24; ++c) {
        SCOPED_TRACE(c);
        const std::vector<int> d = draws(static_cast<unsigned>(c), 2);
        ASSERT_EQ(debris(piece), 0);
        const std::vector<CParticle*> flames = of_kind(DEBRIS_FLAME);
        ASSERT_EQ(flames.size(), static_cast<size_t>(c));
        const CParticle* f = flames.back();
        EXPECT_EQ(f->pos, CVector(4, 5));
        // Flames get smaller as the piece ages: 34 * 0.03 = 1.02 at counter 1 down to 11 * 0.03 =
        // 0.33 at counter 24.
        EXPECT_FLOAT_EQ(f->props.radius, static_cast<float>(35 - c) * 0.03f);
        EXPECT_FLOAT_EQ(f->ang_pos, angle_of(d[0], 314));  // the heading is drawn first
        expect_near(f->vel, CVector(0.01f, 0).rotate(angle_of(d[1], 315)));
        EXPECT_EQ(f->gfx.blend, ADD);
        expect_colour(f->gfx.colour, 1, 1, 1, 1);
        EXPECT_EQ(f->counter, 0);
    }
    EXPECT_FLOAT_EQ(of_kind(DEBRIS_FLAME).front()->props.radius, 1.02f);
    EXPECT_FLOAT_EQ(of_kind(DEBRIS_FLAME).back()->props.radius, 0.33f);
    while (piece->counter < 300) ASSERT_EQ(debris(piece), 0);
    EXPECT_EQ(of_kind(DEBRIS_FLAME).size(), 24u);
    EXPECT_EQ(piece->gfx.colour.a, 1.0f);  // lies still, fully visible
    // From here alpha is (600 - c) / 300 with the counter before it rises: 1 at 300, 0.5 at 450
    // and 1/300 at 599. The outline's alpha follows, its colour does not change.
    EXPECT_EQ(debris(piece), 0);           // counter 300
    EXPECT_FLOAT_EQ(piece->gfx.colour.a, 1.0f);
    while (piece->counter < 450) ASSERT_EQ(debris(piece), 0);
    EXPECT_EQ(debris(piece), 0);  // counter 450: half faded
    EXPECT_FLOAT_EQ(piece->gfx.colour.a, 0.5f);
    EXPECT_FLOAT_EQ(piece->gfx.o_colour.a, 0.5f);
    EXPECT_FLOAT_EQ(piece->gfx.o_colour.r, 0.0f);
    while (piece->counter < 599) ASSERT_EQ(debris(piece), 0);
    EXPECT_EQ(debris(piece), 1);  // its 600th call
    EXPECT_FLOAT_EQ(piece->gfx.colour.a, 1 / 300.0f);
}

// The figure pass of the logic step for the figures these rules see.
void figure_pass() {
    // The loop runs on the global iterator because erase_figure() is given its address and adjusts
    // it. The ++ must then land on the piece after the erased one, even when that was the first; f
    // is not used again after the erase.
    for (global::it = figures.begin(); global::it != figures.end(); ++global::it) {
        CFigure* f = *global::it;
        f->update(1.0f);
        if (f->type == DEBRIS && debris(f) == 1) erase_figure(&global::it);
    }
}

TEST_F(ParticleRules, BurntOutFirstPieceLeavesTheOthersToTheirStep) {
    CPhysics::gravity = 0;
    CFigure* pieces[3];
    for (int i = 0; i < 3; ++i) {
        pieces[i] = new_box(static_cast<float>(10 * i), 0, 1, 1, 0.01f);
        pieces[i]->type = DEBRIS;
        // Counters 599, 499 and 399: only the first piece is in its last call. The other two must
        // each gain exactly one, neither skipped nor handled twice.
        pieces[i]->counter = 599 - 100 * i;
    }
    figure_pass();
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures.front(), pieces[1]);
    EXPECT_EQ(pieces[1]->counter, 500);
    EXPECT_EQ(pieces[2]->counter, 400);
}

// Gravity and damping are switched off so that the turn per step stays at exactly 0.2.
TEST_F(ParticleRules, TurningPieceCollidesWithTheOutlineItIsDrawnWith) {
    CPhysics::gravity = 0;
    CPhysics::damping = 0;
    CFigure* piece = new_triangle_ur(0, 0, 2, 2, 0.01f);
    piece->type = DEBRIS;
    piece->set_ang_vel(0.2f);
    piece->triangles_future_compute();
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        figure_pass();
        // The future outline is one step ahead of the drawn angle: after the first step the piece
        // stands at 0.2 and its future corners at 0.4. The corners in triangles are the unturned
        // shape, so they are rotated by the whole angle and not by one step's share.
        const float turn = piece->ang_pos + piece->ang_vel;
        EXPECT_NEAR(piece->ang_pos, 0.2f * static_cast<float>(step + 1), 1e-5f);
        for (int i = 0; i < piece->edge_count(); ++i) {
            expect_near(piece->triangles_future[i]->a, piece->triangles[i]->a.rotate(turn));
            expect_near(piece->triangles_future[i]->b, piece->triangles[i]->b.rotate(turn));
        }
    }
}

}  // namespace
