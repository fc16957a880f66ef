// Firing: the fire rate, heat, cooling and reload lock of the primaries, the
// Ion converger's charge and discharge, and the secondaries' ammunition.
#include <gtest/gtest.h>

#include "weapon_fixture.hpp"

namespace {

class Firing : public Armed {};

struct HeatCase {
    int type;
    int heat;          // per shot
    int period;        // steps per shot
    int second_heat;   // heat right after the second shot
    int locking_shot;  // the shot after which the weapon locks
    int lock_heat;     // heat right after that shot
    int lock_steps;    // steps from the locking step to the unlocking step
};

TEST_F(Firing, HeldPrimariesHeatUpLockAndCoolDown) {
    const HeatCase cases[] = {
        {global::MACHINEGUN, 125, 10, 190, 15, 1035, 345},
        {global::BLASTER, 200, 20, 280, 11, 1000, 334},
        {global::LASERS, 166, 25, 232, 14, 1024, 512},
    };
    for (const HeatCase& c : cases) {
        SCOPED_TRACE(c.type);
        clear_world();
        CPlayer* p = ship(0, 0, 0);
        CWeapon& w = arm_primary(p, c.type);
        std::vector<int> shot_steps, shot_heat;
        int lock_step = 0, unlock_step = 0;
        for (int step = 1; step <= 1200 && (unlock_step == 0 || shot_steps.back() <= unlock_step); ++step) {
            p->attacking_primary = true;
            p->attack(0);
            if (w.counter == w.firerate) {
                shot_steps.push_back(step);
                shot_heat.push_back(w.overheat);
            }
            const bool was_locked = w.reloading;
            p->primary.update_weapon(p);
            p->secondary.update_weapon(p);
            if (!was_locked && w.reloading) lock_step = step;
            if (was_locked && !w.reloading) unlock_step = step;
            sweep_effects();
        }
        ASSERT_GE(shot_steps.size(), static_cast<size_t>(c.locking_shot + 1));
        EXPECT_EQ(shot_steps[0], 1);
        EXPECT_EQ(shot_steps[1], 1 + c.period);
        EXPECT_EQ(shot_heat[0], c.heat);
        EXPECT_EQ(shot_heat[1], c.second_heat);
        EXPECT_EQ(lock_step, shot_steps[c.locking_shot - 1]);
        EXPECT_EQ(shot_heat[c.locking_shot - 1], c.lock_heat);
        EXPECT_EQ(unlock_step - lock_step, c.lock_steps);
        // The next shot comes right after the lock ends, from cold.
        EXPECT_EQ(shot_steps[c.locking_shot], unlock_step + 1);
        EXPECT_EQ(shot_heat[c.locking_shot], c.heat);
    }
}

TEST_F(Firing, MachinegunShotsFollowTheListedSteps) {
    CPlayer* p = ship(0, 0, 0);
    CWeapon& w = arm_primary(p, global::MACHINEGUN);
    for (int step = 1; step <= 141; ++step) {
        trigger(p, true, false);
        sweep_effects();
    }
    EXPECT_TRUE(w.reloading);
    EXPECT_EQ(w.overheat, 1032);
}

struct ChargeCase {
    int held;        // steps the trigger is held
    bool local;      // a local player (else a ship this instance does not run)
    bool bot;        // a bot this instance runs
    int damage;      // dealt to the ship ahead on release
    int heat_after;  // after the release step
};

TEST_F(Firing, TheIonConvergerDischargesOnReleaseFromTenHeldSteps) {
    const ChargeCase cases[] = {
        {9, true, false, 0, 84},    // 90: too little, cools
        {10, true, false, 5, 0},    // 100: discharges
        {40, true, false, 20, 0},   // 400
        {40, false, true, 20, 0},   // a bot of this instance discharges too
        {40, false, false, 0, 394}, // a remote copy waits for the network
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(c.held);
        clear_world();
        clear_slots();
        clear_locals();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* target = ship(1, 0, 30);
        if (c.local) global::local_players[0] = p;
        global::players[0].local_bot = c.bot;
        CWeapon& w = arm_primary(p, global::CHARGER);
        for (int i = 0; i < c.held; ++i) trigger(p, true, false);
        EXPECT_EQ(w.overheat, 10 * c.held);
        EXPECT_EQ(count_particles(global::CHARGE_SPARK), c.held);
        const int before = target->health;
        trigger(p, false, false);
        EXPECT_EQ(before - target->health, c.damage);
        EXPECT_EQ(w.overheat, c.heat_after);
        EXPECT_FALSE(w.reloading);
        if (c.damage > 0) {
            EXPECT_EQ(w.damage, c.damage);
            EXPECT_GT(count_particles(global::CHARGER_TRACE), 0);
        }
    }
}

TEST_F(Firing, AFullChargeGoesOffForALocalPlayerAndLocksTheConverger) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local);
        clear_world();
        clear_slots();
        clear_locals();
        CPlayer* p = ship(0, 0, 0);
        CPlayer* target = ship(1, 0, 30);
        if (local) global::local_players[0] = p;
        else global::players[0].local_bot = true;
        CWeapon& w = arm_primary(p, global::CHARGER);
        const int before = target->health;
        for (int i = 0; i < 100; ++i) {
            trigger(p, true, false);
            sweep_effects();
        }
        EXPECT_EQ(before - target->health, local ? 50 : 0);
        EXPECT_TRUE(w.reloading);
        EXPECT_EQ(w.overheat, 1003);
        // Released while locked: nothing goes off; the lock ends 336 steps after it began.
        int steps = 0;
        while (w.reloading && steps < 1000) {
            trigger(p, false, false);
            ++steps;
        }
        EXPECT_EQ(steps, 336);
        EXPECT_EQ(before - target->health, local ? 50 : 0);
    }
}

TEST_F(Firing, SecondariesSpendAmmunitionAndClickWhenEmpty) {
    CPlayer* p = ship(0, 0, 0);
    CWeapon& w = arm_secondary(p, global::LAUNCHER, 1);
    trigger(p, false, true);
    EXPECT_EQ(w.ammo, 0);
    EXPECT_EQ(w.counter, 149);
    EXPECT_EQ(projectiles(global::ROCKET).size(), 1u);
    for (int i = 0; i < 149; ++i) trigger(p, false, false);
    EXPECT_EQ(w.counter, 0);
    // Empty: a click on every held step, no counter, no rocket.
    for (int i = 0; i < 3; ++i) trigger(p, false, true);
    EXPECT_EQ(w.counter, 0);
    EXPECT_EQ(w.sound_src.sample(), "noammo");
    EXPECT_EQ(projectiles(global::ROCKET).size(), 1u);

    // A second rocket is ready 150 steps after the first.
    w.ammo = 2;
    trigger(p, false, true);
    for (int i = 1; i < 150; ++i) {
        trigger(p, false, true);
        ASSERT_EQ(w.ammo, 1) << "step " << i;
    }
    trigger(p, false, true);
    EXPECT_EQ(w.ammo, 0);
    EXPECT_EQ(projectiles(global::ROCKET).size(), 3u);
}

TEST_F(Firing, TheAcidShotgunAndTheBoltDriverKickBackAndTheOtherWeaponsDoNot) {
    CPlayer* p = ship(0, 0, 0);
    arm_secondary(p, global::SHOTGUN, 3);
    trigger(p, false, true);
    EXPECT_NEAR(p->vel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p->vel.y, -30.0f / 80.0f, 1e-6f);
    EXPECT_EQ(projectiles(global::GOO).size(), 5u);


    // The Bolt driver kicks back by 20; every other weapon fires without
    // moving the ship: projectiles, rays and the converger's full charge
    // going off on the trigger.
    struct Other {
        bool primary;
        int type;
        int held;    // steps the trigger is held until the shot
        float kick;  // backwards impulse
    };
    const Other others[] = {
        {true, global::MACHINEGUN, 1, 0},  {true, global::BLASTER, 1, 0},    {true, global::LASERS, 1, 0},
        {true, global::CHARGER, 100, 0},   {false, global::LAUNCHER, 1, 0},  {false, global::RAILGUN, 1, 20},
        {false, global::MINES, 1, 0},      {false, global::REBOUNDER, 1, 0}, {false, global::SLING, 1, 0},
    };
    for (const Other& o : others) {
        SCOPED_TRACE((o.primary ? "primary " : "secondary ") + std::to_string(o.type));
        clear_world();
        clear_slots();
        const float h = 1.57075f;
        CPlayer* q = ship(1, 50, 0, h);
        global::local_players[0] = q;
        q->vel = CVector(0.25f, -0.5f);
        CWeapon& w = o.primary ? arm_primary(q, o.type) : arm_secondary(q, o.type, 3);
        int shots = 0;
        for (int i = 0; i < o.held; ++i) {
            q->attacking_primary = o.primary;
            q->attack(o.primary ? 0 : 1);
            // A shot sets the countdown; the converger's goes off at full charge.
            if (w.counter == w.firerate && (o.type != global::CHARGER || !o.primary || w.overheat >= 1000)) ++shots;
            q->primary.update_weapon(q);
            q->secondary.update_weapon(q);
            sweep_effects();
        }
        EXPECT_EQ(shots, 1);
        const CVector expect = CVector(0.25f, -0.5f) + CVector(0, -o.kick).rotate(h) / 80.0f;
        EXPECT_NEAR(q->vel.x, expect.x, 1e-6f);
        EXPECT_NEAR(q->vel.y, expect.y, 1e-6f);
    }
}

TEST_F(Firing, MuzzleConesFollowAShot) {
    CPlayer* p = ship(0, 0, 0);
    arm_primary(p, global::MACHINEGUN);
    arm_secondary(p, global::RAILGUN, 1);
    std::vector<int> flames;
    for (int step = 0; step < 10; ++step) {
        sweep_effects();
        trigger(p, step == 0, false);
        flames.push_back(count_particles(global::FIRECONE));
    }
    // 15 flames on the centre ray and 5 on each of the four side rays, for
    // the eight steps with the countdown at 10 down to 3.
    EXPECT_EQ(flames, (std::vector<int>{35, 35, 35, 35, 35, 35, 35, 35, 0, 0}));

    std::vector<int> lights;
    for (int step = 0; step < 32; ++step) {
        sweep_effects();
        trigger(p, false, step == 0);
        lights.push_back(count_particles(global::FIRECONE));
    }
    EXPECT_EQ(lights[0], 20 + 4 * 8);
    EXPECT_EQ(lights[29], 52);
    EXPECT_EQ(lights[30], 0);
}

}  // namespace
