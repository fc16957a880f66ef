// The host's reckoning of a player's clock when the host's own clock moves:
// a host that falls behind the wall clock (a stall, steps it let go) tells
// the player once by how much, reckons the player's clock moved back by as
// much, keeps the move in the player's lead until the player heard the
// notice, and lets the player's actions stamped before it followed go
// uncounted.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "world.hpp"

namespace {

using namespace CNetplay;

long long wall = 0;  // the wall clock the host measures itself by, in steps

void set_clock(int v) {
    global::level.time_seconds = static_cast<uint16_t>(v / 100);
    global::level.time_ticks = static_cast<uint8_t>(v % 100);
}

// A headless match of four ships in the arena, the host's, every one in
// play, slot 1 a client's with a round trip of 100 ms; the network is
// marked up with no host, so what the host queues for the server thread
// stays on the outgoing queue. The wall clock is the test's.
class OwnMoves : public testkit::WorldTest {
protected:
    void SetUp() override {
        testkit::WorldTest::SetUp();
        matchkit::Config c;
        c.ships = 4;
        runner_ = std::make_unique<matchkit::MatchRunner>(c);
        ASSERT_EQ(runner_->start(), 0);
        runner_->spawn_all();
        runner_->set_script([](CPlayer& p, int, int) {
            p.left = p.right = p.forward = false;
            p.attacking_primary = p.attacking_secondary = false;
            p.handbrake = true;
        });
        ASSERT_EQ(runner_->run(120), "");
        reset_join_state();
        player_is_host = true;
        player_id = 0;
        restart_periodic_clock();
        set_wall_clock([] { return wall; });
        net_up = true;
        global::players[1].ping = 100;
        set_clock(1000);
        wall = host_step_count();
        step(1);  // the fresh match is told whole
        clear_outgoing();
    }
    void TearDown() override {
        set_steps_owed(0);
        set_wall_clock(nullptr);
        net_up = false;
        clear_queues();
        reset_join_state();
        runner_.reset();
        testkit::WorldTest::TearDown();
    }
    // `n` host steps that keep up with the wall clock.
    static void step(int n) {
        for (int i = 0; i < n; ++i) {
            set_clock(clock_value() + 1);
            ++wall;
            processIncomingActions();
        }
    }
    static int notices() {
        int n = 0;
        for (const CNetworkAction* a : global::outgoing_actions) n += a->action_type == NET_CLOCK_OUT_OF_SYNC && a->num == 1;
        return n;
    }
    static void clear_outgoing() {
        for (CNetworkAction* a : global::outgoing_actions) delete a;
        global::outgoing_actions.clear();
    }
    // The host answers slot 1's request now: the reply is noted as sent.
    static void reply() {
        note_clock_told(1);
        slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());
    }
    // Slot 1's player acknowledged everything the host sent so far.
    static void all_heard() { slot_records[1].delivery.unacknowledged_from(std::nullopt, clock_value()); }
    static const CClockTell& last_tell() { return slot_records[1].reckoning.tells.back(); }
    // Slot 1's primary pull or input of kind `kind`, come now and stamped
    // `lead` steps ahead of the host's clock, from `off` off its ship as the
    // host has it, headed as the ship is.
    static void ahead(int kind, int lead, CVector off = CVector(0, 0)) {
        auto* a = new CNetworkAction();
        a->action_type = kind;
        a->num = 1;
        a->primary = 1;
        a->arrived = clock_value();
        int ticks = 0, seconds = 0;
        stamp_split(clock_value() + lead, &seconds, &ticks);
        a->ticks = static_cast<uint8_t>(ticks);
        a->seconds = static_cast<int16_t>(seconds);
        a->pos = global::players[1].player->pos + off;
        a->ang_pos = global::players[1].player->get_ang_pos();
        global::incoming_actions.push(a);
    }

    // `n` host steps, slot 1's ship turning `rate` radians a step from
    // `heading` (which follows it), its history kept.
    static void turn_steps(int n, float rate, float& heading) {
        CPlayerWrap& slot = global::players[1];
        for (int i = 0; i < n; ++i) {
            step(1);
            heading += rate;
            slot.player->set_ang_pos(heading);
            slot.push_pos();
        }
    }
    // Slot 1's primary held from cold: the steps from the lock's first
    // refusal to the first ray that acts after it, a ray every step stamped
    // at the host's clock; `at_lock` runs at the first refusal.
    static int steps_locked(const std::function<void()>& at_lock) {
        slot_records[1].heat.reset();
        int refused_at = -1;
        for (int i = 0; i < 2000; ++i) {
            const CPullFigures before = pull_figures(1);
            ahead(global::HITSCAN_SHOT, 0);
            step(1);
            const CPullFigures after = pull_figures(1);
            if (after.of(CRefusal::locked) > before.of(CRefusal::locked) && refused_at < 0) {
                refused_at = clock_value();
                at_lock();
            }
            if (refused_at >= 0 && after.acted > before.acted) return clock_value() - refused_at;
        }
        return -1;
    }

    std::unique_ptr<matchkit::MatchRunner> runner_;
};

// The host falls behind the wall clock 9 steps, then 150 in all (a stall of
// a second and a half): it tells the player once, at the first step past
// 10, by how much, and reckons the player's clock moved back by as much.
// Until the player heard the notice its lead carries the move; the replies
// after it move the clock a few steps, as before. A second stall's move
// adds to the first's between stamps on either side of both. (A round trip
// of 10 steps: a clock taken whole runs 15 steps ahead at most.)
TEST_F(OwnMoves, AHostThatFellBehindTellsThePlayerOnceByHowMuch) {
    // The five replies after the welcome, which the player takes whole anyway.
    for (int i = 0; i < 5; ++i) {
        step(100);
        reply();
        all_heard();
    }
    step(20);
    EXPECT_EQ(lead_cap(1), 15);
    wall += 9;
    step(1);
    EXPECT_EQ(notices(), 0) << "9 steps behind: a move the replies follow a few steps at a time";
    EXPECT_EQ(lead_cap(1), 24);
    wall += 141;
    step(1);
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(own_move_told(1), 150);
    EXPECT_EQ(last_tell().own, 150);
    EXPECT_EQ(last_tell().move, 0);
    EXPECT_FALSE(last_tell().whole);
    const int told = clock_value();
    slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), told);  // the notice
    step(5);
    EXPECT_EQ(notices(), 1) << "one notice for one move";
    EXPECT_EQ(lead_cap(1), 100) << "165, as far as any clock is let run ahead, until the notice is heard";
    all_heard();
    EXPECT_EQ(lead_cap(1), 15) << "once the move is followed the lead no longer carries it";
    // The move counts between stamps on either side of the notice, with
    // the reply taken whole 22 steps before it (a round trip and a half and
    // a move: 20 steps).
    EXPECT_EQ(clock_moved_between(1, told - 20, told + 20), 150 + 20);
    step(100);
    reply();
    EXPECT_FALSE(last_tell().whole);
    EXPECT_EQ(last_tell().move, trust::clock_move);
    EXPECT_EQ(last_tell().own, 0);
    all_heard();
    step(20);
    wall += 50;
    step(1);
    EXPECT_EQ(notices(), 2);
    EXPECT_EQ(own_move_told(1), 50);
    all_heard();
    EXPECT_EQ(clock_moved_between(1, told - 20, clock_value()), 150 + 50 + 20 + trust::clock_move);
}

// A reply that goes out before the host's next step has noticed its move
// (the server thread answers at once) comes after the notice all the same:
// the move is told first, and the reply counts from it.
TEST_F(OwnMoves, TheMoveIsToldBeforeAReplyThatWouldOtherwiseCoverIt) {
    for (int i = 0; i < 5; ++i) {
        step(100);
        reply();
        all_heard();
    }
    step(20);
    wall += 150;
    ASSERT_TRUE(tell_own_move(1));
    EXPECT_EQ(own_move_told(1), 150);
    slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());  // the notice
    reply();
    EXPECT_EQ(last_tell().own, 0);
    EXPECT_EQ(last_tell().move, trust::clock_move);
    EXPECT_FALSE(tell_own_move(1));
    step(5);
    EXPECT_EQ(notices(), 0);
    EXPECT_EQ(lead_cap(1), 100) << "the notice not yet heard";
    all_heard();
    EXPECT_EQ(lead_cap(1), 15) << "the reply does not carry the move on";
}

// An action stamped ahead of the host's clock at its arrival by more than a
// clock that followed runs (15 steps), and by no more than the move
// explains (15 and 150), was stamped before its player followed: it goes,
// and counts against no one. Further ahead it is refused; no move of the
// host, and nothing goes. Such actions may still come until 300 steps after
// the player heard the notice.
TEST_F(OwnMoves, ActionsStampedBeforeThePlayerFollowedGoUncounted) {
    step(20);
    EXPECT_FALSE(stamped_before_following(1, 100)) << "no move of the host's own yet";
    wall += 150;
    step(1);
    struct Row {
        int lead;
        bool before;
    };
    for (const Row& r : {Row{15, false}, Row{16, true}, Row{100, true}, Row{165, true}, Row{166, false}})
        EXPECT_EQ(stamped_before_following(1, r.lead), r.before) << r.lead;
    reply();
    step(20);
    all_heard();
    step(299);
    EXPECT_TRUE(stamped_before_following(1, 100));
    step(2);
    EXPECT_FALSE(stamped_before_following(1, 100));
}

// Through the host's processing: after a stall of 150 steps, slot 1's
// input and ray stamped 140 steps ahead go uncounted (the ray is booked as
// dropped for the host's move), its input 140 steps ahead before the stall
// would have been refused, and one 250 steps ahead is refused. The dropped
// input's keys are the ship's from then on: the brake it let go stays let
// go, and the host's copy does not brake on until the player's next key.
TEST_F(OwnMoves, TheHostDropsWhatThePlayerStampedBeforeItFollowedAndRefusesWhatNoMoveExplains) {
    step(20);
    CPlayer& ship = *global::players[1].player;
    const uint64_t refused = refusals.total(1);
    ship.handbrake = true;
    ahead(global::INPUT_ACTION, 140);
    step(1);
    EXPECT_EQ(refusals.total(1) - refused, 1u) << "no move explains a stamp 140 steps ahead";
    EXPECT_TRUE(ship.handbrake) << "a refused input sets no key";
    wall += 150;
    step(1);
    ahead(global::INPUT_ACTION, 140);
    ahead(global::HITSCAN_SHOT, 141);
    step(1);
    EXPECT_FALSE(ship.handbrake);
    EXPECT_EQ(refusals.total(1) - refused, 1u);
    EXPECT_EQ(pull_figures(1).of(CDrop::host_moved), 1u);
    EXPECT_EQ(pull_figures(1).refused, 0u);
    EXPECT_EQ(global::incoming_actions.size(), 0u);
    ahead(global::INPUT_ACTION, 250);
    step(1);
    EXPECT_EQ(refusals.total(1) - refused, 2u);
}

// What the host drops as stamped before its player followed still spends
// the slot's share: of 1,000 such inputs in one step, a full share's worth
// is taken in and the rest refused, as of inputs stamped as any other.
TEST_F(OwnMoves, InputsStampedBeforeThePlayerFollowedSpendTheShare) {
    step(20);
    wall += 150;
    step(1);
    const uint64_t refused = refusals.total(1);
    for (int i = 0; i < 1000; ++i) ahead(global::INPUT_ACTION, 140);
    step(1);
    EXPECT_EQ(global::incoming_actions.size(), 0u);
    EXPECT_EQ(refusals.total(1) - refused, 1000u - trust::action_burst);
}

// The input the host dropped as stamped before its player followed parted
// the host's copy of the ship from the player's, which the host's word on
// the ship (sent at once) ends. A shot from where the player's copy flew is
// dropped until its game may have taken that word in: 50 steps after its
// link acknowledged it, and 5 for a move of its clock. It is refused after
// that.
TEST_F(OwnMoves, AShotFromTheCopyAStallPartedIsDroppedUntilThePlayerTookTheWordIn) {
    step(20);
    wall += 150;
    step(1);
    ahead(global::INPUT_ACTION, 140);
    step(1);
    ASSERT_EQ(global::incoming_actions.size(), 0u);
    // The word on the ship goes out with the step's sends; the link
    // acknowledges it at once.
    slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());
    step(1);
    all_heard();
    const int heard = clock_value();
    const CVector apart(0, 100);
    struct Row {
        int after;  // steps after the link acknowledged the word
        bool dropped;
    };
    // (A shot stamped at the host's clock: the player's clock may run ahead
    // of it by the lead, so the host's word may be that much older.)
    const int took_in = trust::take_in_steps + trust::clock_move + lead_cap(1);
    EXPECT_EQ(lead_cap(1), 15);
    for (const Row& r : {Row{0, true}, Row{trust::take_in_steps, true}, Row{took_in, false}}) {
        SCOPED_TRACE(r.after);
        // The link carries the host's word each step, acknowledged at once.
        while (clock_value() < heard + r.after) {
            step(1);
            slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());
            all_heard();
        }
        const CPullFigures before = pull_figures(1);
        ahead(global::HITSCAN_SHOT, 0, apart);
        step(1);
        EXPECT_EQ(pull_figures(1).dropped - before.dropped, r.dropped ? 1u : 0u);
        EXPECT_EQ(pull_figures(1).of(CRefusal::far_from_ship) - before.of(CRefusal::far_from_ship), r.dropped ? 0u : 1u);
    }
}

// Around a stall of the host's own (150 steps) the player's copy of its ship
// stands the move's steps apart from the host's by their stamps: the
// player's clock moves back at once as its ship flies on, and the host's
// copy keeps the earlier stamps until the player took in its word on the
// ship. A ray headed as the host's copy was 150 steps before or after its
// stamp goes uncounted (dropped for the host's move); one headed as the
// copy never was near its stamp is refused, and so is one headed 150 steps
// off once the player long heard of the move. (The ship turns a hundredth
// of a radian a step.)
TEST_F(OwnMoves, ARayHeadedAsTheHostsCopyWasAMovesStepsAwayGoesUncountedAroundTheMove) {
    float heading = 0.0f;
    const auto turn = [&](int n) { turn_steps(n, 0.01f, heading); };
    turn(250);
    wall += 150;
    turn(1);
    ASSERT_EQ(own_move_told(1), 150);
    turn(80);
    struct Row {
        const char* what;
        int headed;  // steps after the ray's own step the host's copy was headed so
        bool dropped, refused;
    };
    const Row rows[] = {
        {"as the copy at its stamp", 0, false, false},
        {"as the copy 150 steps earlier", -150, true, false},
        {"as the copy now, where it will be 150 steps on", 60, true, false},
        {"as the copy 75 steps earlier", -75, false, true},
    };
    // Stamped 60 steps back, headed as the copy was `headed` steps after that.
    const auto ray = [&](int headed) {
        ahead(global::HITSCAN_SHOT, -60);
        global::incoming_actions.top()->ang_pos = heading - 0.01f * static_cast<float>(60 - headed);
        const CPullFigures before = pull_figures(1);
        step(1);
        const CPullFigures after = pull_figures(1);
        return std::make_pair(after.of(CDrop::host_moved) - before.of(CDrop::host_moved),
                              after.of(CRefusal::headed_otherwise) - before.of(CRefusal::headed_otherwise));
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto [dropped, refused] = ray(r.headed);
        EXPECT_EQ(dropped, r.dropped ? 1u : 0u);
        EXPECT_EQ(refused, r.refused ? 1u : 0u);
        turn(5);
    }
    // 300 steps after the notice was heard (nothing was sent to the slot:
    // heard as it went) the player long followed.
    turn(300);
    const auto [dropped, refused] = ray(-150);
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(refused, 1u);
}

// A machine gun held until its heat locks it, and held on: its first ray
// after the lock acts the step after the lock ends, 331 steps after the
// first ray the lock refused. A stall of the host's own (150 steps) after
// the lock moves the player's clock back by as much, and the weapon cooled
// through it: the first ray acts 150 steps sooner, and not one step sooner
// than that. The move counts once.
TEST_F(OwnMoves, ALockedGunFiresAgainAsSoonAsItsStallCooledItAndNoSooner) {
    global::players[1].player->primary = global::weapons_pri[global::MACHINEGUN];
    const auto lock_held = [](int stall) {
        return steps_locked([stall] {
            if (stall == 0) return;
            wall += stall;
            step(1);
            all_heard();
        });
    };
    const int held = lock_held(0);
    EXPECT_EQ(held, 331);
    EXPECT_EQ(own_move_told(1), 0);
    step(400);
    const int after_stall = lock_held(150);
    EXPECT_EQ(own_move_told(1), 150);
    EXPECT_EQ(after_stall, held - 150);
}

// A stall of the host's (1.5 s) moves the player's clock back once, when it
// follows the notice: a pull fired before it and one fired after may stand
// a step apart by their stamps, and the move lies between them. It lies
// between no two pulls sent after the player followed it, nor does a reply
// the player had before the notice. A cold weapon's 20 pulls one step
// apart, all fired after the player followed, act no more than with no
// stall but for the one the move may explain (with the moves counted
// between any two of them, 10 of the machine gun's and 6 of the plasma's
// acted, against 4 and 2); a pull before the stall, one a step after it by
// its stamp and ten more at the weapon's rate all act, and so do pulls on
// either side of two stalls.
TEST_F(OwnMoves, AMoveOfTheHostsOwnLiesBetweenThePullsOfEitherSideOnly) {
    CPlayer& ship = *global::players[1].player;
    for (const int weapon : {global::MACHINEGUN, global::BLASTER}) {
        const int kind = weapon == global::MACHINEGUN ? global::HITSCAN_SHOT : global::REGULAR_SHOT;
        SCOPED_TRACE(kind == global::HITSCAN_SHOT ? "machine gun" : "plasma");
        // A new match whose five whole replies came and were heard, then
        // `after` steps.
        const auto fresh = [&](int after) {
            slot_records[1].new_match();
            ship.primary = global::weapons_pri[weapon];
            step(1);
            for (int i = 0; i < 5; ++i) {
                step(100);
                reply();
                all_heard();
            }
            step(after);
        };
        std::vector<uint64_t> acted;
        for (const int stall : {0, 150}) {
            fresh(0);
            wall += stall;
            step(1);
            all_heard();
            step(20);
            const CPullFigures before = pull_figures(1);
            for (int i = 0; i < 20; ++i) ahead(kind, i - 20);
            step(1);
            acted.push_back(pull_figures(1).acted - before.acted);
        }
        EXPECT_EQ(own_move_told(1), 150);
        EXPECT_GE(acted[0], 2u);
        EXPECT_LE(acted[1], acted[0] + 1) << "after a stall, against " << acted[0] << " with none";

        // The move between a pull before the stall and those after, the
        // replies that set the clock long past.
        fresh(200);
        const CPullFigures before = pull_figures(1);
        ahead(kind, 0);
        step(1);
        wall += 150;
        step(1);
        all_heard();
        for (int i = 0; i < 11; ++i) {
            ahead(kind, 0);
            step(ship.primary.firerate);
        }
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.acted - before.acted, 12u);
        EXPECT_EQ(after.refused - before.refused, 0u);

        // Two stalls a step apart: a pull before the first, one a step
        // after it by its stamp (sent before the second, come after its
        // notice) and one after the second, a step on again. The first
        // move lies between the first two, the second between the last
        // two: all three act.
        fresh(200);
        const CPullFigures was = pull_figures(1);
        ahead(kind, 0);
        step(1);
        wall += 150;
        step(1);
        all_heard();
        wall += 150;
        step(1);
        ahead(kind, -1);
        step(1);
        all_heard();
        ahead(kind, 0);
        step(1);
        const CPullFigures now = pull_figures(1);
        EXPECT_EQ(own_moves_told(1), 300);
        EXPECT_EQ(now.acted - was.acted, 3u);
        EXPECT_EQ(now.refused - was.refused, 0u);
    }
}

// A reply the player takes whole may move its clock back by a round trip
// and a half and a move (20 steps here) as the weapon's lock runs: the
// first ray after the lock may come that much sooner by its stamps, and
// acts. A reply to a set clock moves it a move's 5 steps at most.
TEST_F(OwnMoves, AReplysMoveOfThePlayersClockBringsTheLocksEndForwardByAsMuch) {
    global::players[1].player->primary = global::weapons_pri[global::MACHINEGUN];
    const int held = steps_locked([] {});
    const int whole = steps_locked([] {
        reply();
        all_heard();
    });
    EXPECT_TRUE(slot_records[1].reckoning.tells.back().whole);
    EXPECT_EQ(held - whole, last_tell().move);
    EXPECT_EQ(last_tell().move, 20);
    for (int i = 0; i < 5; ++i) {
        step(100);
        reply();
    }
    step(400);
    const int set = steps_locked([] {
        reply();
        all_heard();
    });
    EXPECT_FALSE(last_tell().whole);
    EXPECT_EQ(held - set, trust::clock_move);
}

// A game slowed to a few frames a second runs its clock far behind the
// host's: its rays come 60 steps and more after their stamps. It takes a
// reply in at the start of a catch-up burst, its clock reading a step it
// took long before the host sent the reply, and the reply moves the clock
// back 5 steps between two rays of its machine gun: by their stamps the
// three rays lie within 15 steps. Any reply the host sent before the later
// ray came may lie between them as the game took it in: all three act.
// Without the reply the third is refused as more pulls than the gun fires,
// and so it is when the player had sent a word stamped at the host's clock
// before the reply went out: it took the reply in with its clock past both
// rays' stamps, so the reply lies between none of them. A word stamped
// further ahead than any clock runs (one of an earlier match, come late)
// tells nothing of the player's clock.
TEST_F(OwnMoves, AReplyTakenInByAGameFarBehindLiesBetweenTheRaysItParted) {
    CPlayer& ship = *global::players[1].player;
    enum Case { between, none, clock_past, stale };
    for (const Case c : {between, none, clock_past, stale}) {
        const char* const names[] = {"a reply between", "no reply", "the clock past the rays", "a stale word"};
        SCOPED_TRACE(names[c]);
        slot_records[1].new_match();
        ship.primary = global::weapons_pri[global::MACHINEGUN];
        step(1);
        note_heard(1, clock_value());
        for (int i = 0; i < 5; ++i) {
            step(100);
            reply();
            all_heard();
        }
        step(trust::setting_steps);
        const CPullFigures before = pull_figures(1);
        // Each ray as it comes, its stamp heard.
        const auto ray = [](int lead) {
            note_heard(1, clock_value() + lead);
            ahead(global::HITSCAN_SHOT, lead);
        };
        ray(-60);  // at C, stamped C - 60
        step(8);
        if (c == clock_past) note_heard(1, clock_value());  // an input stamped C + 8
        if (c == stale) note_heard(1, clock_value() + trust::max_future + 1);
        if (c != none) {
            reply();  // at C + 8, to a set clock: a move of 5 steps
            EXPECT_EQ(last_tell().move, trust::clock_move);
        }
        step(2);
        ray(-60);  // C - 50, sent before the reply came
        // The game takes the reply in as its clock reads C - 47, back to
        // C - 52; its acknowledgement comes at C + 18.
        step(8);
        all_heard();
        step(7);
        ray(-70);  // C - 45: ten of its steps after the last
        step(1);
        const CPullFigures after = pull_figures(1);
        const unsigned refused = c == between || c == stale ? 0 : 1;
        EXPECT_EQ(after.acted - before.acted, 3 - refused);
        EXPECT_EQ(after.of(CRefusal::more_than_fires) - before.of(CRefusal::more_than_fires), refused);
        EXPECT_EQ(after.refused - before.refused, refused);
    }
}

// A notice of the host's own move, taken in with the player's clock at its
// floor at least, lies between two stamps only if the clock, moved back by
// it and by the words the player may have taken in after it, could read the
// later one. A reply the player had acknowledged before the notice went out
// it took in before it: that reply's move lowers the notice's floor no more.
TEST_F(OwnMoves, AReplyHeardBeforeANoticeWentOutDoesNotLowerTheNoticesFloor) {
    for (const bool heard_first : {true, false}) {
        SCOPED_TRACE(heard_first ? "the reply heard before the notice" : "the reply heard after it");
        slot_records[1].new_match();
        step(1);
        for (int i = 0; i < 5; ++i) {
            step(100);
            reply();
            all_heard();
        }
        step(trust::setting_steps);
        reply();  // to a set clock: 5 steps
        ASSERT_EQ(last_tell().move, trust::clock_move);
        if (heard_first) all_heard();
        step(10);
        // The host falls behind the wall clock by 150 steps; the player's
        // clock ran on, and its word stamped 90 ahead came.
        note_heard(1, clock_value() + 90);
        wall += 150;
        step(1);
        const CClockTell notice = last_tell();
        ASSERT_EQ(notice.own, 150);
        EXPECT_EQ(notice.floor, clock_value() - 1 + 90 - trust::clock_move);
        slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());
        step(1);
        all_heard();
        // Two stamps a step apart just under where the notice set the clock
        // back to from its floor.
        const int to = notice.floor - notice.own - 1;
        EXPECT_EQ(clock_moved_between(1, to - 1, to, clock_value()),
                  heard_first ? trust::clock_move : trust::clock_move + 150);
    }
}

// The host counts a clock reply whole (one the player may take whole, from
// as far ahead as it ran to a round trip behind) only while the player's
// game may still be setting its clock: before its first stamped word, and
// after it the first five that a game asking once a second from that word
// would have had by then. A player that asks nothing then, and asks
// mid-fight or just before a burst 9 s on, gets a reply that moves its
// clock a few steps, however long the round trip: of 8 machine-gun rays of
// one stamp after it, one acts, as with no reply at all.
TEST_F(OwnMoves, RepliesCountAsWholeOnlyWhileThePlayersGameSetsItsClock) {
    CPlayer& ship = *global::players[1].player;
    ship.primary = global::weapons_pri[global::MACHINEGUN];
    for (const int silent : {900, trust::setting_steps + 1})
        for (const int ping : {100, 200, 400}) {
            SCOPED_TRACE(testing::Message() << "silent " << silent << " steps, ping " << ping);
            global::players[1].ping = static_cast<int16_t>(ping);
            slot_records[1].new_match();
            step(1);  // the new match is told whole
            note_heard(1, clock_value());
            step(silent);
            reply();
            EXPECT_FALSE(last_tell().whole);
            EXPECT_EQ(last_tell().move, trust::clock_move);
            all_heard();
            step(ping / 10 + 1);
            const CPullFigures before = pull_figures(1);
            for (int i = 0; i < 8; ++i) ahead(global::HITSCAN_SHOT, -2);
            step(1);
            EXPECT_EQ(pull_figures(1).acted - before.acted, 1u);
        }
    // Before the first stamped word (the level still loading) the replies
    // are whole; after it, those of a request once a second, each asked
    // once the reply before came, are whole up to the fifth, and no more.
    for (const int ping : {100, 400}) {
        SCOPED_TRACE(ping);
        global::players[1].ping = static_cast<int16_t>(ping);
        slot_records[1].new_match();
        step(1);
        reply();
        EXPECT_TRUE(last_tell().whole);
        step(50);
        all_heard();
        note_heard(1, clock_value());
        for (int i = 0; i < 5; ++i) {
            step(trust::steps_between_requests + ping / 10);
            reply();
            EXPECT_EQ(last_tell().whole, i < 4) << i;
            step(ping / 20);
            all_heard();
        }
    }
    // A player that waited three seconds for its first request has three
    // whole replies left, as a game asking once a second would have had.
    global::players[1].ping = 100;
    slot_records[1].new_match();
    step(1);
    note_heard(1, clock_value());
    step(300);
    for (int i = 0; i < 4; ++i) {
        reply();
        EXPECT_EQ(last_tell().whole, i < 3) << i;
        all_heard();
    }
}

// A host that falls a few steps behind the wall clock between each two
// replies (9 a second) leaves the player's bounds on its clock that much
// too high each time, and the replies move the clock toward those bounds:
// the falls add up until they reach a notice's 10 steps, and the notice
// tells them all. The lead the host reckons stays within a notice of the
// lead of a clock told whole, as long as the fight lasts (untold, the falls
// would raise it to 95 steps, and a dead ship's shots stamped that long
// after its end would count as fired in play).
TEST_F(OwnMoves, SmallFallsBetweenRepliesAddUpToANotice) {
    for (int i = 0; i < 5; ++i) {
        step(100);
        reply();
        all_heard();
    }
    int most = 0;
    for (int i = 0; i < 30; ++i) {
        step(50);
        wall += 9;
        step(50);
        reply();
        all_heard();
        most = std::max(most, lead_cap(1));
    }
    EXPECT_EQ(notices(), 15) << "one for each two falls";
    EXPECT_EQ(own_moves_told(1), 30 * 9);
    EXPECT_LE(most, 15 + 2 * 9 - trust::clock_move);
}

// A move of the host's own counts in the player's lead until the player
// heard its notice, or a round trip and the news' slack after it went out
// (10 and 10 steps here): as long as a player that acknowledges at once on
// this link holds it. A player that acknowledges nothing holds it no
// longer: a shot of its ship, downed at the notice, stamped 91 steps after
// the end, does not act (held 300 steps, the move's 150 steps in the lead
// would make it one fired in play).
TEST_F(OwnMoves, APlayerThatAcknowledgesNothingHoldsAMoveInItsLeadNoLongerThanOneThatDoes) {
    CPlayer& ship = *global::players[1].player;
    ship.primary = global::weapons_pri[global::BLASTER];
    for (const bool acks : {true, false}) {
        SCOPED_TRACE(acks ? "acknowledging at once" : "acknowledging nothing");
        slot_records[1].new_match();
        step(21);
        wall += 150;
        step(1);
        ASSERT_EQ(own_move_told(1), 150);
        const int told = clock_value();
        slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), told);
        ship.destroyed = true;
        std::vector<int> leads;
        while (clock_value() < told + 95) {
            step(1);
            if (acks && clock_value() == told + 10) all_heard();
            leads.push_back(lead_cap(1));
        }
        // (leads[k] is of the clock k + 1 steps after the notice's.)
        EXPECT_EQ(leads[acks ? 8 : 19], 100);
        EXPECT_EQ(leads[acks ? 9 : 20], 15);
        EXPECT_EQ(leads[93], 15);
        const CPullFigures before = pull_figures(1);
        ahead(global::REGULAR_SHOT, 91 - 95);
        step(1);
        EXPECT_EQ(pull_figures(1).acted, before.acted);
        ship.destroyed = false;
    }
}

// The two copies stand apart by a move's steps only from the move on: a ray
// stamped before the host's clock stood where the move began (20 steps
// before the notice of a 20-step stall) was fired before it parted them,
// and one headed as the copy was 20 steps later is refused; one stamped
// after is dropped for the move. (The ship turns 0.05 radians a step: 20
// steps part the headings further than a collision may.)
TEST_F(OwnMoves, OnlyARayStampedAfterTheMoveBeganIsExcusedForIt) {
    float heading = 0.0f;
    const auto turn = [&](int n) { turn_steps(n, 0.05f, heading); };
    turn(250);
    wall += 20;
    turn(1);
    ASSERT_EQ(own_move_told(1), 20);
    const int noticed = clock_value();
    turn(30);
    struct Row {
        int stamped;  // steps before the notice
        bool dropped, refused;
    };
    for (const Row& r : {Row{35, false, true}, Row{15, true, false}}) {
        SCOPED_TRACE(r.stamped);
        // Headed as the host's copy was 20 steps after the stamp.
        const int age = clock_value() - (noticed - r.stamped);
        ahead(global::HITSCAN_SHOT, -age);
        global::incoming_actions.top()->ang_pos = heading - 0.05f * static_cast<float>(age - 20);
        const CPullFigures before = pull_figures(1);
        step(1);
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.of(CDrop::host_moved) - before.of(CDrop::host_moved), r.dropped ? 1u : 0u);
        EXPECT_EQ(after.of(CRefusal::headed_otherwise) - before.of(CRefusal::headed_otherwise), r.refused ? 1u : 0u);
    }
}

// A host whose main loop stood still and then catches up on the steps it
// owes at once (as the program's loop does) has not moved its clock for
// good: it tells nothing, and an input its player stamped 140 steps ahead
// meanwhile waits for its step, which the catching up soon reaches, and
// acts then.
TEST_F(OwnMoves, AHostThatCatchesUpAtOnceTellsNothingAndWhatIsAheadWaitsForItsStep) {
    step(20);
    wall += 150;
    set_steps_owed(150);
    CNetworkAction* a = new CNetworkAction();
    a->action_type = global::INPUT_ACTION;
    a->num = 1;
    a->flags = BIT_LEFT;
    a->arrived = clock_value();
    int ticks = 0, seconds = 0;
    stamp_split(clock_value() + 140, &seconds, &ticks);
    a->ticks = static_cast<uint8_t>(ticks);
    a->seconds = static_cast<int16_t>(seconds);
    global::incoming_actions.push(a);
    const uint64_t refused = refusals.total(1);
    global::players[1].player->left = false;
    // The steps owed, back to back: the wall clock stands still meanwhile.
    for (int owed = 149; owed >= 0; --owed) {
        set_clock(clock_value() + 1);
        set_steps_owed(owed);
        processIncomingActions();
        if (owed == 5) {
            EXPECT_EQ(global::incoming_actions.size(), 0u) << "due 5 steps before";
        }
    }
    EXPECT_TRUE(global::players[1].player->left);
    EXPECT_EQ(refusals.total(1) - refused, 0u);
    EXPECT_EQ(notices(), 0);
    EXPECT_FALSE(stamped_before_following(1, 100));
}

}  // namespace
