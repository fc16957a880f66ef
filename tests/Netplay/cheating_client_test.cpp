// A cheating client against a host with an honest player: each row is one
// way of lying with well-formed messages (tests/netpeer's "cheat" rows), and
// the host is read by what it counts: the shots and rays it refused, its own
// ship's health, the shots the honest player saw launched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "instance.hpp"

namespace {

using namespace netpeer;
using namespace std::chrono_literals;

constexpr int GAME = 1;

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
};

// The honest player's view: the host's word launched no more of the
// cheater's shots than the row allows; the host refused the rest, and its
// own ship took at most what the row allows.
TEST(NetCheatingClient, TheHostRefusesWhatTheClientsShipCouldNotHaveFired) {
    const std::vector<Row> rows = {
        // Rays from a ship waiting to respawn.
        {"dead-rays", true, true, 20, 0, 100},
        // 300 bolts in one step: one pull of the trigger acts (a bolt takes 25).
        {"ray-flood", true, false, 299, 0, 75},
        // A client heard all along with shots stamped 240-290 steps back:
        // they are ruled on as from about 101 steps back, where the ship
        // was not. (Its flight may end at a wall: a shot from within 20
        // units of where the ship then stood gains nothing, and flies.)
        {"heard-late-shots", false, false, 2, 1, 100},
        // 300 plasma shots at once: one pull acts.
        {"plasma-flood", false, false, 299, 1, 100},
        // Shots after the player was told of its death: none flies. (A
        // host that falls behind the wall clock sees the cheater's clock run
        // ahead of its own, and lets the first of them go uncounted.)
        {"after-death", false, true, 4, 0, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        Peer host({"host", "0", "arena"});
        const int port = host.port();
        ASSERT_GT(port, 0);
        Peer honest({"join", std::to_string(port), "Honest"});
        ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }, 20000).num("game"), GAME);
        Peer cheater({"cheat", std::to_string(port), r.row});
        const int ready = cheater.wait_prefix("CHEAT ready slot=", 30000);
        ASSERT_GE(ready, 0) << (cheater.count() > 0 ? cheater.line(static_cast<int>(cheater.count()) - 1) : "");
        const int slot = std::atoi(cheater.line(ready).substr(17).c_str());
        ASSERT_EQ(slot, 2);
        if (r.park) {
            host.send("park " + std::to_string(slot) + " 25");
            std::this_thread::sleep_for(500ms);
        }
        if (r.down) host.send("down " + std::to_string(slot));
        cheater.send("go");
        const int done = cheater.wait_prefix("CHEAT done", 30000);
        ASSERT_GE(done, 0) << cheater.line(static_cast<int>(cheater.count()) - 1);
        std::this_thread::sleep_for(1s);
        const View h = host.view();
        const View c = honest.view();
        ASSERT_TRUE(h.slots.count(0) && h.slots.count(slot));
        ASSERT_TRUE(c.slots.count(slot));
        std::printf("%s: %s, host refused %ld, honest player saw %ld launched, host health %d\n", r.row,
                    cheater.line(done).c_str(), h.slots.at(slot).shots, c.slots.at(slot).shots, h.slots.at(0).health);
        EXPECT_GE(h.slots.at(slot).shots, r.refused);
        EXPECT_LE(c.slots.at(slot).shots, r.launched);
        EXPECT_GE(h.slots.at(0).health, r.host_health);
        EXPECT_EQ(h.slots.at(0).deaths, 0);
        EXPECT_EQ(honest.view().num("game"), GAME);
        EXPECT_EQ(cheater.finish(), 0);
        EXPECT_EQ(honest.finish(), 0);
        EXPECT_EQ(host.finish(), 0);
    }
}

// "boost-claim": every input asks to boost and claims the cooldown over.
// The host's copy of the cheater's ship flies as the keys earn, whatever
// the counters claim: along its path (read from the host's own view, step
// by step) no farther than an honest ship of its model with the boost held
// goes, at most 0.64 units a step in its best 100 steps at top speed (the
// tests of the host's counters measure it), with a margin for the walls it
// slides along. (A host that took the claim flew it 1.4 units a step over
// the row, walls and all: over 3 in open space.)
TEST(NetCheatingClient, AClaimedBoostCooldownGetsTheHostsCopyNoFartherThanAnHonestShip) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer cheater({"cheat", std::to_string(port), "boost-claim"});
    const int ready = cheater.wait_prefix("CHEAT ready slot=", 30000);
    ASSERT_GE(ready, 0) << (cheater.count() > 0 ? cheater.line(static_cast<int>(cheater.count()) - 1) : "");
    const int slot = std::atoi(cheater.line(ready).substr(17).c_str());
    const View before = host.view();
    ASSERT_TRUE(before.slots.count(slot));
    cheater.send("go");
    const int done = cheater.wait_prefix("CHEAT done", 60000);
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
