// The logic step's processing of timed actions, on the host (clients' late
// inputs, shots and rays, with their echoes on the outgoing queue) and on a
// joined instance (the host's view of every ship), in a headless match.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/slot_record.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "world.hpp"

namespace {

using namespace CNetplay;

// An action about `slot` stamped `age` steps before the match clock.
CNetworkAction* aged(int kind, int slot, int age) {
    auto* a = new CNetworkAction();
    a->action_type = kind;
    a->num = slot;
    int ticks = 0, seconds = 0;
    stamp_split(clock_value() - age, &seconds, &ticks);
    a->ticks = static_cast<uint8_t>(ticks);
    a->seconds = static_cast<int16_t>(seconds);
    return a;
}

// The host heard slot `slot` `silence` steps ago, then nothing until now.
void heard_after_silence(int slot, int silence) {
    const int now = clock_value();
    global::level.time_seconds = static_cast<uint16_t>((now - silence) / 100);
    global::level.time_ticks = (now - silence) % 100;
    note_heard(slot);
    global::level.time_seconds = static_cast<uint16_t>(now / 100);
    global::level.time_ticks = now % 100;
    note_heard(slot);
}

std::vector<CNetworkAction> take_outgoing() {
    std::vector<CNetworkAction> out;
    for (CNetworkAction* a : global::outgoing_actions) {
        out.push_back(*a);
        delete a;
    }
    global::outgoing_actions.clear();
    return out;
}

// Slot 1's input `age` steps old, the primary's trigger held or not.
void push_input(int age, bool fire) {
    CNetworkAction* a = aged(global::INPUT_ACTION, 1, age);
    a->flags = fire ? BIT_PRIMARY : 0;
    global::incoming_actions.push(a);
}

// Slot 1's primary ray `age` steps old claiming `charge`, from `pos`,
// headed `ang`.
void push_ray(int age, int charge, CVector pos, float ang) {
    CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, age);
    a->primary = 1;
    a->flags = static_cast<uint16_t>(charge);
    a->pos = pos;
    a->ang_pos = ang;
    global::incoming_actions.push(a);
}

// The rays the host acted on (and echoed) since the outgoing queue was
// last taken; the queue is taken.
int rays_acted() {
    int rays = 0;
    for (const CNetworkAction& e : take_outgoing())
        rays += e.action_type == global::HITSCAN_SHOT_PLAYER || e.action_type == global::HITSCAN_SHOT_POSITION;
    return rays;
}

// A headless match of four ships in the arena, every one of them in play,
// with the network marked up but no host: sends go nowhere, and what the
// action processing queues for the server thread stays on the outgoing
// queue to be read.
class Actions : public testkit::WorldTest {
protected:
    void start(bool host, int ships = 4) {
        matchkit::Config c;
        c.host = host;
        c.ships = ships;
        runner_ = std::make_unique<matchkit::MatchRunner>(c);
        ASSERT_EQ(runner_->start(), 0);
        runner_->spawn_all();
        // Slot 1 flies straight on; the others hold still.
        runner_->set_script([](CPlayer& p, int slot, int) {
            p.left = p.right = p.forward = false;
            p.attacking_primary = p.attacking_secondary = false;
            p.handbrake = slot != 1;
        });
        ASSERT_EQ(runner_->run(120), "");
        reset_join_state();
        player_is_host = host;
        player_id = host ? 0 : 1;
        restart_periodic_clock();
        // The host never falls behind a wall clock that follows its steps.
        set_wall_clock([] { return host_step_count(); });
        net_up = true;
    }
    void TearDown() override {
        set_wall_clock(nullptr);
        net_up = false;
        clear_queues();
        reset_join_state();
        runner_.reset();
        testkit::WorldTest::TearDown();
    }
    CPlayer* ship(int s) { return global::players[s].player; }
    // The others hold still; slot 1's controls are its player's alone.
    void slot_1_flown_by_its_player() {
        runner_->set_script([](CPlayer& p, int slot, int) {
            if (slot == 1) return;
            p.left = p.right = p.forward = false;
            p.attacking_primary = p.attacking_secondary = false;
            p.handbrake = true;
        });
    }
    // The clock one step on, as a logic step moves it.
    static void tick() {
        if (++global::level.time_ticks >= 100) {
            global::level.time_ticks = 0;
            ++global::level.time_seconds;
        }
    }

    std::unique_ptr<matchkit::MatchRunner> runner_;
};

using HostActions = Actions;
using ClientActions = Actions;

TEST_F(HostActions, ALateInputActsWhereTheShipStoodAndIsEchoed) {
    start(true);
    struct Row {
        int age;
        std::size_t history;  // entries the slot keeps (100: all of one second)
        int from_entry;       // the history entry the echo describes; -1 the present
    };
    for (const Row& r : std::vector<Row>{{0, 100, -1}, {1, 100, 0}, {40, 100, 39}, {100, 100, 99}, {50, 10, 9}}) {
        SCOPED_TRACE(r.age);
        CPlayerWrap& slot = global::players[1];
        ASSERT_GE(slot.past_positions.size(), 100u);
        slot.past_positions.resize(r.history);
        CPlayerPos expected;
        if (r.from_entry < 0) {
            expected.pos = ship(1)->pos;
            expected.left_tap = ship(1)->left_tap;
        } else {
            expected = slot.past_positions[r.from_entry];
        }
        CNetworkAction* a = aged(global::INPUT_ACTION, 1, r.age);
        a->flags = BIT_LEFT | BIT_IDLE;
        a->left_tap = 3;  // the client's claim: the host keeps its own counter
        ASSERT_NE(expected.left_tap, 3);
        const int16_t seconds = a->seconds;
        const uint8_t ticks = a->ticks;
        global::incoming_actions.push(a);
        processIncomingActions();

        EXPECT_TRUE(global::incoming_actions.empty());
        EXPECT_EQ(slot.last_input, r.age);
        EXPECT_TRUE(ship(1)->left);
        EXPECT_TRUE(ship(1)->idle);
        // The rewind keeps the history's length: the re-simulated steps replace the dropped ones.
        EXPECT_EQ(slot.past_positions.size(), r.history);
        std::vector<CNetworkAction> out = take_outgoing();
        ASSERT_GE(out.size(), 1u);
        const CNetworkAction& e = out.front();
        EXPECT_EQ(e.action_type, global::INPUT_ACTION);
        EXPECT_EQ(e.num, 1);
        EXPECT_EQ(e.flags, BIT_LEFT | BIT_IDLE);
        EXPECT_EQ(e.left_tap, expected.left_tap);
        EXPECT_EQ(e.seconds, seconds);
        EXPECT_EQ(e.ticks, ticks);
        EXPECT_FLOAT_EQ(e.pos.x, expected.pos.x);
        EXPECT_FLOAT_EQ(e.pos.y, expected.pos.y);

        // Back to flying straight for the next row, with a full history.
        ship(1)->left = ship(1)->idle = false;
        ASSERT_EQ(runner_->run(100), "");
        restart_periodic_clock();
        take_outgoing();
    }
    // Over 100 steps late from a slot whose round trip is 600 ms: the reach
    // is 130 steps (100 and half the round trip). The input of 101 acts at
    // its own step, the one of 150 at the oldest step the reach allows, and
    // the echo tells where the ship stood then; of two such inputs in one
    // step only the last is told.
    ASSERT_EQ(runner_->run(200), "");
    global::players[1].ping = 600;
    ASSERT_EQ(global::players[1].past_positions.size(), 300u);
    const CPlayerPos kept = global::players[1].past_positions[129];
    const CPlayerPos turned = global::players[1].past_positions[120];
    for (int age : {101, 150}) {
        CNetworkAction* old = aged(global::INPUT_ACTION, 1, age);
        old->flags = age == 101 ? BIT_RIGHT : BIT_LEFT;  // the later stamp comes last
        global::incoming_actions.push(old);
    }
    processIncomingActions();
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_TRUE(ship(1)->right);
    EXPECT_FALSE(ship(1)->left);
    EXPECT_EQ(global::players[1].last_input, 101);
    // The oldest step the reach allows stands; the steps after it were flown again with a turn.
    EXPECT_EQ(global::players[1].past_positions[129].ang, kept.ang);
    EXPECT_EQ(global::players[1].past_positions[129].pos, kept.pos);
    EXPECT_NE(global::players[1].past_positions[128].ang, kept.ang);
    EXPECT_NE(global::players[1].past_positions[120].ang, turned.ang);
    int echoes = 0;
    const CPlayerPos& then = global::players[1].past_positions[100];
    for (const CNetworkAction& e : take_outgoing()) {
        if (e.action_type != global::INPUT_ACTION) continue;
        ++echoes;
        EXPECT_EQ(e.flags, BIT_RIGHT);
        EXPECT_EQ(e.seconds * 100 + e.ticks, clock_value() - 101);
        EXPECT_EQ(CVector(e.pos.x, e.pos.y), CVector(then.pos.x, then.pos.y));
        EXPECT_EQ(CVector(e.vel.x, e.vel.y), CVector(then.vel.x, then.vel.y));
        EXPECT_EQ(e.ang_pos, then.ang);
    }
    EXPECT_EQ(echoes, 1);

    // Over 300 steps late: the controls act at the oldest step the reach
    // allows all the same (they are the player's latest). The reach cut
    // them off: the echo tells where the ship is now, stamped now (the
    // player's game may no longer reach back to the step they acted at with
    // its record of its controls).
    tick();
    CNetworkAction* lost = aged(global::INPUT_ACTION, 1, 400);
    lost->flags = BIT_LEFT;
    global::incoming_actions.push(lost);
    processIncomingActions();
    EXPECT_FALSE(ship(1)->right);
    EXPECT_TRUE(ship(1)->left);
    EXPECT_EQ(global::players[1].last_input, 130);
    echoes = 0;
    for (const CNetworkAction& e : take_outgoing()) {
        if (e.action_type != global::INPUT_ACTION) continue;
        ++echoes;
        EXPECT_EQ(e.flags, BIT_LEFT);
        EXPECT_EQ(e.seconds * 100 + e.ticks, clock_value());
        EXPECT_EQ(CVector(e.pos.x, e.pos.y), CVector(ship(1)->pos.x, ship(1)->pos.y));
        EXPECT_EQ(e.ang_pos, ship(1)->get_ang_pos());
    }
    EXPECT_EQ(echoes, 1);
}

// The tap counters and the boost cooldown are the host's own: a client that
// claims them open on every input gets no more boosts or strafes than its
// keys earn. Slot 1 starts at rest in open space, nose up, and flies 450
// steps with one set of keys: once flown by the host itself (an honest ship:
// its counters its own), once by a client's inputs, one a step and a step
// old, each claiming the counters open. Over the first 100 steps the
// client's ship gets no farther along its path than the honest one; over
// all 450 it boosts at most once for every 145 steps (a boost may go up to
// 5 steps early, a player's clock moving).
class HostCounters : public HostActions {
protected:
    struct Flight {
        float path100 = 0.0f;  // along its path in the first 100 steps
        int boosts = 0;
    };
    static constexpr int steps = 450;

    Flight fly(uint16_t keys, const CNetworkAction* claim) {
        CPlayer* p = ship(1);
        p->pos = CVector(100, 10);
        p->vel = CVector(0, 0);
        p->set_ang_pos(0.0f);
        p->set_ang_vel(0.0f);
        p->left = p->right = p->forward = p->handbrake = p->idle = false;
        p->left_tap = p->right_tap = p->boost_cooldown = 0;
        global::players[1].past_positions.clear();
        runner_->set_script([&](CPlayer& s, int slot, int) {
            if (slot != 1) {
                s.left = s.right = s.forward = false;
                s.handbrake = true;
            } else if (claim == nullptr) {
                s.left = (keys & BIT_LEFT) != 0;
                s.forward = (keys & BIT_FORWARD) != 0;
            }
        });
        Flight f;
        for (int i = 0; i < steps; ++i) {
            const CVector before = p->pos;
            runner_->step();
            if (claim != nullptr) {
                CNetworkAction* a = aged(global::INPUT_ACTION, 1, 1);
                a->flags = keys;
                a->left_tap = claim->left_tap;
                a->right_tap = claim->right_tap;
                a->boost_cooldown = claim->boost_cooldown;
                global::incoming_actions.push(a);
                processIncomingActions();
                take_outgoing();
            }
            // A boost sets the cooldown whole in the step just flown.
            if (p->boost_cooldown == CPlayer::boost_cooldown_steps) ++f.boosts;
            if (i < 100) f.path100 += (p->pos - before).len();
        }
        return f;
    }
};

TEST_F(HostCounters, ClaimedCountersGiveNoBoostOrStrafeTheKeysDidNotEarn) {
    start(true);
    struct Row {
        const char* what;
        uint16_t keys;
        int left_tap, boost_cooldown;  // claimed on every input
        int most_boosts;
    };
    const int most = (steps + 144) / 145;
    for (const Row& r : {Row{"boost", BIT_FORWARD, 0, 0, most}, Row{"strafe", BIT_LEFT, -2, 150, 0}}) {
        SCOPED_TRACE(r.what);
        const Flight honest = fly(r.keys, nullptr);
        CNetworkAction claim;
        claim.left_tap = r.left_tap;
        claim.boost_cooldown = r.boost_cooldown;
        const Flight cheat = fly(r.keys, &claim);
        std::printf("%s: honest %.2f units in 100 steps, %d boosts in %d; claiming %.2f units, %d boosts\n", r.what,
                    honest.path100, honest.boosts, steps, cheat.path100, cheat.boosts);
        EXPECT_LE(cheat.path100, honest.path100 + 0.5f);
        EXPECT_LE(cheat.boosts, r.most_boosts);
        EXPECT_GE(cheat.boosts, honest.boosts);
    }
}

// A player's clock may step back by up to 5 steps between two boosts (a
// clock reply sets it), so the next boost's stamp lies that much before the
// end of the host's cooldown: it still goes. One 6 steps early does not.
// The echo carries the host's own cooldown at the stamp, not the client's 0.
TEST_F(HostCounters, AnHonestBoostGoesThroughWhenThePlayersClockSteppedBack) {
    start(true);
    runner_->set_script([](CPlayer& s, int slot, int) {
        s.left = s.right = s.forward = false;
        s.handbrake = slot != 1;
    });
    struct Row {
        int back;  // steps the player's clock stepped back since the first boost
        bool granted;
        int echoed_cooldown;
    };
    for (const Row& r : {Row{0, true, 0}, Row{5, true, 0}, Row{6, false, 6}}) {
        SCOPED_TRACE(r.back);
        CNetworkAction* first = aged(global::INPUT_ACTION, 1, 1);
        first->flags = BIT_FORWARD;
        global::incoming_actions.push(first);
        processIncomingActions();
        take_outgoing();
        ASSERT_EQ(ship(1)->boost_cooldown, CPlayer::boost_cooldown_steps);
        // The player's cooldown is over 150 steps on; its clock then shows
        // `back` steps less, and its input arrives a few steps later still.
        const int second_stamp = clock_value() + CPlayer::boost_cooldown_steps - r.back;
        ASSERT_EQ(runner_->run(CPlayer::boost_cooldown_steps + 3), "");
        const int age = clock_value() - second_stamp;
        CNetworkAction* second = aged(global::INPUT_ACTION, 1, age);
        second->flags = BIT_FORWARD;
        global::incoming_actions.push(second);
        processIncomingActions();
        EXPECT_EQ(ship(1)->boost_cooldown, r.granted ? CPlayer::boost_cooldown_steps - (age - 1) : 0);
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) {
            if (e.action_type != global::INPUT_ACTION) continue;
            ++echoes;
            EXPECT_EQ(e.boost_cooldown, r.echoed_cooldown);
        }
        EXPECT_EQ(echoes, 1);
        ASSERT_EQ(runner_->run(CPlayer::boost_cooldown_steps), "");
    }
}

// How far back an input acts is the host's to say: 100 steps and half the
// round trip it measured, 150 at most, whatever the input claims and
// however long the link held it back (a lag switch gains nothing). An
// input stamped 250 steps back acts at that oldest step, and its echo
// tells the ship's present state, stamped now, so that the client takes it
// however far back its record of its controls reaches.
TEST_F(HostActions, AnInputActsNoFurtherBackThan100StepsAndHalfTheRoundTrip) {
    start(true);
    struct Row {
        int ping;     // ms
        int silence;  // steps the host heard nothing from the slot before the input came
        int at;       // steps back it acts at
    };
    for (const Row& r : std::vector<Row>{{0, 0, 100}, {600, 0, 130}, {2000, 0, 150}, {0, 400, 100}, {400, 250, 120}}) {
        SCOPED_TRACE(testing::Message() << "ping " << r.ping << " silence " << r.silence);
        ASSERT_EQ(runner_->run(200), "");
        restart_periodic_clock();
        take_outgoing();
        global::players[1].ping = static_cast<int16_t>(r.ping);
        if (r.silence > 0) heard_after_silence(1, r.silence);
        const int now = clock_value();
        const CPlayerPos kept = global::players[1].past_positions[r.at - 1];
        const CPlayerPos turned = global::players[1].past_positions[r.at - 3];
        CNetworkAction* a = aged(global::INPUT_ACTION, 1, 250);
        a->flags = BIT_LEFT;
        global::incoming_actions.push(a);
        processIncomingActions();
        EXPECT_TRUE(ship(1)->left);
        EXPECT_EQ(global::players[1].last_input, r.at);
        // The steps from `at` back stand; those after were flown again turning.
        EXPECT_EQ(global::players[1].past_positions[r.at - 1].pos, kept.pos);
        EXPECT_NE(global::players[1].past_positions[r.at - 3].ang, turned.ang);
        // The reach cut it off: the echo tells the ship's present state.
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) {
            if (e.action_type != global::INPUT_ACTION) continue;
            ++echoes;
            EXPECT_EQ(e.flags, BIT_LEFT);
            EXPECT_EQ(stamp_value(e.seconds, e.ticks), now);
            EXPECT_EQ(CVector(e.pos.x, e.pos.y), CVector(ship(1)->pos.x, ship(1)->pos.y));
        }
        EXPECT_EQ(echoes, 1);
        ship(1)->left = false;
        global::players[1].ping = 0;
    }
}

// An action a step or two ahead of the host's clock waits for its step: a
// client's clock runs so far ahead for a step of jitter, and hears nothing
// of it (the host's notice tells of a move of its own clock). One further
// ahead than any clock runs, with no move of the host's to explain it, is
// refused.
TEST_F(HostActions, AClientAheadWaitsForItsStepUntoldAndFarAheadIsRefused) {
    start(true);
    CNetworkAction* a = aged(global::INPUT_ACTION, 2, -2);
    a->flags = BIT_LEFT;
    global::incoming_actions.push(a);
    auto notices = [] {
        int n = 0;
        for (const CNetworkAction& e : take_outgoing()) n += e.action_type == NET_CLOCK_OUT_OF_SYNC;
        return n;
    };
    processIncomingActions();
    tick();
    processIncomingActions();
    EXPECT_EQ(global::incoming_actions.size(), 1u);
    EXPECT_FALSE(ship(2)->left);
    tick();
    processIncomingActions();  // now due: applied at the present
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_TRUE(ship(2)->left);
    EXPECT_EQ(notices(), 0);

    tick();
    const uint64_t refused = refusals.total(3);
    global::incoming_actions.push(aged(global::INPUT_ACTION, 3, -101));
    global::incoming_actions.push(aged(global::INPUT_ACTION, 3, -150));
    processIncomingActions();
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_EQ(refusals.total(3) - refused, 2u);
    EXPECT_EQ(notices(), 0);
}

TEST_F(HostActions, AWaitingShipIsNotRewoundAndAWreckTakesNoControls) {
    start(true);
    runner_->kill(1);
    CPlayer* p = ship(1);
    // The burning wreck: only the slot's counter follows the input.
    global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 5));
    global::incoming_actions.top()->flags = BIT_LEFT;
    processIncomingActions();
    EXPECT_EQ(global::players[1].last_input, 5);
    EXPECT_FALSE(p->left);
    for (const CNetworkAction& e : take_outgoing()) EXPECT_NE(e.action_type, global::INPUT_ACTION);

    while (!p->waiting_for_spawn) ASSERT_EQ(runner_->run(1), "");
    ASSERT_FALSE(global::players[1].past_positions.empty());  // the wreck's path
    const CVector parked = p->pos;
    global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 30));
    global::incoming_actions.top()->flags = BIT_LEFT;
    processIncomingActions();
    EXPECT_TRUE(p->left);
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_FLOAT_EQ(p->pos.x, parked.x);
    EXPECT_FLOAT_EQ(p->pos.y, parked.y);
    std::vector<CNetworkAction> out = take_outgoing();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().action_type, global::INPUT_ACTION);
    EXPECT_FLOAT_EQ(out.front().pos.x, parked.x);

    // The respawn request waits for the end of the countdown (500 steps
    // from the ship's end), then brings it back without another, with a
    // fresh history.
    ASSERT_GT(p->counter, 0);
    global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 30));
    global::incoming_actions.top()->flags = BIT_PRIMARY;
    processIncomingActions();
    EXPECT_TRUE(p->waiting_for_spawn);
    while (p->counter > 1) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
        ASSERT_TRUE(p->waiting_for_spawn);
    }
    ASSERT_EQ(runner_->run(1), "");
    processIncomingActions();
    EXPECT_EQ(p->counter, 0);
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_FALSE(p->destroyed);
    EXPECT_TRUE(global::players[1].past_positions.empty());
    EXPECT_FALSE(p->attacking_primary);  // the flag itself is only the charge weapon's
}

// A request to come back stamped before the ship's end was sent in its last
// life (held back on the way, or sent again as it came back): it brings the
// ship back neither at once nor once the countdown is over.
TEST_F(HostActions, ARequestToComeBackFromTheShipsLastLifeBringsNothingBack) {
    start(true);
    processIncomingActions();  // the ship is seen in play
    runner_->kill(1);
    CPlayer* p = ship(1);
    const int died = clock_value();
    processIncomingActions();
    while (!p->waiting_for_spawn) ASSERT_EQ(runner_->run(1), "");
    CNetworkAction* stale = aged(global::INPUT_ACTION, 1, clock_value() - died + 3);
    stale->flags = BIT_PRIMARY;
    global::incoming_actions.push(stale);
    processIncomingActions();
    while (p->counter > 0) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    }
    ASSERT_EQ(runner_->run(1), "");
    processIncomingActions();
    EXPECT_TRUE(p->waiting_for_spawn);
    // Asked in this life, once the countdown is over: back at once.
    global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 2));
    global::incoming_actions.top()->flags = BIT_PRIMARY;
    processIncomingActions();
    EXPECT_FALSE(p->waiting_for_spawn);
}

// Slot 1 at `at` facing +y with the given weapons, slot 2 in front of it.
void line_up(CPlayer* shooter, CPlayer* target, CVector at, int primary, int secondary) {
    shooter->primary = global::weapons_pri[primary];
    shooter->secondary = global::weapons_sec[secondary];
    shooter->secondary.ammo = shooter->secondary.max_ammo;  // as after a pickup
    shooter->pos = at;
    shooter->vel = target->vel = CVector(0, 0);
    shooter->set_ang_pos(0.0f);
    target->pos = at + CVector(0, 12);
    target->health = 100;
    for (const CPlayer* p : {shooter, target}) global::players[p->network_id].past_positions.clear();
    // What the host noted of earlier pulls and lives belongs to another scene.
    restart_periodic_clock();
}

// A ray is ruled on as a shot is: it acts only from a ship in play at its
// time, from within 20 units of where the host had the ship then. A refused
// ray is counted, hurts no one, sets no charge and is not echoed.
TEST_F(HostActions, ARayIsRuledOnByTheHostsCopyOfTheShipAtTheRaysTime) {
    start(true);
    struct Row {
        const char* what;
        int weapon;     // primary (MACHINEGUN, CHARGER) or the secondary RAILGUN
        CVector off;    // from the ship
        bool waiting;   // the ship waits to spawn (for four seconds)
        bool acts;
    };
    const std::vector<Row> rows = {
        {"a bolt from the ship", global::RAILGUN, CVector(0, 0), false, true},
        {"a bolt 15 units off", global::RAILGUN, CVector(9, 12), false, true},
        {"a bolt 25 units off", global::RAILGUN, CVector(15, 20), false, false},
        {"a bolt from a ship waiting to spawn", global::RAILGUN, CVector(0, 0), true, false},
        {"a full charge from a ship waiting to spawn", global::CHARGER, CVector(0, 0), true, false},
        {"a full charge 25 units off", global::CHARGER, CVector(15, 20), false, false},
        {"a full charge from the ship", global::CHARGER, CVector(0, 0), false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const bool bolt = r.weapon == global::RAILGUN;
        line_up(ship(1), ship(2), CVector(60, 40), bolt ? global::BLASTER : global::CHARGER, global::RAILGUN);
        if (r.waiting) {
            // The host saw the ship go out of play, and the player heard of it.
            processIncomingActions();
            ship(1)->destroyed = ship(1)->waiting_for_spawn = true;
            for (int i = 0; i < 400; ++i) {
                tick();
                processIncomingActions();
            }
            take_outgoing();
        }
        ship(1)->primary.overheat = 0;
        if (!bolt) {
            // The trigger held 100 steps before the ray: a full charge.
            global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 103));
            global::incoming_actions.top()->flags = BIT_PRIMARY;
            processIncomingActions();
            take_outgoing();
        }
        const uint64_t refused = refused_shots(1);
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, 3);
        a->primary = bolt ? 0 : 1;
        a->flags = bolt ? 0 : 1000;
        a->pos = ship(1)->pos + r.off;
        global::incoming_actions.push(a);
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::HITSCAN_SHOT_PLAYER;
        EXPECT_EQ(echoes, r.acts ? 1 : 0);
        EXPECT_EQ(ship(2)->health, r.acts ? 100 - (bolt ? 25 : 50) : 100);
        EXPECT_EQ(ship(1)->primary.overheat, r.acts && !bolt ? 1000 : 0);
        EXPECT_EQ(refused_shots(1) - refused, r.acts ? 0u : 1u);
        ship(1)->destroyed = ship(1)->waiting_for_spawn = false;
    }
}

// A weapon's trigger is pulled no faster than it fires: pulls of one weapon
// whose stamps lie closer together than its fire rate less 5 steps (the
// most a client's clock moves at once) are refused and counted, in whatever
// order they come, and so are more pulls inside a window than its fire rate
// allows there (no clock reply moved the player's clock in these); the Ion
// converger's rays are bounded by the charge the host saw them build.
TEST_F(HostActions, TriggerPullsFasterThanTheWeaponFiresAreRefused) {
    start(true);
    struct Pull {
        int age;
        int charge;  // the converger's; 0 for the others
        bool acts;
    };
    struct Row {
        const char* what;
        int primary, secondary, primary_flag;
        std::vector<Pull> pulls;
    };
    const std::vector<Row> rows = {
        {"plasma (a pull each 20 steps)", global::BLASTER, global::RAILGUN, 1,
         {{100, 0, true}, {80, 0, true}, {66, 0, false}, {60, 0, true}, {60, 0, false}, {92, 0, false},
          {40, 0, true}}},
        {"bolts, sent in any order (each 50 steps)", global::BLASTER, global::RAILGUN, 0,
         {{50, 0, true}, {100, 0, true}, {96, 0, false}, {0, 0, true}, {10, 0, false}}},
        {"the machinegun (each 10 steps)", global::MACHINEGUN, global::LAUNCHER, 1,
         {{30, 0, true}, {20, 0, true}, {16, 0, false}, {10, 0, true}, {0, 0, true}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (std::size_t i = 0; i < r.pulls.size(); ++i) {
            SCOPED_TRACE(i);
            const Pull& p = r.pulls[i];
            if (i == 0) {
                line_up(ship(1), ship(2), CVector(60, 40), r.primary, r.secondary);
                // The player's clock was told whole at its welcome, well before.
                for (int k = 0; k < 10; ++k) {
                    processIncomingActions();
                    tick();
                }
            }
            ship(2)->pos = CVector(140, 100);
            const uint64_t refused = refused_shots(1);
            const bool ray = (r.primary_flag == 1 ? ship(1)->primary : ship(1)->secondary).bullet_type == global::HITSCAN;
            CNetworkAction* a = aged(ray ? global::HITSCAN_SHOT : global::REGULAR_SHOT, 1, p.age);
            a->primary = r.primary_flag;
            a->flags = static_cast<uint16_t>(p.charge);
            a->pos = ship(1)->pos;
            global::incoming_actions.push(a);
            processIncomingActions();
            int echoes = 0;
            for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type != global::INPUT_ACTION;
            EXPECT_EQ(echoes, p.acts ? 1 : 0);
            EXPECT_EQ(refused_shots(1) - refused, p.acts ? 0u : 1u);
        }
    }
    // 300 shots of the dual lasers in one step: one pull acts.
    line_up(ship(1), ship(2), CVector(60, 40), global::LASERS, global::LAUNCHER);
    const std::size_t before = particles.size();
    for (int i = 0; i < 300; ++i) {
        CNetworkAction* a = aged(global::REGULAR_SHOT, 1, 2);
        a->primary = 1;
        a->pos = ship(1)->pos;
        global::incoming_actions.push(a);
    }
    const uint64_t refused = refused_shots(1);
    processIncomingActions();
    int echoes = 0;
    for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::REGULAR_SHOT;
    EXPECT_EQ(echoes, 1);
    EXPECT_EQ(particles.size() - before, 2u);  // its two lasers
    EXPECT_EQ(refused_shots(1) - refused, 299u);
}

TEST_F(HostActions, ShotsAndRaysOfTheWrongWeaponKindAreDropped) {
    start(true);
    struct Row {
        int kind, primary_flag, primary, secondary;
        bool echoed;
    };
    const std::vector<Row> rows = {
        {global::REGULAR_SHOT, 1, global::MACHINEGUN, global::LAUNCHER, false},
        {global::REGULAR_SHOT, 0, global::BLASTER, global::RAILGUN, false},
        {global::REGULAR_SHOT, 1, global::BLASTER, global::RAILGUN, true},
        {global::HITSCAN_SHOT, 1, global::BLASTER, global::RAILGUN, false},
        {global::HITSCAN_SHOT, 0, global::MACHINEGUN, global::MINES, false},
        {global::HITSCAN_SHOT, 0, global::BLASTER, global::RAILGUN, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.primary_flag << " " << r.primary << " " << r.secondary);
        line_up(ship(1), ship(2), CVector(60, 40), r.primary, r.secondary);
        const std::size_t particles_before = particles.size();
        CNetworkAction* a = aged(r.kind, 1, 0);
        a->primary = r.primary_flag;
        a->pos = ship(1)->pos;
        global::incoming_actions.push(a);
        processIncomingActions();
        std::vector<CNetworkAction> out = take_outgoing();
        int echoes = 0;
        for (const CNetworkAction& e : out) echoes += e.action_type != global::INPUT_ACTION && e.num == 1;
        EXPECT_EQ(echoes, r.echoed ? 1 : 0);
        if (r.kind == global::REGULAR_SHOT) {
            EXPECT_EQ(particles.size() > particles_before, r.echoed);
        } else {
            EXPECT_EQ(ship(2)->health < 100, r.echoed);
        }
    }
}

TEST_F(HostActions, ARayTakesItsChargeAndIsTracedFromWhereTheShooterStood) {
    start(true);
    // The ion converger's damage follows the charge the client released
    // (the trigger held for the steps it takes).
    for (int charge : {800, 400}) {
        line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
        global::incoming_actions.push(aged(global::INPUT_ACTION, 1, charge / 10 + 1));
        global::incoming_actions.top()->flags = BIT_PRIMARY;
        global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 0));
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, 0);
        a->primary = 1;
        a->flags = static_cast<uint16_t>(charge);
        a->pos = ship(1)->pos;
        global::incoming_actions.push(a);
        processIncomingActions();
        EXPECT_EQ(ship(2)->health, 100 - charge / 20) << charge;
        std::vector<CNetworkAction> out = take_outgoing();
        // The echoes of the two inputs, then the ray's.
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out.back().action_type, global::HITSCAN_SHOT_PLAYER);
        EXPECT_EQ(out.back().target, 2);
        EXPECT_EQ(out.back().flags, charge);
    }

    // The shooter stood in line with the target until a step ago; it stands
    // 30 units aside now. Ages 0, 1 and beyond the history (the ship was not
    // in play then: the ray is refused).
    struct Row {
        int age;
        bool hit;
        bool echoed = true;
    };
    for (const Row& r : std::vector<Row>{{0, false}, {1, true}, {5, true}, {60, false, false}}) {
        SCOPED_TRACE(r.age);
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        CPlayerPos in_line;
        in_line.pos = ship(1)->pos;
        CPlayerPos target_at;
        target_at.pos = ship(2)->pos;
        for (int i = 0; i < 5; ++i) {
            global::players[1].past_positions.push_back(in_line);
            global::players[2].past_positions.push_back(target_at);
        }
        ship(1)->pos = CVector(90, 40);
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, r.age);
        a->primary = 1;
        a->pos = r.age == 0 ? ship(1)->pos : in_line.pos;
        global::incoming_actions.push(a);
        processIncomingActions();
        std::vector<CNetworkAction> out = take_outgoing();
        EXPECT_EQ(ship(2)->health < 100, r.hit);
        ASSERT_EQ(out.size(), r.echoed ? 1u : 0u);
        if (r.echoed) {
            EXPECT_EQ(out.front().action_type, r.hit ? global::HITSCAN_SHOT_PLAYER : global::HITSCAN_SHOT_POSITION);
        }
    }
}

// The player's game sends a ray with the heading its ship had as the step
// began, stamped with the step it fired in: in a turn, a step's turn behind
// the host's copy at that stamp, which the check allows. The host traces the
// ray along that heading, but its copy flies on as it flew: through a turn
// with the gun held, at any lateness of the rays, each ray acts and leaves
// the copy exactly where it was.
TEST_F(HostActions, RaysOfAGunHeldThroughATurnLeaveTheHostsCopyTurningAsItWas) {
    start(true);
    slot_1_flown_by_its_player();
    CPlayer* p = ship(1);
    const auto& history = global::players[1].past_positions;
    for (const int late : {0, 4}) {
        SCOPED_TRACE(late);
        p->primary = global::weapons_pri[global::MACHINEGUN];
        p->pos = CVector(60, 40);
        p->vel = CVector(0, 0);
        p->set_ang_pos(0.0f);
        p->set_ang_vel(0.0f);
        global::players[1].past_positions.clear();
        restart_periodic_clock();
        CNetworkAction* in = aged(global::INPUT_ACTION, 1, 0);
        in->flags = BIT_LEFT | BIT_PRIMARY;
        global::incoming_actions.push(in);
        processIncomingActions();
        take_outgoing();
        const CPullFigures before = pull_figures(1);
        int acted = 0;
        for (int step = 1; step <= 60; ++step) {
            ASSERT_EQ(runner_->run(1), "");
            if (step % 10 != 0) {
                processIncomingActions();
                continue;
            }
            // Fired `late` steps ago, with the heading the ship had as the
            // step before began.
            const CPlayerPos& fired = history[static_cast<std::size_t>(late)];
            push_ray(late, 0, fired.pos, fired.ang);
            const float heading = p->get_ang_pos();
            const float spin = p->get_ang_vel();
            const CVector at = p->pos;
            processIncomingActions();
            acted += rays_acted();
            EXPECT_FLOAT_EQ(p->get_ang_pos(), heading) << "step " << step;
            EXPECT_FLOAT_EQ(p->get_ang_vel(), spin) << "step " << step;
            EXPECT_FLOAT_EQ(p->pos.x, at.x) << "step " << step;
            EXPECT_FLOAT_EQ(p->pos.y, at.y) << "step " << step;
        }
        EXPECT_GT(p->get_ang_vel(), 0.05f);  // turning all along
        EXPECT_EQ(acted, 6);
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.acted - before.acted, 6u);
        EXPECT_EQ(after.refused - before.refused, 0u);
        EXPECT_EQ(after.dropped - before.dropped, 0u);
        global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 0));
        processIncomingActions();
        take_outgoing();
    }
}

// A shot acts at its stamp's step as far back as its reach allows: 100
// steps (and half the round trip, 0 here), however long the slot went
// unheard meanwhile. Beyond that it is ruled on as from the oldest step the
// reach allows. One stamped over 300 steps back is dropped: the host's
// records no longer reach back to its stamp.
TEST_F(HostActions, LateShotsAreLaunchedUpToThreeSecondsLateWhenTheLinkShowedTheLateness) {
    start(true);
    struct Row {
        int age;
        int silence;  // the slot was unheard this long before the shot came (0: heard all along)
        bool launched;
    };
    for (const Row& r : std::vector<Row>{
             {0, 0, true}, {10, 0, true}, {100, 0, true}, {101, 0, true}, {300, 0, true}, {301, 0, false},
             {300, 400, true}, {301, 400, false}}) {
        SCOPED_TRACE(testing::Message() << r.age << " " << r.silence);
        while (clock_value() < 1000) tick();
        line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(1)->set_ang_pos(0.5f);
        ship(2)->pos = CVector(140, 100);
        if (r.silence != 0) {
            heard_after_silence(1, r.silence);
        }
        const std::size_t before = particles.size();
        CNetworkAction* a = aged(global::REGULAR_SHOT, 1, r.age);
        a->primary = 1;
        a->pos = CVector(61, 41);
        a->ang_pos = 0.5f;
        global::incoming_actions.push(a);
        processIncomingActions();
        std::vector<CNetworkAction> out = take_outgoing();
        int echoes = 0;
        for (const CNetworkAction& e : out) {
            if (e.action_type != global::REGULAR_SHOT) continue;
            ++echoes;
            EXPECT_FLOAT_EQ(e.pos.x, 61.0f);
            EXPECT_FLOAT_EQ(e.ang_pos, 0.5f);
            EXPECT_EQ(e.primary, 1);
        }
        EXPECT_EQ(echoes, r.launched ? 1 : 0);
        EXPECT_EQ(particles.size() > before, r.launched);
    }
}

TEST_F(HostActions, AShotIsRuledOnByTheHostsCopyOfTheShipAtTheShotsTime) {
    start(true);
    CPlayerWrap& slot = global::players[1];
    struct Row {
        const char* what;
        int age;
        CVector off;       // from where the host had the ship at the shot's time
        int out_for;       // the ship went out of play this many steps before now (0: in play)
        bool launched;
        int late_input = 0;  // an input this late came first (0: none)
        int silence = 0;     // nothing was heard from the slot for this long before the late action
        int unheard = 0;     // the player's newest word from the host was this much older than the shot
        // Dropped without counting against the player, and why (none:
        // launched, or refused).
        std::optional<CDrop> dropped = std::nullopt;
    };
    const std::vector<Row> rows = {
        {"from where the ship was, 40 steps ago", 40, CVector(0, 0), 0, true},
        {"15 units off", 40, CVector(9, 12), 0, true},
        {"25 units off", 40, CVector(15, 20), 0, false},
        {"where the ship is now, 40 steps later", 40, CVector(0, 0), 0, false},
        // Life is judged at the stamp: a shot fired before the ship went
        // down flies, ruled on however late; one fired after never does
        // (beyond the few steps the player's clock may run ahead), but
        // before the player could know it is held against no one.
        {"fired 10 steps before the ship went down, ruled on after", 40, CVector(0, 0), 30, true},
        {"fired 3 steps after the ship went down (the clock's tolerance)", 27, CVector(0, 0), 30, true},
        {"fired 20 steps after the ship went down, before the word reached the client", 10, CVector(0, 0), 30, false,
         0, 0, 25, CDrop::unheard_end},
        // Once the player's game could have taken the word in (its link
        // acknowledged it half a second before), a shot from the wreck is
        // refused; before that it is dropped, and held against no one.
        {"fired 60 steps after the ship went down, once the word had reached the client", 10, CVector(0, 0), 70,
         false},
        {"fired 20 steps after the ship went down, as the word reached the client", 10, CVector(0, 0), 30, false, 0,
         0, 0, CDrop::unheard_end},
        {"from a ship down for four seconds", 0, CVector(0, 0), 400, false},
        {"from a ship waiting to spawn for four seconds", 0, CVector(0, 0), -400, false},
        // A link that held the slot's input back beyond the history: the
        // views part by up to 1.2 units a step, and a shot as far off is
        // dropped without counting against the player. A shot flies only
        // from within 20 units of the host's copy.
        {"85 units off, after an input 160 steps late", 40, CVector(51, 68), 0, false, 160, 160, 0, CDrop::late_controls},
        {"100 units off, after an input 160 steps late", 40, CVector(60, 80), 0, false, 160, 160},
        {"45 units off, after two inputs 110 steps late", 40, CVector(27, 36), 0, false, 110, 110},
        {"300 units off, after an input lost 4 s late", 40, CVector(180, 240), 0, false, 400, 400, 0, CDrop::late_controls},
        // Beyond what the lateness excuses, fired before the host's word
        // that its copy flew without those controls could reach the player:
        // dropped, and no mark against the player either.
        // An input 4 s late acts at the oldest step the reach allows: the
        // copies parted for 300 steps, 360 units at most.
        {"500 units off, after an input 4 s late", 40, CVector(300, 400), 0, false, 400, 400},
        {"itself 130 steps late, 55 units off the oldest step", 130, CVector(33, 44), 0, false, 0, 130, 0, CDrop::cut},
        {"itself 130 steps late, 15 units off the oldest step", 130, CVector(9, 12), 0, true, 0, 130},
        // What the reach cut off is never held against the player.
        {"itself 130 steps late, 60 units off the oldest step", 130, CVector(36, 48), 0, false, 0, 130, 0, CDrop::cut},
        // Lateness is the client's word: it counts no further than a silence
        // the host heard.
        {"85 units off, after an input 160 steps late from a slot silent for 30 steps", 40, CVector(51, 68), 0, false,
         160, 30},
        // An input that claims to be 400 steps late from a slot heard all
        // along acts 100 steps back: nothing parted the ship from the player's.
        {"100 units off, after an input 400 steps late from a slot heard all along", 40, CVector(60, 80), 0, false,
         400},
        {"100 units off, fired once the word of an input 400 steps late reached the player", 0, CVector(60, 80), 0,
         false, 400},
        {"itself 130 steps late, 55 units off, from a slot heard all along", 130, CVector(33, 44), 0, false, 0, 0, 0,
         CDrop::cut},
        // The host's words held back on the way to the player for longer
        // than a round trip and 10 steps: its ship flew on its own
        // meanwhile, and a shot off it is dropped, but not held against it.
        {"15 units off, from a player 70 steps without news", 40, CVector(9, 12), 0, true, 0, 0, 70},
        {"100 units off, from a player 70 steps without news", 40, CVector(60, 80), 0, false, 0, 0, 70, CDrop::parted},
        {"25 units off, from a player 10 steps without news", 40, CVector(15, 20), 0, false, 0, 0, 10},
        // A player who could not know yet that its ship went down.
        {"from a ship down for four seconds, before the word reached the player", 0, CVector(0, 0), 400, false, 0,
         0, 450, CDrop::unheard_end},
        {"from a ship waiting for four seconds, before the word reached the player", 0, CVector(0, 0), -400, false,
         0, 0, 450, CDrop::unheard_end},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        restart_periodic_clock();
        slot.past_positions.clear();
        // Slot 1 flew one unit a step along x for the last 100 steps.
        for (int i = 99; i >= 0; --i) {
            CPlayerPos p;
            p.pos = CVector(60 - static_cast<float>(i + 1), 40);
            slot.past_positions.push_back(p);
        }
        std::reverse(slot.past_positions.begin(), slot.past_positions.end());
        if (r.out_for != 0) {
            // The host saw the ship in play, then out of it for that long.
            processIncomingActions();
            ship(1)->destroyed = true;
            ship(1)->waiting_for_spawn = r.out_for < 0;
            for (int i = 0; i < std::abs(r.out_for); ++i) {
                tick();
                processIncomingActions();
            }
            take_outgoing();
        }
        if (r.silence != 0) {
            // Heard from, then nothing for that long, then the late action.
            const int now = clock_value();
            global::level.time_seconds = (now - r.silence) / 100;
            global::level.time_ticks = (now - r.silence) % 100;
            note_heard(1);
            global::level.time_seconds = now / 100;
            global::level.time_ticks = now % 100;
            note_heard(1);
        }
        if (r.late_input != 0) {
            // (Lateness does not add up: two inputs late by 10 steps are 10 steps late.)
            global::incoming_actions.push(aged(global::INPUT_ACTION, 1, r.late_input));
            if (r.late_input == 110) global::incoming_actions.push(aged(global::INPUT_ACTION, 1, r.late_input));
            processIncomingActions();
            take_outgoing();
        }
        if (r.unheard != 0) {
            // The newest word the player had at the shot's time went out
            // that long before it; the one after it is still on the way.
            const int shot_at = clock_value() - r.age;
            slot_records[1].delivery.sent(1, shot_at - r.unheard);
            slot_records[1].delivery.unacknowledged_from(std::nullopt, shot_at - r.unheard);
            slot_records[1].delivery.sent(2, shot_at - r.unheard + 1);
        }
        const std::size_t entry = std::min<std::size_t>(static_cast<std::size_t>(std::max(r.age - 1, 0)), 99);
        const CVector was = r.age == 0 ? ship(1)->pos : slot.past_positions[entry].pos;
        const std::size_t before = particles.size();
        CNetworkAction* a = aged(global::REGULAR_SHOT, 1, r.age);
        a->primary = 1;
        a->pos = (std::string(r.what).rfind("where the ship is now", 0) == 0 ? ship(1)->pos : was) + r.off;
        // Neither the rate nor the ammunition is the host's to judge.
        ship(1)->primary.ammo = 0;
        ship(1)->primary.counter = 50;
        const CPullFigures was_booked = pull_figures(1);
        global::incoming_actions.push(a);
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::REGULAR_SHOT;
        EXPECT_EQ(echoes, r.launched ? 1 : 0);
        EXPECT_EQ(particles.size() > before, r.launched);
        // Booked once, under its own reason and no other.
        const CPullFigures booked = pull_figures(1);
        EXPECT_EQ(booked.acted - was_booked.acted, r.launched ? 1u : 0u);
        EXPECT_EQ(booked.refused - was_booked.refused, r.launched || r.dropped ? 0u : 1u);
        for (int k = 0; k < drop_kinds; ++k)
            EXPECT_EQ(booked.dropped_by[k] - was_booked.dropped_by[k], r.dropped && static_cast<int>(*r.dropped) == k ? 1u : 0u)
                << drop_name(static_cast<CDrop>(k));
        ship(1)->destroyed = ship(1)->waiting_for_spawn = false;
    }
}

// The echoes of slot 1's controls among what the host sends out now, each
// checked to tell the ship's present state `now`, stamped at the clock.
int present_state_echoes(const CPlayer& now) {
    int told = 0;
    for (const CNetworkAction& e : take_outgoing()) {
        if (e.action_type != global::INPUT_ACTION || e.num != 1) continue;
        ++told;
        EXPECT_FLOAT_EQ(e.pos.x, now.pos.x);
        EXPECT_FLOAT_EQ(e.pos.y, now.pos.y);
        EXPECT_FLOAT_EQ(e.ang_pos, now.get_ang_pos());
        EXPECT_EQ(stamp_value(e.seconds, e.ticks), clock_value());
    }
    return told;
}

// A rocket the player's game fired and the host dropped went off beside
// the player's copy of the ship, and its blast may have pushed that copy
// where the host's stayed: the host tells the player its ship's present
// state at once, and a shot from off its copy stamped before the player
// could have taken that word in is dropped, held against no one. A shot
// of a weapon that blasts nothing, dropped, parts nothing: one from off
// the ship after it is refused. Once the player had the word, so is one
// after the rocket.
TEST_F(HostActions, ADroppedRocketTellsThePlayerWhereItsShipIsAndExcusesTheShotsBeforeItHeard) {
    start(true);
    CPlayerWrap& slot = global::players[1];
    struct Row {
        const char* what;
        bool primary;      // the dropped pull: the primary's plasma, or the secondary's rocket
        int after;         // steps from the drop to the far shot's stamp
        int told;          // the ship's states told the player at once (0 or 1)
        std::optional<CDrop> far;  // what came of the far shot (none: refused)
    };
    const Row rows[] = {
        {"a rocket, the far shot 10 steps after", false, 10, 1, CDrop::parted},
        {"plasma, the far shot 10 steps after", true, 10, 0, std::nullopt},
        {"a rocket, the far shot once the player had the word", false, 60, 1, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        restart_periodic_clock();
        slot.past_positions.clear();
        for (int i = 0; i < 100; ++i) {
            CPlayerPos p;
            p.pos = CVector(60 - static_cast<float>(i + 1), 40);
            slot.past_positions.push_back(p);
        }
        ship(1)->primary.counter = 50;
        // 130 steps late, from 60 units off the oldest step its reach
        // allows: the reach cuts it off, and it is dropped.
        const CPullFigures was = pull_figures(1);
        CNetworkAction* pull = aged(global::REGULAR_SHOT, 1, 130);
        pull->primary = r.primary ? 1 : 0;
        pull->pos = slot.past_positions.back().pos + CVector(36, 48);
        global::incoming_actions.push(pull);
        processIncomingActions();
        EXPECT_EQ(pull_figures(1).of(CDrop::cut) - was.of(CDrop::cut), 1u);
        EXPECT_EQ(present_state_echoes(*ship(1)), r.told);
        for (int i = 0; i < r.after; ++i) {
            tick();
            processIncomingActions();
        }
        take_outgoing();
        // A plasma shot stamped now, 30 units off the host's copy.
        const CPullFigures before = pull_figures(1);
        CNetworkAction* far = aged(global::REGULAR_SHOT, 1, 0);
        far->primary = 1;
        far->pos = ship(1)->pos + CVector(18, 24);
        global::incoming_actions.push(far);
        processIncomingActions();
        take_outgoing();
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.acted - before.acted, 0u);
        EXPECT_EQ(after.refused - before.refused, r.far ? 0u : 1u);
        if (r.far) {
            EXPECT_EQ(after.of(*r.far) - before.of(*r.far), 1u);
        }
    }
}

// A ray headed a little off the host's copy comes from a copy whose spin
// parted from it (a collision the two took apart): it is dropped, and the
// echo at the end of the step tells the player its ship's present state.
// A ray from off the host's copy stamped before the player could have
// taken that word in is dropped too, held against no one; once the player
// had the word, one headed far off is refused.
TEST_F(HostActions, ARayFromACopyApartTellsThePlayerWhereItsShipIsAndExcusesTheRaysBeforeItHeard) {
    start(true);
    struct Row {
        const char* what;
        int after;                  // steps from the first ray to the far one's stamp
        std::optional<CDrop> far;   // what came of the far ray (none: refused)
    };
    const Row rows[] = {
        {"the far ray 10 steps after", 10, CDrop::parted},
        {"the far ray once the player had the word", 60, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        for (int i = 0; i < 100; ++i) tick();
        processIncomingActions();
        take_outgoing();
        const auto ray = [&](float turned) {
            CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, 0);
            a->primary = 1;
            a->pos = ship(1)->pos;
            a->ang_pos = ship(1)->get_ang_pos() + turned;
            global::incoming_actions.push(a);
            processIncomingActions();
        };
        const CPullFigures was = pull_figures(1);
        ship(1)->primary.counter = 0;
        ray(0.3f);
        EXPECT_EQ(pull_figures(1).of(CDrop::parted) - was.of(CDrop::parted), 1u);
        EXPECT_EQ(present_state_echoes(*ship(1)), 1);
        for (int i = 0; i < r.after; ++i) {
            tick();
            processIncomingActions();
        }
        take_outgoing();
        const CPullFigures before = pull_figures(1);
        ship(1)->primary.counter = 0;
        ray(1.5f);
        take_outgoing();
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.acted - before.acted, 0u);
        EXPECT_EQ(after.of(CRefusal::headed_otherwise) - before.of(CRefusal::headed_otherwise), r.far ? 0u : 1u);
        if (r.far) {
            EXPECT_EQ(after.of(*r.far) - before.of(*r.far), 1u);
        }
    }
}

// Other slots crowd the host's replays each step, and an honest slot sends
// one input a step: its input acts in its own step, every step, and none
// waits. Each slot with actions waiting first takes its part of the budget;
// a ray that does not act costs its ruling only. Fourteen crowding slots
// each replaying 100 steps an input ask twice the budget in one round of
// turns: without the parts the honest slot's turn would come after the
// budget was spent in every other step.
TEST_F(HostActions, AnHonestSlotsInputActsInItsStepHoweverTheOtherSlotsCrowdTheReplays) {
    struct Row {
        const char* crowd;
        int slots;  // crowding slots, from slot 2 on
        int kind;   // what each sends, 150 steps back, 5 a step
        bool far_off;
        int spent;  // ship-steps replayed in the last step
    };
    start(true, 16);
    take_outgoing();
    // (All the rays ruled on each step, 1 each, and the input 3 steps back;
    // of the inputs, each slot's part and one more in turn. Six slots' parts
    // of 100 take one input each; fourteen slots' parts of 46 take none, and
    // the turns take seven inputs of 100.)
    const Row rows[] = {
        {"six slots' rays from 100 units off their ships, refused", 6, global::HITSCAN_SHOT, true, 30 + 3},
        {"six slots' inputs, each replayed 100 steps", 6, global::INPUT_ACTION, false, 3 + 6 * 100 + 100},
        {"fourteen slots' rays from 100 units off their ships, refused", 14, global::HITSCAN_SHOT, true, 70 + 3},
        {"fourteen slots' inputs, each replayed 100 steps", 14, global::INPUT_ACTION, false, 3 + 7 * 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.crowd);
        restart_periodic_clock();
        int late_steps = 0;
        for (int step = 0; step < 40; ++step) {
            tick();
            for (int s = 2; s < 2 + r.slots; ++s)
                for (int i = 0; i < 5; ++i) {
                    CNetworkAction* a = aged(r.kind, s, 150);
                    a->primary = 1;
                    a->pos = ship(s)->pos + (r.far_off ? CVector(100, 0) : CVector(0, 0));
                    a->ang_pos = ship(s)->get_ang_pos();
                    global::incoming_actions.push(a);
                }
            global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 3));
            processIncomingActions();
            int mine = 0;
            for (const CNetworkAction& e : take_outgoing()) mine += e.action_type == global::INPUT_ACTION && e.num == 1;
            late_steps += mine != 1;
        }
        EXPECT_EQ(late_steps, 0);
        EXPECT_EQ(replay_figures().last, r.spent);
        EXPECT_EQ(slot_records[1].lane.size(), 0u);
        EXPECT_EQ(refusals.total(1), 0u);
    }
}

// Actions too old for the host's records to rule on still spend the
// slot's share: with 100 actions of it left, of 300 rays stamped 400 steps
// back in one step the last 200 are beyond the share and refused as
// messages. (Every one is booked as dropped for its age: none could have
// acted.)
TEST_F(HostActions, ActionsTooOldToActSpendTheShare) {
    start(true);
    line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
    while (clock_value() < 1000) tick();
    processIncomingActions();
    take_outgoing();
    const CPullFigures was = pull_figures(1);
    const uint64_t messages = refusals.total(1);
    slot_records[1].action_budget = 100;
    for (int i = 0; i < 300; ++i) push_ray(400, 0, ship(1)->pos, ship(1)->get_ang_pos());
    processIncomingActions();
    take_outgoing();
    const CPullFigures now = pull_figures(1);
    EXPECT_EQ(now.of(CDrop::cut) - was.of(CDrop::cut), 300u);
    EXPECT_EQ(refusals.total(1) - messages, 200u);
    EXPECT_EQ(now.acted, was.acted);
}

// A converger back in play with its trigger let go since, and whose link
// acknowledged the host's word of the return 95 steps late: the host keeps a
// reckoning of the weapon for each of the 151 steps its player's game may
// have taken the return in at, and a ray that none gives the charge of is
// tried on every one and refused. Such a ruling costs the budget its ship-step
// and two more for its 151 reckonings: of 600 such rays that come in one step
// the host rules on 234 (702 ship-steps), and the rest wait for the next
// steps, where each is ruled on the same.
TEST_F(HostActions, ARayTriedOnEveryReckoningOfTheConvergerCostsTheBudgetForThem) {
    start(true);
    slot_1_flown_by_its_player();
    CPlayer* p = ship(1);
    give_weapons(*p, global::CHARGER, global::RAILGUN);
    const auto step = [&] {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    };
    runner_->kill(1);
    while (!p->waiting_for_spawn && !HasFatalFailure()) step();
    // Asked back during the countdown, once the word of the end had reached
    // the player a second before, and let go of the trigger.
    for (int i = 0; i < 150 && !HasFatalFailure(); ++i) step();
    push_input(0, true);
    step();
    push_input(0, false);
    step();
    while (p->waiting_for_spawn && !HasFatalFailure()) step();
    ASSERT_FALSE(HasFatalFailure());
    const int back = slot_records[1].life.changes.front().clock;
    CDelivery& link = slot_records[1].delivery;
    for (uint16_t packet = 0; clock_value() < back + 160; ++packet) {
        link.sent(packet, clock_value());
        if (clock_value() == back + 95) link.unacknowledged_from(std::nullopt, clock_value());
        step();
        ASSERT_FALSE(HasFatalFailure());
    }
    const CChargeRecord& record = slot_records[1].charge;
    ASSERT_EQ(record.reckonings(), 151u);
    ASSERT_EQ(slot_records[1].action_budget, trust::action_burst);
    take_outgoing();
    const CPullFigures was = pull_figures(1);
    const uint64_t tried = record.work().tried;
    for (int i = 0; i < 600; ++i) push_ray(0, 500, p->pos, p->get_ang_pos());
    processIncomingActions();
    EXPECT_EQ(pull_figures(1).of(CRefusal::charge_not_built) - was.of(CRefusal::charge_not_built), 234u);
    EXPECT_EQ(record.work().tried - tried, 234u * 151u);
    EXPECT_EQ(replay_figures().last, 702);
    EXPECT_EQ(replay_figures().waiting, 366u);
    // Ruled on 234 a step, every one of them is refused for its charge.
    for (int i = 0; i < 3; ++i) step();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(replay_figures().waiting, 0u);
    EXPECT_EQ(replay_figures().most, 702);
    const CPullFigures now = pull_figures(1);
    EXPECT_EQ(now.of(CRefusal::charge_not_built) - was.of(CRefusal::charge_not_built), 600u);
    EXPECT_EQ(now.refused - was.refused, 600u);
    EXPECT_EQ(now.dropped, was.dropped);
    EXPECT_EQ(now.acted, was.acted);
    EXPECT_EQ(record.work().tried - tried, 600u * 151u);
}

TEST_F(HostActions, ASlotGetsThroughAFewActionsAStepAfterABurst) {
    start(true);
    take_outgoing();
    // A burst as a held-back link delivers it, 590 inputs 50 steps late
    // (within the slot's share of 600 and the lane's bound), and 5 inputs
    // of another slot in the same step. The host replays 700 ship-steps a
    // step at most, taking the slots in turn: the other slot's 5 (3 steps
    // each) and 14 of the burst act at once.
    ASSERT_EQ(trust::action_burst, 600);
    for (int i = 0; i < 590; ++i) {
        CNetworkAction* a = aged(global::INPUT_ACTION, 1, 50);
        a->flags = i % 2 ? BIT_LEFT : BIT_RIGHT;
        global::incoming_actions.push(a);
    }
    for (int i = 0; i < 5; ++i) global::incoming_actions.push(aged(global::INPUT_ACTION, 2, 3));
    processIncomingActions();
    EXPECT_TRUE(global::incoming_actions.empty());
    auto echoes_of = [](const std::vector<CNetworkAction>& out, int slot) {
        int n = 0;
        for (const CNetworkAction& e : out) n += e.action_type == global::INPUT_ACTION && e.num == slot;
        return n;
    };
    std::vector<CNetworkAction> first = take_outgoing();
    EXPECT_EQ(echoes_of(first, 2), 5);
    ASSERT_EQ(replay_budget, 700);
    EXPECT_EQ(echoes_of(first, 1), 14);
    EXPECT_EQ(replay_figures().most, 5 * 3 + 14 * 50);
    EXPECT_EQ(replay_figures().waiting, 576u);
    // The rest wait for the next steps, 700 ship-steps a step (and the
    // action that crosses the mark), and all act: none is refused or let go.
    int steps = 0;
    while (replay_figures().waiting > 0 && steps < 100) {
        tick();
        ++steps;
        processIncomingActions();
        take_outgoing();
    }
    EXPECT_EQ(replay_figures().waiting, 0u);
    EXPECT_GE(steps, 40);
    EXPECT_EQ(refusals.total(1), 0u);
    EXPECT_EQ(replay_figures().dropped, 0u);
    EXPECT_LT(replay_figures().most, replay_budget + 100);
    // A slot that goes on sending 10 a step spends what is left of its
    // share, then gets `actions_per_step` through each step and the rest
    // are refused; another slot has its own share.
    const uint64_t refused = refusals.total(1);
    int sent = 0, through = 0;
    for (int step = 0; step < 60; ++step) {
        tick();
        for (int i = 0; i < 10; ++i) {
            global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 3));
            if (i < 5) global::incoming_actions.push(aged(global::INPUT_ACTION, 2, 3));
        }
        sent += 10;
        processIncomingActions();
        int mine = 0, other = 0;
        for (const CNetworkAction& e : take_outgoing()) {
            if (e.action_type != global::INPUT_ACTION) continue;
            mine += e.num == 1;
            other += e.num == 2;
        }
        through += mine;
        EXPECT_EQ(other, 5) << step;
        if (step >= 50) {
            EXPECT_EQ(mine, 2) << step;  // two a step
        }
    }
    EXPECT_EQ(refusals.total(1) - refused, static_cast<uint64_t>(sent - through));
    EXPECT_GT(sent - through, 0);
}

// The host keeps of a slot's stamps only the lead that can still be the
// most of its window, one a step at most, however many messages came: a
// flood of stamped messages costs it no memory and no work per pull.
TEST_F(HostActions, ASlotKeepsAtMostOneLeadAStepItWasHeardIn) {
    start(true);
    const std::deque<std::pair<int, int>>& leads = slot_records[1].heard.leads;
    for (int i = 0; i < 1000; ++i) note_heard(1, clock_value() - 50 + i % 7);
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads.front().second, -44);
    // Leads falling step by step are each the most once the older go: the
    // window keeps them all, and its front is the most of the last 300 steps.
    for (int step = 0; step < 400; ++step) {
        tick();
        for (int i = 0; i < 10; ++i) note_heard(1, clock_value() - 60 - step - i);
    }
    EXPECT_EQ(leads.size(), static_cast<std::size_t>(trust::offset_window + 1));
    EXPECT_EQ(leads.front().second, -60 - (400 - 1 - trust::offset_window));
    // A rising lead leaves nothing older beside it.
    tick();
    note_heard(1, clock_value());
    EXPECT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads.front().second, 0);
}

// Every pull is booked once, where its ruling ends, under one reason: one
// stamped over 300 steps back is dropped as cut off and is no refusal of
// the slot's messages; one stamped far ahead of any player's clock is
// refused; one beyond the slot's share of a step, or beyond the actions
// that may wait for their turn, is dropped as crowded out.
TEST_F(HostActions, EveryPullIsBookedOnceWhereItsRulingEnds) {
    start(true);
    struct Row {
        const char* what;
        int age;
        std::optional<CDrop> dropped;
        std::optional<CRefusal> refused;
        bool message_refused;
        int budget = trust::action_burst;  // the slot's share left
        int waiting = 0;                   // inputs of the slot waiting, stamped a step after it
        float off = 0.0f;                  // units off the ship (20 are within a shot's reach)
        float turned = 0.0f;               // radians off the ship's heading
        bool late = false;                 // the slot's controls came 50 steps late just before
        bool ended = false;                // the ship went down 20 steps before, its player unaware
    };
    const std::vector<Row> rows = {
        {"301 steps old", 301, CDrop::cut, std::nullopt, false},
        {"101 steps ahead", -101, std::nullopt, CRefusal::far_ahead, true},
        {"beyond the slot's share", 10, CDrop::crowded, std::nullopt, true, 0},
        {"beyond the actions that may wait", 10, CDrop::crowded, std::nullopt, true, trust::action_burst, 600},
        {.what = "headed far off the ship", .age = 10, .dropped = std::nullopt, .refused = CRefusal::headed_otherwise,
         .message_refused = true, .turned = 1.5f},
        {.what = "off the ship as far as its late controls excuse", .age = 10, .dropped = CDrop::late_controls,
         .refused = std::nullopt, .message_refused = false, .off = 30.0f, .late = true},
        {.what = "after the ship's end, the player unaware", .age = 10, .dropped = CDrop::unheard_end,
         .refused = std::nullopt, .message_refused = false, .ended = true},
        // (Last: the host tells the player where its ship is, and excuses its
        // pulls until the player heard it.)
        {.what = "headed a little off the ship", .age = 10, .dropped = CDrop::parted, .refused = std::nullopt,
         .message_refused = false, .turned = 0.3f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        while (clock_value() < 1000) tick();
        processIncomingActions();
        take_outgoing();
        if (r.late) {
            slot_records[1].late.until = clock_value() + trust::late_excuse_steps;
            slot_records[1].late.reach = trust::late_parting * 50.0f;
        }
        if (r.ended) {
            ship(1)->destroyed = true;
            processIncomingActions();
            // The news of it went out, and the link acknowledged nothing since.
            slot_records[1].delivery.sent(slot_records[1].delivery.number_packet(), clock_value());
            for (int k = 0; k < 20; ++k) {
                tick();
                processIncomingActions();
            }
            take_outgoing();
        }
        slot_records[1].action_budget = r.budget;
        for (int i = 0; i < r.waiting; ++i) push_input(r.age - 1, false);
        const CPullFigures was = pull_figures(1);
        const uint64_t messages = refusals.total(1);
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, r.age);
        a->primary = 1;
        a->pos = ship(1)->pos + CVector(0, r.off);
        a->ang_pos = ship(1)->get_ang_pos() + r.turned;
        global::incoming_actions.push(a);
        processIncomingActions();
        while (replay_figures().waiting > 0) processIncomingActions();
        take_outgoing();
        const CPullFigures now = pull_figures(1);
        EXPECT_EQ(now.acted, was.acted);
        for (int k = 0; k < drop_kinds; ++k)
            EXPECT_EQ(now.dropped_by[k] - was.dropped_by[k], r.dropped && static_cast<int>(*r.dropped) == k ? 1u : 0u)
                << drop_name(static_cast<CDrop>(k));
        for (int k = 0; k < refusal_kinds; ++k)
            EXPECT_EQ(now.refused_by[k] - was.refused_by[k], r.refused && static_cast<int>(*r.refused) == k ? 1u : 0u)
                << refusal_name(static_cast<CRefusal>(k));
        EXPECT_EQ(refusals.total(1) > messages, r.message_refused);
        ship(1)->destroyed = false;
        slot_records[1].late = CLateControls{};
    }
}

// An honest client sends its controls each time they change: each step
// while it steers at the edge of a turn, and twice in a step when two keys
// change in one frame. A link that holds its traffic back delivers it in
// bursts. None of it is refused: 4,000 steps of such steering, 1.5 inputs a
// step (two keys at once every other step), each 50 steps' worth at once.
// (At one input a step the share, 600 at once, would run out after 1,200
// steps.)
TEST_F(HostActions, AClientWhoseControlsChangeEveryStepLosesNone) {
    start(true);
    while (clock_value() < 1000) tick();
    processIncomingActions();
    take_outgoing();
    const uint64_t messages = refusals.total(1);
    int sent = 0;
    for (int step = 0; step < 4000; ++step) {
        tick();
        if (step % 50 == 49) {
            for (int age = 49; age >= 0; --age) {
                const int at = step - age;
                const int inputs = at % 2 == 0 ? 2 : 1;
                for (int k = 0; k < inputs; ++k) {
                    CNetworkAction* a = aged(global::INPUT_ACTION, 1, age);
                    a->flags = (at + k) % 2 == 0 ? BIT_LEFT : BIT_RIGHT;
                    global::incoming_actions.push(a);
                    ++sent;
                }
            }
        }
        processIncomingActions();
        take_outgoing();
    }
    // The last burst takes its turns.
    for (int step = 0; step < 50 && replay_figures().waiting > 0; ++step) {
        tick();
        processIncomingActions();
        take_outgoing();
    }
    EXPECT_EQ(sent, 6000);
    EXPECT_EQ(replay_figures().waiting, 0u);
    EXPECT_EQ(refusals.total(1), messages);
}

// What the host heard from a slot belongs to the match clock it heard it
// by: a new match (/restart, /map) forgets it. Else a slot that stays
// silent until the new clock passes where the old one stood would count
// the steps between as a silence that excuses a shot from far off its ship.
TEST_F(HostActions, WhatWasHeardFromASlotIsForgottenWhenTheClockStartsAgain) {
    start(true);
    auto at_clock = [](int v) {
        global::level.time_seconds = static_cast<uint16_t>(v / 100);
        global::level.time_ticks = static_cast<uint8_t>(v % 100);
    };
    at_clock(1000);
    note_heard(1);
    processIncomingActions();
    at_clock(1001);
    note_heard(1);
    // A packet of the old match still unacknowledged.
    slot_records[1].delivery.sent(7, 1001);
    processIncomingActions();
    at_clock(0);  // the new match
    processIncomingActions();
    // What the player heard of the old match is forgotten with it: its
    // packets' clocks mean nothing on the new one.
    EXPECT_FALSE(slot_records[1].delivery.oldest_unheard().has_value());
    EXPECT_EQ(slot_records[1].delivery.newest_heard_by(0), 0);
    at_clock(2000);
    note_heard(1);
    processIncomingActions();
    take_outgoing();
    // An input 250 steps late acts at the oldest step the reach allows: the
    // copies parted for the steps the host heard nothing, none in this match.
    global::incoming_actions.push(aged(global::INPUT_ACTION, 1, 250));
    processIncomingActions();
    take_outgoing();
    const auto& history = global::players[1].past_positions;
    ASSERT_GE(history.size(), 40u);
    CNetworkAction* a = aged(global::REGULAR_SHOT, 1, 40);
    a->primary = 1;
    a->pos = history[39].pos + CVector(60, 0);
    ship(1)->primary = global::weapons_pri[global::BLASTER];
    const uint64_t refused = refused_shots(1);
    global::incoming_actions.push(a);
    processIncomingActions();
    EXPECT_EQ(refused_shots(1), refused + 1);
}

// A slot that changes hands: its new occupant has a full share of its own,
// whatever the last one spent.
// An Ion converger's ray carries no more charge than the host saw its
// trigger build: 10 a held step from the press (16 less 6 cooling), and 10
// more for each step the player's clock may have moved; and no less than a
// release discharges (100). Its damage is a twentieth of its charge.
TEST_F(HostActions, AConvergerRayCarriesNoMoreThanTheChargeTheHostSawBuilt) {
    start(true);
    struct Row {
        const char* what;
        int held;     // steps the trigger was held before the ray (-1: never pressed)
        int claimed;  // the ray's charge
        int damage;   // to the ship in front (0: refused)
    };
    const std::vector<Row> rows = {
        {"a full charge", 100, 1006, 50},
        {"ten held steps", 10, 100, 5},
        {"nine held steps: no discharge", 9, 90, 0},
        {"a small claim", 30, 80, 0},
        {"a claim of nothing", 30, 0, 0},
        {"never held", -1, 1100, 0},
        {"more than a full charge", 100, 1100, 0},
        {"50 over what 30 steps build, within the clock's 5 steps", 30, 350, 17},
        {"70 over", 30, 370, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
        for (int k = 0; k < 10; ++k) {
            processIncomingActions();
            tick();
        }
        const int ray_age = 3;
        if (r.held >= 0) {
            // Pressed; the release and its ray come `held` steps on (a full
            // charge goes off held, in its 100th step).
            global::incoming_actions.push(aged(global::INPUT_ACTION, 1, ray_age + r.held + (r.held < 100 ? 1 : 0)));
            global::incoming_actions.top()->flags = BIT_PRIMARY;
            if (r.held < 100) global::incoming_actions.push(aged(global::INPUT_ACTION, 1, ray_age));
        }
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, ray_age);
        a->primary = 1;
        a->flags = static_cast<uint16_t>(r.claimed);
        a->pos = ship(1)->pos;
        global::incoming_actions.push(a);
        const uint64_t refused = refused_shots(1);
        processIncomingActions();
        int rays = 0;
        for (const CNetworkAction& e : take_outgoing()) rays += e.action_type == global::HITSCAN_SHOT_PLAYER;
        EXPECT_EQ(rays, r.damage > 0 ? 1 : 0);
        EXPECT_EQ(ship(2)->health, 100 - r.damage);
        EXPECT_EQ(refused_shots(1) - refused, r.damage > 0 ? 0u : 1u);
    }
    // Six rays claiming nothing after a full one: none acts on the heat the
    // last one left.
    line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
    ship(1)->primary.overheat = 1000;
    const uint64_t refused = refused_shots(1);
    for (int i = 0; i < 6; ++i) {
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, 1);
        a->primary = 1;
        a->pos = ship(1)->pos;
        global::incoming_actions.push(a);
        processIncomingActions();
        tick();
    }
    take_outgoing();
    EXPECT_EQ(ship(2)->health, 100);
    EXPECT_EQ(refused_shots(1) - refused, 6u);
}

// A converger ray that never acts (here headed a little otherwise than the
// host's copy of the ship: the copies parted) still went off on the
// player's ship and emptied it: the host's record empties with it, and the
// charge cannot go off again in a second ray. (The host told the player
// where its ship is: the second ray, stamped before the player could have
// heard it, is dropped with the first.)
TEST_F(HostActions, AConvergerRayThatNeverActsStillEmptiesTheRecord) {
    start(true);
    line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
    for (int k = 0; k < 150; ++k) {
        processIncomingActions();
        tick();
    }
    take_outgoing();
    const CVector at = ship(1)->pos;
    const float heading = ship(1)->get_ang_pos();
    // (An input's fire acts from the step after its stamp.)
    push_input(61, true);
    push_ray(46, 150, at, heading + 0.3f);  // 15 held steps, let go
    push_input(46, false);
    push_ray(40, 110, at, heading);  // what would be left of it, had it not gone off
    const uint64_t refused = refused_shots(1);
    const CPullFigures before = pull_figures(1);
    processIncomingActions();
    EXPECT_EQ(rays_acted(), 0);
    EXPECT_EQ(ship(2)->health, 100);
    EXPECT_EQ(refused_shots(1) - refused, 0u);
    EXPECT_EQ(pull_figures(1).of(CDrop::parted) - before.of(CDrop::parted), 2u);  // turned: the copies parted
    EXPECT_EQ(pull_figures(1).acted - before.acted, 0u);
}

// The host tells the slot's player its clock at the clock value `at`: the
// first few replies after a welcome set the player's clock whole, those
// after move it by a few steps.
void tell_clock_at(int slot, int at) {
    const int now = clock_value();
    auto set = [](int v) {
        global::level.time_seconds = static_cast<uint16_t>(v / 100);
        global::level.time_ticks = static_cast<uint8_t>(v % 100);
    };
    set(at);
    note_clock_told(slot);
    set(now);
}

// A shot or ray points where its ship pointed: its heading, modulo a whole
// turn, lies within what the host's copy turned through over the few steps
// the player's clock may have moved around its stamp. The ship here turned
// 0.02 radians a step.
TEST_F(HostActions, AShotPointsWhereItsShipPointed) {
    start(true);
    processIncomingActions();
    struct Row {
        const char* what;
        float base;     // the ship's heading now
        float heading;  // the shot's, less the ship's at the shot's step
        bool acts;
        bool counted = true;  // when it does not act
    };
    const float step_turn = 0.02f;
    const std::vector<Row> rows = {
        {"as the ship pointed", 1.0f, 0.0f, true},
        {"as it pointed 4 steps later", 1.0f, -4 * step_turn, true},
        {"as it pointed 5 steps earlier", 1.0f, 5 * step_turn, true},
        // A little off, as two copies' spins part in a collision: it never
        // acts, but is not held against the player.
        {"as it pointed 8 steps earlier", 1.0f, 8 * step_turn, false, false},
        {"straight backwards", 1.0f, 3.14159f, false},
        {"a whole turn on", 1.0f, full_turn, true},
        {"a third of a turn off", 1.0f, 2.1f, false},
        {"across the turn's end", 6.2f, 0.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        ship(1)->set_ang_pos(r.base);
        // Entry k is k + 1 steps back: the ship turned towards smaller headings.
        for (int k = 0; k < 100; ++k) {
            CPlayerPos p;
            p.pos = ship(1)->pos;
            p.ang = std::fmod(r.base + step_turn * static_cast<float>(k + 1), full_turn);
            global::players[1].past_positions.push_back(p);
        }
        processIncomingActions();
        const std::size_t before = particles.size();
        const uint64_t refused = refused_shots(1);
        CNetworkAction* a = aged(global::REGULAR_SHOT, 1, 40);
        a->primary = 1;
        a->pos = ship(1)->pos;
        a->ang_pos = global::players[1].past_positions[39].ang + r.heading;
        global::incoming_actions.push(a);
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::REGULAR_SHOT;
        EXPECT_EQ(echoes, r.acts ? 1 : 0);
        EXPECT_EQ(particles.size() > before, r.acts);
        EXPECT_EQ(refused_shots(1) - refused, r.acts || !r.counted ? 0u : 1u);
    }

    // Three Bolt driver rays aimed straight backwards at a ship 30 units
    // behind: none hits, each is refused.
    line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::RAILGUN);
    ship(2)->pos = ship(1)->pos - CVector(0, 30);
    processIncomingActions();
    const uint64_t refused = refused_shots(1);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 60; ++k) {
            tick();
            processIncomingActions();
        }
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, 2);
        a->primary = 0;
        a->pos = ship(1)->pos;
        a->ang_pos = ship(1)->get_ang_pos() + 3.14159f;
        global::incoming_actions.push(a);
        processIncomingActions();
    }
    take_outgoing();
    EXPECT_EQ(ship(2)->health, 100);
    EXPECT_EQ(refused_shots(1) - refused, 3u);
}

// A shot's angle may be any finite float, and an honest one may be large: a
// ship keeps its spawn heading, the level's number of degrees, until it
// turns. It is judged along the direction it flies, the angle folded into
// one turn: from 2^23 on, either sign, an angle that points along the ship
// acts, and one that points 2.5 radians off it is refused, whatever the
// difference of the two large numbers would say.
TEST_F(HostActions, AShotsLargeAngleIsJudgedAlongTheDirectionItFlies) {
    start(true);
    processIncomingActions();
    const float heading = 5.4976f;
    // The first float from `from` on, away from zero, whose turn points
    // within 0.005 radians of `toward`.
    auto pointing = [](float from, float toward) {
        float a = from;
        for (int i = 0; i < 1000000; ++i) {
            if (std::fabs(std::remainder(fold_turn(a) - toward, full_turn)) < 0.005f) return a;
            a = std::nextafter(a, from < 0.0f ? -INFINITY : INFINITY);
        }
        return std::numeric_limits<float>::quiet_NaN();
    };
    struct Row {
        int kind;       // REGULAR_SHOT (the blaster's plasma) or HITSCAN_SHOT (the machine gun's ray)
        float from;     // where the search for the angle starts
        float off;      // where it points, less the ship's heading
        bool acts;
    };
    std::vector<Row> rows;
    for (const int kind : {global::REGULAR_SHOT, global::HITSCAN_SHOT})
        for (const float from : {8388608.0f, -8388608.0f, 67109568.0f, -67109568.0f, 1.0e9f, -3.0e12f})
            for (const float off : {0.0f, 2.5f}) rows.push_back({kind, from, off, off == 0.0f});
    for (const Row& r : rows) {
        const float ang = pointing(r.from, heading + r.off);
        SCOPED_TRACE(testing::Message() << (r.kind == global::REGULAR_SHOT ? "plasma" : "ray") << " at angle "
                                        << std::setprecision(12) << ang << ", " << r.off << " off");
        ASSERT_FALSE(std::isnan(ang));
        line_up(ship(1), ship(2), CVector(60, 40), r.kind == global::REGULAR_SHOT ? global::BLASTER : global::MACHINEGUN,
                global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        ship(1)->set_ang_pos(heading);
        CPlayerPos still;
        still.pos = ship(1)->pos;
        still.ang = heading;
        global::players[1].past_positions.assign(100, still);
        processIncomingActions();
        take_outgoing();
        const CPullFigures was = pull_figures(1);
        CNetworkAction* a = aged(r.kind, 1, 2);
        a->primary = 1;
        a->pos = ship(1)->pos;
        a->ang_pos = ang;
        global::incoming_actions.push(a);
        processIncomingActions();
        const CPullFigures now = pull_figures(1);
        EXPECT_EQ(now.acted - was.acted, r.acts ? 1u : 0u);
        EXPECT_EQ(now.of(CRefusal::headed_otherwise) - was.of(CRefusal::headed_otherwise), r.acts ? 0u : 1u);
        // What acts flies along the folded angle: the ray's echo ends on it.
        for (const CNetworkAction& e : take_outgoing()) {
            if (e.action_type != global::HITSCAN_SHOT_POSITION && e.action_type != global::HITSCAN_SHOT_PLAYER) continue;
            const CVector along = (CVector(e.pos.x, e.pos.y) - CVector(e.pos_alt.x, e.pos_alt.y)).norm();
            const CVector flies = CVector(0, 1).rotate(ang);
            EXPECT_NEAR(along.x, flies.x, 1e-3);
            EXPECT_NEAR(along.y, flies.y, 1e-3);
        }
    }
}

// An input stamped while the ship flew that comes once it went down finds a
// wreck that takes no controls: the host's copy flew its last steps without
// it. A shot from those steps headed as the player's copy then had it never
// acts, and is not held against the player; with no such input, or with one
// stamped after the ship's end, it is.
TEST_F(HostActions, AShotHeadedAsAnInputTheWreckNeverTookIsDroppedUncounted) {
    start(true);
    processIncomingActions();
    struct Row {
        const char* what;
        int slot;       // a ship of its own for each row
        int input_age;  // -1: no input came after the ship's end
        bool counted;
    };
    const std::vector<Row> rows = {
        {"no input came after the end", 1, -1, true},
        {"an input stamped before the end came after it", 2, 50, false},
        {"an input stamped after the end", 3, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int s = r.slot;
        line_up(ship(s), ship(s % 3 + 1), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(s % 3 + 1)->pos = CVector(140, 100);
        ship(s)->set_ang_pos(1.0f);
        // Entry k is k + 1 steps back: the ship turned towards smaller headings.
        for (int k = 0; k < 100; ++k) {
            CPlayerPos p;
            p.pos = ship(s)->pos;
            p.ang = 1.0f + 0.02f * static_cast<float>(k + 1);
            global::players[s].past_positions.push_back(p);
        }
        processIncomingActions();
        runner_->kill(s);
        processIncomingActions();  // the host notes the ship's end now
        ASSERT_TRUE(ship(s)->destroyed);
        if (r.input_age >= 0) {
            global::incoming_actions.push(aged(global::INPUT_ACTION, s, r.input_age));
            processIncomingActions();
        }
        take_outgoing();
        const std::size_t before = particles.size();
        const CPullFigures figures = pull_figures(s);
        CNetworkAction* a = aged(global::REGULAR_SHOT, s, 40);
        a->primary = 1;
        a->pos = ship(s)->pos;
        a->ang_pos = global::players[s].past_positions[39].ang + 1.0f;
        global::incoming_actions.push(a);
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::REGULAR_SHOT;
        EXPECT_EQ(echoes, 0);
        EXPECT_EQ(particles.size(), before);
        const CPullFigures after = pull_figures(s);
        EXPECT_EQ(after.refused - figures.refused, r.counted ? 1u : 0u);
        EXPECT_EQ(after.of(CRefusal::headed_otherwise) - figures.of(CRefusal::headed_otherwise), r.counted ? 1u : 0u);
        EXPECT_EQ(after.dropped - figures.dropped, r.counted ? 0u : 1u);
    }
}

// A batch of pulls cannot beat a weapon's rate: inside any window of W
// steps a slot's pulls of one weapon number at most (W + m) / rate + 1, m
// being what the host's replies may have moved the player's clock there.
TEST_F(HostActions, ABatchOfPullsCannotBeatTheWeaponsRate) {
    start(true);
    struct Row {
        const char* what;
        std::vector<std::vector<int>> batches;  // the rays' ages, each batch sent at once
        int moved_at = 0;   // a reply before the first batch told the clock that many steps back (0: none)
        bool whole = false; // a reply between the batches set the player's clock whole
        bool told = false;  // a reply between the batches moved it a few steps
        int acted;
        int heard_at = 0;   // the player acknowledged the reply that many steps back (0: at once)
        int whole_back = 0; // the reply that set the clock whole went out that many steps back
        int ping = 0;       // the player's round trip, ms
    };
    const std::vector<Row> rows = {
        // Twenty rays stamped 96, 91 ... 1 steps back.
        {"twenty machinegun rays 5 steps apart", {{96, 91, 86, 81, 76, 71, 66, 61, 56, 51, 46, 41, 36, 31, 26, 21, 16, 11, 6, 1}}, 0, false, false, 10},
        // An honest trigger held: a ray each 10 steps, one 5 steps after the
        // one before as a reply moved the clock back.
        {"held, the clock moved back between", {{90, 80, 70, 60, 55, 45, 35}}, 58, false, false, 7},
        {"held, 5 apart without a reply", {{90, 80, 70, 60, 55, 45, 35}}, 0, false, false, 6},
        // The reply went out 80 steps back, but the link held it back until
        // 58: it moved the clock between the rays 60 and 55 steps back.
        {"held, a reply the link held back moved the clock between", {{90, 80, 70, 60, 55, 45, 35}}, 80, false, false, 7, 58},
        // A reply taken whole moves the player's clock back by up to half a
        // round trip and a round trip, and a few steps (here 20): the rays
        // after it, stamped on the new clock 15 steps back, are spaced right
        // by it.
        {"after a reply that set the clock whole 15 steps back", {{90, 80, 70, 60}, {65, 55, 45}}, 0, true, false, 7, 0, 55, 100},
        {"after a reply taken whole that could not move it so far", {{90, 80, 70, 60}, {65, 55, 45}}, 0, true, false, 6, 0, 55},
        // No reply clears the record: rays stamped back between those it
        // took, further than the reply may have moved the clock, are refused.
        // The player took the reply in once it had sent the first batch, its
        // clock past 65 steps back (60, less what the replies before may have
        // moved it): the ray 65 back, 5 from the two beside it, may have come
        // with the reply's move between, and acts; those 75 and 85 back are
        // refused.
        {"stamped back after a reply that set the clock whole", {{90, 80, 70, 60}, {85, 75, 65}}, 0, true, false, 5},
        {"stamped back after a reply that moved it a little", {{90, 80, 70, 60}, {85, 75, 65}}, 0, false, true, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        processIncomingActions();
        for (int k = 0; k < 150; ++k) {
            tick();
            processIncomingActions();
        }
        // The replies after the welcome that set the clock whole.
        global::players[1].ping = static_cast<int16_t>(r.ping);
        for (int i = 0; i < 5; ++i) tell_clock_at(1, clock_value() - 140);
        slot_records[1].delivery.reset();
        if (r.moved_at != 0) tell_clock_at(1, clock_value() - r.moved_at);
        if (r.heard_at != 0) {
            slot_records[1].delivery.sent(1, clock_value() - r.moved_at);
            slot_records[1].delivery.unacknowledged_from(std::nullopt, clock_value() - r.heard_at);
        }
        take_outgoing();
        const uint64_t refused = refused_shots(1);
        std::size_t sent = 0;
        for (std::size_t b = 0; b < r.batches.size(); ++b) {
            if (b > 0 && r.whole) {
                slot_records[1].reckoning.replies = 0;  // as after a welcome: the next reply is taken whole
                tell_clock_at(1, clock_value() - r.whole_back);
            }
            if (b > 0 && r.told) note_clock_told(1);
            for (int age : r.batches[b]) {
                CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, age);
                note_heard(1, clock_value() - age);  // as it comes
                a->primary = 1;
                a->pos = ship(1)->pos;
                a->ang_pos = ship(1)->get_ang_pos();
                global::incoming_actions.push(a);
                ++sent;
            }
            // The replay budget spreads them over a few turns of the same step.
            do processIncomingActions();
            while (replay_figures().waiting > 0);
        }
        int acted = 0;
        for (const CNetworkAction& e : take_outgoing())
            acted += e.action_type == global::HITSCAN_SHOT_POSITION || e.action_type == global::HITSCAN_SHOT_PLAYER;
        EXPECT_EQ(acted, r.acted);
        EXPECT_EQ(refused_shots(1) - refused, sent - static_cast<std::size_t>(r.acted));
    }
}

// A word the host sent after a batch of pulls came moved none of their
// stamps: the player stamped them all before it could hear it, however long
// they waited for their turn here. Ten machinegun rays stamped in one step
// come at once; five are ruled, then the host tells the player's clock
// whole (a round trip of 400 ms lets it move 65 steps), then the other
// five are ruled: only the first of the ten acts. Five of the same stamp
// that came after the word are from a clock it moved, and act.
TEST_F(HostActions, AWordTheHostSentAfterPullsCameMovesNoneOfTheirStamps) {
    start(true);
    for (const bool came_after_the_word : {false, true}) {
        SCOPED_TRACE(came_after_the_word ? "the second five came after the word" : "all ten came before it");
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        for (int k = 0; k < 150; ++k) {
            tick();
            processIncomingActions();
        }
        global::players[1].ping = 400;
        for (int i = 0; i < 5; ++i) tell_clock_at(1, clock_value() - 140);
        slot_records[1].delivery.reset();
        take_outgoing();
        const int came = clock_value();
        const int stamp = came - 2;
        const auto rays = [&](int arrived) {
            for (int i = 0; i < 5; ++i) {
                CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, clock_value() - stamp);
                a->primary = 1;
                a->pos = ship(1)->pos;
                a->ang_pos = ship(1)->get_ang_pos();
                a->arrived = arrived;
                global::incoming_actions.push(a);
            }
            do processIncomingActions();
            while (replay_figures().waiting > 0);
        };
        const uint64_t refused = refused_shots(1);
        rays(came);
        EXPECT_EQ(rays_acted(), 1);
        tick();
        tick();
        slot_records[1].reckoning.replies = 0;  // as after a welcome: the reply is taken whole
        tell_clock_at(1, clock_value());
        ASSERT_TRUE(slot_records[1].reckoning.tells.back().whole);
        ASSERT_EQ(slot_records[1].reckoning.tells.back().move, 40 + 20 + trust::clock_move);
        tick();
        rays(came_after_the_word ? clock_value() : came);
        EXPECT_EQ(rays_acted(), came_after_the_word ? 5 : 0);
        EXPECT_EQ(refused_shots(1) - refused, came_after_the_word ? 4u : 9u);
    }
}

// The trigger of a converger whose ship went down before its inputs came
// still builds the charge: a ray stamped while the ship was in play, ruled
// after its end, carries what the player held.
TEST_F(HostActions, AConvergersTriggerCountsWhenItsInputsComeAfterTheShipsEnd) {
    start(true);
    runner_->set_script([](CPlayer& p, int, int) {
        p.left = p.right = p.forward = false;
        p.attacking_primary = p.attacking_secondary = false;
        p.handbrake = true;
    });
    line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
    for (int k = 0; k < 100; ++k) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    }
    take_outgoing();
    runner_->kill(1);
    processIncomingActions();
    ASSERT_TRUE(ship(1)->destroyed);
    ASSERT_GT(global::players[1].past_positions.size(), 20u);
    push_input(21, true);
    push_input(10, false);
    const CPlayerPos& then = global::players[1].past_positions.at(8);
    push_ray(9, 110, then.pos, then.ang);  // 11 held steps
    const uint64_t refused = refused_shots(1);
    const CPullFigures before = pull_figures(1);
    processIncomingActions();
    take_outgoing();
    EXPECT_EQ(refused_shots(1), refused);
    EXPECT_EQ(pull_figures(1).acted - before.acted, 1u);
}

// The converger's charge allows 10 for each step the player's clock may
// have moved while it built: a player that asked for the clock every second
// before its press gains nothing by it. Ten held steps build 100.
TEST_F(HostActions, TheConvergersClockAllowanceCountsOnlyTheMovesWhileItCharged) {
    start(true);
    line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
    struct Row {
        int claimed;
        bool acts;
    };
    for (const Row& r : {Row{150, true}, Row{200, false}, Row{400, false}}) {
        SCOPED_TRACE(r.claimed);
        for (int k = 0; k < 1000; ++k) tick();
        // The replies after the welcome that set the clock whole, then one
        // a second that each moved it, the last 100 steps before the press.
        slot_records[1].reckoning = CClockReckoning{};
        slot_records[1].reckoning.fresh = false;
        for (int i = 0; i < 5; ++i) tell_clock_at(1, clock_value() - 990);
        for (int back = 900; back >= 114; back -= 100) tell_clock_at(1, clock_value() - back);
        // (Eight replies, 40 steps, but together no further than a round
        // trip and a move: the player's estimates of the host's clock differ
        // by no more.)
        ASSERT_EQ(clock_moved_between(1, clock_value() - 903, clock_value() - 3), 5);
        slot_records[1].fire_weapon = -1;  // a cold converger
        push_input(14, true);
        push_input(3, false);
        push_ray(3, r.claimed, ship(1)->pos, ship(1)->get_ang_pos());
        const uint64_t refused = refused_shots(1);
        processIncomingActions();
        EXPECT_EQ(rays_acted(), r.acts ? 1 : 0);
        EXPECT_EQ(refused_shots(1) - refused, r.acts ? 0u : 1u);
    }
}

// A clock reply moves the player's clock when the player hears it: by the
// acknowledgement, however late the link brought it; one never
// acknowledged counts as heard 300 steps after it went out, no later.
TEST_F(HostActions, AClockReplyMovesThePlayersClockWhereItWasHeard) {
    start(true);
    for (int k = 0; k < 500; ++k) tick();
    const int now = clock_value();
    // (The reckoning lets the player's clock run no further ahead than the
    // host's here: the window's steps are the host's.)
    ASSERT_EQ(lead_cap(1), 0);
    struct Row {
        const char* what;
        int sent, acknowledged;  // steps back (acknowledged 0: never)
        int from, to;            // the window, steps back
        int moved;
    };
    const Row rows[] = {
        {"heard in the window", 200, 185, 190, 180, 5},
        {"heard before the window", 200, 198, 190, 180, 0},
        {"held back 150 steps by the link", 200, 50, 60, 50, 5},
        {"never heard, within 300 steps of it", 450, 0, 160, 150, 5},
        {"never heard, later than 300 steps after it", 450, 0, 100, 90, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CSlotRecord& record = slot_records[1];
        record.reckoning.tells.clear();
        record.reckoning.tells.push_back({now - r.sent, false, trust::clock_move});
        record.delivery.reset();
        record.delivery.sent(1, now - r.sent);
        if (r.acknowledged != 0) record.delivery.unacknowledged_from(std::nullopt, now - r.acknowledged);
        EXPECT_EQ(clock_moved_between(1, now - r.from, now - r.to), r.moved);
    }
    // Asking for the clock more often than once a second moves it no
    // further: a reply every 10 steps over 300 steps counts as one a second
    // (and one at either end). Nor do replies, each toward the host's clock
    // as the player estimates it, move it back further together than a
    // round trip (here 40 steps) and a move.
    global::players[1].ping = 400;
    CSlotRecord& record = slot_records[1];
    record.reckoning.tells.clear();
    record.delivery.reset();
    for (int back = 300; back > 0; back -= 10) {
        record.reckoning.tells.push_back({now - back, false, trust::clock_move});
        record.delivery.sent(1, now - back);
        record.delivery.unacknowledged_from(std::nullopt, now - back + 1);
    }
    EXPECT_EQ(clock_moved_between(1, now - 300, now), (3 + 2) * trust::clock_move);
    global::players[1].ping = 100;
    EXPECT_EQ(clock_moved_between(1, now - 300, now), 10 + trust::clock_move);
    global::players[1].ping = 0;
    EXPECT_EQ(clock_moved_between(1, now - 300, now), trust::clock_move);
    global::players[1].ping = 0;
    // Replies taken whole move it together no further than the one that
    // may move it most.
    record.reckoning.tells.clear();
    for (int back : {200, 190, 180}) record.reckoning.tells.push_back({now - back, true, 20});
    record.reckoning.tells.push_back({now - 170, true, 35});
    EXPECT_EQ(clock_moved_between(1, now - 250, now - 150), 35);
}

// A dead ship does not fire: a shot stamped after its end (beyond the few
// steps the player's clock may run ahead by the host's reckoning) never
// flies. It counts against the player once the player could have heard of
// the end; neither stamps from the future nor acknowledgements held back
// buy it time.
TEST_F(HostActions, ADeadShipDoesNotFireAndNoMessageBuysItTime) {
    start(true);
    struct Row {
        const char* what;
        int after;       // the shot's stamp, steps after the ship's end
        bool acked;      // the player's link acknowledged the news of the end at once
        bool ahead;      // keepalives stamped 100 steps ahead came meanwhile
        bool launched;
        bool counted;
    };
    const std::vector<Row> rows = {
        {"fired before the end", -10, true, false, true, false},
        {"3 steps after, within the clock's tolerance", 3, true, false, true, false},
        {"10 steps after, the news not yet taken in", 10, true, false, false, false},
        {"70 steps after the news came", 70, true, false, false, true},
        {"70 steps after, keepalives stamped 100 ahead", 70, true, true, false, true},
        {"88 steps after, acknowledgements held back", 88, false, false, false, false},
        {"88 steps after, held back, keepalives ahead", 88, false, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::BLASTER, global::LAUNCHER);
        ship(2)->pos = CVector(140, 100);
        processIncomingActions();
        ship(1)->destroyed = true;
        processIncomingActions();
        const int end = clock_value();
        if (r.acked) {
            slot_records[1].delivery.sent(1, end + 1);
            slot_records[1].delivery.unacknowledged_from(std::nullopt, end + 2);
        } else {
            slot_records[1].delivery.sent(1, end - 1);
            slot_records[1].delivery.unacknowledged_from(std::nullopt, end - 1);
            slot_records[1].delivery.sent(2, end + 1);
        }
        for (int k = 0; k < 90; ++k) {
            tick();
            if (r.ahead && k % 30 == 0) note_heard(1, clock_value() + 100);
            processIncomingActions();
        }
        take_outgoing();
        const std::size_t before = particles.size();
        const uint64_t refused = refused_shots(1);
        CNetworkAction* a = aged(global::REGULAR_SHOT, 1, clock_value() - end - r.after);
        a->primary = 1;
        a->pos = ship(1)->pos;
        a->ang_pos = ship(1)->get_ang_pos();
        global::incoming_actions.push(a);
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::REGULAR_SHOT;
        EXPECT_EQ(echoes, r.launched ? 1 : 0);
        EXPECT_EQ(particles.size() > before, r.launched);
        EXPECT_EQ(refused_shots(1) - refused, r.counted ? 1u : 0u);
        ship(1)->destroyed = false;
    }
}

// A pull stamped a little before its ship came back is of the ship back
// in play (the player's clock may run behind the host's by a round trip and
// the replies' moves), and acts at the return; how far before is the
// host's own reckoning, and a client whose stamps run behind buys nothing
// older by it.
TEST_F(HostActions, StampsRunningBehindBuyNoPullFromBeforeTheReturn) {
    start(true);
    struct Row {
        const char* what;
        int before;          // the ray's stamp, steps before the return
        bool stamps_behind;  // the slot's messages came stamped 100 steps behind the host's clock
        int acted;
    };
    const std::vector<Row> rows = {
        {"10 steps before the return", 10, false, 1},
        {"10 steps before the return, stamps behind", 10, true, 1},
        {"40 steps before the return", 40, false, 0},
        {"40 steps before the return, stamps behind", 40, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        line_up(ship(1), ship(2), CVector(60, 40), global::MACHINEGUN, global::LAUNCHER);
        global::players[1].ping = 100;  // a round trip of 10 steps
        processIncomingActions();
        ship(1)->destroyed = ship(1)->waiting_for_spawn = true;
        for (int k = 0; k < 200; ++k) {
            tick();
            if (r.stamps_behind) note_heard(1, clock_value() - 100);
            processIncomingActions();
        }
        ship(1)->destroyed = ship(1)->waiting_for_spawn = false;
        processIncomingActions();
        const int back = clock_value();
        for (int k = 0; k < 20; ++k) {
            tick();
            if (r.stamps_behind) note_heard(1, clock_value() - 100);
            processIncomingActions();
        }
        take_outgoing();
        CNetworkAction* a = aged(global::HITSCAN_SHOT, 1, clock_value() - (back - r.before));
        a->primary = 1;
        a->pos = ship(1)->pos;
        a->ang_pos = ship(1)->get_ang_pos();
        global::incoming_actions.push(a);
        processIncomingActions();
        EXPECT_EQ(rays_acted(), r.acted);
    }
    global::players[1].ping = 0;
}

// The host brings back a remote player's ship only on its player's
// request, with the weapons chosen meanwhile: a player killed holding the
// Ion converger's trigger does not come back by the host's own update once
// the countdown is over.
TEST_F(HostActions, ARemoteShipKilledHoldingTheTriggerComesBackOnlyOnRequest) {
    start(true);
    slot_1_flown_by_its_player();
    CPlayer* p = ship(1);
    p->primary = global::weapons_pri[global::CHARGER];
    push_input(1, true);
    processIncomingActions();
    ASSERT_TRUE(p->attacking_primary);
    runner_->kill(1);
    while (!p->waiting_for_spawn) ASSERT_EQ(runner_->run(1), "");
    ASSERT_TRUE(p->attacking_primary);
    for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    }
    EXPECT_EQ(p->counter, 0);
    EXPECT_TRUE(p->waiting_for_spawn);
    // The new loadout, then the request: back with it.
    give_weapons(*p, global::BLASTER, global::RAILGUN);
    push_input(1, true);
    processIncomingActions();
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_EQ(p->primary.weapon_type, global::BLASTER);
    EXPECT_EQ(p->secondary.weapon_type, global::RAILGUN);

    // Back with the converger and the trigger held from the request on,
    // asked before the countdown ended and again once it had: the player
    // says nothing more until it lets go 60 steps on, with a ray of the
    // charge those steps built. It acts, both times.
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "asked during the countdown" : "asked after it");
        runner_->kill(1);
        while (!p->waiting_for_spawn) ASSERT_EQ(runner_->run(1), "");
        give_weapons(*p, global::CHARGER, global::RAILGUN);
        auto ask = [&] {
            push_input(1, true);
            processIncomingActions();
        };
        // (A request counts once the news of the end reached the player a
        // second before.)
        for (int i = 0; early && i < 150; ++i) {
            ASSERT_EQ(runner_->run(1), "");
            processIncomingActions();
        }
        if (early) ask();
        while (p->counter > 0) {
            ASSERT_EQ(runner_->run(1), "");
            processIncomingActions();
        }
        if (!early) ask();
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
        ASSERT_FALSE(p->waiting_for_spawn);
        for (int i = 0; i < 60; ++i) ASSERT_EQ(runner_->run(1), "");
        take_outgoing();
        const uint64_t refused = refused_shots(1);
        push_input(1, false);
        push_ray(1, 550, p->pos, p->get_ang_pos());
        processIncomingActions();
        EXPECT_EQ(rays_acted(), 1);
        EXPECT_EQ(refused_shots(1) - refused, 0u);
    }

    // Whenever the player's game took the return in, no converger lets go
    // of more than a full charge: a claim of 1050, 110 steps after a return
    // with the trigger held, is refused.
    runner_->kill(1);
    while (!p->waiting_for_spawn) ASSERT_EQ(runner_->run(1), "");
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    }
    push_input(1, true);
    while (p->waiting_for_spawn) {
        ASSERT_EQ(runner_->run(1), "");
        processIncomingActions();
    }
    for (int i = 0; i < 110; ++i) ASSERT_EQ(runner_->run(1), "");
    take_outgoing();
    const uint64_t refused = refused_shots(1);
    push_ray(1, 1050, p->pos, p->get_ang_pos());
    processIncomingActions();
    EXPECT_EQ(rays_acted(), 0);
    EXPECT_EQ(refused_shots(1) - refused, 1u);
}

// A player `delay` steps from the host each way, its clock on the host's:
// what it sends reaches the host `delay` steps after its stamp, the host's
// word reaches it as late, and its link acknowledges each of the host's
// packets (one a step) a round trip after it went out.
class CDistantPlayer {
public:
    CDistantPlayer(int slot, int delay) : slot_(slot), delay_(delay) {
        global::players[slot].ping = static_cast<int16_t>(20 * delay);
        slot_records[slot].delivery.reset();
    }
    ~CDistantPlayer() {
        for (auto& [arrives, a] : on_the_way_) delete a;
    }
    void input(bool fire) {
        CNetworkAction* a = aged(global::INPUT_ACTION, slot_, 0);
        a->flags = fire ? BIT_PRIMARY : 0;
        on_the_way_.emplace_back(clock_value() + delay_, a);
    }
    void ray(int charge, const CPlayer& ship) {
        CNetworkAction* a = aged(global::HITSCAN_SHOT, slot_, 0);
        a->primary = 1;
        a->flags = static_cast<uint16_t>(charge);
        a->pos = ship.pos;
        a->ang_pos = ship.get_ang_pos();
        on_the_way_.emplace_back(clock_value() + delay_, a);
    }
    // The host's step: the match's own update, then what came by now.
    void host_step(matchkit::MatchRunner& runner) {
        ASSERT_EQ(runner.run(1), "");
        const int now = clock_value();
        CDelivery& d = slot_records[slot_].delivery;
        d.sent(static_cast<uint16_t>(packets_++), now);
        if (packets_ > 2 * delay_)
            d.unacknowledged_from(static_cast<uint16_t>(packets_ - 2 * delay_), now);
        for (auto i = on_the_way_.begin(); i != on_the_way_.end();) {
            if (i->first > now) {
                ++i;
                continue;
            }
            global::incoming_actions.push(i->second);
            i = on_the_way_.erase(i);
        }
        processIncomingActions();
        take_outgoing();
    }
    void host_steps(matchkit::MatchRunner& runner, int n) {
        for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i) host_step(runner);
    }
    int delay() const { return delay_; }

private:
    int slot_, delay_;
    int packets_ = 0;
    std::vector<std::pair<int, CNetworkAction*>> on_the_way_;
};

// Killed holding the converger's trigger and back holding it: the player's
// game takes the return in when the host's word of it comes, with its
// trigger let go (a new life), and charges from the next press. Its first
// ray, let go just short of a full charge, acts, and so does the full charge
// of its next press, at any delay of its link.
TEST_F(HostActions, AConvergerBackFromItsShipsEndChargesAsThePlayersGameDidOverASlowLink) {
    start(true);
    slot_1_flown_by_its_player();
    struct Row {
        const char* what;
        int delay;     // steps each way
        int first;     // steps held before the first ray (100: a full charge)
    };
    const Row rows[] = {
        {"on loopback", 0, 95},
        {"75 ms each way", 8, 95},
        {"200 ms each way", 20, 95},
        {"200 ms each way, let go at 600", 20, 60},
        {"200 ms each way, held to a full charge", 20, 100},
        {"500 ms each way", 50, 95},
        {"500 ms each way, let go at 500", 50, 50},
    };
    CPlayer* p = ship(1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CDistantPlayer player(1, r.delay);
        give_weapons(*p, global::CHARGER, global::RAILGUN);
        player.input(true);
        player.host_steps(*runner_, r.delay + 1);
        ASSERT_TRUE(p->attacking_primary);
        runner_->kill(1);
        while (!p->waiting_for_spawn || p->counter > 0) player.host_step(*runner_);
        // The player's countdown ends when the host's word of the end came
        // and its own ran out; it asks to come back, holding the trigger.
        player.host_steps(*runner_, r.delay);
        player.input(true);
        while (p->waiting_for_spawn) player.host_step(*runner_);
        ASSERT_FALSE(HasFatalFailure());
        // Its game takes the return in, and the player presses again.
        player.host_steps(*runner_, r.delay);
        const CPullFigures before = pull_figures(1);
        player.input(true);
        player.host_steps(*runner_, r.first);
        if (r.first < 100) {
            player.input(false);
            player.ray(10 * r.first, *p);
        } else {
            player.ray(1006, *p);
            player.host_steps(*runner_, 336);  // locked
            player.input(false);
        }
        // It presses again a little later and holds on to a full charge.
        player.host_steps(*runner_, 10);
        player.input(true);
        player.host_steps(*runner_, 100);
        player.ray(1006, *p);
        player.host_steps(*runner_, 20);
        player.input(false);
        player.host_steps(*runner_, r.delay + 1);
        const CPullFigures after = pull_figures(1);
        EXPECT_EQ(after.acted - before.acted, 2u);
        EXPECT_EQ(after.refused - before.refused, 0u);
        EXPECT_EQ(after.dropped - before.dropped, 0u);
    }
}

// Back in play with the converger's trigger held, the ship's weapon charges
// from whichever step the player's game took the return in at, and goes off
// full 100 steps later, locked for seconds. The host reckons those steps
// from the return up to when it had the acknowledgement of its word of the
// return (a round trip on), with the steps the player's clock may run ahead
// (10 here) and those its game takes to take the word in (50), and no
// later. A ray claiming 300 is then a release of a charge still building,
// or the full charge that went off by itself, stamped late: after the
// first, the weapon charged again from the ray, and a ray of 700 81 steps
// on acts; after the second, the weapon is still locked, and it is
// refused. The first ray is a release only when stamped within 99 steps of
// a step the game can have taken the return in at.
TEST_F(HostActions, AConvergerBackInPlayChargesFromNoLaterThanItsPlayersGameCanHaveHadTheReturn) {
    start(true);
    slot_1_flown_by_its_player();
    struct Row {
        const char* what;
        int delay;       // steps each way
        int first_at;    // the first ray's stamp, steps after the return
        bool second_acts;
    };
    const Row rows[] = {
        {"on loopback: taken in by 60 steps after the return", 0, 159, true},
        {"on loopback, a step later", 0, 160, false},
        {"200 ms each way: taken in by 100 steps after the return", 20, 199, true},
        {"200 ms each way, a step later", 20, 200, false},
    };
    CPlayer* p = ship(1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CDistantPlayer player(1, r.delay);
        give_weapons(*p, global::CHARGER, global::RAILGUN);
        runner_->kill(1);
        while (!p->waiting_for_spawn || p->counter > 0) player.host_step(*runner_);
        // It asks to come back once the word of its end came, holding the
        // trigger, and holds it on.
        player.host_steps(*runner_, r.delay);
        player.input(true);
        while (p->waiting_for_spawn) player.host_step(*runner_);
        ASSERT_FALSE(HasFatalFailure());
        const int back = slot_records[1].life.changes.front().clock;
        while (clock_value() < back + r.first_at) player.host_step(*runner_);
        const CPullFigures before = pull_figures(1);
        player.ray(300, *p);
        player.host_steps(*runner_, 81);
        const CPullFigures first = pull_figures(1);
        player.ray(700, *p);
        player.host_steps(*runner_, r.delay + 1);
        const CPullFigures second = pull_figures(1);
        EXPECT_EQ(first.acted - before.acted, 1u);
        EXPECT_EQ(second.acted - first.acted, r.second_acts ? 1u : 0u);
        EXPECT_EQ(second.of(CRefusal::charge_not_built) - first.of(CRefusal::charge_not_built), r.second_acts ? 0u : 1u);
    }
}

TEST_F(HostActions, ANewOccupantOfASlotStartsWithAFullShare) {
    start(true);
    take_outgoing();
    auto burst = [](int n) {
        for (int i = 0; i < n; ++i) {
            // A step old: the replay budget would hold most of older ones back.
            CNetworkAction* a = aged(global::INPUT_ACTION, 1, 1);
            a->flags = i % 2 ? BIT_LEFT : BIT_RIGHT;
            global::incoming_actions.push(a);
        }
        processIncomingActions();
        int echoes = 0;
        for (const CNetworkAction& e : take_outgoing()) echoes += e.action_type == global::INPUT_ACTION && e.num == 1;
        return echoes;
    };
    // (The lanes hold no more than the share: a burst within both.)
    ASSERT_EQ(trust::action_burst, 600);
    EXPECT_EQ(burst(500), 500);
    EXPECT_EQ(burst(300), 100);
    drop_slot_actions(1);  // as a new player takes the slot
    EXPECT_EQ(burst(500), 500);
}

// A client that holds its controls only says so now and then; the host
// answers its owner alone with where its copy of the ship was at the word's
// stamp (the history of the host's own steps), so that a ship parted from
// the host's copy is set right within a fraction of a second.
TEST_F(HostActions, AWordOfUnchangedControlsIsAnsweredToItsOwnerWithTheStateAtItsStamp) {
    start(true);
    for (int s : {1, 2, 3}) global::players[s].local_bot = false;
    struct Row {
        const char* what;
        int slot, age;
        bool answered;
    };
    const std::vector<Row> rows = {
        {"30 steps back", 1, 30, true},
        {"the oldest step of the history", 2, 100, true},
        {"beyond the history", 1, 200, false},
        {"ahead of the clock", 1, -2, false},
        {"the host's own ship", 0, 30, false},
        {"a ship waiting to spawn", 3, 30, false},
    };
    ship(3)->destroyed = ship(3)->waiting_for_spawn = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        take_outgoing();
        ASSERT_GE(global::players[r.slot].past_positions.size(), 100u);
        note_unchanged(r.slot, clock_value() - r.age);
        processIncomingActions();
        std::vector<CNetworkAction> answers;
        for (const CNetworkAction& e : take_outgoing())
            if (e.action_type == owner_echo) answers.push_back(e);
        ASSERT_EQ(answers.size(), r.answered ? 1u : 0u);
        if (!r.answered) continue;
        const CNetworkAction& e = answers[0];
        const CPlayerPos& then = global::players[r.slot].past_positions[static_cast<std::size_t>(r.age - 1)];
        EXPECT_EQ(e.num, r.slot);
        EXPECT_EQ(stamp_value(e.seconds, e.ticks), clock_value() - r.age);
        EXPECT_EQ(CVector(e.pos.x, e.pos.y), CVector(then.pos.x, then.pos.y));
        EXPECT_EQ(CVector(e.vel.x, e.vel.y), CVector(then.vel.x, then.vel.y));
        EXPECT_EQ(e.ang_pos, then.ang);
        EXPECT_EQ(e.ang_vel, then.angv);
        EXPECT_EQ(e.flags, control_bits(*ship(r.slot)));
        // Slot 1 flies on: that state is not the present one.
        if (r.slot == 1) {
            EXPECT_GT((ship(1)->pos - CVector(e.pos.x, e.pos.y)).len(), 5.0f);
        }
    }
    // One word, one answer: the next step has nothing to say.
    note_unchanged(1, clock_value() - 10);
    processIncomingActions();
    tick();
    take_outgoing();
    processIncomingActions();
    for (const CNetworkAction& e : take_outgoing()) EXPECT_NE(e.action_type, owner_echo);
}

TEST_F(HostActions, ALateRequestToComeBackStillBringsTheShipBack) {
    start(true);
    CPlayer* p = ship(1);
    p->destroyed = p->waiting_for_spawn = true;
    p->pos = CVector(-100, -100);
    CNetworkAction* a = aged(global::INPUT_ACTION, 1, 400);
    a->flags = BIT_PRIMARY;
    global::incoming_actions.push(a);
    processIncomingActions();
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_FALSE(p->destroyed);
    EXPECT_GT(p->pos.x, 0.0f);
}

// A client swaps its converger for another primary while it holds the
// trigger. While its ship is in play the swap is refused: the converger
// stays, charging. Once the ship is out of play the new primary is taken and
// the host's copy lets go of the trigger.
TEST_F(HostActions, WeaponsChangeOutOfPlayOnlyAndLetGoOfTheConvergersTrigger) {
    start(true);
    runner_->set_script(nullptr);
    for (int type : {NET_LOADOUT, NET_PLAYER_INFO}) {
        SCOPED_TRACE(type);
        line_up(ship(1), ship(2), CVector(60, 40), global::CHARGER, global::LAUNCHER);
        ship(1)->destroyed = ship(1)->waiting_for_spawn = false;
        CNetworkAction* held = aged(global::INPUT_ACTION, 1, 0);
        held->flags = BIT_PRIMARY;
        global::incoming_actions.push(held);
        processIncomingActions();
        ASSERT_TRUE(ship(1)->attacking_primary);

        CNetMessage m;
        m.type = type;
        m.slot = 1;
        m.name = "Client";
        m.model = ship(1)->model;
        m.primary = global::MACHINEGUN;
        m.secondary = global::LAUNCHER;
        CNetWriter w;
        encode(m, w);
        const uint64_t refused = refusals.total(1);
        hostReceive(1, w.data(), static_cast<std::size_t>(w.size()));
        EXPECT_EQ(ship(1)->primary.weapon_type, global::CHARGER);
        EXPECT_TRUE(ship(1)->attacking_primary);
        EXPECT_EQ(refusals.total(1), refused + 1);
        for (int i = 0; i < 5; ++i) runner_->step();
        EXPECT_GT(ship(1)->primary.overheat, 0);

        ship(1)->destroyed = true;  // the burning wreck: its player has the loadout window
        hostReceive(1, w.data(), static_cast<std::size_t>(w.size()));
        EXPECT_EQ(ship(1)->primary.weapon_type, global::MACHINEGUN);
        EXPECT_FALSE(ship(1)->attacking_primary);
        EXPECT_EQ(refusals.total(1), refused + 1);
        ship(1)->destroyed = false;
        take_outgoing();
    }
}

TEST_F(ClientActions, TheHostsViewOfShipsIsAppliedOnceDue) {
    start(false);
    // Another player's input: controls but for the fire bit, motion, brought forward.
    ship(2)->primary = global::weapons_pri[global::BLASTER];
    CNetworkAction* a = aged(global::INPUT_ACTION, 2, 0);
    a->flags = BIT_RIGHT | BIT_PRIMARY | BIT_FORWARD;
    a->pos = CVector(70, 50);
    global::incoming_actions.push(a);
    clientActions();
    // Stamped now: not due yet, and the clock is believed wrong.
    EXPECT_EQ(global::incoming_actions.size(), 1u);
    EXPECT_TRUE(clock_out_of_sync);
    EXPECT_FALSE(ship(2)->right);
    tick();
    clientActions();
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_TRUE(ship(2)->right);
    EXPECT_TRUE(ship(2)->forward);
    EXPECT_FALSE(ship(2)->attacking_primary);
    EXPECT_NEAR(ship(2)->pos.x, 70.0f, 1.0f);
    EXPECT_NEAR(ship(2)->pos.y, 50.0f, 1.0f);

    ship(2)->primary = global::weapons_pri[global::CHARGER];
    a = aged(global::INPUT_ACTION, 2, 1);
    a->flags = BIT_PRIMARY;
    global::incoming_actions.push(a);
    clientActions();
    EXPECT_TRUE(ship(2)->attacking_primary);

    // The echo of the own input: the clock is wrong when it took longer than twice the ping.
    struct Row {
        int ping, age;
        bool late;
    };
    for (const Row& r : std::vector<Row>{{100, 30, true}, {200, 30, false}, {150, 30, false}, {150, 31, true}}) {
        clock_out_of_sync = false;
        last_ping = r.ping;
        ship(1)->left = true;
        CNetworkAction* own = aged(global::INPUT_ACTION, 1, r.age);
        own->pos = ship(1)->pos;
        global::incoming_actions.push(own);
        clientActions();
        EXPECT_EQ(clock_out_of_sync, r.late) << r.ping << " " << r.age;
        EXPECT_TRUE(ship(1)->left);  // the own controls stay
    }
}

// The own ship's end is told by a state (the hits this side saw did not
// show it): its countdown to asking back starts then, as on the hit.
TEST_F(ClientActions, AStateThatTellsOfTheShipsEndStartsItsCountdown) {
    start(false);
    CPlayer* p = ship(player_id);
    ASSERT_FALSE(p->destroyed);
    p->counter = 0;
    CNetworkAction* s = aged(global::SYNC, player_id, 5);
    s->flags = BIT_DESTROYED;
    global::incoming_actions.push(s);
    clientActions();
    EXPECT_TRUE(p->destroyed);
    EXPECT_EQ(p->counter, CPlayer::respawn_steps);
}

TEST_F(ClientActions, StatesRespawnsAndTheWinnerScreen) {
    start(false);
    // A state that says destroyed for a ship already waiting: score and ping only.
    CPlayer* p = ship(3);
    p->destroyed = p->waiting_for_spawn = true;
    p->health = 0;
    CNetworkAction* s = aged(global::SYNC, 3, 5);
    s->flags = BIT_DESTROYED;
    s->health = 77;
    s->score = -2;
    s->ping = 123;
    global::incoming_actions.push(s);
    clientActions();
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(p->score, -2);
    EXPECT_EQ(global::players[3].ping, 123);

    // The host's respawn puts the ship on the point, alive.
    CNetworkAction* r = aged(global::RESPAWN, 3, 1);
    r->pos = CVector(20, 20);
    global::incoming_actions.push(r);
    clientActions();
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_FALSE(p->destroyed);
    EXPECT_NEAR(p->pos.x, 20.0f, 0.5f);

    // The state sent after a respawn is stamped with the slot's last input,
    // before the respawn's own stamp. It says alive while the respawn is not
    // yet due: the ship stays out of play until the respawn puts it on its
    // point, and only the score is taken.
    p->destroyed = p->waiting_for_spawn = true;
    p->health = 0;
    p->pos = CVector(-100, -100);
    CNetworkAction* respawn = aged(global::RESPAWN, 3, -1);
    respawn->pos = CVector(30, 24);
    CNetworkAction* alive = aged(global::SYNC, 3, 4);
    alive->health = 100;
    alive->score = 5;
    global::incoming_actions.push(respawn);
    global::incoming_actions.push(alive);
    clientActions();
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_TRUE(p->destroyed);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(p->score, 5);
    EXPECT_EQ(global::incoming_actions.size(), 1u);
    tick();
    tick();
    clientActions();
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_FALSE(p->destroyed);
    EXPECT_NEAR(p->pos.x, 30.0f, 0.5f);
    EXPECT_NEAR(p->pos.y, 24.0f, 0.5f);
    // With no respawn on its way, a state that says alive is taken whole.
    p->destroyed = p->waiting_for_spawn = true;
    alive = aged(global::SYNC, 3, 4);
    alive->health = 64;
    global::incoming_actions.push(alive);
    clientActions();
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_FALSE(p->destroyed);
    EXPECT_EQ(p->health, 64);

    // The charge of another's ray sets its damage here too.
    line_up(ship(2), ship(3), CVector(60, 40), global::CHARGER, global::LAUNCHER);
    CNetworkAction* ray = aged(global::HITSCAN_SHOT_PLAYER, 2, 3);
    ray->primary = 1;
    ray->target = 3;
    ray->flags = 600;
    global::incoming_actions.push(ray);
    clientActions();
    EXPECT_EQ(ship(3)->health, 100 - 30);

    // On the winner screen nothing is applied and no clock request ages.
    global::game_state = global::WINNER;
    send_time = 4;
    global::incoming_actions.push(aged(global::SYNC, 3, 5));
    clientActions();
    EXPECT_EQ(global::incoming_actions.size(), 1u);
    EXPECT_EQ(send_time, 4);
    global::game_state = global::GAME;
    clientActions();
    EXPECT_EQ(send_time, 5);
    EXPECT_TRUE(global::incoming_actions.empty());
}


// The host stamps a state with the slot's last input, which may have come
// later than the one before: the second of two states can bear the earlier
// stamp. States are taken in the order they were sent all the same.
TEST_F(ClientActions, StatesAreTakenInTheOrderTheHostSentThem) {
    start(false);
    auto state = [](int slot, int age, bool down, int score) {
        CNetMessage m;
        m.type = NET_SYNC;
        CNetworkAction* a = aged(global::SYNC, slot, age);
        a->flags = down ? BIT_DESTROYED : 0;
        a->health = down ? 0 : 60;
        a->score = score;
        m.act = *a;
        delete a;
        syncRead(m);
    };
    for (int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        CPlayer* p = ship(slot);
        p->destroyed = p->waiting_for_spawn = false;
        p->pos = CVector(30, 24);
        p->health = 100;
        // Alive, then down (stamped 35 steps before the first): one death,
        // and the wreck stays a wreck when the host's next word comes.
        state(slot, 5, false, 1);
        state(slot, 40, true, 2);
        clientActions();
        EXPECT_TRUE(p->destroyed);
        EXPECT_EQ(p->health, 0);
        EXPECT_EQ(p->score, 2);
        state(slot, 2, true, 2);
        tick();
        clientActions();
        EXPECT_TRUE(global::incoming_actions.empty());
        EXPECT_TRUE(p->destroyed);
        EXPECT_EQ(life_events[slot].deaths, 1);

        // Down, back by a respawn, then alive (stamped before both): the
        // death and the respawn count once each, and the ship flies.
        p->destroyed = p->waiting_for_spawn = false;
        p->pos = CVector(30, 24);
        for (int i = 0; i < 500; ++i) tick();
        state(slot, 5, true, 3);
        CNetworkAction* back = aged(global::RESPAWN, slot, 3);
        back->pos = CVector(40, 30);
        global::incoming_actions.push(back);
        state(slot, 60, false, 3);
        clientActions();
        EXPECT_TRUE(global::incoming_actions.empty());
        EXPECT_FALSE(p->destroyed);
        EXPECT_FALSE(p->waiting_for_spawn);
        EXPECT_EQ(life_events[slot].deaths, 2);
        EXPECT_EQ(life_events[slot].respawns, 1);
    }
}

// The host's word on the own ship's motion sets it from the host's state
// and replays the recorded controls since: up to 3 s late, as far back as
// those records reach (a link that held the word back, when older words
// about the own ship were the only correction in seconds).
TEST_F(ClientActions, TheWordOnTheOwnShipCountsUpToThreeSecondsLateWhileItsRecordsReachBack) {
    start(false);
    CPlayer* me = ship(1);
    struct Row {
        int age, recorded;  // the echo's age; the oldest record of the controls, steps back (0: none)
        bool applied;
    };
    for (const Row& r : std::vector<Row>{{150, 200, true}, {150, 120, false}, {350, 400, false}, {80, 0, true}}) {
        SCOPED_TRACE(testing::Message() << r.age << " " << r.recorded);
        for (CPlayerState* st : me->past_states) delete st;
        me->past_states.clear();
        if (r.recorded > 0) {
            me->push_state();
            stamp_split(clock_value() - r.recorded, &me->past_states.front()->seconds, &me->past_states.front()->ticks);
        }
        const CVector before = me->pos;
        const CVector nose = CVector(0, 1).rotate(me->ang_pos);
        const CVector from = before - nose * 30.0f;
        CNetworkAction* e = aged(global::INPUT_ACTION, 1, r.age);
        e->pos = from;
        e->ang_pos = me->ang_pos;
        global::incoming_actions.push(e);
        clientActions();
        EXPECT_TRUE(global::incoming_actions.empty());
        if (!r.applied) {
            EXPECT_EQ(me->pos, before);
            continue;
        }
        // From rest at the host's position, along the nose, under the own controls.
        const CVector flown = me->pos - from;
        EXPECT_GT(flown.len(), 1.0f);
        EXPECT_LT(std::fabs(flown.x * nose.y - flown.y * nose.x), 0.05f * (flown * nose)) << flown.x << " " << flown.y;
        EXPECT_NE(me->pos, before);
    }
}

// A replay from the host's word leaves the records of the controls whole:
// a word from before it, which a link held back longer (the echo of a late
// input of the own ship's, say), still sets the ship and replays from them.
TEST_F(ClientActions, AnOlderWordOnTheOwnShipAfterANewerOneStillReplaysFromTheRecords) {
    start(false);
    CPlayer* me = ship(1);
    for (CPlayerState* st : me->past_states) delete st;
    me->past_states.clear();
    me->push_state();
    stamp_split(clock_value() - 200, &me->past_states.front()->seconds, &me->past_states.front()->ticks);
    const CVector nose = CVector(0, 1).rotate(me->ang_pos);
    for (const int age : {120, 150}) {
        SCOPED_TRACE(age);
        const CVector before = me->pos;
        const CVector from = before - nose * 30.0f;
        CNetworkAction* e = aged(global::INPUT_ACTION, 1, age);
        e->pos = from;
        e->ang_pos = me->ang_pos;
        global::incoming_actions.push(e);
        clientActions();
        EXPECT_TRUE(global::incoming_actions.empty());
        EXPECT_NE(me->pos, before);
        EXPECT_GT((me->pos - from).len(), 1.0f);
        EXPECT_EQ(me->past_states.size(), 1u);
    }
}

TEST_F(ClientActions, ALateRespawnCountsAndAStateNeverRevivesAParkedShip) {
    start(false);
    for (int own : {1, 3}) {
        SCOPED_TRACE(own);
        CPlayer* p = ship(own);
        p->destroyed = p->waiting_for_spawn = true;
        p->pos = CVector(-100, -100);
        // A state that says alive: no position, so the ship waits for its respawn.
        CNetworkAction* alive = aged(global::SYNC, own, 5);
        alive->health = 100;
        alive->score = 3;
        global::incoming_actions.push(alive);
        clientActions();
        EXPECT_TRUE(p->waiting_for_spawn);
        EXPECT_TRUE(p->destroyed);
        EXPECT_EQ(p->score, 3);
        // Its respawn, held back 121 steps by a lost datagram, still counts.
        CNetworkAction* r = aged(global::RESPAWN, own, 121);
        r->pos = CVector(30, 24);
        global::incoming_actions.push(r);
        clientActions();
        EXPECT_FALSE(p->waiting_for_spawn);
        EXPECT_FALSE(p->destroyed);
        EXPECT_GT(p->pos.x, 0.0f);
        EXPECT_GT(p->pos.y, 0.0f);
    }
    // A ship first seen parked (a player met on joining) comes into play
    // once the host has said where it flies.
    CPlayer* p = ship(2);
    p->destroyed = p->waiting_for_spawn = true;
    p->pos = CVector(-100, -100);
    CNetworkAction* where = aged(global::INPUT_ACTION, 2, 3);
    where->pos = CVector(50, 44);
    global::incoming_actions.push(where);
    global::incoming_actions.push(aged(global::SYNC, 2, 2));
    clientActions();
    EXPECT_FALSE(p->waiting_for_spawn);
    EXPECT_NEAR(p->pos.x, 50.0f, 0.5f);
}

}  // namespace
