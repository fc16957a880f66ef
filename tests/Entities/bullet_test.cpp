// Projectiles: launch, flight of every kind, impacts and blasts, ownership.
#include <gtest/gtest.h>

#include "Loops/particle_behaviour.hpp"
#include "weapon_fixture.hpp"

namespace {

// Scenes of a few ships and hand-placed projectiles. The tests read a projectile's state through
// the plain pointer they get back while the projectile itself sits in the shared set `particles`,
// so a pointer must not be used once its projectile has been erased from the set.
class Bullets : public Armed {
protected:
    // A projectile of the given kind owned by `owner`, inserted into `particles`.
    static CBullet* launched(int kind, CPlayer* owner, CVector at, CVector vel, int damage = 10) {
        // This goes round the weapons: no ammo, heat, muzzle offset or catch-up takes part, so
        // position, velocity and damage are exactly what the test passes. The projectile starts
        // with counter 0 and is not stepped here.
        auto* b = new CBullet();
        b->type = kind;
        b->owner = owner;
        b->pos = at;
        b->vel = vel;
        b->damage = damage;
        b->props.radius = 0.5f;
        particles.insert(b);
        return b;
    }
    static int owned_by(CPlayer* owner) {
        int n = 0;
        for (CParticle* p : particles) {
            // The set also holds sparks, flames and other effects that are no projectiles. The
            // cast yields null for them, and the null test has to stay ahead of the owner test.
            auto* b = dynamic_cast<CBullet*>(p);
            n += b != nullptr && b->owner == owner ? 1 : 0;
        }
        return n;
    }
    // One step of a projectile by hand: 0 means it flies on, 1 that it is finished. The projectile
    // stays in `particles` either way, since erasing it is left to the caller. The two sling
    // charges go to their own methods, the other kinds through the common dispatcher.
    static int behave(CBullet* b, int time = 0) {
        switch (b->type) {
            case global::POSITRON: return b->positron(time);
            case global::NEGATRON: return b->negatron(time);
            default: return bullet_update(b->type, time, b);
        }
    }
};

constexpr int kinds[] = {global::ROCKET, global::PLASMA, global::LASER, global::GOO,
                         global::MINE,   global::DISC,   global::POSITRON, global::NEGATRON};

TEST_F(Bullets, AFinishedProjectileReturnsOneAndDoesNothing) {
    CPlayer* p = ship(0, 0, 0);
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        CBullet* b = launched(kind, p, CVector(0, 10), CVector(0, 1));
        b->destroyed = true;
        // Counted after the launch, so the projectile itself is included. Those of earlier kinds
        // are still in the set too, because behave() does not erase them; only a change during the
        // step matters.
        const size_t n = particles.size();
        EXPECT_EQ(behave(b), 1);
        EXPECT_TRUE(b->pos == CVector(0, 10));
        EXPECT_EQ(b->counter, 0);
        EXPECT_EQ(particles.size(), n);
    }
}

TEST_F(Bullets, ProjectilesSpareTheirOwnShipAndPassWrecks) {
    for (int kind : {global::ROCKET, global::PLASMA, global::LASER, global::GOO, global::POSITRON}) {
        SCOPED_TRACE(kind);
        clear_world();
        clear_slots();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* wreck = ship(1, 0, 10);
        wreck->destroyed = true;
        // Half a unit from its owner's centre, well inside the hit radius of each kind listed, so
        // only the owner rule can keep it flying.
        CBullet* b = launched(kind, p, CVector(0, 0.5f), CVector(0, 0.1f));
        EXPECT_EQ(behave(b), 0);
        // Now exactly on the wreck's centre, where a live ship would be hit.
        b->pos = CVector(0, 10);
        EXPECT_EQ(behave(b), 0);
        EXPECT_FALSE(b->destroyed);
    }
}

// A hit needs a distance strictly below the radius. A rocket at rest 3.0 away returns 0, and at
// 2.99 it returns 1. Zero velocity matters here: the step must not carry the projectile over the
// border before the distance is tested.
TEST_F(Bullets, ShipRadiiAreStrict) {
    struct Case {
        int kind;
        float r;
    } cases[] = {{global::ROCKET, 3.0f}, {global::PLASMA, 3.0f}, {global::LASER, 3.0f},
                 {global::GOO, 2.5f},    {global::POSITRON, 1.0f}, {global::NEGATRON, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        clear_world();
        clear_slots();
        // Far from the target, so that the only ship near the projectile is one it may hit.
        CPlayer* owner = ship(0, -50, -50);
        CPlayer* target = ship(1, 0, 0);
        CBullet* b = launched(c.kind, owner, CVector(c.r, 0), CVector(0, 0));
        EXPECT_EQ(behave(b), 0) << "at " << c.r;
        b->pos = CVector(c.r - 0.01f, 0);
        EXPECT_EQ(behave(b), 1) << "at " << c.r - 0.01f;
        EXPECT_TRUE(b->destroyed);
        (void)target;
    }
}

TEST_F(Bullets, EachProjectileDealsItsDamageToAShipItHits) {
    // Fired at a ship straight ahead, `dist` units away.
    struct Case {
        bool primary;
        int type;
        int kind;
        float dist;
        int damage;
    } cases[] = {
        {false, global::LAUNCHER, global::ROCKET, 40, 60},
        {true, global::BLASTER, global::PLASMA, 40, 11},
        {true, global::LASERS, global::LASER, 40, 7 * 2},  // both beams
        {false, global::SHOTGUN, global::GOO, 12, 8 * 5},  // all five pellets
        {false, global::REBOUNDER, global::DISC, 40, 20},
        // The two charges meet about 25 ahead; the pairing blast reaches 6.
        {false, global::SLING, global::POSITRON, 27, 25 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        clear_world();
        clear_slots();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* q = ship(1, 0, c.dist);
        // More than any case deals, so the ship cannot become a wreck halfway. A wreck takes no
        // damage, and the sum over several pellets or beams would then come out short.
        q->health = 1000;
        (c.primary ? arm_primary(p, c.type) : arm_secondary(p, c.type, 1));
        trigger(p, c.primary, !c.primary);
        int steps = 0;
        // Runs until the last projectile of this kind is gone, so all pellets and both beams are
        // counted. The limit of 200 steps turns a projectile that never ends into a failure
        // instead of a hang.
        while (!projectiles(c.kind).empty() && steps < 200) {
            fly_all();
            sweep_effects();
            ++steps;
        }
        EXPECT_LT(steps, 200);
        EXPECT_EQ(1000 - q->health, c.damage);
    }
}

// Calls the blasts directly, without a flight, to check reach, push and who is exempt. Reach is
// strict: with radius 6 the ship 5.99 away is hit and the one exactly 6 away is not. A ship
// waiting to spawn is passed over even at 2 units.
TEST_F(Bullets, RocketBlastsPushAndDamageEveryShipInRange) {
    CPlayer* shooter = ship(0, 0, 0);
    CPlayer* near = ship(1, 20 + 5.99f, 0);
    CPlayer* far = ship(2, 20, 6.0f);
    CPlayer* waiting = ship(3, 20, -2);
    waiting->waiting_for_spawn = true;
    const int hw = waiting->health;
    const int h1 = near->health, h2 = far->health;
    CBullet* r = launched(global::ROCKET, shooter, CVector(20, 0), CVector(0, 0), 60);
    r->explosion(6.0f, 0);
    EXPECT_EQ(h1 - near->health, 60);
    // The push is damage / 80 along the line from the blast to the ship: 60 / 80 = 0.75 along +x.
    // It is not weakened by distance, as the ship stands almost at the edge.
    EXPECT_NEAR(near->vel.x, 60.0f / 80.0f, 1e-5f);
    EXPECT_EQ(far->health, h2);
    EXPECT_TRUE(far->vel == CVector());
    EXPECT_EQ(waiting->health, hw);
    EXPECT_EQ(count_particles(global::FLAME), 30);
    EXPECT_EQ(count_particles(global::SMALL_SPARK), 15);
    EXPECT_EQ(count_particles(global::EXPLOSION), 1);
    EXPECT_EQ(count_particles(global::EXP_LIGHT), 1);

    // The firing ship is not spared; one at the very centre goes along +x.
    const int hs = shooter->health;
    // Blast and ship share one point, so no direction can be taken from their difference; the
    // expected push is 50 / 80 = 0.625 along +x.
    CBullet* own = launched(global::MINE, shooter, shooter->pos, CVector(), 50);
    own->mine_explosion(6.0f, 0);
    EXPECT_EQ(hs - shooter->health, 50);
    EXPECT_NEAR(shooter->vel.x, 50.0f / 80.0f, 1e-5f);
    EXPECT_NEAR(shooter->vel.y, 0.0f, 1e-6f);

    // A wreck is pushed but takes nothing.
    near->destroyed = true;
    const int hwreck = near->health;
    // The wreck still carries the 0.75 of the first blast, so the second push is measured as a
    // difference.
    const CVector v = near->vel;
    launched(global::ROCKET, shooter, CVector(20, 0), CVector(), 60)->explosion(6.0f, 0);
    EXPECT_EQ(near->health, hwreck);
    EXPECT_NEAR(near->vel.x - v.x, 0.75f, 1e-5f);
}

// An impact of a late shot, replayed `time` steps in the past: it finds the
// ship where it stood then, pushes it there and the ship is re-simulated to
// the present, so the push has moved it on by the time it is back.
TEST_F(Bullets, AnImpactReplayedInThePastMeetsTheShipWhereItStood) {
    CPlayer* shooter = ship(0, -100, -100);
    CPlayer* q = ship(1, 0, 0);
    CPlayerWrap& slot = global::players[1];
    CVector then, now;
    // Twenty steps of flight along +x, recorded as a replay records them.
    const auto fly = [&] {
        // Every case starts from the same flight, with full health and an empty history. Otherwise
        // the push and damage of the case before would leak into the next one.
        q->pos = CVector(0, 0);
        q->vel = CVector(2.0f, 0);
        q->set_ang_vel(0.0f);
        q->health = 100;
        slot.past_positions.clear();
        slot.push_pos();
        slot.server_advance(20);
        // The history runs backwards from the present: entry k - 1 holds the ship k steps ago, so
        // entry 9 is 10 steps back.
        then = slot.past_positions[9].pos;  // where it stood 10 steps ago
        now = q->pos;
    };
    fly();
    // The two places must lie further apart than the blast radius of 6. Otherwise a rocket at one
    // of them would also reach the ship at the other, and the cases would prove nothing.
    ASSERT_GT((now - then).len(), 8.0f);

    struct Case {
        const char* what;
        bool rocket;     // else an acid pellet hitting the ship, flying along +y
        bool at_then;    // the rocket bursts where the ship stood, else where it is
        int time;
        int damage;      // taken
        bool moved_on;   // pushed in the past: back in the present somewhere else
    };
    const Case cases[] = {
        {"rocket where it stood, replayed", true, true, 10, 60, true},
        {"rocket where it stood, now", true, true, 0, 0, false},
        {"rocket where it is, replayed", true, false, 10, 0, false},
        {"pellet, replayed", false, false, 10, 40, true},
        {"pellet, now", false, false, 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fly();
        const CVector v0 = q->vel;
        // The rocket's velocity plays no part in its blast, but a pellet pushes along its flight,
        // here +y. The pellet's hit is given the ship directly, so its place does not decide
        // whether it does damage.
        CBullet* b = launched(c.rocket ? global::ROCKET : global::GOO, shooter, c.at_then ? then : now,
                              CVector(0, 1), c.rocket ? 60 : 40);
        if (c.rocket)
            b->explosion(6.0f, c.time);
        else
            b->goo_explosion(c.time, true, q);
        EXPECT_EQ(100 - q->health, c.damage);
        // A push 10 steps back has 10 steps to act: the rocket's 0.75 or the pellet's 0.5 per step
        // carries the ship well over 1 unit from where it would have been.
        EXPECT_EQ((q->pos - now).len() > 1.0f, c.moved_on) << q->pos.x << ", " << q->pos.y;
        if (c.damage > 0 && !c.moved_on) {
            // Pushed in the present: in place, with the push in its velocity.
            EXPECT_EQ(q->pos.x, now.x);
            EXPECT_NEAR(q->vel.y - v0.y, 40.0f / 80.0f, 1e-6f);
        }
        // Going back and returning must neither add nor lose history entries, and each rewind must
        // be closed again, or later rewinds would land on the wrong step.
        EXPECT_EQ(slot.past_positions.size(), 20u);
        EXPECT_EQ(rewind_depth(), 0);
    }
}

// A late shot's push stays with the step it met the ship at: a rewind of
// the ship further back in the same step (a late ray at it) replays it
// through the push, and the ship ends where the push alone sent it.
TEST_F(Bullets, APushOfALateShotOutlastsALaterRewindOfTheShip) {
    CPlayer* shooter = ship(0, -100, -100);
    CPlayer* q = ship(1, 0, 0);
    CPlayerWrap& slot = global::players[1];
    struct Case {
        const char* what;
        bool rocket;  // else an acid pellet hitting the ship
        int time;     // steps back of the hit
        int rewound;  // steps back of the rewind after it
    };
    const Case cases[] = {
        {"rocket 7 back, rewound 9 back", true, 7, 9},
        {"rocket 7 back, rewound 7 back", true, 7, 7},
        {"pellet now, rewound 5 back", false, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q->pos = CVector(0, 0);
        q->vel = CVector(2.0f, 0);
        q->set_ang_vel(0.0f);
        q->health = 100;
        // A fresh wrapper drops whatever the slot kept from the last case. Player and active flag
        // must then be set again before the history is recorded.
        slot = CPlayerWrap();
        slot.player = q;
        slot.active = true;
        slot.push_pos();
        slot.server_advance(20);
        // Entry time - 1 is the ship `time` steps ago, so 7 steps back reads entry 6. The present
        // has no entry in the history and is read from the ship.
        const CVector at = c.time > 0 ? slot.past_positions[static_cast<std::size_t>(c.time - 1)].pos : q->pos;
        const CVector unpushed = q->pos;
        // The offset of (-2, -2) is about 2.8 long, inside the rocket's radius of 6, and pushes
        // the ship diagonally. The pellet gets the same direction from its velocity.
        CBullet* b = launched(c.rocket ? global::ROCKET : global::GOO, shooter, at + CVector(-2, -2), CVector(1, 1),
                              c.rocket ? 60 : 40);
        if (c.rocket)
            b->explosion(6.0f, c.time);
        else
            b->goo_explosion(c.time, true, q);
        const CVector pos = q->pos, vel = q->vel;
        // Makes sure the hit changed something. If it had no effect, the comparisons after the
        // rewind would hold even when pushes were lost.
        ASSERT_GT((vel - CVector(2.0f, 0)).len() + (pos - unpushed).len(), 0.3f);
        // An empty action, so only the rewind and the re-simulation to the present are tested.
        // Going 9 back replays the push made at 7; going 7 back stops right at its step, the
        // border case.
        slot.at_past(c.rewound, [] {});
        EXPECT_NEAR(q->pos.x, pos.x, 1e-4f);
        EXPECT_NEAR(q->pos.y, pos.y, 1e-4f);
        EXPECT_NEAR(q->vel.x, vel.x, 1e-5f);
        EXPECT_NEAR(q->vel.y, vel.y, 1e-5f);
        EXPECT_EQ(rewind_depth(), 0);
    }
}

TEST_F(Bullets, PlasmaDamagesWithoutPushingAndTheShooterToo) {
    CPlayer* shooter = ship(0, 0, 0);
    CPlayer* other = ship(1, 2, 0);
    const int hs = shooter->health, ho = other->health;
    // The blast sits midway, 1 unit from both ships and inside its radius of 3. The shooter is
    // therefore hit like any other ship.
    launched(global::PLASMA, shooter, CVector(1, 0), CVector(), 11)->plasma_explosion(3.0f, 0);
    EXPECT_EQ(hs - shooter->health, 11);
    EXPECT_EQ(ho - other->health, 11);
    EXPECT_TRUE(shooter->vel == CVector());
    EXPECT_TRUE(other->vel == CVector());
}

TEST_F(Bullets, BlastsShakeTheViewsNearThem) {
    struct Case {
        float d;
        int before, after;
    } cases[] = {{0, 0, 9}, {10, 0, 7}, {30, 0, 4}, {50, 0, 1}, {58, 5, 0}, {60, 5, 5}};
    CPlayer* p = ship(0, -100, -100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        // The blast is at the origin, so the first view lies c.d away from it and the second right
        // over it. Each view gets its shake from its own distance.
        global::local_pdata[0].camera = CVector(-c.d, 0, -55);
        global::local_pdata[1].camera = CVector(0, 0, -55);
        global::local_pdata[0].camera_shake = c.before;
        launched(global::ROCKET, p, CVector(), CVector(), 60)->explosion(6.0f, 0);
        // Within reach the old shake is overwritten, even by a smaller one: at 58 a shake of 5
        // drops to 0. At 60 the view is out of reach and keeps its 5.
        EXPECT_EQ(global::local_pdata[0].camera_shake, c.after);
        EXPECT_EQ(global::local_pdata[1].camera_shake, 9);
    }
}

TEST_F(Bullets, MinesArmAfterTwentyStepsAndSpareTheirLayerForFifty) {
    CPlayer* owner = ship(0, 0, 0);
    CBullet* m = launched(global::MINE, owner, CVector(0, 0), CVector(), 50);
    int calls = 0;
    // The limit is tested before the call, so at 50 the loop ends without another step and the
    // call after it is the mine's 51st.
    for (; calls < 50 && m->mine(0) == 0; ++calls) {
    }
    EXPECT_EQ(calls, 50);  // the owner is safe until age 50
    EXPECT_EQ(m->mine(0), 1);

    CPlayer* other = ship(1, 100, 100);
    const int h = other->health;
    CBullet* n = launched(global::MINE, owner, CVector(100, 102), CVector(), 50);
    // This mine lies 2 units from a ship that is not its layer, so arming alone delays it: 20
    // calls return 0 and the 21st explodes.
    for (calls = 0; calls < 100 && n->mine(0) == 0; ++calls) {
    }
    EXPECT_EQ(calls, 20);  // armed at its 21st call
    EXPECT_EQ(h - other->health, 50);

    CBullet* lone = launched(global::MINE, owner, CVector(300, 300), CVector(), 50);
    // With no ship near, the mine ends by age: 500 calls return 0 and the next returns 1.
    for (calls = 0; calls < 1000 && lone->mine(0) == 0; ++calls) {
    }
    EXPECT_EQ(calls, 500);
    EXPECT_NEAR(lone->ang_vel, 1.0f / 5000.0f, 1e-7f);
}

TEST_F(Bullets, DiscsBounceTwiceAndExplodeAtTheThirdContact) {
    wall(0, 6.7f, 30, 0.5f);  // met by the step out of 4.5 (counter 3)
    wall(0, -30, 30, 0.5f);
    CPlayer* p = ship(0, 100, 100);
    // At 1.5 a step the disc stands at 4.5 after three steps. The next would bring it to 6.0,
    // where its radius of 0.5 reaches past the wall's lower edge at 6.2.
    CBullet* d = launched(global::DISC, p, CVector(0, 0), CVector(0, 1.5f), 20);
    std::vector<int> bounce_counters;
    int result = 0;
    for (int step = 0; step < 200 && result == 0; ++step) {
        const int before = d->counter;
        const CVector pos = d->pos;
        result = d->disc(0);
        // A flying step adds 1 to the counter, a bounce at least 10, which is how bounces are told
        // apart here.
        if (d->counter >= before + 10) {
            bounce_counters.push_back(before);
            EXPECT_TRUE(d->pos == pos);  // no move in a bounce step
        }
    }
    EXPECT_EQ(result, 1);
    // Of the 16 counts between the bounces at least 10 belong to the first one, leaving six steps
    // at most. At 1.5 a step these would cover 9 units, yet the other wall is more than 30 away:
    // the disc leaves a bounce much faster.
    EXPECT_EQ(bounce_counters, (std::vector<int>{3, 19}));
    EXPECT_EQ(d->damage, 20 * 9);
    EXPECT_EQ(count_particles(global::BOUNCE_ANIM), 2);
    EXPECT_EQ(count_particles(global::DISC_EXPLOSION), 3);
}

TEST_F(Bullets, AnArmedDiscHitsAnyShipItsOwnerIncluded) {
    CPlayer* p = ship(0, 0, 0);
    const int h = p->health;
    CBullet* d = launched(global::DISC, p, CVector(0, 4), CVector(0, 0), 20);
    // The disc rests 4 units from its owner. Nine steps pass without a hit while it arms, and the
    // tenth strikes the owner.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(d->disc(0), 0);
    EXPECT_EQ(d->counter, 9);
    EXPECT_EQ(d->disc(0), 1);
    EXPECT_EQ(h - p->health, 20);
    // Unbounced: no shake, one sprite.
    EXPECT_EQ(count_particles(global::DISC_EXPLOSION), 1);
}

// A plain figure keeps the kind it starts with (PLAYER) and is no ship: a
// projectile flies through it, a blast and an armed disc pass it over.
TEST_F(Bullets, APlainFigureOfTheFirstKindIsNoShip) {
    CPlayer* p = ship(0, 0, 0);
    CFigure* plain = wall(0, 10, 1, 1);
    // The type alone does not prove a figure is a CPlayer. Code that cast on the type would read
    // ship fields this object does not have.
    plain->type = global::PLAYER;
    CBullet* b = launched(global::PLASMA, p, CVector(0, 9.5f), CVector(0, 0.1f));
    EXPECT_EQ(behave(b), 0);
    EXPECT_FALSE(b->destroyed);
    const int h = p->health;
    launched(global::PLASMA, p, CVector(0, 10), CVector(), 11)->plasma_explosion(3.0f, 0);
    CBullet* d = launched(global::DISC, p, CVector(0, 10), CVector(), 20);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(d->disc(0), 0);
    ASSERT_EQ(d->counter, 9);
    EXPECT_EQ(d->disc(0), 0);  // armed, and nothing it may hit within reach
    EXPECT_EQ(p->health, h);
    EXPECT_TRUE(plain->pos == CVector(0, 10));
}

TEST_F(Bullets, SlingChargesPairAfterTenSteps) {
    CPlayer* p = ship(0, -100, -100);
    CBullet* pos = launched(global::POSITRON, p, CVector(0, 0), CVector(0, 0), 25);
    CBullet* neg = launched(global::NEGATRON, p, CVector(2, 0), CVector(0, 0), 25);
    // Eleven steps each without pairing, though the charges are only 2 apart; the positron's
    // twelfth step makes the pair.
    for (int i = 0; i <= 10; ++i) {
        ASSERT_EQ(pos->positron(0), 0);
        ASSERT_EQ(neg->negatron(0), 0);
    }
    EXPECT_EQ(pos->positron(0), 1);
    // The positron carries out the pairing: its damage triples from 25 to 75 and it moves to the
    // midpoint of the two. The negatron is only marked and reports its end at its own next step.
    EXPECT_EQ(pos->damage, 75);
    EXPECT_TRUE(pos->pos == CVector(1, 0));
    EXPECT_TRUE(neg->destroyed);
    EXPECT_EQ(neg->negatron(0), 1);
    EXPECT_EQ(count_particles(global::SLING_EXPLOSION), 1);
}

TEST_F(Bullets, SlingChargesTurnTowardsEachOther) {
    CPlayer* p = ship(0, -100, -100);
    CBullet* pos = launched(global::POSITRON, p, CVector(0, 0), CVector(0, 1), 25);
    pos->positron(0);
    EXPECT_NEAR(pos->vel.x, -std::sin(0.5f), 3e-3f);  // counter-clockwise by 0.5
    CBullet* neg = launched(global::NEGATRON, p, CVector(50, 0), CVector(0, 1), 25);
    neg->negatron(0);
    neg->negatron(0);
    neg->negatron(0);
    // Measured clockwise from +y, against the positron's sense. The first two steps turn by 0.5
    // each and the third by 0.25, 1.25 in all.
    EXPECT_NEAR(std::atan2(neg->vel.x, neg->vel.y), 0.5f + 0.5f + 0.25f, 3e-3f);  // fast sine
}

TEST_F(Bullets, AcidPelletsPushAlongTheirFlightAndBurstAfterThirtySteps) {
    CPlayer* owner = ship(0, -100, -100);
    CPlayer* q = ship(1, 10, 0);
    // The ship lies along +x from the pellet while the pellet flies along +y. The push of 8 / 80 =
    // 0.1 must follow the flight and not the line between them.
    CBullet* g = launched(global::GOO, owner, CVector(9, 0), CVector(0, 1), 8);
    EXPECT_EQ(g->goo(0), 1);
    EXPECT_NEAR(q->vel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q->vel.y, 8.0f / 80.0f, 1e-6f);
    EXPECT_EQ(count_particles(global::GOO_FRAGS), 6);

    CBullet* lone = launched(global::GOO, owner, CVector(200, 200), CVector(0, 1), 8);
    // Starts at 1 because the loop counts only calls that return 0. The result then includes the
    // call that bursts the pellet: 30 steps of flight, end at the 31st.
    int calls = 1;
    while (lone->goo(0) == 0 && calls < 100) ++calls;
    EXPECT_EQ(calls, 31);
}

TEST_F(Bullets, ProjectilesFarOutsideTheLevelAreRemoved) {
    global::level.width = 100;
    global::level.height = 80;
    CPlayer* p = ship(0, 50, 40);
    // 49 past the level's width is still kept, while the laser 50.5 below zero goes.
    CBullet* inside = launched(global::ROCKET, p, CVector(149, 40), CVector(0, 0));
    CBullet* outside = launched(global::LASER, p, CVector(50, -50.5f), CVector(0, 0));
    EXPECT_EQ(inside->rocket(0), 0);
    EXPECT_EQ(outside->laser(0), 1);
    EXPECT_EQ(count_particles(global::LASER_FRAGS), 0);  // gone without an impact
}

TEST_F(Bullets, ShotsLaunchTheirProjectiles) {
    CPlayer* p = ship(0, 0, 0);
    CWeapon& w = arm_secondary(p, global::SHOTGUN, 2);
    std::vector<CBullet*> shot = w.regular_bullet(p, p->pos, 0.0f);
    ASSERT_EQ(shot.size(), 5u);
    // The main pellet comes first and the side pellets follow from one edge to the other, in steps
    // of 1/12 radian. Callers that use shot[0] as the main projectile rely on this order.
    const float angles[] = {0.0f, -2.0f / 12, -1.0f / 12, 1.0f / 12, 2.0f / 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::atan2(-shot[i]->vel.x, shot[i]->vel.y), angles[i], 3e-3f) << i;
        EXPECT_EQ(shot[i]->damage, 8);
        EXPECT_FLOAT_EQ(shot[i]->props.radius, 0.5f);
        EXPECT_EQ(shot[i]->owner, p);
    }
    EXPECT_EQ(count_particles(global::GOO_FRAGS), 8);

    // Model 3's muzzle is 1 unit ahead: the main projectile still starts 2 ahead.
    clear_world();
    clear_slots();
    CPlayer* m3 = flying(3, 0);
    arm_secondary(m3, global::SLING, 2);
    shot = m3->secondary.regular_bullet(m3, m3->pos, 0.0f);
    ASSERT_EQ(shot.size(), 2u);
    EXPECT_NEAR(shot[0]->pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(shot[1]->pos.y, 1.0f, 1e-5f);
    EXPECT_EQ(shot[0]->type, global::POSITRON);
    EXPECT_EQ(shot[1]->type, global::NEGATRON);

    arm_primary(m3, global::LASERS);
    shot = m3->primary.regular_bullet(m3, m3->pos, 0.0f);
    ASSERT_EQ(shot.size(), 2u);
    // Heading 0 looks along +y, so the first beam is the left one and the two run 2.6 apart.
    EXPECT_NEAR(shot[0]->pos.x - shot[1]->pos.x, -2.6f, 1e-4f);
}

TEST_F(Bullets, LateShotsCatchUp) {
    CPlayer* p = ship(0, 0, 0);
    CWeapon& sling = arm_secondary(p, global::SLING, 3);
    sling.past_shot(p, p->pos, 0.0f, 5);
    // Sling charges get no catch-up: a shot 5 steps late still starts at counter 0, though ammo
    // and reload are charged as usual.
    for (CBullet* b : projectiles(global::POSITRON)) EXPECT_EQ(b->counter, 0);
    EXPECT_EQ(sling.ammo, 2);
    EXPECT_EQ(sling.counter, sling.firerate);

    CWeapon& mines = arm_secondary(p, global::MINES, 0);
    // The mine has aged by the full 30 steps. The shot goes off even with no ammo left, and the
    // count stays at 0 instead of going negative. It is laid away from the ship so that it
    // outlives the catch-up.
    mines.past_shot(p, CVector(40, 40), 0.0f, 30);
    ASSERT_EQ(projectiles(global::MINE).size(), 1u);
    EXPECT_EQ(projectiles(global::MINE)[0]->counter, 30);
    EXPECT_EQ(mines.ammo, 0);

    CWeapon& blaster = arm_primary(p, global::BLASTER);
    blaster.past_shot(p, p->pos, 0.0f, 0);
    EXPECT_EQ(blaster.overheat, 200);
    ASSERT_EQ(projectiles(global::PLASMA).size(), 1u);
    EXPECT_NEAR(projectiles(global::PLASMA)[0]->pos.y, 2.0f, 1e-5f);

    // A rocket whose catch-up reaches a ship is marked and goes next step.
    ship(1, 0, 12);
    CWeapon& rockets = arm_secondary(p, global::LAUNCHER, 1);
    rockets.past_shot(p, p->pos, 0.0f, 20);
    ASSERT_EQ(projectiles(global::ROCKET).size(), 1u);
    EXPECT_TRUE(projectiles(global::ROCKET)[0]->destroyed);
    // A hit during catch-up only marks the rocket, which stays in the set until its next step
    // returns 1.
    EXPECT_EQ(projectiles(global::ROCKET)[0]->rocket(0), 1);
}

TEST_F(Bullets, FreeingAShipRemovesOnlyItsProjectiles) {
    CPlayer* a = ship(0, 0, 0);
    CPlayer* b = ship(1, 50, 0);
    CPlayer* c = ship(2, 0, 80);
    arm_secondary(a, global::LAUNCHER, 3);
    trigger(a, false, true);
    launched(global::ROCKET, a, CVector(10, 50), CVector(0, 1));
    launched(global::PLASMA, b, CVector(0, 60), CVector(0, 1));  // towards c
    EXPECT_EQ(owned_by(a), 2);

    // The slot empties and the logic step frees the ship.
    free_projectiles_of(a);
    // The projectiles had to go before the ship does, since each holds a bare owner pointer that
    // would outlive it.
    global::players[0] = CPlayerWrap();
    for (figure_cursor f = figures.begin(); f != figures.end(); ++f)
        if (*f == a) erase_figure(&f);
    EXPECT_EQ(owned_by(b), 1);
    free_projectiles_of(nullptr);
    // What flies on never reaches the freed ship.
    for (int i = 0; i < 200; ++i) fly_all();
    EXPECT_EQ(owned_by(b), 0);
    (void)c;
}

}  // namespace

namespace {

TEST_F(Bullets, TheLogicStepsParticlePassFliesEveryKind) {
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        clear_world();
        clear_slots();
        CPlayer* owner = ship(0, -40, -40);
        CPlayer* target = ship(1, 0, 0);
        target->health = 1000;
        CBullet* b = launched(kind, owner, CVector(0, -15), CVector(0, 1), 10);
        // A mine lies in wait near it; sling charges curve, so they start on it.
        if (kind == global::MINE) {
            // At rest 2 units from the ship, so it goes off once armed, well within the 100 steps.
            b->pos = CVector(0, -2);
            b->vel = CVector();
        }
        // Half a unit from the ship's centre, inside the charges' hit radius of 1, before the
        // curve can lead them past it.
        if (kind == global::POSITRON || kind == global::NEGATRON) b->pos = CVector(0, -0.5f);
        int steps = 0;
        while (!projectiles(kind).empty() && steps < 100) {
            particle_pass();
            ++steps;
        }
        EXPECT_LT(steps, 100);
        EXPECT_LT(target->health, 1000);
    }
}

}  // namespace

namespace {

TEST_F(Bullets, ASlingChargeGoneFromTheSetIsNoLongerAPartner) {
    CPlayer* p = ship(0, -100, -100);
    CBullet* pos = launched(global::POSITRON, p, CVector(0, 0), CVector(0, 0), 25);
    CBullet* neg = launched(global::NEGATRON, p, CVector(2, 0), CVector(0, 0), 25);
    // The step makes the negatron known as a possible partner, so erasing it has to withdraw it
    // again.
    neg->negatron(0);  // enlisted
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c)
        if (*c == neg) erase_particle(&c);
    // Thirteen steps, one more than a pair at this distance needs, so a partner still remembered
    // would have paired by now.
    for (int i = 0; i <= 12; ++i) ASSERT_EQ(pos->positron(0), 0) << i;

    // A partner launched by a shot pairs before its own first step.
    arm_secondary(p, global::SLING, 1);
    std::vector<CBullet*> shot = p->secondary.regular_bullet(p, CVector(1, 0), 0.0f);
    ASSERT_EQ(shot.size(), 2u);
    // This negatron has not taken a step yet. Only the positron's age holds a pairing back, and
    // that one is old enough, so they pair at once.
    shot[1]->pos = CVector(1, 0);
    EXPECT_EQ(pos->positron(0), 1);
    EXPECT_TRUE(shot[1]->destroyed);
}

}  // namespace
