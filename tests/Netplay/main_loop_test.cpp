// A host and a client, each running the program's own main loop (logic
// steps by the wall clock and a frame after each turn, both under the
// network lock, which each turn first yields to a waiting network thread)
// while their network threads take the traffic: in the thread sanitizer's
// build any access outside the lock ends an instance at once with its code,
// and a main loop that never lets its network thread in shows as a ship that
// never comes and answers that never come. (How long an answer takes is
// BM_MainLoopChatRoundTrip's figure.) A machine too slow for the steps (two
// cores under the sanitizer) keeps a main loop in its catch-up for good:
// each instance still takes its commands and prints its log in each step,
// as the program takes its input, so every wait ends on what it waits for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_program.hpp"
#include "instance.hpp"

namespace {

using namespace netpeer;

constexpr int GAME = 1;

struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

TEST(DisplayNetMainLoop, AHostAndAClientPlayTogetherThroughTheProgramsMainLoop) {
    // The display libraries leave a few blocks behind (indirect leaks with
    // no frame of ours); memory errors still fail an instance.
    const testkit::LeaksDoNotFail leaks;
    Peer host({"host", "6", "arena", "--main-loop"});
    // Start-up loads every texture: slow in a sanitizer's build.
    const int port_line = host.wait_prefix("PORT ");
    ASSERT_GE(port_line, 0) << "host running " << host.running();
    const int port = std::atoi(host.line(port_line).substr(5).c_str());
    ASSERT_GT(port, 0);
    Peer client({"join", std::to_string(port), "Joiner", "--main-loop"});

    const View joined = client.wait_view([](const View& v) { return v.num("game") == GAME && v.slots.size() == 8; },
                                         hang_guard_ms, "the joined match with its eight ships");
    // An instance that the sanitizer stopped is no longer running.
    ASSERT_EQ(joined.num("game"), GAME) << "host running " << host.running() << ", client running " << client.running();
    ASSERT_EQ(joined.slots.size(), 8u);

    // The client's ship comes into play, thrusts and fires while the bots
    // fight: states, inputs and shots flow both ways. (A network thread that
    // gets the lock only now and then hands the client's inputs over late:
    // the host drops them as too old, and the ship never comes.)
    const View flying = host.wait_view([](const View& v) { return v.slots.count(1) && !v.slots.at(1).waiting; },
                                       hang_guard_ms, "the joined ship in play");
    ASSERT_FALSE(flying.slots.at(1).waiting) << "host running " << host.running() << ", client running "
                                             << client.running();
    client.send("thrust 400");
    client.send("fire 400");

    // Chat lines both ways, each answered: the network threads get their turns.
    for (int i = 0; i < 8; ++i) {
        const bool from_client = i % 2 == 0;
        Peer& from = from_client ? client : host;
        Peer& to = from_client ? host : client;
        const std::string text = "line " + std::to_string(i);
        const std::string seen = "LOG #(000,255,255)[" + std::string(from_client ? "Joiner" : "Host") + "] " + text;
        from.send("chat " + text);
        ASSERT_TRUE(to.has_line(seen)) << text;
    }

    const View after = host.view();
    EXPECT_EQ(after.num("game"), GAME);
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// Two players fight on the program's own main loops while now one loop,
// now the other, is held up: a frame takes long and so does the first step
// of the catching up after it, as on a machine where other work takes the
// processor in bursts. The steps a loop catches up on are owed until it
// took them, however long they take: the host tells no move of its own
// clock (it fell behind nothing for good) and the joiner follows none.
// (A host that counted on the loop's word of what it owes before the
// held-up steps alone would tell its player of moves it never made, the
// player's clock would run behind the host's by them, and shots would come
// "far from" and "headed otherwise than" the host's copy. What the host
// refused is told; the played-through network test judges it.)
TEST(DisplayNetMainLoop, HeldUpLoopsMakeTheHostTellNoMoveOfItsClock) {
    const testkit::LeaksDoNotFail leaks;
    Peer host({"host", "0", "arena", "--main-loop"});
    const int port_line = host.wait_prefix("PORT ");
    ASSERT_GE(port_line, 0) << "host running " << host.running();
    const int port = std::atoi(host.line(port_line).substr(5).c_str());
    Peer client({"join", std::to_string(port), "Joiner", "--main-loop"});
    const View joined = client.wait_view([](const View& v) { return v.num("game") == GAME && v.slots.size() == 2; },
                                         hang_guard_ms, "the joined match with both ships");
    ASSERT_EQ(joined.slots.size(), 2u) << "host running " << host.running() << ", client running " << client.running();
    // The weapons the host rules on: the plasma blaster, the dual lasers,
    // the machine gun and the Ion converger, and launchers.
    host.send("arm 1 0 2 3 0 1");
    client.send("arm 0 0 2 2 0 5 3 3 1 1");
    host.send("fight 1");
    client.send("fight 0");
    // Twelve hold-ups of each loop, of 150 to 370 ms, each once the loop
    // held before took 100 steps more.
    for (int i = 0; i < 24; ++i) {
        Peer& held = i % 2 == 0 ? client : host;
        const std::size_t from = held.count();
        held.send("stall " + std::to_string(150 + 20 * (i / 2)));
        ASSERT_GE(held.wait_prefix("STALLED ", hang_guard_ms, from), 0) << i;
        held.wait_steps(100);
    }
    host.send("fight -1");
    client.send("fight -1");
    const View ruled = host.wait_quiet();
    const View own = client.view();
    ASSERT_EQ(ruled.slots.count(1), 1u);
    const Slot& joiner = ruled.slots.at(1);
    EXPECT_EQ(own_moves_told(host, 1), 0);
    EXPECT_EQ(own.num("followed"), 0);
    EXPECT_GT(joiner.pulls, 10) << "the fight went on";
    std::printf("The joiner's pulls: %ld acted, %ld dropped, %ld refused; host steps %ld, joiner steps %ld\n",
                joiner.pulls, joiner.dropped, joiner.shots, ruled.count("steps"), own.count("steps"));
    for (const std::string& l : host.lines())
        if (l.rfind("Refused", 0) == 0) std::printf("host: %s\n", l.c_str());
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
