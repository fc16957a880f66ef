// A host that stops for seconds (its machine busy, its process paused) lets
// the steps it missed go, and its clock falls behind the wall clock by as
// much: every player's clock then runs that far ahead of the host's. Two
// game instances (the headless harness zentrova_netpeer) play on 127.0.0.1;
// the host stalls, and the honest player's clock must follow the host's
// within five seconds of the host's steps, with none of its messages held
// against it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "instance.hpp"

namespace {

using namespace netpeer;

// The instances run on the release build: the sanitizer builds' do not keep
// 100 steps a second, so their clocks move all along, host's and client's,
// besides the stalls.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool release_build = false;
#else
constexpr bool release_build = true;
#endif

struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

constexpr int GAME = 1;

// The client's clock less the host's, the host's read just before and just
// after the client's (a few steps of difference are the reading's own).
struct Reading {
    int error = 0;
    long host_steps = -1;
    bool read = false;
};

Reading read_clocks(Peer& host, Peer& client) {
    const View h0 = host.view();
    const View c = client.view();
    const View h1 = host.view();
    Reading r;
    r.read = h0.num("clock") >= 0 && c.num("clock") >= 0 && h1.num("clock") >= 0;
    r.error = c.num("clock") - (h0.num("clock") + h1.num("clock")) / 2;
    r.host_steps = h1.count("steps");
    return r;
}

long refused_of_client(Peer& host) {
    const View v = host.view();
    return v.slots.count(1) ? v.slots.at(1).refused : -1;
}

// The client's clock is back within `bound` steps of the host's: the host
// steps that took from `from` on, read every 25 of them, or -1 when it had
// not after `most` of them.
long steps_until_within(Peer& host, Peer& client, int bound, long from, long most, int* first_error) {
    for (;;) {
        const Reading r = read_clocks(host, client);
        if (!r.read) return -1;
        if (*first_error == INT_MIN) *first_error = r.error;
        if (std::abs(r.error) <= bound) return r.host_steps - from;
        if (r.host_steps - from > most) return -1;
        host.wait_steps(25);
    }
}

// The host stalls for 1.5 s and then 3 s while the two fight (the client
// sends its controls and shots all along). Each time the host lets the
// steps it missed go and tells the client by how much its clock moved, and
// the client's clock moves back by as much: it is back within 20 steps of
// the host's clock within 500 of the host's steps. None of the client's
// messages stamped meanwhile counts against it. Moves of the clock the host
// did not make stay a few steps at a time; the moves by the host's word are
// those of its stalls.
TEST(NetPausedHost, AnHonestClientsClockFollowsAStalledHostWithinFiveSecondsAndNothingCountsAgainstIt) {
    if (!release_build) GTEST_SKIP() << "the instances run on the release build";
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer client({"join", std::to_string(port), "Joiner"});
    ASSERT_EQ(client.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    host.send("fight 1");
    client.send("fight 0");
    // The client's clock is set and follows the host's before the stalls.
    ASSERT_EQ(client.wait_view([](const View& v) { return v.num("clockset") == 1; }).num("clockset"), 1)
        << "the client's clock was never set";
    int settled_error = INT_MIN;
    ASSERT_GE(steps_until_within(host, client, 5, host.view().count("steps"), 3000, &settled_error), 0)
        << "the client's clock never came within 5 steps of the host's (first " << settled_error << " off)";
    host.wait_steps(200);
    const long refused_before = refused_of_client(host);
    ASSERT_EQ(refused_before, 0);

    int followed = client.view().num("followed");
    for (const int ms : {1500, 3000}) {
        SCOPED_TRACE(testing::Message() << "a stall of " << ms << " ms");
        const std::size_t from = host.count();
        host.send("stall " + std::to_string(ms));
        const int at = host.wait_prefix("STALLED ", 60000, from);
        ASSERT_GE(at, 0) << "the host never said it stalled";
        const long lost = static_cast<long>(line_numbers(host.line(at))["lost"]);
        // The host let the steps of the stall go: its clock fell that far behind.
        EXPECT_GE(lost, ms / 10 - 20);
        const long stalled_at = host.view().count("steps");
        int first_error = INT_MIN;
        const long took = steps_until_within(host, client, 20, stalled_at, 1500, &first_error);
        std::printf("STALL %d ms: the host let %ld steps go; the client's clock was %d steps ahead, and back within 20 "
                    "steps after %ld of the host's steps\n",
                    ms, lost, first_error, took);
        EXPECT_GE(took, 0) << "the client's clock was not back within 20 steps after 1500 of the host's steps";
        EXPECT_LE(took, 500);
        // What the client sent before it followed has been ruled on.
        host.wait_quiet(300);
        const View c = client.view();
        EXPECT_GT(c.num("followed"), followed);
        followed = c.num("followed");
        // The client moved its clock back by the stall at once (the host
        // measures it by the wall clock, to a step or two of the steps its
        // loop let go).
        EXPECT_LE(c.num("followedmove"), -(lost - 5));
        EXPECT_GE(c.num("followedmove"), -(lost + 20));
        EXPECT_LE(std::abs(c.num("clockmove")), 5);
        EXPECT_EQ(refused_of_client(host), 0);
        // (Both still in the match: a connection that ended passes nothing.)
        ASSERT_EQ(client.view().num("game"), GAME) << "the client left the match";
        ASSERT_EQ(host.view().slots.count(1), 1u) << "the host lost the client";
    }
    for (const std::string& l : host.lines())
        if (l.rfind("Refused", 0) == 0) ADD_FAILURE() << "host: " << l;
    if (HasFailure()) {
        for (const std::string& l : host.lines())
            if (l.rfind("LOG ", 0) == 0 || l.find("connect") != std::string::npos) std::printf("host: %s\n", l.c_str());
        for (const std::string& l : client.lines())
            if (l.rfind("LOG ", 0) == 0 || l.find("onnect") != std::string::npos) std::printf("client: %s\n", l.c_str());
    }
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
