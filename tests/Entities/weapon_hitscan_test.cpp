// Instant rays: what a ray hits, the effects and damage of a hit, the Bolt
// driver's pushes, replays from the past and actions naming the wrong kind
// of weapon.
#include <gtest/gtest.h>

#include "weapon_fixture.hpp"

namespace {

class Rays : public Armed {
protected:
    static constexpr float deg = 3.14159265f / 180.0f;
};

TEST_F(Rays, RaysAtEveryHeadingFromInsideABoxHitItsWalls) {
    box(40.0f);
    CPlayer* p = ship(0, 0, 0);
    CWeapon& w = arm_primary(p, global::MACHINEGUN);
    int missed = 0;
    for (int tenth = 0; tenth <= 3600; ++tenth) {
        p->set_ang_pos(static_cast<float>(tenth) * 0.1f * deg);
        int target = -1;
        const CVector hit = w.hitscan(p, &target);
        const float edge = std::max(std::fabs(hit.x), std::fabs(hit.y));
        if (std::fabs(edge - 40.0f) > 0.05f || target != -1) {
            ++missed;
            ADD_FAILURE() << "heading " << tenth * 0.1f << " deg: (" << hit.x << ", " << hit.y << ")";
            if (missed > 5) break;
        }
    }
    EXPECT_EQ(missed, 0);

    // A ship straight ahead at heading 0 stops the ray at its centre.
    CPlayer* q = ship(1, 0, 20);
    p->set_ang_pos(0.0f);
    int target = -1;
    const CVector hit = w.hitscan(p, &target);
    EXPECT_EQ(target, 1);
    EXPECT_TRUE(hit == q->pos);
}

// A plain figure keeps the kind it starts with (PLAYER) and is no ship: a
// ray passes it to the ship behind.
TEST_F(Rays, APlainFigureOfTheFirstKindIsNoShip) {
    CPlayer* p = ship(0, 0, 0);
    wall(0, 20, 1, 1)->type = global::PLAYER;
    CPlayer* q = ship(1, 0, 30);
    int target = -1;
    const CVector hit = arm_primary(p, global::MACHINEGUN).hitscan(p, &target);
    EXPECT_EQ(target, 1);
    EXPECT_TRUE(hit == q->pos);
}

struct RayCase {
    const char* what;
    float x, y;  // the other ship, the shooter at the origin heading 0
    bool hit;
};

TEST_F(Rays, ShipsNearTheLineAndInFrontAreHit) {
    // 2 units from the shooter at 110 degrees from the heading is 1.88 from
    // the line; at 130 degrees 1.53.
    const RayCase cases[] = {
        {"2.9 from the line", 2.9f, 40, true},
        {"3.0 from the line", 3.0f, 40, false},
        {"behind", 0, -20, false},
        {"110 degrees off the heading", 2.0f * std::sin(110 * deg), 2.0f * std::cos(110 * deg), true},
        {"130 degrees off the heading", 2.0f * std::sin(130 * deg), 2.0f * std::cos(130 * deg), false},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        clear_world();
        CPlayer* p = ship(0, 0, 0);
        ship(1, c.x, c.y);
        int target = -1;
        arm_primary(p, global::MACHINEGUN).hitscan(p, &target);
        EXPECT_EQ(target, c.hit ? 1 : -1);
    }
}

TEST_F(Rays, TheNearestCandidateWinsAndTiesGoToTheEarlierFigure) {
    CWeapon w;  // outlives the ships of each case
    w = global::weapons_pri[global::MACHINEGUN];
    CPlayer* p = ship(0, 0, 0);
    ship(1, 0, 30);
    wall(0, 20, 10, 1);  // a solid in front of the ship hides it
    int target = -1;
    CVector hit = w.hitscan(p, &target);
    EXPECT_EQ(target, -1);
    EXPECT_NEAR(hit.y, 19.0f, 1e-3f);

    clear_world();
    clear_slots();
    p = ship(0, 0, 0);
    ship(2, 1, 20);
    ship(1, -1, 20);
    target = -1;
    hit = w.hitscan(p, &target);
    EXPECT_EQ(target, 2);
    EXPECT_TRUE(hit == CVector(1, 20));

    // Nothing in front: the point (0, 0, 0), no target.
    clear_world();
    clear_slots();
    p = ship(0, 0, 0);
    target = -1;
    hit = w.hitscan(p, &target);
    EXPECT_EQ(target, -1);
    EXPECT_TRUE(hit == CVector());
}

TEST_F(Rays, HitsDealTheWeaponsDamage) {
    struct Case {
        bool primary;
        int type;
        int damage;
    } cases[] = {{true, global::MACHINEGUN, 6}, {false, global::RAILGUN, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        clear_world();
        clear_slots();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* q = ship(1, 0, 25);
        CWeapon& w = c.primary ? arm_primary(p, c.type) : arm_secondary(p, c.type, 5);
        const int before = q->health;
        trigger(p, c.primary, !c.primary);
        EXPECT_EQ(before - q->health, c.damage);
        EXPECT_EQ(w.counter, w.firerate - 1);
    }
}

TEST_F(Rays, TheBoltDriverPushesTwiceOnTheHostAndOnceOnAClient) {
    for (bool host : {true, false}) {
        SCOPED_TRACE(host);
        clear_world();
        clear_slots();
        CNetplay::player_is_host = host;
        const float h = 90 * deg;
        CPlayer* p = ship(0, 0, 0, h);
        CPlayer* q = ship(1, -30, 0);
        arm_secondary(p, global::RAILGUN, 5);
        trigger(p, false, true);
        const CVector along = CVector(0, 1).rotate(h);
        const float push = (host ? 40.0f : 20.0f) / 80.0f;
        EXPECT_NEAR(q->vel.x, along.x * push, 1e-5f);
        EXPECT_NEAR(q->vel.y, along.y * push, 1e-5f);
        // The shooter's recoil is the host's.
        const float recoil = host ? -20.0f / 80.0f : 0.0f;
        EXPECT_NEAR(p->vel.x, along.x * recoil, 1e-5f);
        EXPECT_NEAR(p->vel.y, along.y * recoil, 1e-5f);
    }
    CNetplay::player_is_host = true;
}

TEST_F(Rays, TracersSparksAndDebrisOfEachRayWeapon) {
    wall(0, 41, 50, 1);  // the ray from the origin meets it at y = 40
    CPlayer* p = ship(0, 0, 0);
    global::local_players[0] = p;
    arm_primary(p, global::MACHINEGUN);
    trigger(p, true, false);
    EXPECT_EQ(count_particles(global::MACHINEGUN_LIGHT), 1);
    ASSERT_EQ(projectiles(global::MACHINEGUN_TRACE).size(), 1u);
    const CBullet* tracer = projectiles(global::MACHINEGUN_TRACE)[0];
    EXPECT_NEAR(tracer->vel.len(), 8.0f, 1e-4f);
    EXPECT_NEAR(tracer->destination.y, 40.0f, 1e-3f);
    EXPECT_EQ(count_particles(global::SPARK), 100);
    EXPECT_EQ(count_particles(global::CONCRETE), 3);
    EXPECT_EQ(global::local_pdata[0].camera_shake, 1);

    sweep_effects();
    arm_secondary(p, global::RAILGUN, 2);
    trigger(p, false, true);
    EXPECT_EQ(count_particles(global::NAIL), 1);
    EXPECT_EQ(count_particles(global::SPARK), 125);
    EXPECT_EQ(count_particles(global::CONCRETE), 10);
    EXPECT_EQ(count_particles(global::YELLOW_LIGHT), 2);
    // About one trace particle per unit from 2 units out to 1 short of the wall.
    EXPECT_NEAR(count_particles(global::RAILGUN_TRACE), 38, 1);
    EXPECT_EQ(global::local_pdata[0].camera_shake, 4);
}

TEST_F(Rays, TracesAreBoundedForFarTargets) {
    CPlayer* p = ship(0, 0, 0);
    global::local_players[0] = p;
    ship(1, 0, 600);
    arm_secondary(p, global::RAILGUN, 2);
    trigger(p, false, true);
    EXPECT_EQ(count_particles(global::RAILGUN_TRACE), 300);
    EXPECT_EQ(count_particles(global::NAIL), 0);

    CWeapon& c = arm_primary(p, global::CHARGER);
    c.overheat = 1006;
    c.hitscan_effect(p, CVector(0, 600), nullptr, 0);
    // Two beam particles per step and a side spark at every step.
    EXPECT_EQ(count_particles(global::CHARGER_TRACE), 1000);
    EXPECT_EQ(count_particles(global::CHARGER_TRACE_SHORT), 500);
    EXPECT_EQ(global::local_pdata[0].camera_shake, 3 + 10);
    EXPECT_EQ(c.damage, 50);
}

TEST_F(Rays, AConvergerReplayedAtZeroChargeDealsNothing) {
    CPlayer* p = ship(0, 0, 0);
    CPlayer* q = ship(1, 0, 30);
    CWeapon& c = arm_primary(p, global::CHARGER);
    c.overheat = 0;
    const int before = q->health;
    c.hitscan_effect(p, q->pos, q, 0);
    EXPECT_EQ(q->health, before);
    EXPECT_EQ(c.damage, 0);
    // The beam is still drawn, from the muzzle 2 units out to 1 short of the
    // target, with one side spark only.
    EXPECT_EQ(count_particles(global::CHARGER_TRACE_SHORT), 28);
    EXPECT_EQ(count_particles(global::CHARGER_TRACE), 28 + 1);
}

// Actions that name a weapon of the wrong kind: a ray for a projectile
// weapon, a projectile shot for a ray weapon.
TEST_F(Rays, ActionsForTheWrongKindOfWeaponDoNothing) {
    struct Case {
        const char* what;
        bool primary;
        int type;
        bool ray;  // replayed as a ray (else as a projectile shot)
    } cases[] = {
        {"ray of the Acid shotgun (number 3 like the converger)", false, global::SHOTGUN, true},
        {"ray of the Rocket launcher", false, global::LAUNCHER, true},
        {"ray of the Plasma blaster", true, global::BLASTER, true},
        {"shot of the Machinegun", true, global::MACHINEGUN, false},
        {"shot of the Ion converger", true, global::CHARGER, false},
        {"shot of the Bolt driver", false, global::RAILGUN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_world();
        clear_slots();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* q = ship(1, 0, 30);
        CWeapon& w = c.primary ? arm_primary(p, c.type) : arm_secondary(p, c.type, 3);
        const size_t before_particles = particles.size();
        const int before_health = q->health;
        if (c.ray)
            w.hitscan_effect(p, q->pos, q, 0);
        else
            w.past_shot(p, p->pos, 0.0f, 3);
        EXPECT_EQ(particles.size(), before_particles);
        EXPECT_EQ(q->health, before_health);
        EXPECT_EQ(w.counter, 0);
        EXPECT_EQ(w.overheat, 0);
        EXPECT_TRUE(p->vel == CVector());
    }
}

// The host traces a player's ray along the heading the player's game had,
// which may be a step of a turn off its own copy's (its claims are judged
// within a few steps). The ray is drawn from that heading, but the host's
// copy flies on as it flew: were it to take the heading on, each ray of a
// gun held through a turn would set it a step back, and the copies would
// drift apart until the player's rays were refused as headed otherwise.
TEST_F(Rays, APastRayLeavesTheShootersHeadingAsTheHostsCopyHadIt) {
    for (const int time : {0, 3}) {
        SCOPED_TRACE(time);
        const int slot = time == 0 ? 0 : 2;
        CPlayer* p = ship(slot, 100.0f * static_cast<float>(slot), 0);
        p->left = true;
        p->set_ang_vel(0.06f);
        // Steps flown as a replay flies them, each recorded: the rewind
        // brings the ship back to the present unchanged.
        for (int k = 0; k < 5; ++k) {
            global::players[slot].push_pos();
            replay_step(p);
        }
        const float heading = p->get_ang_pos();
        const float spin = p->get_ang_vel();
        const CVector at = p->pos;
        CWeapon& w = arm_primary(p, global::MACHINEGUN);
        int target = -1;
        w.past_hitscan(p, heading - 0.06f * static_cast<float>(time + 1), time, &target);
        EXPECT_EQ(target, -1);
        EXPECT_FLOAT_EQ(p->get_ang_pos(), heading);
        EXPECT_FLOAT_EQ(p->get_ang_vel(), spin);
        EXPECT_FLOAT_EQ(p->pos.x, at.x);
        EXPECT_FLOAT_EQ(p->pos.y, at.y);
    }
}

TEST_F(Rays, PastRaysTestShipsWhereTheyStood) {
    CPlayer* p = ship(0, 0, 0);
    CPlayer* q = ship(1, 40, 40);
    // Two steps ago q stood straight ahead of p, 20 units off.
    CPlayerPos past;
    past.pos = CVector(0, 20);
    global::players[1].past_positions.assign(2, past);
    CWeapon& w = arm_primary(p, global::MACHINEGUN);
    const int before = q->health;

    int target = -1;
    CVector hit = w.past_hitscan(p, 0.0f, 2, &target);
    EXPECT_EQ(target, 1);
    EXPECT_TRUE(hit == CVector(0, 20));
    EXPECT_EQ(before - q->health, 6);  // the host applies the hit

    // The rewind re-simulated q from its (made-up) history; put it back.
    q->pos = CVector(40, 40);
    q->vel = CVector();
    global::players[1].past_positions.assign(2, past);
    // Now, or older than the history reaches: q is not ahead any more.
    for (int time : {0, 3}) {
        target = -1;
        hit = w.past_hitscan(p, 0.0f, time, &target);
        EXPECT_EQ(target, -1);
    }
    // The angle comes with the message: at heading 45 degrees q is hit now.
    target = -1;
    w.past_hitscan(p, -45 * deg, 0, &target);
    EXPECT_EQ(target, 1);

    // A client only learns where the ray went.
    CNetplay::player_is_host = false;
    const int health = q->health;
    target = -1;
    w.past_hitscan(p, 0.0f, 2, &target);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(q->health, health);
    CNetplay::player_is_host = true;
}

}  // namespace
