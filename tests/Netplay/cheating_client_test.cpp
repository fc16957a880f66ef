// A cheating client against a host with an honest player: each row is one
// way of lying with well-formed messages (tests/netpeer's "cheat" rows), and
// the host is read by what it counts: the shots and rays it refused, its own
// ship's health, the shots the honest player saw launched.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instance.hpp"

namespace {

using namespace netpeer;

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
        ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
        Peer cheater({"cheat", std::to_string(port), r.row});
        const int ready = cheater.wait_prefix("CHEAT ready slot=");
        ASSERT_GE(ready, 0) << (cheater.count() > 0 ? cheater.line(static_cast<int>(cheater.count()) - 1) : "");
        const int slot = std::atoi(cheater.line(ready).substr(17).c_str());
        ASSERT_EQ(slot, 2);
        // (The host's ship is parked, and its word on it sent, once the host
        // has answered the command after it; the cheater's rows ask the
        // host's clock before they aim, and the answer comes after that word.)
        if (r.park) host.send("park " + std::to_string(slot) + " 25");
        if (r.down) host.send("down " + std::to_string(slot));
        host.view();
        cheater.send("go");
        // Done once the host took in the row and had steps to rule on it.
        const int done = cheater.wait_prefix("CHEAT done");
        ASSERT_GE(done, 0) << cheater.line(static_cast<int>(cheater.count()) - 1);
        // What the host ruled, and the honest player's view once it took in
        // the host's word up to then.
        const View h = host.wait_quiet();
        const View c = honest.wait_clock(h.count("clock") + 10);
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

}  // namespace
