// Network play through a bad link and against a dishonest client: two game
// instances (the headless harness zentrova_netpeer) play through a relay on
// 127.0.0.1 that holds back every datagram and drops a share of them, and a
// forging client sends well-formed lies to a host with an honest player.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Netplay/trust_rules.hpp"
#include "instance.hpp"
#include "lossy_relay.hpp"

namespace {

using namespace netpeer;
using namespace std::chrono_literals;

// The match runs on the release build: the sanitizer builds' instances do
// not keep 100 steps a second.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool release_build = false;
#else
constexpr bool release_build = true;
#endif

struct Peer : Instance {
    explicit Peer(const std::vector<std::string>& args) : Instance(ZENTROVA_NETPEER, args) {}
};

constexpr int GAME = 1;
// The countdown from a ship's end to its respawn, in steps: 500, of which
// the step of the end counts as one for a ship updated after the fatal hit.
constexpr int respawn_steps = 499;

int frag_lines(Instance& i) {
    int n = 0;
    for (const std::string& l : i.lines()) n += l.rfind("LOG ", 0) == 0 && l.find("fragged") != std::string::npos;
    return n;
}

// What one match through the relay showed.
struct Outcome {
    std::string failure;  // empty when the match ran to its end
    View host, client;
    int host_frags = 0, client_frags = 0;
    long dropped = 0, passed = 0;
    std::vector<std::string> outside;  // lines of either side about a ship in play outside the level
    std::vector<std::string> refused;  // the host's lines about refused messages
};

// One link: the delay of each datagram each way, the share dropped, the
// seed of the drops, and how far the two views of a ship may be apart at the
// stamp of the host's word on it (a word at most a second old). The views
// are both simulations of the same controls from the same state and agree
// to within 2 units nearly always; they part further when a datagram lost
// again and again is held back by the retransmissions: an input held back
// beyond the reach (100 steps and half the round trip) acts on the host at
// the oldest step the reach allows, and the host's word held back on the
// way to the client leaves its ship flying on its own meanwhile. The
// seed fixes which datagrams are dropped, not when the relay meets them, so
// runs differ: thirty-six runs on a busy machine showed at 75 ms up to 2.7
// units, 1.1 % of the echoes over 2 units and at least 950 echoes compared;
// at 200 ms up to 64 units (under 6 in most runs), 1.9 % over 2 units and
// at least 440 echoes compared (a host that kept only a second of history
// would part them further: ninety runs of one showed up to 25 and 150
// units). Since the reach stops at 150 steps, a stall of a second at 75 ms
// (on a machine other work keeps busy) parts them by up to 20 units. The
// bounds leave room for that tail.
struct Setting {
    int delay_ms;
    double loss;
    uint32_t seed;
    double max_gap;
    int over_two_percent;  // of the echoes, at most
    int min_echoes;        // compared, at least (the fight went on)
};

Outcome play_through(const Setting& setting, int match_seconds) {
    const int delay_ms = setting.delay_ms;
    const double loss = setting.loss;
    const uint32_t seed = setting.seed;
    Outcome o;
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    if (port <= 0) {
        o.failure = "the host did not start";
        return o;
    }
    LossyRelay relay(port, std::chrono::milliseconds(delay_ms), loss, seed);
    Peer client({"join", std::to_string(relay.port()), "Joiner"});
    const View joined = client.wait_view([](const View& v) { return v.num("game") == GAME; });
    if (joined.num("game") != GAME) {
        o.failure = "the client did not join";
        return o;
    }
    // Both players change their weapons between lives (in the loadout
    // window, ahead of the request to come back), among those that fire
    // shots and rays the host rules on: the plasma blaster, the dual lasers
    // and the Ion converger (held while the foe is in front, so a ship now
    // and then goes down with its trigger held), with secondaries that
    // launch projectiles.
    host.send("arm 1 0 2 3 3 0 1 5 2 2");
    client.send("arm 3 2 2 2 1 0 3 5 2 5 1 3");
    host.send("fight 1");
    client.send("fight 0");
    host.wait_steps(match_seconds * 100L);
    // The fighting stops; every ship comes back into play, and the word of
    // the last events reaches both sides.
    host.send("fight -1");
    client.send("fight -1");
    auto settled = [](const View& v) {
        if (v.slots.size() != 2) return false;
        for (const auto& [i, s] : v.slots)
            if (s.waiting || s.destroyed) return false;
        return true;
    };
    // (Unless the link ended the connection: then nothing settles.)
    const auto link_ended = [&] { return client.wait_prefix("Server disconnected!", 0) >= 0; };
    host.wait_view([&](const View& v) { return settled(v) || link_ended(); });
    client.wait_view([&](const View& v) { return settled(v) || link_ended(); });
    // The word of the last events may still be held back on its way (a
    // datagram lost again and again waits seconds for its turn): the views
    // are read 3 s of the host's steps later, once both tell the same story
    // and the host has ruled on every shot and ray the client sent.
    auto same_story = [&] {
        o.host = host.view();
        o.client = client.view();
        if (o.host.slots.size() != 2 || o.client.slots.size() != 2) return false;
        if (!o.host.slots.count(1) || !o.client.slots.count(1)) return false;
        const Slot& ruled = o.host.slots.at(1);
        if (ruled.pulls + ruled.shots + ruled.dropped != o.client.slots.at(1).pulls) return false;
        for (const auto& [i, s] : o.host.slots) {
            const auto c = o.client.slots.find(i);
            if (c == o.client.slots.end() || c->second.deaths != s.deaths || c->second.respawns != s.respawns ||
                c->second.score != s.score)
                return false;
        }
        return frag_lines(host) == frag_lines(client);
    };
    host.wait_steps(300);
    const auto give_up = clock_type::now() + std::chrono::milliseconds(hang_guard_ms);
    while (!same_story() && !link_ended() && clock_type::now() < give_up) host.wait_steps(25);
    // ENet ends a connection whose datagram was lost five or six times in a
    // row, which a link that drops a tenth of them both ways does now and then.
    if (link_ended() || o.host.slots.size() < 2) {
        o.failure = "the link ended the connection";
        client.finish();
        host.finish();
        return o;
    }
    o.host_frags = frag_lines(host);
    o.client_frags = frag_lines(client);
    o.dropped = relay.dropped();
    o.passed = relay.passed();
    for (Instance* i : {static_cast<Instance*>(&host), static_cast<Instance*>(&client)})
        for (const std::string& l : i->lines())
            if (l.rfind("OUTSIDE", 0) == 0) o.outside.push_back(l);
    for (const std::string& l : host.lines())
        if (l.rfind("Refused", 0) == 0) o.refused.push_back(l);
    client.finish();
    host.finish();
    return o;
}

TEST(SlowNetLossyLink, TwoInstancesPlayAMinuteAndAgreeOverALinkThatDelaysAndDrops) {
    if (!release_build) GTEST_SKIP() << "the match runs on the release build";
    const std::vector<Setting> settings = {{75, 0.05, 75, 40.0, 2, 500}, {200, 0.10, 200, 300.0, 4, 200}};
    std::vector<Outcome> outcomes(settings.size());
    std::vector<std::thread> matches;
    // Both settings at once: the minute of play is the wall time of the test.
    // A match whose connection the link ended (about one in ten at 200 ms
    // and 10 %) is played again, twice at most.
    for (std::size_t i = 0; i < settings.size(); ++i)
        matches.emplace_back([&, i] {
            outcomes[i] = play_through(settings[i], 62);
            for (int again = 0; again < 2 && outcomes[i].failure == "the link ended the connection"; ++again)
                outcomes[i] = play_through(settings[i], 62);
        });
    for (std::thread& t : matches) t.join();

    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(testing::Message() << settings[i].delay_ms << " ms, " << settings[i].loss * 100 << " %");
        ASSERT_EQ(o.failure, "");
        std::printf("LINK %d ms %.0f %%: gap %.3f (slot %d; %d compared, %d over 2 units), worst clock move %d, "
                    "frags %d, deaths %d+%d, datagrams dropped %ld of %ld, client shots refused %ld, shortest waits for a "
                    "respawn host %ld+%ld client %ld (asked after %d)\n",
                    settings[i].delay_ms, settings[i].loss * 100, o.client.real("gap"), o.client.num("gapslot"),
                    o.client.num("gaps"), o.client.num("gapsover2"), o.client.num("clockmove"), o.host_frags,
                    o.host.slots.count(0) ? o.host.slots.at(0).deaths : -1,
                    o.host.slots.count(1) ? o.host.slots.at(1).deaths : -1, o.dropped, o.dropped + o.passed,
                    o.host.slots.count(1) ? o.host.slots.at(1).shots : -1,
                    o.host.slots.count(0) ? o.host.slots.at(0).wait : -2, o.host.slots.count(1) ? o.host.slots.at(1).wait : -2,
                    o.client.slots.count(1) ? o.client.slots.at(1).wait : -2, o.client.num("askwait"));
        EXPECT_GT(o.dropped, 100);
        // Both flew, fired and died; both sides tell the same story.
        ASSERT_EQ(o.host.slots.size(), 2u);
        ASSERT_EQ(o.client.slots.size(), 2u);
        for (int s : {0, 1}) {
            EXPECT_EQ(o.client.slots.at(s).deaths, o.host.slots.at(s).deaths) << s;
            EXPECT_EQ(o.client.slots.at(s).respawns, o.host.slots.at(s).respawns) << s;
            EXPECT_EQ(o.client.slots.at(s).score, o.host.slots.at(s).score) << s;
        }
        // (Over the worse link the host lets a third of the client's shots
        // go, those the link held back beyond the reach: a minute's fight
        // there downs a ship once at the least, twice or more nearly always.)
        const int fought = settings[i].delay_ms >= 200 ? 1 : 2;
        EXPECT_GE(o.host.slots.at(0).deaths + o.host.slots.at(1).deaths, fought);
        EXPECT_GE(o.host_frags, fought);
        EXPECT_EQ(o.client_frags, o.host_frags);
        // (A host that the machine starved of the processor lets the steps
        // it fell behind on go: its clock falls behind the wall clock and
        // everything it sends and takes in comes late. It reckons with its
        // own stall, so its players lose nothing by it. A client takes the
        // steps it owes back to back and lets none go.)
        std::printf("PACE %d ms: host let go %ld steps (%ld for want of the CPU), client %ld (%ld)\n",
                    settings[i].delay_ms, o.host.count("lost"), o.host.count("starved"), o.client.count("lost"),
                    o.client.count("starved"));
        if (o.host.slots.at(1).shots != 0)
            for (const std::string& l : o.refused) std::printf("host: %s\n", l.c_str());
        // Every shot and ray the client sent was ruled on once: acted on,
        // or dropped without counting against it. Dropped where the link
        // held the pull back beyond the reach, or the controls before it
        // (the host's copy of the ship flew apart from the player's until
        // the player had the host's word of it); where it was fired after
        // its ship's end, before the news could reach the player; or, a
        // few, where the copies parted otherwise (a collision the two took
        // apart, the player without the host's word). None is refused,
        // however long the link held the host's word on the ship back, and
        // no honest client sends more than a step takes.
        const Slot& ruled = o.host.slots.at(1);
        std::string drops, refusals;
        for (int k = 0; k < CNetplay::drop_kinds; ++k)
            drops += std::string(k ? ", " : "") + CNetplay::drop_name(static_cast<CNetplay::CDrop>(k)) + " " +
                     std::to_string(ruled.drops[k]);
        for (int k = 0; k < CNetplay::refusal_kinds; ++k)
            if (ruled.refusals[k] != 0)
                refusals += std::string(" ") + CNetplay::refusal_name(static_cast<CNetplay::CRefusal>(k)) + " " +
                            std::to_string(ruled.refusals[k]);
        std::printf("PULLS %d ms: sent %ld, acted %ld, refused %ld%s, dropped %ld (%s)\n", settings[i].delay_ms,
                    o.client.slots.at(1).pulls, ruled.pulls, ruled.shots, refusals.c_str(), ruled.dropped, drops.c_str());
        // (A client the machine starved of the processor takes the steps
        // it owes back to back, as the program does, and is judged as any
        // other; a starved host costs its players nothing.)
        EXPECT_EQ(ruled.shots, 0);
        EXPECT_EQ(ruled.of(CNetplay::CDrop::crowded), 0);
        EXPECT_EQ(o.client.slots.at(1).pulls, ruled.pulls + ruled.shots + ruled.dropped);
        EXPECT_GT(ruled.pulls, 10);
        EXPECT_GT(o.client.slots.at(0).shots, 10);
        // Every ship comes back no earlier than its countdown (500 steps)
        // after its end, by the host's steps; the client asks for its own
        // ship back no earlier than the countdown after it was told of the
        // end. (The client sees each ship, its own too, go down and come
        // back when the host's word arrives, which the link holds back by
        // different amounts: the word of an end held back a second longer
        // than the word of the return shows a wait a second short.) A ship
        // that came back after an end has a wait to judge (its first spawn
        // counts among its returns, and a ship that was never downed has
        // none); one a mine or rocket still in flight downed after the fight
        // stopped may still wait.
        for (int s : {0, 1}) {
            if (o.host.slots.at(s).wait >= 0) {
                EXPECT_GE(o.host.slots.at(s).wait, respawn_steps) << s;
            }
        }
        if (o.client.slots.at(1).respawns > 0) {
            EXPECT_GE(o.client.num("askwait"), respawn_steps);
        }
        // No ship in play outside the level, on either side.
        EXPECT_EQ(o.host.num("outside"), 0);
        EXPECT_EQ(o.client.num("outside"), 0);
        for (const std::string& l : o.outside) ADD_FAILURE() << l;
        // The client's clock moves by 5 steps at most once set.
        EXPECT_LE(std::abs(o.client.num("clockmove")), 5);
        // The two views agree at the stamp of the host's word: within 2
        // units but for a few in a hundred, and within the link's bound.
        EXPECT_GE(o.client.num("gaps"), settings[i].min_echoes);
        EXPECT_LE(o.client.num("gapsover2") * 100, o.client.num("gaps") * settings[i].over_two_percent);
        EXPECT_LE(o.client.real("gap"), settings[i].max_gap);
    }
}

// What a host counted of its replays ("replays" command).
struct Replays {
    long most = -1, budget = -1, waited = -1, dropped = -1, aged = -1, waiting = -1;
};

Replays replays(Instance& host) {
    const std::size_t from = host.count();
    host.send("replays");
    const int i = host.wait_prefix("REPLAYS ", hang_guard_ms, from);
    if (i < 0) return {};
    auto n = line_numbers(host.line(i));
    const auto get = [&](const char* k) { return n.count(k) ? static_cast<long>(n[k]) : -1L; };
    return {get("most"), get("budget"), get("waited"), get("dropped"), get("aged"), get("waiting")};
}

// The steps an instance took and let go: it takes one every 10 ms of the
// wall clock and lets go those it fell more than 100 ms behind on; of
// those, `starved` it let go for want of the CPU (a busy machine's doing,
// not its own work's).
struct Pace {
    long taken = -1, lost = -1, starved = -1;
};

Pace pace(Instance& i) {
    const View v = i.view();
    return {v.count("steps"), v.count("lost"), v.count("starved")};
}

// An instance kept its pace between two readings: its own work let go no
// more than 50 steps (the time a step costs is zentrova_bench's to
// measure). What the machine cost it is told, not held against it; the
// sanitizer builds' steps may cost more than their 10 ms.
void expect_kept_pace(const char* who, const Pace& before, const Pace& after) {
    const long taken = after.taken - before.taken;
    const long lost = after.lost - before.lost;
    const long starved = after.starved - before.starved;
    std::printf("%s: %ld steps taken, %ld let go, of them %ld for want of the CPU\n", who, taken, lost, starved);
    if (starved > 0) std::printf("%s was starved: the machine left it without the CPU for %ld steps\n", who, starved);
    EXPECT_GE(taken, 0) << who;
    if (release_build) {
        EXPECT_LE(lost - starved, 50) << who << ": " << taken << " steps taken";
    }
}

// A harsh link (300 ms each way, a fifth of the datagrams dropped, each
// held 250 to 350 ms): the client's clock is compared with the host's every
// 50 of the host's steps for 75 s while the two fight. Everything but the
// clock's request and reply goes on one reliable channel, so a datagram lost
// again and again holds back all behind it for seconds; the clock's own
// channel only by its own lost datagrams. The client estimates the host's
// present clock; both are read within a few milliseconds of each other, so
// a few steps of difference are the reading's own.
struct HarshMatch {
    std::string failure;  // empty when the 75 s were played
    int samples = 0, after_20s = 0, judged = 0, worst_judged = 0, worst = 0;
    long refused = -1;
    std::string timeline;  // the difference every 5 s
    std::vector<std::string> lines;  // what to print of the match
};

HarshMatch play_harsh() {
    HarshMatch m;
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    if (port <= 0) {
        m.failure = "the host did not start";
        return m;
    }
    LossyRelay relay(port, 300ms, 0.20, 300, 50ms);
    Peer client({"join", std::to_string(relay.port()), "Joiner"});
    if (client.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game") != GAME) {
        m.failure = "the client did not join";
        return m;
    }
    host.send("fight 1");
    client.send("fight 0");
    // (ENet may end the connection on either side: the client hears of it,
    // or the host lets the player go.)
    const auto link_ended = [&] {
        return client.wait_prefix("Server disconnected!", 0) >= 0 || host.wait_prefix("LOG Joiner disconnected", 0) >= 0;
    };
    // A sample is judged after the first 20 s, but for those of the 5 s of
    // the host's steps after the host let steps go (a move of its own clock,
    // which the client follows within them, as soon as the host's word of
    // it comes through the link). (Steps the client lets go move its clock
    // on at once.)
    const long start = host.view().count("steps");
    long host_moved_at = LONG_MIN / 2;
    long host_lost = 0, seconds_played = 0;
    for (long step = start; step - start < 7500; step = host.wait_steps(50).count("steps")) {
        if (link_ended()) {
            m.failure = "the link ended the connection";
            return m;
        }
        const View h0 = host.view();
        const View c = client.view();
        const View h1 = host.view();
        if (h0.num("clock") < 0 || c.num("clock") < 0 || h1.num("clock") < 0) {
            m.failure = "an instance stopped answering";
            return m;
        }
        const int err = c.num("clock") - (h0.num("clock") + h1.num("clock")) / 2;
        const long now = h1.count("steps") - start;
        if (h1.count("lost") > host_lost) {
            host_moved_at = now;
            host_lost = h1.count("lost");
        }
        seconds_played = now / 100;
        ++m.samples;
        m.worst = std::max(m.worst, std::abs(err));
        if (m.samples % 10 == 1) m.timeline += " " + std::to_string(err);
        m.after_20s += now >= 2000;
        const bool judged = now >= 2000 && now - host_moved_at > 500;
        if (judged) {
            ++m.judged;
            m.worst_judged = std::max(m.worst_judged, std::abs(err));
            if (std::abs(err) > 15)
                m.lines.push_back("off by " + std::to_string(err) + " steps at " + std::to_string(now) +
                                  " of the host's steps (the client's clock " + (c.num("clockset") == 1 ? "set" : "not set") +
                                  ", its estimate of the host's " + std::to_string(c.num("hostclock") - c.num("clock")) +
                                  " from its own, by a round trip of " + std::to_string(c.num("ping")) +
                                  " ms; steps taken, host " + std::to_string(h1.count("steps")) + ", client " +
                                  std::to_string(c.count("steps")) + ")");
        }
    }
    if (link_ended()) m.failure = "the link ended the connection";
    if (seconds_played < 74) m.failure = "the match stopped after " + std::to_string(seconds_played) + " s";
    const View h = host.view();
    const View c = client.view();
    m.refused = h.slots.count(1) ? h.slots.at(1).refused : -1;
    for (const std::string& l : host.lines())
        if (l.rfind("Refused", 0) == 0) m.lines.push_back("host: " + l);
    char figures[512];
    std::snprintf(figures, sizeof figures,
                  "host let %ld steps go (%ld for want of the CPU), client %ld (%ld); the client's moves by "
                  "the host's notice of its own %d (largest %d), other moves %d at most; datagrams dropped %ld "
                  "of %ld, passed on late by up to %ld ms (%ld by over 20 ms)",
                  h.count("lost"), h.count("starved"), c.count("lost"), c.count("starved"), c.num("followed"),
                  c.num("followedmove"), c.num("clockmove"), relay.dropped(),
                  relay.dropped() + relay.passed(), relay.latest_ms(), relay.late_passes());
    m.lines.push_back(figures);
    if (m.worst_judged > 15 || m.refused != 0) {
        for (const std::string& l : host.lines())
            if (l.rfind("LOG ", 0) == 0 || l.find("onnect") != std::string::npos) m.lines.push_back("host: " + l);
        for (const std::string& l : client.lines())
            if (l.rfind("LOG ", 0) == 0 || l.find("onnect") != std::string::npos) m.lines.push_back("client: " + l);
    }
    client.finish();
    host.finish();
    return m;
}

// Over the harsh link, after the first 20 s, the client's clock is within
// 15 steps of the host's at every sample judged, and none of its messages
// is refused. The samples run to the end of the 75 s: a connection that
// ends passes nothing (ENet ends one now and then on such a link, after a
// datagram lost again and again: the match is played again, twice at most).
TEST(SlowNetHarshLink, TheClientsClockFollowsTheHostsOverAHarshLink) {
    if (!release_build) GTEST_SKIP() << "the match runs on the release build";
    HarshMatch m = play_harsh();
    for (int again = 0; again < 2 && m.failure == "the link ended the connection"; ++again) m = play_harsh();
    std::printf("HARSH %d samples, %d after the first 20 s, %d judged: the client's clock off by %d steps at worst (%d "
                "in those judged); %ld of the client's messages refused; every 5 s:%s\n",
                m.samples, m.after_20s, m.judged, m.worst, m.worst_judged, m.refused, m.timeline.c_str());
    for (const std::string& l : m.lines) std::printf("HARSH %s\n", l.c_str());
    ASSERT_EQ(m.failure, "");
    // A sample every 50 of the host's steps, or a few more (the host runs
    // on while the test reads): about 110 after the first 20 s. Those in the
    // 5 s after the host let steps go are told, not judged: the client
    // follows the host's move within them.
    EXPECT_GE(m.after_20s, 80);
    EXPECT_GT(m.judged, 0);
    EXPECT_LE(m.worst_judged, 15);
    EXPECT_EQ(m.refused, 0);
}

TEST(NetForgedShots, AForgingClientHasNoShotLaunchedAndTheHostKeepsItsPace) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer honest({"join", std::to_string(port), "Honest"});
    ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    Peer forger({"forge", std::to_string(port), "4"});
    const View before = host.view();
    const Pace host_before = pace(host), honest_before = pace(honest);
    // Told once the host has taken in all the forger sent.
    const int done = forger.wait_prefix("FORGED");
    const View after = host.view();
    ASSERT_GE(done, 0);
    int slot = -1;
    long waiting = 0, foreign = 0, far = 0, late = 0;
    ASSERT_EQ(std::sscanf(forger.line(done).c_str(), "FORGED slot=%d waiting=%ld foreign=%ld far=%ld late=%ld", &slot,
                          &waiting, &foreign, &far, &late),
              5)
        << forger.line(done);
    EXPECT_EQ(slot, 2);
    EXPECT_GT(waiting, 500);
    EXPECT_GT(foreign, 500);
    EXPECT_GT(far, 500);
    EXPECT_GT(late, 500);

    // No shot of the forger was launched: the host refused every one it
    // ruled on, and the honest player, who took in its word up to then, saw
    // none.
    const View h = host.wait_quiet();
    const View c = honest.wait_clock(h.count("clock") + 10);
    ASSERT_TRUE(h.slots.count(2));
    EXPECT_GT(h.slots.at(2).shots, 100);
    EXPECT_EQ(c.slots.at(2).shots, 0);
    if (c.slots.at(2).shots != 0)
        for (const std::string& l : host.lines())
            if (l.rfind("Refused", 0) == 0) std::printf("host: %s\n", l.c_str());
    // Refused: every shot, and the late inputs but for a few a step.
    const long steps = after.num("clock") - before.num("clock");
    EXPECT_GE(h.slots.at(2).refused, waiting + foreign + far + late - 300 - steps);
    // A line tells of many of them (at most one a second, which the
    // refusal counter's own test checks on a clock of its own; the flood
    // lasts 4 s).
    int lines = 0;
    for (const std::string& l : host.lines()) lines += l.rfind("Refused", 0) == 0 && l.find("of slot 2 ") != std::string::npos;
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines * 10, h.slots.at(2).refused);
    // The host replayed no more than its budget a step (and the one action
    // that crossed it), and neither it nor the honest player let steps go
    // for their own work.
    const Replays r = replays(host);
    EXPECT_LE(r.most, r.budget + 600);
    expect_kept_pace("host", host_before, pace(host));
    expect_kept_pace("honest player", honest_before, pace(honest));
    EXPECT_EQ(honest.view().num("game"), GAME);
    EXPECT_EQ(forger.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(honest.finish(), 0);
}

// Thirteen clients in play, each bursting 300 inputs stamped 290 steps back
// at one moment, every 300 of the host's steps: the host replays no more
// than its budget a step, takes the slots in turn, and its work lets no
// steps go (the time a step costs is measured by BM_LateInputBurst); an
// honest player plays on.
TEST(NetForgedShots, ThirteenClientsBurstingOldInputsNeverPutTheHostBehind) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer honest({"join", std::to_string(port), "Honest"});
    ASSERT_EQ(honest.wait_view([](const View& v) { return v.num("game") == GAME; }).num("game"), GAME);
    Peer burst({"burst", std::to_string(port), "13", "3"});
    ASSERT_GE(burst.wait_prefix("BURST ready"), 0);
    ASSERT_EQ(host.view().slots.size(), 15u);
    const Replays before = replays(host);
    const Pace host_before = pace(host), honest_before = pace(honest);
    burst.send("go");
    const int done = burst.wait_prefix("BURST done");
    ASSERT_GE(done, 0);
    EXPECT_EQ(burst.line(done), "BURST done sent=11700");
    // What waits is worked off (or dropped) within 3,000 of the host's
    // steps (about 600 on an idle machine).
    const long at_end = host.view().count("steps");
    Replays after = replays(host);
    while (after.waiting > 0 && host.wait_steps(10).count("steps") - at_end < 3000) after = replays(host);
    std::printf("BURST: most %ld ship-steps in a step (budget %ld), %ld steps with actions waiting, %ld dropped\n",
                after.most, after.budget, after.waited - before.waited, after.dropped);
    EXPECT_EQ(after.waiting, 0);
    // The budget was spent: actions waited for later steps.
    EXPECT_GT(after.waited, before.waited);
    EXPECT_LE(after.most, after.budget + 600);
    expect_kept_pace("host", host_before, pace(host));
    expect_kept_pace("honest player", honest_before, pace(honest));
    // The bursts were dropped but for a share of them, as they waited for
    // their turn beyond the host's records (no refusal: a link may hold
    // back as much); the honest player plays on. (A host that let steps go,
    // starved of the processor or slowed by a sanitizer, took in fewer steps
    // of them: how many aged is told.)
    const long let_go = pace(host).lost - host_before.lost;
    if (let_go <= 20) {
        EXPECT_GT(after.aged - before.aged, 11700 / 2);
    } else {
        std::printf("BURST: the host let %ld steps go; %ld aged, not judged\n", let_go, after.aged - before.aged);
    }
    EXPECT_EQ(honest.view().num("game"), GAME);
    EXPECT_EQ(burst.finish(), 0);
    EXPECT_EQ(honest.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

// Fifteen clients in play with the Ion converger, each sending 300 rays at
// once that claim a full charge its record never built, one client every 20
// of the host's steps, after pressing and letting go the trigger 128 times
// since the ship came back (before any ray acts, the record may try the
// return at each step up to when the player took it in): the host rules
// on every ray and refuses it, books it under its reason, and its work
// lets no steps go (zentrova_bench measures what a refused ray costs).
TEST(NetForgedShots, FifteenSlotsOfRefusedConvergerRaysNeverPutTheHostBehind) {
    Peer host({"host", "0", "arena"});
    const int port = host.port();
    ASSERT_GT(port, 0);
    Peer rays({"charge-burst", std::to_string(port), "15"});
    ASSERT_GE(rays.wait_prefix("CHARGE ready"), 0);
    const View before = host.view();
    ASSERT_EQ(before.slots.size(), 16u);
    const Pace host_before = pace(host);
    rays.send("go");
    const int done = rays.wait_prefix("CHARGE done");
    ASSERT_GE(done, 0);
    EXPECT_EQ(rays.line(done), "CHARGE done sent=4500");
    const View h = host.wait_quiet();
    long acted = 0, refused = 0, charge = 0, dropped = 0;
    std::string drops;
    for (const auto& [slot, s] : h.slots) {
        if (slot == 0) continue;
        acted += s.pulls;
        refused += s.shots;
        charge += s.of(CNetplay::CRefusal::charge_not_built);
        dropped += s.dropped;
        for (int k = 0; k < CNetplay::drop_kinds; ++k)
            if (s.drops[k] != 0)
                drops += " " + std::to_string(slot) + ":" + CNetplay::drop_name(static_cast<CNetplay::CDrop>(k)) + "=" +
                         std::to_string(s.drops[k]);
    }
    std::printf("CHARGE: of 4500 rays the host acted on %ld, refused %ld (%ld for a charge not built), dropped %ld%s\n",
                acted, refused, charge, dropped, drops.c_str());
    // (A host that let steps go, starved of the processor or slowed by a
    // sanitizer, between a slot's presses and its rays, or that fell behind
    // the wall clock and told the players so, moved its own clock, which
    // the record allows the charge: what it then allowed is told, not
    // judged.)
    const Pace host_after = pace(host);
    const long own_told = own_moves_told(host);
    if (host_after.lost - host_before.lost <= 20 && own_told == 0) {
        EXPECT_EQ(acted, 0);
        EXPECT_EQ(charge, 4500);
        EXPECT_EQ(refused, 4500);
        EXPECT_EQ(dropped, 0);
    } else {
        // A move lets each ray claim a held step's charge more for each of
        // its steps: one short of a full charge's worth of steps lets none
        // of these act. (What went uncounted as stamped before its player
        // followed the move is told.)
        std::printf("CHARGE: the host let %ld steps go, and told its players of %ld steps of its own clock's moves: "
                    "judged by the move\n",
                    host_after.lost - host_before.lost, own_told);
        if ((own_told + 2 * CNetplay::trust::clock_move) * CNetplay::trust::charge_per_step < CNetplay::trust::full_discharge) {
            EXPECT_EQ(acted, 0);
        }
    }
    EXPECT_EQ(acted + refused + dropped, 4500);
    expect_kept_pace("host", host_before, host_after);
    EXPECT_EQ(rays.finish(), 0);
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
