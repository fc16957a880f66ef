// Two and three game instances as separate processes on 127.0.0.1: a host
// with bots, joining clients, and a hostile peer. Each instance is the
// headless harness zentrova_netpeer, which runs the real network and game
// code; the test types its commands and reads what it prints.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "instance.hpp"

namespace {

using namespace netpeer;

// A harness process of this build.
struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

constexpr int GAME = 1, OFF = 8, INFO = 15, DISCONNECTED = 2, KICKED = 4;

TEST(NetTwoProcesses, AClientJoinsPlaysChatsFollowsTheMapAndIsKickedOrLosesTheHost) {
    Peer host({"host", "2", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer client({"join", std::to_string(port), "Joiner"});

    // Joined: the level, the roster and the clock.
    View c = client.wait_view([](const View& v) { return v.num("game") == GAME && v.slots.size() == 4; });
    ASSERT_EQ(c.num("game"), GAME);
    EXPECT_EQ(c.num("welcomed"), 1);
    EXPECT_EQ(c.num("id"), 1);
    EXPECT_EQ(c.str("level"), "arena");
    EXPECT_EQ(c.num("frags"), 20);
    ASSERT_EQ(c.slots.size(), 4u);
    EXPECT_EQ(c.slots[0].name, "Host");
    EXPECT_EQ(c.slots[1].name, "Joiner");
    EXPECT_EQ(c.slots[2].name, "Bot 2");
    EXPECT_EQ(c.slots[3].name, "Bot 3");
    // The client's clock lies between the host's before and after it was read.
    View h = host.view();
    c = client.view();
    const View h_after = host.view();
    EXPECT_EQ(h.slots[1].name, "Joiner");  // the host took the client's name
    EXPECT_GE(c.num("clock"), h.num("clock") - 50);  // within half a second: a loaded machine lags
    EXPECT_LE(c.num("clock"), h_after.num("clock") + 50);

    // Chat both ways.
    host.send("chat hello from the host");
    EXPECT_TRUE(client.has_line("LOG #(000,255,255)[Host] hello from the host"));
    client.send("chat hi host");
    EXPECT_TRUE(host.has_line("LOG #(000,255,255)[Joiner] hi host"));
    client.send("chat /restart");
    EXPECT_TRUE(client.has_line("REPLY You must be the host to run this command."));

    // The bots go, with the word to the client.
    host.send("chat /kick Bot 2");
    EXPECT_TRUE(host.has_line("REPLY Kicked Bot 2"));
    EXPECT_TRUE(client.has_line("LOG Kicked Bot 2"));
    host.send("chat /kick Bot 3");
    c = client.wait_view([](const View& v) { return v.slots.size() == 2; });
    EXPECT_EQ(c.slots.count(2), 0u);
    EXPECT_EQ(c.slots.count(3), 0u);

    // The client's ship comes into play (it holds fire once its countdown
    // ends) and the host sees it.
    h = host.wait_view([](const View& v) { return v.slots.count(1) && !v.slots.at(1).waiting; });
    ASSERT_FALSE(h.slots[1].waiting);
    c = client.wait_view([](const View& v) { return v.slots.count(1) && !v.slots.at(1).waiting; });
    ASSERT_FALSE(c.slots[1].waiting);
    // The host's ship stops in front of the client's machine gun; the
    // client fires for 1500 steps and the host counts the frag.
    client.send("arm 0 0");
    client.send("fire 1500");
    // (The client's ship drifts from its spawn: the host's ship keeps in
    // front of it, placed again every 50 of the host's steps.)
    const std::string frag = "LOG #(100,255,100)Joiner #(255,255,255)fragged Host";
    bool fragged = false;
    for (int i = 0; i < 30 && !fragged; ++i) {
        host.send("park 1 14");
        host.wait_steps(50);
        fragged = host.has_line(frag, 0);
    }
    EXPECT_TRUE(fragged);
    if (!fragged) {
        host.view();
        client.view();
        for (const std::string& l : host.lines()) std::printf("host: %s\n", l.c_str());
        for (const std::string& l : client.lines()) std::printf("client: %s\n", l.c_str());
    }
    h = host.view();
    EXPECT_EQ(h.slots[1].score, 1);
    client.send("fire 0");

    // Then it moves: the host sees it go, and the two agree where it is. The
    // two views are taken one after the other: they agree once the ship has
    // slowed down after its 40 steps of thrust.
    h = host.view();

    const float x0 = h.slots[1].x, y0 = h.slots[1].y;
    client.send("thrust 40");
    float moved = 0, apart = 0;
    const auto until = clock_type::now() + std::chrono::milliseconds(hang_guard_ms);
    do {
        h = host.wait_steps(10);
        c = client.view();
        if (!h.slots.count(1) || !c.slots.count(1)) break;
        moved = std::hypot(h.slots[1].x - x0, h.slots[1].y - y0);
        apart = std::hypot(h.slots[1].x - c.slots[1].x, h.slots[1].y - c.slots[1].y);
    } while (!(moved > 3.0f && apart < 5.0f) && clock_type::now() < until);
    EXPECT_GT(moved, 3.0f) << "the host saw the ship move only " << moved;
    EXPECT_LT(apart, 5.0f) << "host (" << h.slots[1].x << ", " << h.slots[1].y << ") client (" << c.slots[1].x << ", "
                           << c.slots[1].y << ")";

    // The host changes the map: the client follows.
    host.send("chat /map glacier");
    EXPECT_TRUE(host.has_line("REPLY Map changed."));
    // (The name comes at once, the level's load and the match's reset with the next step.)
    c = client.wait_view([](const View& v) {
        return v.str("level") == "glacier" && v.num("game") == GAME && v.slots.count(1) && v.slots.at(1).waiting;
    });
    EXPECT_EQ(c.str("level"), "glacier");
    EXPECT_LT(c.num("clock"), 300);
    EXPECT_EQ(c.slots[1].score, 0);

    // A second client joins; the first is kicked.
    Peer second({"join", std::to_string(port), "Second"});
    View s = second.wait_view([](const View& v) { return v.num("game") == GAME; });
    EXPECT_EQ(s.str("level"), "glacier");
    EXPECT_EQ(s.num("id"), 2);
    host.send("chat /kick Joiner");
    c = client.wait_view([](const View& v) { return v.num("info") == KICKED; });
    EXPECT_EQ(c.num("info"), KICKED);
    EXPECT_EQ(c.num("menu"), INFO);
    EXPECT_EQ(c.num("up"), 0);
    s = second.wait_view([](const View& v) { return v.slots.count(1) == 0; });
    EXPECT_EQ(s.slots.count(1), 0u);

    // The host quits; the second client finds it gone: the host tells its
    // players as it stops. (The instance's own time-out of the host lies
    // 20 to 40 seconds off; on a loaded machine ENet's can reach a minute.)
    EXPECT_EQ(host.finish(), 0);
    EXPECT_GE(second.wait_prefix("Server disconnected!"), 0);
    s = second.view();
    EXPECT_EQ(s.num("info"), DISCONNECTED);
    EXPECT_EQ(s.num("menu"), INFO);
    EXPECT_EQ(s.num("game"), OFF);
    EXPECT_EQ(s.num("up"), 0);
    EXPECT_TRUE(s.slots.empty());  // the next step left the match
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(client.finish(), 0);
}

TEST(NetTwoProcesses, AHostilePeerLeavesTheHostAndItsPlayersUnharmed) {
    Peer host({"host", "2", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer client({"join", std::to_string(port), "Joiner"});
    View c = client.wait_view([](const View& v) { return v.num("game") == GAME; });
    ASSERT_EQ(c.num("game"), GAME);

    Peer hostile({"hostile", std::to_string(port), "10"});
    const int sent = hostile.wait_prefix("SENT ");
    ASSERT_GE(sent, 0);
    EXPECT_EQ(hostile.finish(), 0);
    long count = 0;
    int slot = -1;
    std::sscanf(hostile.line(sent).c_str(), "SENT %ld SLOT %d", &count, &slot);
    EXPECT_EQ(slot, 4);
    EXPECT_GT(count, 1000);

    // The host heard it and refused what was bad, counted: a line tells of
    // many messages (at most a line a second, which the refusal counter's
    // own test checks on a clock of its own; here the lines' number depends
    // on how long the host took over the flood).
    ASSERT_TRUE(host.running());
    long refused = 0;
    int lines = 0;
    const auto count_refusals = [&] {
        refused = 0;
        lines = 0;
        for (const std::string& l : host.lines()) {
            long n = 0;
            if (std::sscanf(l.c_str(), "Refused %ld message", &n) == 1 && l.find(" of slot 4 ") != std::string::npos) {
                refused += n;
                ++lines;
            }
        }
        return refused > 1000 && lines >= 2;
    };
    // A line comes a second after the one before it at the earliest: the
    // counts are read once they tell of the flood.
    const auto until = clock_type::now() + std::chrono::milliseconds(hang_guard_ms);
    while (!count_refusals() && clock_type::now() < until && host.running()) host.wait_steps(5);
    EXPECT_GT(refused, 1000);
    EXPECT_GE(lines, 2);  // the first refusal is told at once, the rest later
    EXPECT_LT(lines * 10, refused) << lines << " lines";

    View h = host.view();
    ASSERT_EQ(h.slots.count(0), 1u);
    EXPECT_EQ(h.slots[0].name, "Host");
    EXPECT_EQ(h.slots[1].name, "Joiner");
    EXPECT_EQ(h.slots[2].name, "Bot 2");
    EXPECT_EQ(h.slots[3].name, "Bot 3");
    for (const auto& [i, sl] : h.slots) {
        EXPECT_TRUE(std::isfinite(sl.x) && std::isfinite(sl.y)) << i;
        EXPECT_GE(sl.health, 0) << i;
        EXPECT_LE(sl.health, 200) << i;  // the sturdiest model's full health
    }
    // The honest client still plays with the host.
    client.send("chat still here");
    EXPECT_TRUE(host.has_line("LOG #(000,255,255)[Joiner] still here"));
    c = client.view();
    EXPECT_EQ(c.num("up"), 1);
    EXPECT_EQ(c.num("game"), GAME);
    EXPECT_EQ(c.slots[0].name, "Host");
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(client.finish(), 0);
}

}  // namespace
