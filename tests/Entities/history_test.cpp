// Position histories, the rewind and re-simulation of a slot's ship, the
// recorded controls and their replay, and the match-clock stamps.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Entities/player.hpp"
#include "global.hpp"
#include "player_fixture.hpp"

namespace {

class History : public ShipWorld {
protected:
    void SetUp() override {
        ShipWorld::SetUp();
        global::level.time_seconds = 7;
        global::level.time_ticks = 30;
        p = flying(3, 4);
        // The drag of the model in place, as after any step of flight.
        p->apply_forces();
        p->vel = CVector(0, 0);
        p->set_ang_vel(0.0f);
        slot().player = p;
        slot().active = true;
    }
    void TearDown() override {
        EXPECT_EQ(rewind_depth(), 0) << "a rewind was left open";
        slot() = CPlayerWrap();
        global::level.time_seconds = 0;
        global::level.time_ticks = 0;
        ShipWorld::TearDown();
    }
    static CPlayerWrap& slot() { return global::players[4]; }
    // n entries whose x is 0 for the oldest up to n - 1 for the newest.
    void history_of(int n) {
        slot().past_positions.clear();
        for (int i = 0; i < n; ++i) {
            p->pos = CVector(static_cast<float>(i), 5.0f);
            p->vel = CVector(0.01f * static_cast<float>(i), 0.0f);
            p->set_ang_pos(0.1f * static_cast<float>(i));
            slot().push_pos();
        }
    }
    CPlayer* p = nullptr;
};

TEST_F(History, KeepsTheNewestThreeHundredPositionsNewestFirst) {
    history_of(350);
    ASSERT_EQ(slot().past_positions.size(), 300u);
    EXPECT_FLOAT_EQ(slot().past_positions.front().pos.x, 349.0f);
    EXPECT_FLOAT_EQ(slot().past_positions.back().pos.x, 50.0f);
    EXPECT_FLOAT_EQ(slot().past_positions.front().vel.x, 3.49f);
    EXPECT_FLOAT_EQ(slot().past_positions.front().ang, 34.9f);
}

TEST_F(History, ReverseDropsOneEntryLessThanItsAgeAndKeepsTheOldest) {
    struct Case {
        int history;
        int time;
        int result;
        std::size_t left;  // entries left
        float x;           // where the ship ends (x of the entry)
    };
    const Case cases[] = {
        {20, 0, 1, 20, 19.0f},   // the newest entry
        {20, 1, 1, 20, 19.0f},   // the same
        {20, 5, 1, 16, 15.0f},   // four dropped
        {10, 50, 1, 1, 0.0f},    // nine dropped: the oldest stays
        {20, -1, 0, 20, 77.0f},  // nothing changes
        {0, 5, 1, 0, 77.0f},     // no history: nothing to stand on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("history " + std::to_string(c.history) + ", time " + std::to_string(c.time));
        history_of(c.history);
        p->pos = CVector(77.0f, 5.0f);
        p->vel = CVector(3.0f, 0.0f);
        EXPECT_EQ(slot().server_reverse(c.time), c.result);
        // A rewind that was entered is left again: the count is process-wide.
        EXPECT_EQ(rewind_depth(), c.result);
        if (c.result == 1) slot().server_advance(0);
        EXPECT_EQ(rewind_depth(), 0);
        EXPECT_EQ(slot().past_positions.size(), c.left);
        EXPECT_FLOAT_EQ(p->pos.x, c.x);
        if (c.x != 77.0f) {
            EXPECT_FLOAT_EQ(p->vel.x, 0.01f * c.x);
            EXPECT_FLOAT_EQ(p->get_ang_pos(), 0.1f * c.x);
        }
    }
}

TEST_F(History, ReverseAndAdvanceOfAShipAtRestLeaveItAndTheHistoryAsTheyWere) {
    p->handbrake = true;
    p->pos = CVector(10.0f, -20.0f);
    p->vel = CVector(0, 0);
    p->set_ang_vel(0.0f);
    for (int i = 0; i < 100; ++i) slot().push_pos();
    slot().server_reverse(5);
    slot().server_advance(5);
    EXPECT_EQ(slot().past_positions.size(), 100u);
    EXPECT_FLOAT_EQ(p->pos.x, 10.0f);
    EXPECT_FLOAT_EQ(p->pos.y, -20.0f);
}

// The counters that run on by themselves (the double-tap windows and the
// boost cooldown) go back with the position: a rewind puts the ship's own
// at that step, and the replay runs them on to where they were.
TEST_F(History, ARewindRestoresTheCountersAndTheReplayRunsThemOn) {
    struct Counters {
        int left_tap, right_tap, boost_cooldown;
    };
    auto counters = [&] { return Counters{p->left_tap, p->right_tap, p->boost_cooldown}; };
    // 20 steps recorded as the logic step records them: a boost at once,
    // the left key held from step 3 and let go at step 9.
    slot().past_positions.clear();
    p->forward = true;
    std::vector<Counters> at_step;
    for (int i = 0; i < 20; ++i) {
        p->left = i >= 3 && i < 9;
        slot().push_pos();
        at_step.push_back(counters());
        replay_step(p);
    }
    const Counters now = counters();
    ASSERT_EQ(now.boost_cooldown, 131);
    ASSERT_EQ(now.left_tap, -5);  // let go: the window for a second press closes
    struct Case {
        int time;  // steps back
        int step;  // the step recorded there
    };
    for (const Case& c : {Case{1, 19}, Case{10, 10}, Case{12, 8}, Case{20, 0}}) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(slot().server_reverse(c.time), 1);
        const Counters then = counters();
        slot().server_advance(c.time);
        EXPECT_EQ(then.boost_cooldown, at_step[static_cast<std::size_t>(c.step)].boost_cooldown);
        EXPECT_EQ(then.left_tap, at_step[static_cast<std::size_t>(c.step)].left_tap);
        EXPECT_EQ(then.right_tap, 0);
        // The replay flies the present keys: from after the last change of
        // them it ends on the counters of before the rewind.
        if (c.step >= 10) {
            EXPECT_EQ(p->boost_cooldown, now.boost_cooldown);
            EXPECT_EQ(p->left_tap, now.left_tap);
        }
    }
    EXPECT_EQ(at_step[12].boost_cooldown, 139);
    EXPECT_EQ(at_step[8].left_tap, 11);  // held since step 3
    EXPECT_EQ(at_step[0].boost_cooldown, 0);
}

// A client's replay from the host's word on a ship writes the slot's
// history from the stamp on, the counters with each position: a later
// rewind to one of those steps finds the counters flown there.
TEST_F(History, AReplayFromTheHostsWordRecordsTheCountersWithEachPosition) {
    for (int i = 0; i < 10; ++i) slot().push_pos();
    p->boost_cooldown = 0;
    p->forward = true;  // boosts in the first replayed step
    p->advance(10, false, &slot().past_positions);
    struct Case {
        int time, cooldown;
    };
    for (const Case& c : {Case{10, 0}, Case{9, 150}, Case{5, 146}, Case{1, 142}}) {
        SCOPED_TRACE(c.time);
        slot().server_reverse(c.time);
        EXPECT_EQ(p->boost_cooldown, c.cooldown);
        slot().server_advance(c.time);
        // From after the boost, the replay ends where the client's did.
        if (c.time < 10) {
            EXPECT_EQ(p->boost_cooldown, 141);
        }
    }
}

TEST_F(History, AdvancePushesAShipItRunsInto) {
    // A loose box right ahead of a ship flying at it: the re-simulated
    // path hits the box and both change course.
    auto* box = new_box(0.0f, 5.0f, 2.0f, 2.0f, 1.0f);
    box->set_phy(false, 1.0f, 1.0f, 10.0f, 20.0f, 0.4f, 0.0f);
    box->layer = 3;
    p->pos = CVector(0, 0);
    p->vel = CVector(0, 0.5f);
    p->handbrake = true;
    slot().push_pos();
    slot().server_advance(12);
    EXPECT_GT(box->vel.y, 0.05f);  // at rest until the ship hit it
    EXPECT_EQ(slot().past_positions.size(), 12u);
}

// A push the ship took (a blast of a late shot at a step of the past, a
// hit at the present) stays with its step: a later rewind, as far back as
// it or further, replays the ship into it and on to where the push sent it.
TEST_F(History, APushStaysWithItsStepThroughLaterRewinds) {
    struct Case {
        const char* name;
        std::vector<int> pushes;  // steps back of each push, in order
        int later;                // steps back of the rewind after them
    };
    const Case cases[] = {
        {"7 back, rewound 8 back", {7}, 8},
        {"7 back, rewound 7 back", {7}, 7},
        {"7 back, rewound 3 back", {7}, 3},
        {"7 back, rewound 40 back", {7}, 40},
        {"at present, rewound 5 back", {0}, 5},
        {"7, 4 and 0 back, rewound 10 back", {7, 4, 0}, 10},
        {"7 back twice, rewound 9 back", {7, 7}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slot() = CPlayerWrap();
        slot().player = p;
        slot().active = true;
        p->pos = CVector(40, 40);
        p->vel = CVector(0, 0.2f);
        p->set_ang_pos(0.0f);
        p->set_ang_vel(0.0f);
        p->forward = true;
        p->left = true;
        for (int i = 0; i < 30; ++i) {
            slot().push_pos();
            replay_step(p);
        }
        const CVector unpushed = p->vel;
        for (int back : c.pushes) slot().at_past(back, [&] { slot().push(CVector(0.5f, 0), CVector(0, -40)); });
        const CVector pos = p->pos, vel = p->vel;
        const float ang = p->get_ang_pos(), spin = p->get_ang_vel();
        ASSERT_GT((vel - unpushed).len(), 0.05f);
        slot().at_past(c.later, [] {});
        EXPECT_NEAR(p->pos.x, pos.x, 1e-4f);
        EXPECT_NEAR(p->pos.y, pos.y, 1e-4f);
        EXPECT_NEAR(p->vel.x, vel.x, 1e-5f);
        EXPECT_NEAR(p->vel.y, vel.y, 1e-5f);
        EXPECT_NEAR(p->get_ang_pos(), ang, 1e-5f);
        EXPECT_NEAR(p->get_ang_vel(), spin, 1e-6f);
        EXPECT_EQ(slot().past_positions.size(), 30u);
    }
    p->forward = p->left = false;
}

TEST_F(History, AtPastActsAtThePresentForAgeZeroAndNegativeAges) {
    history_of(30);
    p->pos = CVector(77.0f, 5.0f);
    for (int age : {0, -3}) {
        float seen = 0.0f;
        slot().at_past(age, [&] { seen = p->pos.x; });
        EXPECT_FLOAT_EQ(seen, 77.0f);
        EXPECT_FLOAT_EQ(p->pos.x, 77.0f);
        EXPECT_EQ(slot().past_positions.size(), 30u);
    }
}

TEST_F(History, AtPastOnAShortHistoryEndsWhereTheShipIs) {
    // Ten steps of flight recorded the way a replay records them, so that
    // re-simulating them lands exactly on the present.
    p->left = true;
    p->pos = CVector(1.0f, 2.0f);
    p->vel = CVector(0.2f, 0.1f);
    slot().past_positions.clear();
    slot().push_pos();
    slot().server_advance(10);
    ASSERT_EQ(slot().past_positions.size(), 10u);
    const CVector now = p->pos;
    const float heading = p->get_ang_pos();

    CVector seen;
    slot().at_past(50, [&] { seen = p->pos; });
    EXPECT_FLOAT_EQ(seen.x, 1.0f);  // the oldest entry
    EXPECT_FLOAT_EQ(seen.y, 2.0f);
    EXPECT_FLOAT_EQ(p->pos.x, now.x);
    EXPECT_FLOAT_EQ(p->pos.y, now.y);
    EXPECT_FLOAT_EQ(p->get_ang_pos(), heading);
    EXPECT_EQ(slot().past_positions.size(), 10u);
}

TEST_F(History, AtPastWithoutHistoryActsAtThePresent) {
    slot().past_positions.clear();
    p->pos = CVector(4.0f, 4.0f);
    float seen = 0.0f;
    slot().at_past(20, [&] { seen = p->pos.x; });
    EXPECT_FLOAT_EQ(seen, 4.0f);
    EXPECT_FLOAT_EQ(p->pos.x, 4.0f);
}

TEST(Stamps, StepsBeforeTheClockBorrowFromTheSeconds) {
    struct Case {
        int seconds, ticks, n, want_seconds, want_ticks;
    };
    const Case cases[] = {
        {7, 30, 250, 4, 80},
        {7, 30, 31, 6, 99},
        {7, 30, 30, 7, 0},
        {0, 3, 5, -1, 98},  // before the match began: negative, never 65535
        {0, 0, 100, -1, 0},
    };
    for (const Case& c : cases) {
        int s = 0, t = 0;
        stamp_split(stamp_value(c.seconds, c.ticks) - c.n, &s, &t);
        EXPECT_EQ(s, c.want_seconds) << c.n << " before " << c.seconds << "." << c.ticks;
        EXPECT_EQ(t, c.want_ticks) << c.n << " before " << c.seconds << "." << c.ticks;
    }
}

TEST_F(History, StampAgeIsSignedEarlyInTheMatch) {
    global::level.time_seconds = 0;
    global::level.time_ticks = 3;
    EXPECT_EQ(stamp_age(0, 0), 3);
    EXPECT_EQ(stamp_age(-1, 98), 5);
    EXPECT_EQ(stamp_age(0, 10), -7);
}

TEST_F(History, PushStateRecordsTheControlsWithTheClockAndKeepsThreeHundred) {
    p->left = true;
    p->handbrake = true;
    p->left_tap = -7;
    p->boost_cooldown = 42;
    for (int i = 0; i < 330; ++i) p->push_state();
    ASSERT_EQ(p->past_states.size(), 300u);
    const CPlayerState* st = p->past_states.front();
    EXPECT_TRUE(st->left);
    EXPECT_FALSE(st->right);
    EXPECT_TRUE(st->handbrake);
    EXPECT_EQ(st->left_tap, -7);
    EXPECT_EQ(st->boost_cooldown, 42);
    EXPECT_EQ(st->seconds, 7);
    EXPECT_EQ(st->ticks, 30);
}

TEST_F(History, ApplyStateLeavesTheFireControls) {
    CPlayerState st;
    st.right = true;
    st.forward = true;
    st.right_tap = 9;
    st.boost_cooldown = 11;
    p->attacking_primary = true;
    p->apply_state(&st);
    EXPECT_TRUE(p->right);
    EXPECT_FALSE(p->left);
    EXPECT_TRUE(p->forward);
    EXPECT_EQ(p->right_tap, 9);
    EXPECT_EQ(p->boost_cooldown, 11);
    EXPECT_TRUE(p->attacking_primary);
}

// A record stamped `age` steps before the clock.
CPlayerState* record(int age, bool left, bool forward) {
    auto* st = new CPlayerState;
    stamp_split(clock_value() - age, &st->seconds, &st->ticks);
    st->left = left;
    st->forward = forward;
    return st;
}

struct Pose {
    CVector pos, vel;
    float ang = 0.0f, angv = 0.0f;
};
Pose pose_of(const CPlayer* p) { return {p->pos, p->vel, p->get_ang_pos(), p->get_ang_vel()}; }
void set_pose(CPlayer* p, const Pose& s) {
    p->pos = s.pos;
    p->vel = s.vel;
    p->set_ang_pos(s.ang);
    p->set_ang_vel(s.angv);
}

TEST_F(History, AdvanceAppliesEachRecordAtItsStepAndRestoresTheControls) {
    const Pose start{CVector(0, 0), CVector(0.1f, 0.0f), 0.3f, 0.0f};
    CPlayerState* five_ago = record(5, true, true);
    CPlayerState* two_ago = record(2, false, false);
    // The replay by hand, starting with the present controls (right held):
    // the record of 5 steps ago is due at the sixth simulated step, the one
    // of 2 steps ago at the ninth.
    auto by_hand = [&](int first_at, int second_at) {
        set_pose(p, start);
        p->left = p->forward = p->handbrake = false;
        p->right = true;
        p->left_tap = p->right_tap = p->boost_cooldown = 0;
        for (int k = 0; k < 10; ++k) {
            if (k == first_at) p->apply_state(five_ago);
            if (k == second_at) p->apply_state(two_ago);
            replay_step(p);
        }
        return pose_of(p);
    };
    const Pose want = by_hand(5, 8);
    const Pose early = by_hand(4, 8);
    const Pose late = by_hand(5, 9);
    auto apart = [](const Pose& a, const Pose& b) {
        return (a.pos - b.pos).len() + (a.vel - b.vel).len() + std::fabs(a.ang - b.ang) + std::fabs(a.angv - b.angv);
    };
    ASSERT_GT(apart(want, early), 0.0001f);  // the steps matter
    ASSERT_GT(apart(want, late), 0.0001f);

    set_pose(p, start);
    p->left = p->forward = p->handbrake = false;
    p->right = true;
    p->left_tap = p->right_tap = p->boost_cooldown = 0;
    p->past_states.push_front(five_ago);
    p->past_states.push_front(two_ago);
    p->advance(10, true);

    const Pose got = pose_of(p);
    EXPECT_FLOAT_EQ(got.pos.x, want.pos.x);
    EXPECT_FLOAT_EQ(got.pos.y, want.pos.y);
    EXPECT_FLOAT_EQ(got.vel.x, want.vel.x);
    EXPECT_FLOAT_EQ(got.vel.y, want.vel.y);
    EXPECT_FLOAT_EQ(got.ang, want.ang);
    EXPECT_FLOAT_EQ(got.angv, want.angv);
    // The controls of before the call; the records stay.
    EXPECT_TRUE(p->right);
    EXPECT_FALSE(p->left);
    EXPECT_FALSE(p->forward);
    EXPECT_EQ(p->past_states.size(), 2u);
}

// A frame that takes in several key events at one step (a slow or held-up
// loop: a tap pressed and let go before the frame came) records each at
// that step's stamp. The step flew with the last of them, and so does the
// replay; the records after them still act at their own steps.
TEST_F(History, OfRecordsOfOneStepTheReplayFliesTheNewestAndGoesOnToTheNext) {
    const Pose start{CVector(0, 0), CVector(0.1f, 0.0f), 0.3f, 0.0f};
    struct Pressed {
        int age;
        bool left;
    };
    // A tap of the left key within one frame six steps ago, then the key held
    // from three steps ago.
    const std::vector<Pressed> presses{{6, true}, {6, false}, {3, true}};
    auto by_hand = [&] {
        set_pose(p, start);
        p->left = p->right = p->forward = p->handbrake = false;
        p->left_tap = p->right_tap = p->boost_cooldown = 0;
        for (int k = 0; k < 10; ++k) {
            p->left = k >= 7;
            replay_step(p);
        }
        return pose_of(p);
    };
    const Pose want = by_hand();
    set_pose(p, start);
    p->left = p->right = p->forward = p->handbrake = false;
    p->left_tap = p->right_tap = p->boost_cooldown = 0;
    for (const Pressed& r : presses) p->past_states.push_front(record(r.age, r.left, false));
    p->advance(10, true);
    const Pose got = pose_of(p);
    EXPECT_FLOAT_EQ(got.ang, want.ang);
    EXPECT_FLOAT_EQ(got.angv, want.angv);
    EXPECT_FLOAT_EQ(got.pos.x, want.pos.x);
    EXPECT_FLOAT_EQ(got.pos.y, want.pos.y);
    EXPECT_FALSE(p->left);  // the controls of before the call
    EXPECT_EQ(p->past_states.size(), 3u);
}

TEST_F(History, AdvanceOfAnotherShipExtrapolatesWithItsPresentControls) {
    const Pose start{CVector(0, 0), CVector(0.1f, 0.0f), 0.3f, 0.0f};
    set_pose(p, start);
    p->left = true;
    for (int k = 0; k < 6; ++k) {
        replay_step(p);
    }
    const Pose want = pose_of(p);

    set_pose(p, start);
    p->left = true;
    p->left_tap = 0;
    p->past_states.push_front(record(3, false, true));  // ignored: not local
    p->advance(6, false);
    EXPECT_FLOAT_EQ(p->pos.x, want.pos.x);
    EXPECT_FLOAT_EQ(p->pos.y, want.pos.y);
    EXPECT_TRUE(p->left);
    EXPECT_EQ(p->past_states.size(), 1u);
}

// The replay starts with the controls of the newest record at or before its
// start; the older records stay, so that a later replay from further back
// (a word of the host held back longer on its way) flies them too.
TEST_F(History, AdvanceStartsFromTheRecordInForceAndKeepsTheOlderRecords) {
    const Pose start{CVector(0, 0), CVector(0.1f, 0.0f), 0.3f, 0.0f};
    // By hand: `turning` steps with the left key, then the rest without.
    auto by_hand = [&](int steps, int turning) {
        set_pose(p, start);
        p->left = p->right = p->forward = p->handbrake = false;
        p->left_tap = p->right_tap = p->boost_cooldown = 0;
        for (int k = 0; k < steps; ++k) {
            p->left = k < turning;
            replay_step(p);
        }
        return pose_of(p);
    };
    const Pose straight = by_hand(10, 0);
    const Pose turned = by_hand(35, 5);
    ASSERT_NE(straight.ang, turned.ang);

    set_pose(p, start);
    p->left = p->right = p->forward = p->handbrake = false;
    p->left_tap = p->right_tap = p->boost_cooldown = 0;
    p->past_states.push_front(record(40, true, false));
    p->past_states.push_front(record(30, false, false));
    p->past_states.push_front(record(3, false, false));
    p->advance(10, true);
    // From 10 back the record of 30 back holds: no turn.
    EXPECT_FLOAT_EQ(pose_of(p).ang, straight.ang);
    EXPECT_EQ(p->past_states.size(), 3u);
    EXPECT_FALSE(p->left);  // the controls of before the call

    // From 35 back the record of 40 back holds for five steps: a turn.
    set_pose(p, start);
    p->advance(35, true);
    const Pose got = pose_of(p);
    EXPECT_FLOAT_EQ(got.ang, turned.ang);
    EXPECT_FLOAT_EQ(got.pos.x, turned.pos.x);
    EXPECT_FLOAT_EQ(got.pos.y, turned.pos.y);
    EXPECT_EQ(p->past_states.size(), 3u);
    EXPECT_FALSE(p->left);
}

TEST_F(History, AdvanceLeavesAWaitingShipAlone) {
    p->waiting_for_spawn = true;
    p->pos = CVector(-100, -100);
    p->vel = CVector(1, 0);
    p->past_states.push_front(record(3, true, false));
    p->advance(10, true);
    EXPECT_FLOAT_EQ(p->pos.x, -100.0f);
    EXPECT_EQ(p->past_states.size(), 1u);
    EXPECT_FALSE(p->left);
}

TEST_F(History, AdvanceFromAFutureStampReplaysNothing) {
    p->pos = CVector(3, 3);
    p->vel = CVector(1, 0);
    p->left = true;
    p->advance(-5, true);
    EXPECT_FLOAT_EQ(p->pos.x, 3.0f);
    EXPECT_TRUE(p->left);
    EXPECT_TRUE(p->past_states.empty());
}

// A wreck replayed for longer than its timer counts stays a wreck about to
// explode, never a fresh one.
TEST_F(History, AWrecksTimerStopsAtItsTopInAReplay) {
    p->destroyed = true;
    p->destroy_timer = 250;
    p->advance(10, true);
    EXPECT_EQ(p->destroy_timer, 255);
}

TEST_F(History, InputCounterSaturates) {
    slot().last_input = 32766;
    slot().count_input_step();
    slot().count_input_step();
    EXPECT_EQ(slot().last_input, 32767);
}

}  // namespace
