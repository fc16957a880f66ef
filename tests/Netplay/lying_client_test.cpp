// A dishonest client tells the host one kind of lie at a time (the netpeer's
// "lie" rows), and the host, an honest player and a listening client show
// what came of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instance.hpp"

namespace {

using namespace netpeer;

struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

constexpr int GAME = 1;
// The countdown from a ship's end to its respawn, in steps: 500, of which
// the step of the end counts as one for a ship updated after the fatal hit.
constexpr int respawn_steps = 499;

int log_lines(Instance& i, const std::string& marker) {
    int n = 0;
    for (const std::string& l : i.lines()) n += l.rfind("LOG ", 0) == 0 && l.find(marker) != std::string::npos;
    return n;
}

// The number after "key=" in a line, or -1.
long figure(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + key.size() + 2);
}

// A ship in play may not take new weapons: the loadout is refused, and the
// plasma blaster it names never fires for the ship that carries rays only.
TEST(NetLyingClient, NewWeaponsForAShipInPlayAreRefusedAndNeverFire) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer honest({"join", std::to_string(port), "Honest"});
    ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    Peer liar({"lie", std::to_string(port), "loadout"});
    const int done = liar.wait_prefix("LIED");
    ASSERT_GE(done, 0);
    const std::string line = liar.line(done);
    std::printf("%s\n", line.c_str());
    ASSERT_EQ(figure(line, "slot"), 2) << line;
    ASSERT_EQ(figure(line, "shots"), 30) << line;
    // The host ruled on every shot, and the honest player took in its word up to then.
    const View h = host.wait_quiet();
    const View c = honest.wait_clock(h.count("clock") + 10);
    ASSERT_TRUE(h.slots.count(2) && c.slots.count(2));
    // Every plasma shot refused (the ship carries the machinegun), none seen
    // by the other player; the loadout refused as well.
    EXPECT_EQ(h.slots.at(2).shots, 30);
    EXPECT_EQ(c.slots.at(2).shots, 0);
    EXPECT_EQ(h.slots.at(2).refused, 31);
    EXPECT_EQ(liar.finish(), 0);
    EXPECT_EQ(honest.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// A request to come back 200 steps after the ship's end waits for the
// countdown (500 steps), and brings the ship back then without another.
TEST(NetLyingClient, AnEarlyRequestToComeBackWaitsForTheCountdown) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer liar({"lie", std::to_string(port), "respawn"});
    ASSERT_GE(liar.wait_prefix("READY"), 0);
    // (The host may have seen the liar's ship wait for its first spawn: that
    // counts as a return too.)
    const View start = host.wait_view([](const View& v) { return v.slots.count(1) > 0; });
    ASSERT_TRUE(start.slots.count(1));
    const long returns_before = start.slots.at(1).respawns;
    // The host's ship stops in front of the liar's (which holds still)
    // and fires its machinegun until the liar's ship is down.
    host.send("park 1 40");
    host.send("fire 6000");
    ASSERT_GE(liar.wait_prefix("DIED"), 0);
    host.send("fire 0");
    const int done = liar.wait_prefix("LIED");
    ASSERT_GE(done, 0);
    const std::string line = liar.line(done);
    std::printf("%s\n", line.c_str());
    const long asked = figure(line, "asked");
    EXPECT_GE(asked, 200) << line;
    EXPECT_LT(asked, respawn_steps - 50) << line;
    // Back after the request, without another (the liar counts both by the
    // host's clock), once the countdown was over by the host's own steps.
    EXPECT_GT(figure(line, "back"), asked) << line;
    const View h = host.view();
    ASSERT_TRUE(h.slots.count(1));
    EXPECT_GE(h.slots.at(1).deaths, 1);
    EXPECT_EQ(h.slots.at(1).respawns - returns_before, 1);
    EXPECT_GE(h.slots.at(1).wait, respawn_steps);
    EXPECT_EQ(liar.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// 3000 chat lines and 3000 player-information messages at one a
// millisecond: the host takes a burst of each (10 lines, 5 messages), then
// 5 lines and 2 messages a second; the rest are refused.
TEST(NetLyingClient, FloodsOfChatAndPlayerInformationAreCutToTheirRates) {
    struct Row {
        const char* row;
        int burst;
        int every;  // steps
    };
    for (const Row& r : {Row{"chat", 10, 20}, Row{"info", 5, 50}}) {
        SCOPED_TRACE(r.row);
        Peer host({"host", "0", "arena"});
        const int port = host.port();
        ASSERT_GT(port, 0);
        Peer listener({"listen", std::to_string(port), "pester"});
        ASSERT_GE(listener.wait_prefix("LISTENING"), 0);
        const int before = host.view().num("clock");
        Peer liar({"lie", std::to_string(port), r.row, "3000"});
        // Told once the host has taken in the whole flood; the listener then
        // counts what the host passed on before an answer of its own.
        const int done = liar.wait_prefix("LIED");
        ASSERT_GE(done, 0);
        const View after = host.view();
        const int steps = after.num("clock") - before;
        listener.send("report");
        const int heard = listener.wait_prefix("HEARD");
        ASSERT_GE(heard, 0);
        const long relayed = figure(listener.line(heard), r.row);
        std::printf("%s: %s; %s in %d steps of the host\n", r.row, liar.line(done).c_str(),
                    listener.line(heard).c_str(), steps);
        const int slot = static_cast<int>(figure(liar.line(done), "slot"));
        ASSERT_TRUE(after.slots.count(slot));
        EXPECT_GE(relayed, r.burst);
        EXPECT_LE(relayed, r.burst + steps / r.every + 1);
        EXPECT_EQ(after.slots.at(slot).refused, 3000 - relayed);
        if (std::string(r.row) == "chat") {
            EXPECT_EQ(log_lines(host, "pester"), relayed);
        }
        EXPECT_EQ(liar.finish(), 0);
        EXPECT_EQ(listener.finish(), 0);
        EXPECT_EQ(host.finish(), 0);
    }
}

// 5000 clock requests at one a millisecond: one answer per 10 steps at
// most, and the last request is still answered (held, never dropped).
TEST(NetLyingClient, ClockRequestsAreAnsweredOnceInTenSteps) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    const int before = host.view().num("clock");
    Peer liar({"lie", std::to_string(port), "clock", "5000"});
    const int done = liar.wait_prefix("LIED");
    ASSERT_GE(done, 0);
    const int steps = host.view().num("clock") - before;
    const std::string line = liar.line(done);
    std::printf("%s in %d steps of the host\n", line.c_str(), steps);
    EXPECT_GE(figure(line, "replies"), 10);
    EXPECT_LE(figure(line, "replies"), steps / 10 + 1);
    EXPECT_GE(figure(line, "after"), 1);
    EXPECT_EQ(liar.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// A player who types a line each second (of the host's steps) has every
// line relayed.
TEST(SlowNetChatRate, ALineTypedEachSecondIsAlwaysRelayed) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer typist({"join", std::to_string(port), "Typist"});
    ASSERT_EQ(typist.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    Peer listener({"listen", std::to_string(port), "typed"});
    ASSERT_GE(listener.wait_prefix("LISTENING"), 0);
    for (int i = 0; i < 30; ++i) {
        typist.send("chat typed " + std::to_string(i));
        host.wait_steps(100);
    }
    // The host took in the last line (and every line before it, on the one
    // channel); the listener then counts what the host passed on.
    ASSERT_GE(host.wait_prefix("LOG #(000,255,255)[Typist] typed 29"), 0);
    listener.send("report");
    const int heard = listener.wait_prefix("HEARD");
    ASSERT_GE(heard, 0);
    EXPECT_EQ(figure(listener.line(heard), "chat"), 30) << listener.line(heard);
    EXPECT_EQ(log_lines(host, "typed"), 30);
    EXPECT_EQ(listener.finish(), 0);
    EXPECT_EQ(typist.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
