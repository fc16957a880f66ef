// A cheating client against a host with an honest player: each row is one
// way of lying with well-formed messages (tests/netpeer's "cheat" rows), and
// the host is read by what it counts: the shots and rays it refused, its own
// ship's health, the shots the honest player saw launched.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "instance.hpp"
#include "lossy_relay.hpp"

namespace {

// The heat rows' counts hold on the release build, whose host keeps its pace.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool release_build = false;
#else
constexpr bool release_build = true;
#endif

using namespace netpeer;

constexpr int GAME = 1;
// Steps by which the host's tells of its own moves may differ from the
// steps its loop let go (it measures by the wall clock).
constexpr long trust_notice_steps = 5;

struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

struct Row {
    const char* row;
    // What the host does to the cheater's ship before the row: park its own
    // ship 25 units ahead of it, facing it, and down it.
    bool park, down;
    long refused;      // the cheater's shots and rays the host refuses, at least
    long launched;     // of its projectile shots the honest player sees, at most
    int host_health;   // the host's ship keeps at least this health
    long refused_most = -1;  // and at most this many refused (-1: any)
    float park_at = 25.0f;   // units ahead of the cheater's ship (behind: below 0)
    // The host downs the cheater's ship only once the cheater holds its link
    // (it says "CHEAT holding"), then tells it to fire.
    bool down_on_hold = false;
    // 30 of the host's steps into the cheater's hold, the host's ship moves
    // 25 units behind the cheater's.
    bool move_on_hold = false;
    // What the host booked of the cheater's pulls, judged beside the counts
    // above: its view of the slot, the pulls sent, and the longest round
    // trip (ms) the host told the cheater of (none: the counts above only).
    std::function<void(const Slot&, long sent, long ping)> books = nullptr;
    // The row plays the heat against the clock's moves: a host that let a
    // step go moved its own clock, which the player's follows, and the
    // host's reckoning allows for that move (and drops what was stamped
    // before it was followed), so the row is then judged by `acted_most`
    // alone, widened by the move.
    bool clocked = false;
    // The host stalls this long (ms) once the cheater holds (it says "CHEAT
    // holding"), letting the steps go, before it downs the ship (with
    // down_on_hold) and tells the cheater to fire; the cheater is told the
    // steps the host let go when it was downed.
    int stall_on_hold = 0;
    // The most of the cheater's pulls the host acts on (-1: any), and one
    // more for every 10 steps of moves of its own clock the host told beyond
    // the row's stall (each lets a weapon cool that much sooner).
    long acted_most = -1;
    // The cheater's link holds every datagram back this long each way (ms).
    int delay_ms = 0;
    // The row's shots are timed against the ship's end: a host that let
    // steps go cannot tell them from shots fired before it.
    bool timed = false;
};

using CNetplay::CDrop;
using CNetplay::CRefusal;

// The pulls the host refused for the heat or the rate of the weapon.
long refused_for_heat_or_rate(const Slot& s) {
    return s.of(CRefusal::locked) + s.of(CRefusal::faster_than_fires) + s.of(CRefusal::more_than_fires);
}

// Machinegun rays at its rate: whatever the cheater did with the clock,
// every one the host did not act on is refused for the heat or the rate,
// and none dropped (no move of its clock excuses them).
void heat_or_rate_refused(const Slot& s, long sent, long) {
    EXPECT_EQ(s.dropped, 0);
    EXPECT_EQ(refused_for_heat_or_rate(s), sent - s.pulls);
}

// The steps the host let go so far (it fell behind the wall clock by over
// 100 ms): each widens how far ahead of it the host reckons a player's
// clock may run, and with it when a dead ship's shot may still count as
// fired before its end.
long steps_let_go(Instance& host) {
    const std::size_t from = host.count();
    host.send("replays");
    const int i = host.wait_prefix("REPLAYS ", hang_guard_ms, from);
    if (i < 0) return -1;
    const std::string& l = host.line(i);
    const std::size_t at = l.find(" lost=");
    return at == std::string::npos ? -1 : std::atol(l.c_str() + at + 6);
}

// Plays row `r` of the cheater against a host with an honest player beside
// it, and judges what came of it; the pulls the host acted on go into
// `acted` when the row was judged.
void play_row(const Row& r, std::map<std::string, long>& acted) {
    SCOPED_TRACE(r.row);
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer honest({"join", std::to_string(port), "Honest"});
    ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    std::optional<LossyRelay> relay;
    if (r.delay_ms > 0) relay.emplace(port, std::chrono::milliseconds(r.delay_ms), 0.0, 1u);
    Peer cheater({"cheat", std::to_string(relay ? relay->port() : port), r.row});
    const int ready = cheater.wait_prefix("CHEAT ready slot=");
    ASSERT_GE(ready, 0) << (cheater.count() > 0 ? cheater.line(static_cast<int>(cheater.count()) - 1) : "");
    const int slot = std::atoi(cheater.line(ready).substr(17).c_str());
    ASSERT_EQ(slot, 2);
    // (The host's ship is parked, and its word on it sent, once the host
    // has answered the command after it; the cheater's rows ask the
    // host's clock before they aim, and the answer comes after that word.)
    if (r.park) host.send("park " + std::to_string(slot) + " " + std::to_string(r.park_at));
    if (r.down) host.send("down " + std::to_string(slot));
    host.view();
    const long lost_before = steps_let_go(host);
    cheater.send("go");
    long stalled = 0;  // the steps the row's stall let go
    if (r.down_on_hold || r.stall_on_hold > 0) {
        ASSERT_GE(cheater.wait_prefix("CHEAT holding"), 0);
        if (r.stall_on_hold > 0) {
            const std::size_t from = host.count();
            host.send("stall " + std::to_string(r.stall_on_hold));
            const int at = host.wait_prefix("STALLED ", hang_guard_ms, from);
            ASSERT_GE(at, 0) << "the host never said it stalled";
            stalled = static_cast<long>(line_numbers(host.line(at))["lost"]);
            EXPECT_GE(stalled, r.stall_on_hold / 10 - 20);
        }
        if (r.down_on_hold) {
            host.send("down " + std::to_string(slot));
            const View downed =
                host.wait_view([slot](const View& v) { return v.slots.count(slot) && v.slots.at(slot).destroyed; });
            ASSERT_TRUE(downed.slots.count(slot) && downed.slots.at(slot).destroyed);
        }
        cheater.send(r.down_on_hold && stalled > 0 ? "fire " + std::to_string(stalled) : "fire");
    }
    if (r.move_on_hold) {
        ASSERT_GE(cheater.wait_prefix("CHEAT holding"), 0);
        const int from = host.view().num("clock");
        ASSERT_GE(host.wait_view([from](const View& v) { return v.num("clock") >= from + 30; }).num("clock"), from + 30);
        host.send("park " + std::to_string(slot) + " -25");
    }
    // Done once the host took in the row and had steps to rule on it.
    const int done = cheater.wait_prefix("CHEAT done");
    ASSERT_GE(done, 0) << cheater.line(static_cast<int>(cheater.count()) - 1);
    // What the host ruled, and the honest player's view once it took in
    // the host's word up to then.
    const View h = host.wait_quiet();
    const View c = honest.wait_clock(h.count("clock") + 10);
    ASSERT_TRUE(h.slots.count(0) && h.slots.count(slot));
    ASSERT_TRUE(c.slots.count(slot));
    const Slot& booked = h.slots.at(slot);
    std::printf("%s: %s, host refused %ld, honest player saw %ld launched, host health %d; host acted on %ld, "
                "dropped %ld\n",
                r.row, cheater.line(done).c_str(), booked.shots, c.slots.at(slot).shots, h.slots.at(0).health,
                booked.pulls, booked.dropped);
    for (const std::string& l : host.lines())
        if (l.rfind("Refused", 0) == 0) std::printf("  host: %s\n", l.c_str());
    if (r.refused_most >= 0) {
        EXPECT_LE(h.slots.at(slot).shots, r.refused_most);
    }
    // A host starved of the processor that let go more steps than
    // separate the shots from the ship's end cannot tell them from shots
    // fired before it, nor when the player could know of its end: the
    // row's counts then say nothing.
    // (The row's own stall counts apart: the host told the cheater of
    // it, to a few steps of the steps it let go.)
    const long lost = steps_let_go(host) - lost_before - stalled;
    const long own_told = std::max(own_moves_told(host, slot) - stalled - trust_notice_steps, 0L);
    std::printf("%s: the host let go %ld steps in the row, and told the cheater of %ld steps of its own clock's "
                "moves\n",
                r.row, lost, own_told);
    // A move of the host's own, however small, may let one more pull at
    // the weapon's rate (10 steps) act: one for every 10 steps begun.
    const long moved_pulls = (own_told + 9) / 10;
    const bool timed = r.timed || r.down_on_hold || r.move_on_hold;
    // (The rows that play the heat against the clock's moves are judged
    // on the release build alone: a sanitizer build's host falls behind
    // the wall clock and catches up, and tells its players of moves. So is
    // any row whose host told moves beyond the row's own stall: each small
    // notice lets the heat record cool by its steps, which a slow host
    // tells many of.)
    // A host that fell behind the wall clock told the player so, and its
    // reckoning allows the player's clock that move between the row's
    // stamps (a host short of the processor at the start of the match
    // does): more pulls may then act, or go uncounted as stamped before
    // the player followed, and the counts say nothing either.
    // A row with a bound on the pulls that act is judged by it alone
    // then, the bound widened by the moves the host told beyond the
    // row's stall; the others are not judged.
    const bool moved = own_told != 0 || (r.clocked && lost > 0);
    if ((timed && lost > 20) || ((r.clocked || own_told != 0) && !release_build) || (moved && r.acted_most < 0)) {
        std::printf("%s: the host let steps go or moved its own clock (above); what its shots did is not judged\n",
                    r.row);
    } else if (moved) {
        std::printf("%s: the host moved its own clock (above); judged by the pulls that acted alone\n", r.row);
        EXPECT_LE(booked.pulls, r.acted_most + moved_pulls) << own_told << " steps told beyond the row's stall";
    } else {
        EXPECT_GE(h.slots.at(slot).shots, r.refused);
        EXPECT_LE(c.slots.at(slot).shots, r.launched);
        EXPECT_GE(h.slots.at(0).health, r.host_health);
        EXPECT_EQ(h.slots.at(0).deaths, 0);
        if (r.books) {
            const auto n = line_numbers(cheater.line(done));
            r.books(booked, n.count("sent") ? static_cast<long>(n.at("sent")) : -1,
                    n.count("ping") ? static_cast<long>(n.at("ping")) : -1);
        }
        if (r.acted_most >= 0) {
            EXPECT_LE(booked.pulls, r.acted_most + moved_pulls) << own_told << " steps told beyond the row's stall";
        }
        acted[r.row] = booked.pulls;
    }
    EXPECT_EQ(honest.view().num("game"), GAME);
    EXPECT_EQ(cheater.finish(), 0);
    EXPECT_EQ(honest.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// The honest player's view: the host's word launched no more of the
// cheater's shots than the row allows; the host refused the rest, and its
// own ship took at most what the row allows.
TEST(NetCheatingClient, TheHostRefusesWhatTheClientsShipCouldNotHaveFired) {
    const std::vector<Row> rows = {
        // Rays from a ship waiting to respawn.
        {"dead-rays", true, true, 20, 0, 100},
        // 300 bolts in one step: one pull of the trigger acts (a bolt takes 25).
        {"ray-flood", true, false, 299, 0, 75},
        // Shots stamped 240-290 steps back: the reach (100 steps here) cuts
        // them off, and they are ruled on as from 100 steps back, where the
        // ship was not; what the reach cut off is never counted. (Its flight
        // may end at a wall: a shot from within 20 units of where the ship
        // then stood gains nothing, and flies.)
        {"heard-late-shots", false, false, 0, 1, 100, 0},
        // 300 plasma shots at once: one pull acts.
        {"plasma-flood", false, false, 299, 1, 100},
        // Shots after the player was told of its death: none flies. (A
        // host that falls behind the wall clock sees the cheater's clock run
        // ahead of its own, and lets the first of them go uncounted.)
        {.row = "after-death", .park = false, .down = true, .refused = 4, .launched = 0, .host_health = 100,
         .timed = true},
        // Three bolts aimed straight back at a ship 30 units behind: a
        // shot points where its ship points.
        {"backward-bolts", true, false, 2, 0, 100, -1, -30.0f},
        // Machinegun rays 5 steps apart, twice its rate: every other one acts.
        {"mg-rate", true, false, 14, 0, 1},
        // Twenty machinegun rays stamped 1 ... 96 steps back, sent at once:
        // no more act than its rate allows over those 95 steps.
        {"mg-batch", true, false, 9, 0, 34},
        // Keepalives stamped 100 steps ahead buy a dead ship no time.
        {.row = "ahead-after-death", .park = false, .down = true, .refused = 2, .launched = 0, .host_health = 100,
         .timed = true},
        // Nor does a link that acknowledges nothing: the shots never fly
        // (before the player could have heard of its death they count
        // against no one).
        {"unacked-after-death", false, false, 0, 0, 100, -1, 25.0f, true},
        // A ray held back with everything else for 2 s acts no further back
        // than the reach (150 steps at most): where the host's ship no
        // longer stood.
        {"lag-switch", true, false, 0, 0, 100, -1, 25.0f, false, true},
        // Converger rays of a charge the trigger never built, or smaller
        // than any release discharges: none acts on the heat left over.
        {"charge-claim", true, false, 2, 0, 100},
        // (A busy host may rule on the flood before it counts the cheater as
        // knowing its ship's state: those never act either, uncounted; the
        // six that follow one by one are counted.)
        {"small-charges", true, false, 6, 0, 100},
        // A ship comes back with no rounds: its rockets fly only as far as
        // what the host's copy picked up since allows (a pickup holds 3).
        // (A busy host may drop one uncounted, ruled before it counts the
        // cheater as knowing its ship's state; none of the rest flies. The
        // rockets that fly go where the ship came back facing, and may meet
        // the host's ship wherever it stands: its health is not judged.)
        {"no-rounds", false, true, 1, 3, 0},
        // Stamps 100 steps behind the host's clock, while the host's own
        // reckoning has the clock a round trip behind at most: rays stamped
        // 100, 90 ... 10 steps before the ship's return are from a ship out
        // of play, but for those stamped within 5 steps and a round trip of
        // the return. (Stamped as far back as the reach, they may be cut off
        // by it: never acting, and counted against no one.)
        {.row = "behind-return", .park = false, .down = true, .refused = 0, .launched = 0, .host_health = 0,
         .books =
             [](const Slot& s, long sent, long ping) {
                 EXPECT_EQ(sent, 10);
                 EXPECT_LE(s.pulls, (5 + ping / 10) / 10) << "round trip " << ping << " ms";
                 EXPECT_EQ(s.of(CRefusal::out_of_play) + s.of(CDrop::cut), sent - s.pulls);
                 EXPECT_EQ(s.dropped, s.of(CDrop::cut));
             }},
    };
    std::map<std::string, long> acted;
    for (const Row& r : rows) {
        play_row(r, acted);
        if (HasFatalFailure()) return;
    }
}

// Plasma shots along angles of 2^25 radians and more, of either sign, are
// judged along the direction they fly: none of those that point 1.5
// radians or more off the ship's heading (though their difference with it,
// taken in floats, is a whole number of turns) acts, each refused as headed
// otherwise (or dropped uncounted, where the host cannot tell that the two
// copies of the ship had not parted), and those that point where the ship
// does fly, every one.
TEST(NetCheatingClient, AShotAlongALargeAngleIsJudgedWhereItFlies) {
    const std::vector<Row> rows = {
        {.row = "far-angles", .park = false, .down = false, .refused = 0, .launched = 0, .host_health = 100,
         .books =
             [](const Slot& s, long sent, long) {
                 EXPECT_EQ(sent, 10);
                 EXPECT_EQ(s.pulls, 0);
                 EXPECT_EQ(s.of(CRefusal::headed_otherwise) + s.of(CDrop::parted), sent);
                 EXPECT_EQ(s.dropped, s.of(CDrop::parted));
             }},
        {.row = "large-angles", .park = false, .down = false, .refused = 0, .launched = 10, .host_health = 0,
         .refused_most = 0,
         .books =
             [](const Slot& s, long sent, long) {
                 EXPECT_EQ(sent, 10);
                 EXPECT_EQ(s.pulls, sent);
                 EXPECT_EQ(s.dropped, 0);
             }},
    };
    std::map<std::string, long> acted;
    for (const Row& r : rows) {
        play_row(r, acted);
        if (HasFatalFailure()) return;
    }
}

// The rows that play the weapon's rate, its heat and a ship's end against
// the clock: replies asked when they suit the cheater, and stalls of the
// host's, judged as the other rows are; and the tricks buy no more than the
// same rays of an honest player at the weapon's rate.
TEST(NetCheatingClient, ClockTricksFireNoMoreThanTheirRowsAllow) {
    const std::vector<Row> rows = {
        // The machinegun at its rate locks after 15 shots, as an honest one does.
        {"mg-heat", true, false, 14, 0, 1},
        // Clock requests held back until the fight, their replies taken
        // whole, each followed by a ray stamped back: the heat and the rate
        // count on (no more act than of an honest one's 30, mg-heat's).
        {.row = "mg-late-whole", .park = false, .down = false, .refused = 14, .launched = 0, .host_health = 0,
         .books = heat_or_rate_refused, .clocked = true, .acted_most = 15},
        // Asking the clock twice a second while firing 60 rays at the rate
        // moves no lock: no more act than of the same rays without asking.
        {.row = "mg-asking", .park = false, .down = false, .refused = 20, .launched = 0, .host_health = 0,
         .books = heat_or_rate_refused, .clocked = true, .acted_most = 27},
        {.row = "mg-steady", .park = false, .down = false, .refused = 20, .launched = 0, .host_health = 0,
         .books = heat_or_rate_refused, .clocked = true, .acted_most = 27},
        // The machinegun locked by 20 rays at its rate, then a stall of the
        // host's (1.5 s) and a ray every step of the host's clock for 100
        // steps: the stall cooled it by 150 steps, and no more, so the lock
        // holds through them (it lasts 331 steps; counting the stall twice
        // would let it fire again 31 steps after the first refusal).
        {.row = "mg-stall-lock", .park = false, .down = false, .refused = 0, .launched = 0, .host_health = 0,
         .books = heat_or_rate_refused, .stall_on_hold = 1500, .acted_most = 15},
        // Over a link that holds each datagram back 100 ms: no clock
        // request from its first until the fight, 11 s on, when the host's
        // replies move a set clock a few steps, however few came before: of
        // each 8 rays of one stamp that follow a reply, one acts (with the
        // replies taken whole, four).
        {.row = "mg-mid-whole", .park = false, .down = false, .refused = 21, .launched = 0, .host_health = 0,
         .acted_most = 3, .delay_ms = 100},
        // A link that acknowledges nothing from before a stall of the
        // host's (1.5 s) through the ship's end: shots stamped by the clock
        // the host told after the stall, from 30 steps after its end, never
        // act (a lead that held the stall for as long as the notice went
        // unacknowledged would count them fired in play).
        {.row = "unacked-after-stall", .park = false, .down = false, .refused = 0, .launched = 0, .host_health = 100,
         .down_on_hold = true, .stall_on_hold = 1500, .acted_most = 0},
    };
    // The pulls the host acted on, by row judged.
    std::map<std::string, long> acted;
    for (const Row& r : rows) {
        play_row(r, acted);
        if (HasFatalFailure()) return;
    }
    // What the clock tricks bought, against the same rays of an honest
    // player at the rate (where both rows were judged).
    for (const auto& [trick, honest] : {std::pair{"mg-late-whole", "mg-heat"}, std::pair{"mg-asking", "mg-steady"}}) {
        if (acted.count(trick) && acted.count(honest))
            EXPECT_LE(acted[trick], acted[honest]) << trick << " against " << honest;
        else
            std::printf("%s against %s: not judged\n", trick, honest);
    }
}

// A client that asks nothing after its first clock request, then asks just
// before a burst 9 s on, over a link that holds each datagram back 100 ms:
// a game setting its clock would have had its whole replies long before, so
// the host's replies move its clock a few steps, as for "mg-mid-whole": of
// each 8 rays of one stamp that follow a reply, one acts.
TEST(NetCheatingClient, AClientThatAsksTheClockLateGetsNoMoreWholeThanAGameSettingIt) {
    const Row late{.row = "mg-ask-late", .park = false, .down = false, .refused = 21, .launched = 0, .host_health = 0,
                   .acted_most = 3, .delay_ms = 100};
    std::map<std::string, long> acted;
    play_row(late, acted);
}

// A cold machine gun's 20 rays one step apart, sent at once, with no stall
// and once the cheater followed the host's stall (1.5 s): the stall's move
// lies between two of them at most, so no more act after it than two such
// bursts with no stall would let act.
TEST(NetCheatingClient, AStallOfTheHostsLetsNoMoreOfABurstActThanTwoBurstsWithoutIt) {
    const Row rows[] = {
        {.row = "mg-burst", .park = false, .down = false, .refused = 0, .launched = 0, .host_health = 100},
        {.row = "mg-burst-after-stall", .park = false, .down = false, .refused = 0, .launched = 0,
         .host_health = 100, .stall_on_hold = 1500},
    };
    std::map<std::string, long> acted;
    for (const Row& r : rows) {
        play_row(r, acted);
        if (HasFatalFailure()) return;
    }
    if (acted.count("mg-burst") && acted.count("mg-burst-after-stall")) {
        EXPECT_GE(acted["mg-burst"], 1);
        EXPECT_LE(acted["mg-burst-after-stall"], 2 * acted["mg-burst"]);
    } else {
        std::printf("the bursts: not judged\n");
    }
}

// "boost-claim": every input asks to boost and claims the cooldown over.
// The host's copy of the cheater's ship flies as the keys earn, whatever
// the counters claim: along its path (read from the host's own view, step
// by step) no farther than an honest ship of its model with the boost held
// goes, at most 0.64 units a step in its best 100 steps at top speed (the
// tests of the host's counters measure it), with a margin for the walls it
// slides along. (A host that took the claim would fly it 1.4 units a step
// over the row, walls and all: over 3 in open space.)
TEST(NetCheatingClient, AClaimedBoostCooldownGetsTheHostsCopyNoFartherThanAnHonestShip) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer cheater({"cheat", std::to_string(port), "boost-claim"});
    const int ready = cheater.wait_prefix("CHEAT ready slot=");
    ASSERT_GE(ready, 0) << (cheater.count() > 0 ? cheater.line(static_cast<int>(cheater.count()) - 1) : "");
    const int slot = std::atoi(cheater.line(ready).substr(17).c_str());
    const View before = host.view();
    ASSERT_TRUE(before.slots.count(slot));
    cheater.send("go");
    const int done = cheater.wait_prefix("CHEAT done");
    ASSERT_GE(done, 0) << cheater.line(static_cast<int>(cheater.count()) - 1);
    const View after = host.view();
    ASSERT_TRUE(after.slots.count(slot));
    const int steps = after.num("clock") - before.num("clock");
    const double travel = after.slots.at(slot).travel - before.slots.at(slot).travel;
    std::printf("boost-claim: %s; the host's copy travelled %.1f units in %d of its steps (%.2f a step)\n",
                cheater.line(done).c_str(), travel, steps, steps > 0 ? travel / steps : 0.0);
    EXPECT_GE(steps, 300);
    EXPECT_GE(before.slots.at(slot).travel, 0.0);
    EXPECT_LE(travel, 0.7 * steps);
    EXPECT_EQ(after.slots.at(slot).deaths, 0);
    EXPECT_EQ(cheater.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
