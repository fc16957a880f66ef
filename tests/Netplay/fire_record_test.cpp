// The host's own record of a client's primary: the heat of the Machinegun,
// the Plasma blaster and the Dual lasers from the pulls it accepted, and the
// Ion converger's charge from the presses, releases and rays. Each is held
// against the figures of the weapons and against a real weapon driven step
// by step on a ship.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "../Entities/weapon_fixture.hpp"
#include "Netplay/fire_record.hpp"

namespace {

using CNetplay::CChargeRecord;
using CNetplay::CHeatRecord;

// -- Heat ----------------------------------------------------------------------

struct HeatFigures {
    int type;
    int period;        // steps between two shots with the trigger held
    int heat;          // per shot
    int locking_pull;  // the pull whose step's update locks the weapon
    int lock_heat;     // the heat right after that pull
    int lock_steps;    // from the locking step to the step the lock ends
};

const HeatFigures heat_figures[] = {
    {global::MACHINEGUN, 10, 125, 15, 1035, 345},
    {global::BLASTER, 20, 200, 11, 1000, 334},
    {global::LASERS, 25, 166, 14, 1024, 512},
};

class HeatRecordTest : public Armed {};

TEST_F(HeatRecordTest, AHeldTriggerLocksAtItsPullAndFiresAgainTheStepAfterTheLockEnds) {
    for (const HeatFigures& f : heat_figures) {
        SCOPED_TRACE(f.type);
        CHeatRecord r(global::weapons_pri[f.type]);
        int step = 1;
        for (int pull = 1; pull <= f.locking_pull; ++pull, step += f.period) {
            ASSERT_TRUE(r.pull(step, 0)) << "pull " << pull;
            if (pull == 1) {
                EXPECT_EQ(r.heat(), f.heat);
            }
        }
        const int lock_step = step - f.period;
        EXPECT_EQ(r.heat(), f.lock_heat);
        const int first_again = lock_step + f.lock_steps + 1;
        // Held on: every pull at the weapon's rate is refused until the lock ends.
        int refused = 0;
        for (; step < first_again; step += f.period, ++refused) ASSERT_FALSE(r.pull(step, 0)) << "step " << step;
        EXPECT_GT(refused, 10);
        EXPECT_FALSE(r.allows(first_again - 1, 0));
        EXPECT_TRUE(r.pull(first_again, 0));
        EXPECT_EQ(r.heat(), f.heat);  // from cold again
    }
    // The Machinegun's figures by their steps: the 15th pull in step 141,
    // refused up to step 486, fired in step 487.
    CHeatRecord mg(global::weapons_pri[global::MACHINEGUN]);
    for (int step = 1; step <= 141; step += 10) ASSERT_TRUE(mg.pull(step, 0));
    EXPECT_EQ(mg.heat(), 1035);
    EXPECT_FALSE(mg.allows(142, 0));
    EXPECT_FALSE(mg.allows(486, 0));
    EXPECT_TRUE(mg.allows(487, 0));
}

// Erases every particle but the ships' own sprites: the effects of a step
// and the projectiles, which no test here flies.
void sweep_shots() {
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
        const int t = (*c)->type;
        if (t != global::PLAYER && t != global::OUTLINE && t != global::SHADOW) erase_particle(&c);
    }
    particles.compact();  // as the logic step does: no holes to walk
}

// Drives a real primary on a ship with the trigger as `held` says, step by
// step, and holds two records fed with the shots it fired against it, one
// given no clock tolerance and one 5 steps: at every step each allows a pull
// exactly when the weapon is not locked, accepts every shot, and has the
// weapon's heat after each.
void compare_with_weapon(CPlayer* p, int type, const std::vector<bool>& held) {
    CWeapon& w = Armed::arm_primary(p, type);
    CHeatRecord exact(w), tolerant(w);
    int shots = 0, locks = 0;
    for (int step = 1; step <= static_cast<int>(held.size()); ++step) {
        const bool locked = w.reloading;
        ASSERT_EQ(exact.allows(step, 0), !locked) << "step " << step;
        ASSERT_EQ(tolerant.allows(step, 0), !locked) << "step " << step;
        p->attacking_primary = held[static_cast<std::size_t>(step - 1)];
        if (p->attacking_primary) p->attack(0);
        if (w.counter == w.firerate) {
            ++shots;
            ASSERT_TRUE(exact.pull(step, 0)) << "shot " << shots << " at step " << step;
            ASSERT_TRUE(tolerant.pull(step, 5)) << "shot " << shots << " at step " << step;
            ASSERT_EQ(exact.heat(), w.overheat) << "shot " << shots << " at step " << step;
            ASSERT_EQ(tolerant.heat(), w.overheat) << "shot " << shots << " at step " << step;
        }
        p->primary.update_weapon(p);
        if (!locked && w.reloading) ++locks;
        sweep_shots();
    }
    // The patterns make the weapon fire and lock often.
    EXPECT_GT(shots, 40);
    EXPECT_GT(locks, 1);
}

// A trigger held in runs of random length (1 to `longest` steps), let go
// in between for 1 to `pause` steps.
std::vector<bool> bursts(unsigned seed, int steps, int longest, int pause) {
    std::minstd_rand gen(seed);
    std::vector<bool> held;
    while (static_cast<int>(held.size()) < steps) {
        const int on = 1 + static_cast<int>(gen() % static_cast<unsigned>(longest));
        const int off = 1 + static_cast<int>(gen() % static_cast<unsigned>(pause));
        held.insert(held.end(), static_cast<std::size_t>(on), true);
        held.insert(held.end(), static_cast<std::size_t>(off), false);
    }
    held.resize(static_cast<std::size_t>(steps));
    return held;
}

TEST_F(HeatRecordTest, AcceptsExactlyThePullsOfARealWeaponHeldOrInBursts) {
    struct Pattern {
        const char* name;
        std::vector<bool> held;
    };
    const Pattern patterns[] = {
        {"held", std::vector<bool>(2000, true)},
        {"short bursts", bursts(7, 3000, 40, 15)},
        {"long bursts", bursts(11, 3000, 200, 60)},
        {"taps", bursts(5, 3000, 3, 4)},
    };
    for (const HeatFigures& f : heat_figures)
        for (const Pattern& pat : patterns) {
            SCOPED_TRACE(std::to_string(f.type) + " " + pat.name);
            clear_world();
            clear_slots();
            compare_with_weapon(ship(0, 0, 0), f.type, pat.held);
        }
}

TEST(HeatRecord, APullUpToTheToleranceBeforeTheLockEndsCountsAsAfterIt) {
    CHeatRecord locked(125, 3, 10);  // the Machinegun, locked at 141, firing again at 487
    for (int step = 1; step <= 141; step += 10) ASSERT_TRUE(locked.pull(step, 5));
    struct Case {
        int stamp;
        int tolerance;
        bool acts;
    };
    const Case cases[] = {
        {487, 0, true}, {486, 0, false}, {484, 5, true},   {482, 5, true},
        {481, 5, false}, {477, 10, true}, {476, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stamp) + " tolerance " + std::to_string(c.tolerance));
        CHeatRecord r = locked;
        EXPECT_EQ(r.allows(c.stamp, c.tolerance), c.acts);
        EXPECT_EQ(r.pull(c.stamp, c.tolerance), c.acts);
        if (c.acts) {
            // Fired from cold; the next pull at the weapon's rate finds what
            // the weapon would have.
            EXPECT_EQ(r.heat(), 125);
            ASSERT_TRUE(r.pull(c.stamp + 10, c.tolerance));
            EXPECT_EQ(r.heat(), 190);
        } else {
            EXPECT_EQ(r.heat(), 1035);  // a refused pull changes nothing
            EXPECT_EQ(r.last_step(), 141);
        }
    }
}

// The host's own clock stood still 300 steps (a stall) after a Machinegun
// locked at step 141, and the player's clock moved back by as much: the
// weapon fires again at step 487 of the player's time, stamped 187. The
// record, moved back by the stall, takes that pull in and not one a step
// sooner; without the move it would hold the lock 300 steps on.
TEST(HeatRecord, AMoveOfTheHostsOwnClockMovesThePullsTakenInBackByIt) {
    CHeatRecord locked(125, 3, 10);
    for (int step = 1; step <= 141; step += 10) ASSERT_TRUE(locked.pull(step, 0));
    EXPECT_FALSE(locked.allows(187, 0));
    CHeatRecord moved = locked;
    moved.shift(300);
    EXPECT_EQ(moved.last_step(), 141 - 300);
    EXPECT_EQ(moved.warm_since(), 1 - 300);
    EXPECT_FALSE(moved.allows(186, 0));
    EXPECT_TRUE(moved.pull(187, 0));
    EXPECT_EQ(moved.heat(), 125);
    // A record with no pull has nothing to move.
    CHeatRecord cold(125, 3, 10);
    cold.shift(300);
    EXPECT_EQ(cold.warm_since(), INT_MIN);
    EXPECT_TRUE(cold.pull(5, 0));
    EXPECT_EQ(cold.last_step(), 5);
}

// A player whose clock steps back 5 steps after its 10th shot of a held
// Machinegun: its stamps from then on lie 5 steps early.
TEST(HeatRecord, AClockStepBackWithinTheToleranceNeitherLocksEarlyNorHoldsTheLockLonger) {
    auto stamp_of = [](int step) { return step > 100 ? step - 5 : step; };
    for (int tolerance : {0, 5}) {
        SCOPED_TRACE(tolerance);
        CHeatRecord r(125, 3, 10);
        int accepted = 0;
        for (int step = 1; step <= 141; step += 10) accepted += r.pull(stamp_of(step), tolerance) ? 1 : 0;
        if (tolerance == 0) {
            // Five steps of cooling missed: it locks one pull early and
            // refuses the weapon's 15th shot.
            EXPECT_EQ(accepted, 14);
            continue;
        }
        EXPECT_EQ(accepted, 15);
        EXPECT_EQ(r.heat(), 1035);
        // The weapon fires again in step 487, stamped 482.
        EXPECT_FALSE(r.allows(stamp_of(486), tolerance));
        EXPECT_TRUE(r.pull(stamp_of(487), tolerance));
        EXPECT_EQ(r.heat(), 125);
        // Held on, and the clock steps back 5 more after step 587: the
        // record reckoned afresh from the cold weapon, so this too is
        // taken in.
        auto later = [](int step) { return step > 587 ? step - 10 : step - 5; };
        accepted = 1;
        for (int step = 497; step <= 627; step += 10) accepted += r.pull(later(step), tolerance) ? 1 : 0;
        EXPECT_EQ(accepted, 15);
        EXPECT_EQ(r.heat(), 1035);
    }
}

TEST(HeatRecord, AClockThatSteppedBackStaysBehindAcrossAPause) {
    // Shots in steps 1, 11, 21, 31 and, after a pause, 61, the clock 5
    // steps back from step 31 on: the heat is the weapon's all along.
    const int steps[] = {1, 11, 21, 31, 61};
    const int heat[] = {125, 190, 255, 320, 265};
    CHeatRecord r(125, 3, 10);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(r.pull(steps[i] > 21 ? steps[i] - 5 : steps[i], 5));
        EXPECT_EQ(r.heat(), heat[i]) << "step " << steps[i];
    }
}

TEST(HeatRecord, PullsOutOfOrderAddHeatWithoutCoolingBackwards) {
    CHeatRecord r(125, 3, 10);
    ASSERT_TRUE(r.pull(100, 0));
    ASSERT_TRUE(r.pull(90, 0));  // stamped before the last: no cooling at all
    EXPECT_EQ(r.heat(), 250);
    EXPECT_EQ(r.last_step(), 100);
    ASSERT_TRUE(r.pull(110, 0));  // ten steps on from the record's last
    EXPECT_EQ(r.heat(), 250 - 60 + 125);
    // Eight pulls stamped at once lock it, and the next is refused.
    CHeatRecord batch(125, 3, 10);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(batch.pull(500, 0));
    EXPECT_EQ(batch.heat(), 1000);
    EXPECT_FALSE(batch.pull(500, 0));
    EXPECT_FALSE(batch.pull(510, 5));
}

TEST(HeatRecord, PullsFasterThanTheWeaponFiresLockItNoLaterThanItsOwnRate) {
    // Machine-gun pulls 5 steps apart (its rate is 10): the tolerance spaces
    // one pair out to the weapon's rate, no more, and the 11th pull locks it
    // (the 15th at the weapon's own rate).
    for (int tolerance : {0, 5}) {
        SCOPED_TRACE(tolerance);
        CHeatRecord r(125, 3, 10);
        int accepted = 0;
        for (int stamp = 0; stamp < 200; stamp += 5) accepted += r.pull(stamp, tolerance) ? 1 : 0;
        EXPECT_EQ(accepted, 11);
    }
}

TEST(HeatRecord, AResetLeavesACold) {
    CHeatRecord r(200, 3, 20);
    for (int step = 1; step <= 201; step += 20) ASSERT_TRUE(r.pull(step, 0));
    ASSERT_FALSE(r.allows(221, 0));
    r.reset();
    EXPECT_EQ(r.heat(), 0);
    EXPECT_TRUE(r.pull(221, 0));
    EXPECT_EQ(r.heat(), 200);
    // A weapon without heat never locks; one that never cools stays locked.
    CHeatRecord none;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(none.pull(i, 0));
    CHeatRecord stuck(500, 0, 1);
    ASSERT_TRUE(stuck.pull(0, 0));
    ASSERT_TRUE(stuck.pull(1, 0));
    EXPECT_FALSE(stuck.pull(1000000, 1000));
}

// -- The Ion converger's charge ------------------------------------------------

TEST(ChargeRecord, RaysAreHeldToTheChargeTheFireBuilt) {
    struct Ray {
        int at;       // steps after the press's stamp
        int claimed;
        int moved;    // steps the player's clock may have moved
        bool acts;
    };
    struct Case {
        const char* what;
        int held;      // steps held from the press (-1: never pressed)
        bool let_go;   // released after them
        int charge;    // the record's charge at the first ray's step
        std::vector<Ray> rays;  // in turn, on the same record
    };
    const Case cases[] = {
        {"let go after 9 held steps: 90 discharges nothing", 9, true, 90, {{10, 90, 0, false}, {10, 90, 5, false}}},
        {"let go after 10: one ray of 100, and then it is empty", 10, true, 100,
         {{11, 100, 0, true}, {11, 100, 0, false}, {12, 100, 5, false}}},
        {"held 100: the full charge goes off with 1006 in the 100th and locks", 100, false, 1006,
         {{100, 1007, 0, false}, {100, 1006, 0, true}, {101, 100, 5, false}, {150, 100, 5, false}}},
        {"never held: no claim, whatever the clock allowance", -1, true, 0,
         {{0, 1100, 0, false}, {0, 1100, 5, false}, {200, 100, 10, false}, {200, 1100, 5, false}}},
        {"below 100: six rays of 0 refused as one of 80", 50, true, 500,
         {{51, 80, 0, false}, {51, 0, 5, false}, {51, 0, 5, false}, {51, 0, 5, false}, {51, 0, 5, false},
          {51, 0, 5, false}, {51, 0, 5, false}, {51, 500, 0, true}}},
        {"300 is refused 15 steps after the press, passes 30 after", 30, false, 156,
         {{15, 300, 0, false}, {15, 300, 5, false}, {30, 300, 0, true}}},
        // The most at the ray's step and the 5 before is the held step
        // 30's 306; a clock that moved 5 steps adds 50.
        {"350 after 30 held steps passes only when the clock may have moved 5", 30, true, 300,
         {{31, 350, 0, false}, {31, 357, 5, false}, {31, 350, 5, true}}},
    };
    const int p = 1000;  // the press's stamp: held from step p + 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChargeRecord r;
        if (c.held >= 0) {
            r.press(p);
            if (c.let_go) r.release(p + c.held);
        } else {
            r.release(p);
        }
        EXPECT_EQ(r.charge_at(p + c.rays[0].at), c.charge);
        for (const Ray& ray : c.rays)
            EXPECT_EQ(r.ray(p + ray.at, ray.claimed, ray.moved), ray.acts)
                << ray.claimed << " at " << ray.at << ", clock " << ray.moved;
    }
    EXPECT_EQ(CChargeRecord::acting(1006), 1000);
    // No input at all: nothing to discharge.
    EXPECT_FALSE(CChargeRecord().ray(p, 1100, 5));
}

TEST(ChargeRecord, AFullChargeTakenThroughTheClockAllowanceLocksTheWeapon) {
    // 96 held steps (966 at the 96th): a clock that moved back 5 steps may
    // hide 4 more, and the full charge's 1006 passes; the weapon is locked
    // after it as after any full charge.
    const int p = 50;
    CChargeRecord r;
    r.press(p);
    EXPECT_FALSE(r.ray(p + 96, 1006, 0));
    EXPECT_TRUE(r.ray(p + 96, 1006, 5));
    EXPECT_EQ(r.charge_at(p + 97), 0);
    EXPECT_FALSE(r.ray(p + 120, 100, 5));
    EXPECT_EQ(r.charge_at(p + 96 + 336), 0);
    EXPECT_EQ(r.charge_at(p + 96 + 337), 16);  // charging again
}

TEST(ChargeRecord, ARayStampedLateByAClockThatMovedOnFindsTheChargeItWentOffWith) {
    const int p = 200;
    CChargeRecord r;
    r.press(p);
    CChargeRecord dodge = r;
    // The full charge went off in step p + 100, stamped 3 steps later.
    EXPECT_TRUE(r.ray(p + 103, 1006, 3));
    EXPECT_EQ(r.charge_at(p + 104), 0);
    // Claiming a little less to keep the weapon from locking gains nothing:
    // it stays locked.
    EXPECT_TRUE(dodge.ray(p + 103, 999, 3));
    EXPECT_EQ(dodge.charge_at(p + 104), 0);
    EXPECT_EQ(dodge.charge_at(p + 300), 0);
    EXPECT_FALSE(dodge.ray(p + 300, 100, 5));
}

// The held full charge went off in step p + 100 by the record, and it
// locked. The player's weapon went off later by its own steps: its clock
// moved on, or its machine let steps go while the trigger was held. The
// ray of that charge is still the one the record let go off, once, however
// far an input of the held trigger ran the record on, while the lock runs
// (336 steps); the lock then runs from the ray.
TEST(ChargeRecord, AFullChargeTheRecordLetGoOffIsTheRaysWhileItsLockRuns) {
    const int p = 200;
    struct Row {
        const char* what;
        int input_at;  // the held trigger's next input, after p
        int ray_at, moved;
        bool acts;
    };
    const Row rows[] = {
        {"4 steps late, within the 5 the clock moved", 103, 104, 5, true},
        {"4 steps late, no input since", 0, 104, 5, true},
        {"4 steps late, the clock could not have moved", 103, 104, 0, true},
        {"60 steps late", 150, 160, 5, true},
        {"after the lock ended", 450, 460, 5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CChargeRecord c;
        c.press(p);
        if (r.input_at != 0) c.press(p + r.input_at);
        EXPECT_EQ(c.ray(p + r.ray_at, 1006, r.moved), r.acts);
        if (r.acts) {
            EXPECT_FALSE(c.ray(p + r.ray_at + 1, 1006, r.moved));  // once
            EXPECT_EQ(c.charge_at(p + r.ray_at + 1), 0);           // locked
            EXPECT_EQ(c.charge_at(p + r.ray_at + 336), 0);         // from the ray
        }
    }
}

TEST(ChargeRecord, InputsAndRaysStampedBeforeTheRecordsLastEventActFromIt) {
    CChargeRecord r;
    r.press(100);
    r.release(150);       // 500
    r.press(140);         // before the release: held again from step 151
    EXPECT_TRUE(r.held());
    EXPECT_EQ(r.charge_at(151), 516);
    r.release(145);       // let go from step 151
    EXPECT_EQ(r.charge_at(151), 500);
    EXPECT_TRUE(r.ray(151, 500, 0));
    EXPECT_FALSE(r.ray(120, 100, 0));  // before the ray: after it, empty
    r.reset();
    EXPECT_FALSE(r.held());
    EXPECT_EQ(r.charge_at(151), 0);
}

// A ship back in play at 621, its trigger held by the request to come
// back. The player's game takes the return in when the word of it comes,
// and its converger charges from there, by the trigger as it then stands:
// a player who let go at 659, before the word came, and pressed again at
// 669 has a full charge at 769, not 100 steps after the return's 621.
TEST(ChargeRecord, AShipBackInPlayChargesFromWhenItsPlayersGameTookTheReturnIn) {
    struct Row {
        const char* what;
        bool let_go;   // let go at 659, pressed again at 669
        int back_by;   // the latest stamp the player's game had the return by
        int ray_at, claimed;
        bool acts;
    };
    const Row rows[] = {
        {"a full charge of the press after the word came", true, INT_MAX, 769, 1006, true},
        {"the same, the word heard by 700", true, 700, 769, 1006, true},
        // Had its game taken the return in by 640, the weapon would have
        // charged from then and gone off full at 756: the ray is that one,
        // stamped late, in the lock it began.
        {"the word heard by 640", true, 640, 769, 1006, true},
        {"a release of more than any return builds", true, INT_MAX, 720, 950, false},
        // Held throughout: no more than 60 steps from the return build.
        {"held since the return", false, INT_MAX, 681, 600, true},
        {"held since the return, more than it built", false, INT_MAX, 681, 700, false},
        {"too small for any discharge", false, INT_MAX, 681, 90, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CChargeRecord c;
        c.came_back(621, true);
        if (r.let_go) {
            c.release(659);
            c.press(669);
        }
        EXPECT_EQ(c.ray(r.ray_at, r.claimed, 5, r.back_by), r.acts);
    }
    // Once a ray told when the return was taken in, the record runs from
    // there: the weapon locked after the full charge.
    CChargeRecord c;
    c.came_back(621, true);
    c.release(659);
    c.press(669);
    ASSERT_TRUE(c.ray(769, 1006, 5));
    EXPECT_EQ(c.charge_at(770), 0);
    EXPECT_FALSE(c.ray(800, 300, 5));
}

// Back at 621 with the trigger held: a game that took the return in by 640
// charged from then, went off full by itself before 769 and locked. A ray at
// 769 of a charge of 300 is that full charge, stamped late, and the lock runs
// from it: a second at 850 claiming 700 is refused. Only a game that took
// the return in at 700 or so could have charged that much by 850 after the
// first ray, and the word of the return had reached the player by 640.
TEST(ChargeRecord, ATakeInLaterThanThePlayerHadTheWordOfTheReturnExplainsNoRay) {
    for (const int heard_by : {640, INT_MAX}) {
        SCOPED_TRACE(heard_by);
        CChargeRecord c;
        c.came_back(621, true);
        EXPECT_TRUE(c.ray(769, 300, 5, heard_by));
        EXPECT_EQ(c.ray(850, 700, 5, heard_by), heard_by == INT_MAX);
    }
}

// Back at 1000 with the trigger held, the player's game took the return in
// at 1020 (a link of 200 ms each way), where its weapon charged from the
// next press, at 1020. Let go just short of a full charge (950 at 1115), it
// is cold again; a press at 1125 builds a full charge by 1225. Had the
// record followed the return's own step, whose full charge went off at 1100
// and locks it until 1436, the second would be refused: every step the rays
// can both have come from is kept, and only those.
TEST(ChargeRecord, TheRaysAfterAReturnTellTheStepsTheyCanAllHaveComeFrom) {
    CChargeRecord c;
    c.came_back(1000, true);
    EXPECT_EQ(c.reckonings(), CChargeRecord::most_return_steps + 1u);
    c.press(1020);
    c.release(1115);
    ASSERT_TRUE(c.ray(1115, 950, 5, 1090));
    c.press(1125);
    EXPECT_EQ(c.charge_at(1225), 1006);
    EXPECT_TRUE(c.ray(1225, 1006, 5, 1090));
    // One step is left: the record is sure again, and locked.
    EXPECT_EQ(c.reckonings(), 1u);
    EXPECT_EQ(c.charge_at(1226), 0);
    EXPECT_FALSE(c.ray(1300, 500, 5));
    // Whichever step the rays came from, no second full charge is built in
    // a hundred steps: a claim no return step gives is refused and leaves
    // the steps as they were.
    CChargeRecord d;
    d.came_back(1000, true);
    d.press(1020);
    d.release(1115);
    ASSERT_TRUE(d.ray(1115, 950, 5, 1090));
    const std::size_t kept = d.reckonings();
    EXPECT_GT(kept, 1u);  // locked from the return's own full charge, or cold
    d.press(1125);
    EXPECT_FALSE(d.ray(1190, 1006, 5, 1090));
    EXPECT_EQ(d.reckonings(), kept);
}

// A ray the record refuses after a return is tried once on each reckoning
// its stamp allows, and no trigger event is taken again for it: the events
// were taken into every reckoning once, as they came, and reckonings in the
// same state became one.
TEST(ChargeRecord, ARefusedRayAfterAReturnTriesEachReckoningOnceAndTakesNoEvent) {
    struct Row {
        const char* what;
        int events;         // trigger events after the return at 1000, a step apart
        int pressed_every;  // a press every that many steps, each let go the step after (1: held)
        int ray_at;         // the rays' stamp
        std::size_t kept;   // reckonings kept when the rays come
        std::size_t tried;  // reckonings each ray is tried on
    };
    const Row rows[] = {
        // Held one step in four: whatever step the return was taken in at,
        // the charge is gone again by the next press.
        {"pressed one step in four", 256, 4, 1256, 1, 1},
        // Pressed and let go in turn: each two steps add 4 to the charge, so
        // the return's own step and each step a release came at are apart.
        {"pressed every other step", 256, 2, 1256, 76, 76},
        // Held all along: each step the return may have been taken in at
        // charges apart, the 91 up to the rays' stamp among them.
        {"held, pressed each step", 90, 1, 1090, 151, 91},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CChargeRecord c;
        c.came_back(1000, true);
        for (int k = 1; k <= r.events; ++k) {
            if (r.pressed_every == 1 || k % r.pressed_every == 0)
                c.press(1000 + k);
            else
                c.release(1000 + k);
        }
        EXPECT_EQ(c.reckonings(), r.kept);
        const CChargeRecord::CWork before = c.work();
        for (int i = 0; i < 300; ++i) EXPECT_FALSE(c.ray(r.ray_at, 1000, 5));
        const CChargeRecord::CWork after = c.work();
        EXPECT_EQ(after.rays - before.rays, 300u);
        EXPECT_EQ(after.tried - before.tried, 300u * r.tried);
        EXPECT_EQ(after.events, before.events);
        EXPECT_EQ(c.reckonings(), r.kept);
    }
    // An event is taken into each reckoning kept, once.
    CChargeRecord c;
    c.came_back(1000, false);
    c.press(1010);  // every step up to 1010 the same from here on
    const CChargeRecord::CWork before = c.work();
    EXPECT_EQ(c.reckonings(), 1u + 140u);
    c.release(1011);
    EXPECT_EQ(c.work().events - before.events, 141u);
}

TEST(ChargeRecord, TheActingChargeIsAtMostAFullOne) {
    EXPECT_EQ(CChargeRecord::acting(100), 100);
    EXPECT_EQ(CChargeRecord::acting(1000), 1000);
    EXPECT_EQ(CChargeRecord::acting(1015), 1000);
    EXPECT_EQ(CChargeRecord::acting(65535), 1000);
    EXPECT_EQ(CChargeRecord::acting(-4), 0);
    EXPECT_EQ(CChargeRecord::acting(65535) / 20, 50);
}

// A real Ion converger on a local player's ship, its fire held as `held`
// says (the press input stamped the step before the first held one), and a
// record fed with the same inputs and every ray the weapon fired: at every
// step the record's charge is what the weapon could discharge (0 while it is
// locked), and it accepts each ray with the charge the weapon sent.
class ChargeRecordTest : public Armed {
protected:
    struct Ray {
        int step;
        int charge;
    };
    std::vector<Ray> drive(const std::vector<bool>& held) {
        clear_world();
        clear_slots();
        clear_locals();
        CPlayer* p = ship(0, 0, 0);
        wall(0, 40, 20, 2);  // something for every ray to meet
        global::local_players[0] = p;
        CWeapon& w = arm_primary(p, global::CHARGER);
        CChargeRecord r(w);
        r.release(0);
        std::vector<Ray> rays;
        for (int step = 1; step <= static_cast<int>(held.size()); ++step) {
            const bool on = held[static_cast<std::size_t>(step - 1)];
            // The input of a change goes out the step before (its stamp).
            if (on != r.held()) on ? r.press(step - 1) : r.release(step - 1);
            const bool locked = w.reloading;
            const int traces = count_particles(global::CHARGER_TRACE);
            p->attacking_primary = on;
            if (on) p->attack(0);
            const int charge = w.overheat;  // what a discharge this step sends
            p->primary.update_weapon(p);
            EXPECT_EQ(r.charge_at(step), locked ? 0 : charge) << "step " << step;
            if (count_particles(global::CHARGER_TRACE) > traces) {
                rays.push_back({step, charge});
                EXPECT_TRUE(r.ray(step, charge, 0)) << "ray of " << charge << " at step " << step;
                EXPECT_FALSE(r.ray(step, CChargeRecord::least_ray, 0)) << "step " << step;
            }
            sweep_shots();
        }
        return rays;
    }
    static std::vector<bool> held_for(int n, int total) {
        std::vector<bool> held(static_cast<std::size_t>(total), false);
        for (int i = 0; i < n; ++i) held[static_cast<std::size_t>(i)] = true;
        return held;
    }
};

TEST_F(ChargeRecordTest, TheRecordFollowsARealConvergerHeldForNSteps) {
    struct Case {
        int held;
        std::vector<int> ray_steps;
        std::vector<int> charges;
    };
    const Case cases[] = {
        {0, {}, {}},
        {9, {}, {}},
        {10, {11}, {100}},
        {37, {38}, {370}},
        {99, {100}, {990}},
        {100, {100}, {1006}},
        {150, {100}, {1006}},
        // Held on through the lock (336 steps from step 100): charging
        // starts again from 0 and goes off full once more.
        {600, {100, 536}, {1006, 1006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const std::vector<Ray> rays = drive(held_for(c.held, c.held + 500));
        std::vector<int> steps, charges;
        for (const Ray& r : rays) {
            steps.push_back(r.step);
            charges.push_back(r.charge);
        }
        EXPECT_EQ(steps, c.ray_steps);
        EXPECT_EQ(charges, c.charges);
    }
}

TEST_F(ChargeRecordTest, TheRecordFollowsARealConvergerPressedAndLetGoAtRandom) {
    std::size_t rays = 0;
    for (unsigned seed : {3u, 8u, 21u}) {
        SCOPED_TRACE(seed);
        rays += drive(bursts(seed, 5000, 130, 12)).size();
    }
    EXPECT_GT(rays, 30u);
    // Let go at 99 or less, the charge cools by 6 a step, so a held charge
    // that goes on from there may go off above 1006, at up to 1008.
    const std::vector<Ray> over = drive([] {
        std::vector<bool> held = held_for(9, 250);  // 90, then 84, 78, 72
        for (std::size_t i = 12; i < 250; ++i) held[i] = true;
        return held;
    }());
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].step, 105);
    EXPECT_EQ(over[0].charge, 1008);
    EXPECT_EQ(CChargeRecord::acting(over[0].charge) / 20, 50);
}

}  // namespace
