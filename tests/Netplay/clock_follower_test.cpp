// The joined game's following of the host's clock, driven with plain
// numbers: the host's stamps, own steps, the wall clock, the main loop's
// owed steps and the round trips.
#include "Netplay/clock_follower.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

using CNetplay::CClockFollower;
using CNetplay::CClockMove;
using CNetplay::CClockReadings;
using CNetplay::CReplyMove;

class ClockFollower : public ::testing::Test {
protected:
    CClockFollower f;
    CClockReadings r;    // the clock and the wall clock at 0, nothing owed, no round trip
    int send_time = -1;  // own steps since the pending request (-1: none)

    void SetUp() override { fresh(); }

    void fresh() {
        f = CClockFollower{};
        r = CClockReadings{};
        send_time = -1;
        f.start(r.wall);
    }
    // `n` own steps of the match, the clock and the wall clock on by one
    // each; how many of them asked for the clock again.
    int steps(int n) {
        int asked = 0;
        for (int i = 0; i < n; ++i) {
            ++r.clock;
            ++r.wall;
            if (send_time >= 0) ++send_time;
            if (f.count_own_step(r)) ++asked;
        }
        return asked;
    }
    // A word of the host stamped `stamp` comes now.
    void word(int stamp) { f.note_stamp(stamp, r); }
    void request(bool in_match = true) {
        send_time = 0;
        f.note_request(in_match, r);
    }
    // The reply stamped `stamp` comes now: its stamp is noted first, as
    // every message's is, and the clock takes its move.
    CReplyMove reply(int stamp) {
        word(stamp);
        const CReplyMove m = f.take_reply(stamp, send_time, r);
        send_time = -1;
        r.clock = m.move.to;
        return m;
    }
    // Set by three replies timed in the match, each answering its request
    // at once with the clock as it stands.
    void set_clock() {
        for (int i = 0; i < 3; ++i) {
            request();
            reply(r.clock);
        }
        ASSERT_TRUE(f.is_set());
    }
};

// The highest bound (a stamp less the own steps it came at), less a step
// for every 2000 own steps of its age, with the own steps since and half
// the round trip; a bound is forgotten 12000 own steps after it came.
TEST_F(ClockFollower, TheEstimateIsTheHighestAgedBoundAndHalfTheRoundTrip) {
    struct Word {
        int at, stamp;  // the own step it came at, and its stamp
    };
    struct Row {
        const char* what;
        std::vector<Word> words;
        int end;  // the own step the estimate is taken at
        int ping_ms;
        std::optional<int> want;
    };
    const Row rows[] = {
        {"no word", {}, 10, 0, std::nullopt},
        {"one word and the own steps since", {{0, 1000}}, 10, 0, 1010},
        {"half ENet's round trip, in whole steps", {{0, 1000}}, 10, 259, 1022},
        {"a later word with a lower bound leaves the earlier", {{0, 1000}, {5, 1003}}, 10, 0, 1010},
        {"a later word with a higher bound", {{0, 1000}, {5, 1008}}, 10, 0, 1013},
        {"a bound gives up a step at 2000 own steps", {{0, 1000}}, 2000, 0, 2999},
        {"and two at 4000", {{0, 1000}}, 4000, 0, 4998},
        {"an equal bound that came later has aged less", {{0, 1000}, {1000, 2000}}, 2000, 0, 3000},
        {"a bound a step lower, 2500 steps younger", {{0, 1001}, {2500, 3500}}, 4000, 0, 5000},
        {"a bound 12000 own steps old still counts", {{0, 1000}}, 12000, 0, 12994},
        {"one a step older is forgotten", {{0, 1000}}, 12001, 0, std::nullopt},
        {"a later, lower bound outlives the earlier", {{0, 1000}, {100, 1050}}, 12001, 0, 12946},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        for (const Word& w : row.words) {
            steps(w.at - f.own_steps());
            word(w.stamp);
        }
        steps(row.end - f.own_steps());
        EXPECT_EQ(f.estimate(row.ping_ms), row.want);
    }
}

// The network thread takes a word also while the main loop is held up: it
// came at the own step the loop reaches once it caught up (the steps it
// told it owes, or at least the wall clock's since its last step, never
// more than a stamp lives).
TEST_F(ClockFollower, AWordThatCameWhileTheLoopWasHeldUpCountsTheStepsOwed) {
    struct Row {
        const char* what;
        long long held;  // wall steps since the loop's last own step
        long long owed;  // what the loop told it owes
        bool tells;
        int caught_up;  // the own steps after which the word's bound stands as it came
    };
    const Row rows[] = {
        {"the loop in step", 0, 0, false, 0},
        {"held up 200 steps, telling nothing", 200, 0, false, 200},
        {"told 50 owed, 20 wall steps since its step", 20, 50, true, 50},
        {"told 50 owed, 80 wall steps since its step", 80, 50, true, 80},
        {"what it told is of an earlier step", 20, 300, false, 20},
        {"held up longer than a stamp lives", 20000, 0, false, 12000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        steps(10);
        r.wall += row.held;
        r.owed = row.owed;
        r.loop_tells = row.tells;
        word(2500);
        steps(row.caught_up);
        EXPECT_EQ(f.estimate(0), std::optional<int>(2500));
    }
}

// A reply's round trip is its own steps since the request and the steps
// the loop owes by now beyond those it owed as the request went out; the
// clock it sets is the host's once the loop caught up.
TEST_F(ClockFollower, AReplysRoundTripCountsTheStepsOwedSinceTheRequest) {
    struct Row {
        const char* what;
        bool tells;
        long long owed_at_request, held, owed_at_reply;
        int trip, owed_now;
    };
    const Row rows[] = {
        {"a reply in step", false, 0, 0, 0, 20, 0},
        {"a reply while the loop is held up 100 steps", false, 0, 100, 0, 120, 100},
        {"owed 30 at the request and still", true, 30, 0, 30, 20, 30},
        {"owed 30 at the request, 130 at the reply", true, 30, 0, 130, 120, 130},
        {"owed more at the request than at the reply", true, 50, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        r.ping_ms = 2000;  // ENet's measure: far longer
        r.loop_tells = row.tells;
        r.owed = row.owed_at_request;
        request();
        steps(20);
        r.wall += row.held;
        r.owed = row.owed_at_reply;
        reply(1000);
        ASSERT_EQ(f.round_trips().size(), 1u);
        EXPECT_EQ(f.round_trips().front(), row.trip);
        steps(row.owed_now);
        EXPECT_EQ(r.clock, 1000 + row.trip / 2);
        EXPECT_EQ(f.estimate(r.ping_ms), std::optional<int>(1000 + row.trip / 2));
    }
}

// The way over is half the quickest of ENet's round trip and those of the
// last eight replies timed in the match.
TEST_F(ClockFollower, TheQuickestOfTheLastEightRepliesRoundTripsCounts) {
    r.ping_ms = 2000;  // 200 steps
    word(1000);
    request();
    steps(2);
    reply(0);
    for (int i = 0; i < 7; ++i) {
        request();
        steps(10);
        reply(0);
    }
    EXPECT_EQ(f.round_trips(), (std::deque<int>{10, 10, 10, 10, 10, 10, 10, 2}));
    EXPECT_EQ(f.estimate(r.ping_ms), std::optional<int>(1000 + 72 + 1));
    // The ninth leaves the quickest behind.
    request();
    steps(10);
    reply(0);
    EXPECT_EQ(f.round_trips(), std::deque<int>(8, 10));
    EXPECT_EQ(f.estimate(r.ping_ms), std::optional<int>(1000 + 82 + 5));
    // Replies to a request sent outside the match, or to none, keep no round trip.
    request(false);
    reply(0);
    reply(0);
    EXPECT_EQ(f.round_trips(), std::deque<int>(8, 10));
    EXPECT_EQ(f.estimate(r.ping_ms), std::optional<int>(1000 + 82 + 5));
    // ENet's measure counts where it is the quicker.
    EXPECT_EQ(f.estimate(40), std::optional<int>(1000 + 82 + 2));
}

// Until the clock is set a reply moves it to the estimate whole; after,
// `clock_move` steps at most. Another request follows while the clock is
// not set or stands more than a step from the estimate.
TEST_F(ClockFollower, AReplyMovesTheClockWholeUntilSetAndAFewStepsAfter) {
    struct Row {
        const char* what;
        bool set;
        int clock, estimate;
        int want;
        bool out_of_sync;
    };
    const Row rows[] = {
        {"not set, behind", false, 500, 1000, 1000, true},
        {"not set, ahead", false, 1500, 1000, 1000, true},
        {"set, 13 behind", true, 987, 1000, 992, true},
        {"set, 13 ahead", true, 1013, 1000, 1008, true},
        {"set, 6 ahead: one step off after", true, 1006, 1000, 1001, false},
        {"set, 7 ahead: two steps off after", true, 1007, 1000, 1002, true},
        {"set, on the estimate", true, 1000, 1000, 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        if (row.set) set_clock();
        r.clock = row.clock;
        word(row.estimate);
        request();
        const CReplyMove m = reply(row.estimate - 100);  // an older stamp than the word's
        EXPECT_EQ(m.move.from, row.clock);
        EXPECT_EQ(m.move.to, row.want);
        EXPECT_EQ(m.out_of_sync, row.out_of_sync);
    }
}

// The clock counts as set after three replies to requests sent while the
// match ran; a reply to a request sent outside it (the level loading), or
// to none, is taken whole but does not count, and a restart counts afresh.
TEST_F(ClockFollower, TheClockIsSetByTheThirdReplyTimedInTheMatch) {
    struct Row {
        const char* what;
        std::string replies;  // i: in the match, o: outside it, n: none pending, r: a restart
        std::string set;      // after each: S set, - not
    };
    const Row rows[] = {
        {"three in the match", "iii", "--S"},
        {"one outside the match", "ioii", "---S"},
        {"one to no request", "inii", "---S"},
        {"a restart between", "iiriii", "-----S"},
        {"a restart after", "iiir", "--S-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        for (std::size_t i = 0; i < row.replies.size(); ++i) {
            const char c = row.replies[i];
            if (c == 'r') {
                f.restart();
            } else {
                if (c != 'n') request(c == 'i');
                // Far from the clock: taken whole before it is set.
                const CReplyMove m = reply(r.clock + 500);
                EXPECT_EQ(m.move.to, m.move.from + 500) << i;
            }
            EXPECT_EQ(f.is_set(), row.set[i] == 'S') << i;
        }
    }
}

// A set clock that stands more than two steps off the estimate asks again
// at its next own step; an unset clock or one with no estimate does not.
TEST_F(ClockFollower, ASetClockOffTheEstimateAsksAgain) {
    struct Row {
        const char* what;
        bool set;
        int off;  // the clock less the estimate
        bool asks;
    };
    const Row rows[] = {
        {"not set, far off", false, 50, false},
        {"on the estimate", true, 0, false},
        {"two ahead", true, 2, false},
        {"two behind", true, -2, false},
        {"three ahead", true, 3, true},
        {"three behind", true, -3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        if (row.set) set_clock();
        word(1000);
        r.clock = 1000 + row.off;
        EXPECT_EQ(steps(1), row.asks ? 1 : 0);
    }
    // Once every word aged out there is nothing to stand off.
    fresh();
    set_clock();
    steps(12001);
    r.clock += 500;
    EXPECT_EQ(steps(1), 0);
}

// The host's notice that its own clock fell behind moves the clock back by
// its steps at once (to 0 at the least), and every bound by as many, also
// those that outlive the one the estimate stands on now.
TEST_F(ClockFollower, ANoticeMovesTheClockAndEveryBoundBackByItsSteps) {
    struct Row {
        int moved;
        std::optional<int> to;
        int estimate, unbroken_since, later_estimate;
    };
    const Row rows[] = {
        {0, std::nullopt, 2100, INT_MIN, 13946},
        {-5, std::nullopt, 2100, INT_MIN, 13946},
        {150, 1950, 1950, 1950, 13796},
        {3000, 0, -900, 0, 10946},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moved);
        fresh();
        set_clock();
        r.clock = 2000;
        word(2000);
        steps(100);
        word(2050);  // a bound of 1950 behind the one of 2000
        ASSERT_EQ(f.estimate(0), std::optional<int>(2100));
        const std::optional<CClockMove> m = f.take_notice(row.moved, r.clock);
        ASSERT_EQ(m.has_value(), row.to.has_value());
        if (m) {
            EXPECT_EQ(m->from, 2100);
            EXPECT_EQ(m->to, *row.to);
            r.clock = m->to;
        }
        EXPECT_EQ(f.estimate(0), std::optional<int>(row.estimate));
        EXPECT_EQ(f.unbroken_since(), row.unbroken_since);
        // The bound of 2000 ages out; the later one, 1950 less the drift of
        // 11901 steps, stands moved as well.
        steps(12001 - f.own_steps());
        EXPECT_EQ(f.estimate(0), std::optional<int>(row.later_estimate));
    }
}

// A restart forgets the bounds, the round trips, the setting and the jump;
// a new join counts the own steps afresh as well.
TEST_F(ClockFollower, ARestartForgetsWhatTheHostsWordsTold) {
    set_clock();
    word(500);
    steps(7);
    ASSERT_TRUE(f.take_notice(10, r.clock).has_value());
    f.restart();
    EXPECT_FALSE(f.is_set());
    EXPECT_EQ(f.estimate(0), std::nullopt);
    EXPECT_TRUE(f.round_trips().empty());
    EXPECT_EQ(f.unbroken_since(), INT_MIN);
    EXPECT_EQ(f.own_steps(), 7);
    f.start(r.wall);
    EXPECT_EQ(f.own_steps(), 0);
}

}  // namespace
