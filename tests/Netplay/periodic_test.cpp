// The periodic sends of both sides over real sockets: the host's per-step
// state of one slot, a remote slot's pickup timers and the keepalives of its
// own players; a joined instance's keepalive, its held fire during the
// respawn countdown and its clock request at the start of a second.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Loops/input_handling.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/refusals.hpp"
#include "host_fixture.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

// What a client received: its type and, for a state or an input, the slot
// it is about (0 for the rest), e.g. {NET_SYNC, 3}.
struct Sent {
    int type, slot;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Sent& s) { return o << "{" << s.type << ", " << s.slot << "}"; }

Sent sent_of(const bytes& b) {
    CNetMessage m;
    decode(b.data(), b.size(), true, m);
    const bool timed = m.type == NET_SYNC || m.type == NET_INPUT;
    return {m.type, timed ? m.act.num : 0};
}

// A hosted match with fourteen bots (slots 2 to 15) and a client in slot 1;
// with split screen the host's second player is slot 1, no bots, and the
// client slot 2.
class NetHostPeriodic : public HostTest {
protected:
    void start(bool split) {
        global::splitscreen = split;
        global::bot_num = split ? 0 : 14;
        if (split) global::local_players[1] = new CPlayer("Second", 3);
        port_ = host();
        client_ = std::make_unique<RawClient>(port_);
        ASSERT_TRUE(client_->wait([&] { return client_->slot() > 0; }));
        client_slot_ = client_->slot();
        ASSERT_EQ(client_slot_, split ? 2 : 1);
        guard g(net_lock);
        pickup_ = new CPickup(0, 0, 5, global::AMMO);
        pickup_->spawn_timer = 77;
        global::level.pickups = {pickup_};
    }
    void TearDown() override {
        client_.reset();
        global::level.pickups.clear();
        HostTest::TearDown();
    }
    // One step of the host's action processing at the clock `ticks` of
    // second 3; what the client received from it, up to a marker.
    std::vector<Sent> step(int ticks) {
        {
            guard g(net_lock);
            global::level.time_seconds = 3;
            global::level.time_ticks = ticks;
            processIncomingActions();
        }
        return until_marker();
    }
    std::vector<Sent> until_marker() {
        const std::size_t from = client_->got.size();
        const std::size_t markers = client_->of(NET_CLOCK_OUT_OF_SYNC).size();
        serverSend(client_slot_, NET_CLOCK_OUT_OF_SYNC);
        EXPECT_TRUE(client_->wait([&] { return client_->of(NET_CLOCK_OUT_OF_SYNC).size() > markers; }));
        std::vector<Sent> out;
        for (std::size_t i = from; i + 1 < client_->got.size(); ++i) out.push_back(sent_of(client_->got[i]));
        return out;
    }
    void set_last_input(int slot, int steps) {
        guard g(net_lock);
        global::players[slot].last_input = static_cast<int16_t>(steps);
    }

    int port_ = 0;
    int client_slot_ = 0;
    CPickup* pickup_ = nullptr;
    std::unique_ptr<RawClient> client_;
};

TEST_F(NetHostPeriodic, EachStepSendsOneSlotsStateAndTheHostsKeepalive) {
    start(false);
    until_marker();  // what the joining sent
    using V = std::vector<Sent>;
    EXPECT_EQ(step(0), (V{{NET_SYNC, 0}}));
    EXPECT_EQ(step(1), (V{{NET_SYNC, 1}, {NET_PICKUPS, 0}}));
    EXPECT_EQ(client_->of(NET_PICKUPS).back().timers, (std::vector<uint16_t>{77}));
    EXPECT_EQ(step(1), V{});  // the clock stood still: nothing periodic
    EXPECT_EQ(step(2), (V{{NET_SYNC, 2}}));  // a bot's state, no pickups for it
    EXPECT_EQ(step(15), (V{{NET_SYNC, 15}}));
    EXPECT_EQ(step(16), V{});
    EXPECT_EQ(step(99), V{});

    // A slot's state is stamped with its last input; a remote slot gets no
    // keepalive from the host.
    set_last_input(1, 30);
    EXPECT_EQ(step(1), (V{{NET_SYNC, 1}, {NET_PICKUPS, 0}}));
    const CNetMessage state = client_->of(NET_SYNC).back();
    EXPECT_EQ(state.act.seconds, 2);
    EXPECT_EQ(state.act.ticks, 71);

    // The host's own player: controls again after 20 steps without.
    set_last_input(0, 20);
    EXPECT_EQ(step(50), V{});
    set_last_input(0, 21);
    EXPECT_EQ(step(51), (V{{NET_INPUT, 0}}));
    guard g(net_lock);
    EXPECT_EQ(global::players[0].last_input, 0);
}

TEST_F(NetHostPeriodic, WithSplitScreenBothLocalPlayersKeepAliveAndNeitherGetsPickups) {
    start(true);
    until_marker();
    using V = std::vector<Sent>;
    EXPECT_EQ(step(1), (V{{NET_SYNC, 1}}));
    EXPECT_EQ(step(2), (V{{NET_SYNC, 2}, {NET_PICKUPS, 0}}));
    set_last_input(1, 21);
    EXPECT_EQ(step(40), (V{{NET_INPUT, 1}}));
    set_last_input(0, 25);
    set_last_input(1, 25);
    EXPECT_EQ(step(41), (V{{NET_INPUT, 0}, {NET_INPUT, 1}}));
}

// The real client joined to a raw host, welcomed into slot 2 and in a
// running match (its level is not loaded: nothing here needs it). The test
// thread plays the main thread.
class NetClientPeriodic : public NetWorldTest {
protected:
    void SetUp() override {
        NetWorldTest::SetUp();
        global::options.name = "Joiner";
        global::game_state = global::OFF;
        global::menu_state = global::INFO;
        host_ = std::make_unique<RawHost>();
        CNetplay::host_port = host_->port();
        initClient("127.0.0.1");
        ASSERT_TRUE(host_->wait([&] { return host_->connected; }));
        CNetMessage w;
        w.type = NET_WELCOME;
        w.host_form = true;
        w.slot = 2;
        w.seconds = 7;
        w.ticks = 40;
        w.name = "arena";
        w.frag_limit = 20;
        host_->send(w);
        ASSERT_TRUE(host_->wait([&] { return welcomed() && marker_count() == 0 && host_->got.size() >= 2; }));
        guard g(net_lock);
        global::game_state = global::GAME;
        global::menu_state = global::OFF;
        own_ = global::players[2].player;
        ASSERT_NE(own_, nullptr);
    }
    void TearDown() override {
        stopClient();
        host_.reset();
        reset_join_state();
        global::game_state = global::OFF;
        global::menu_state = global::MAINMENU;
        global::level.time_seconds = 0;
        global::level.time_ticks = 0;
        NetWorldTest::TearDown();
    }
    int marker_count() const {
        int n = 0;
        for (const CNetMessage& m : host_->all()) n += m.type == NET_CHAT && m.text == "marker" ? 1 : 0;
        return n;
    }
    // What the host received from here on, up to a chat line the client
    // sends after it.
    std::vector<CNetMessage> until_marker(std::size_t from) {
        const int markers = marker_count();
        sendChatMsg(2, "marker");
        EXPECT_TRUE(host_->wait([&] { return marker_count() > markers; }));
        std::vector<CNetMessage> out;
        for (std::size_t i = from; i + 1 < host_->got.size(); ++i) {
            CNetMessage m;
            decode(host_->got[i].data(), host_->got[i].size(), false, m);
            out.push_back(m);
        }
        return out;
    }

    std::unique_ptr<RawHost> host_;
    CPlayer* own_ = nullptr;
};

TEST_F(NetClientPeriodic, TheInputPassSendsAKeepaliveAfterTwentyQuietSteps) {
    for (int quiet : {20, 21}) {
        SCOPED_TRACE(quiet);
        const std::size_t from = host_->got.size();
        {
            guard g(net_lock);
            global::level.time_seconds = 9;
            global::level.time_ticks = 12;
            global::players[2].last_input = static_cast<int16_t>(quiet);
            EXPECT_TRUE(input());
        }
        const std::vector<CNetMessage> got = until_marker(from);
        if (quiet == 20) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, NET_NO_CHANGE);
        EXPECT_EQ(got[0].slot, 2);
        EXPECT_EQ(got[0].seconds, 9);
        EXPECT_EQ(got[0].ticks, 12);
        guard g(net_lock);
        EXPECT_EQ(global::players[2].last_input, 0);
    }
}

TEST_F(NetClientPeriodic, HeldFireIsNotSentDuringTheRespawnCountdown) {
    struct Case {
        const char* what;
        bool destroyed, waiting;
        int counter;
        bool fire_sent;
    };
    const Case cases[] = {
        {"burning wreck", true, false, 300, false},
        {"waiting, counting down", true, true, 1, false},
        {"waiting, countdown over", true, true, 0, true},
        {"flying", false, false, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t from = host_->got.size();
        {
            guard g(net_lock);
            own_->destroyed = c.destroyed;
            own_->waiting_for_spawn = c.waiting;
            own_->counter = c.counter;
            own_->attacking_primary = true;
            own_->left = true;
            inputSend(2);
        }
        const std::vector<CNetMessage> got = until_marker(from);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].type, NET_INPUT);
        EXPECT_EQ((got[0].act.flags & BIT_PRIMARY) != 0, c.fire_sent);
        EXPECT_NE(got[0].act.flags & BIT_LEFT, 0);
    }
}

TEST_F(NetClientPeriodic, AClockOutOfStepIsAskedForAgainAtTheStartOfASecond) {
    struct Case {
        int ticks;
        bool out_of_sync;
        int send_time;  // -1: no request outstanding
        bool asks;
    };
    const Case cases[] = {
        {0, true, -1, true},
        {1, true, -1, false},
        {0, false, -1, false},
        {0, true, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ticks << " " << c.out_of_sync << " " << c.send_time);
        const std::size_t from = host_->got.size();
        {
            guard g(net_lock);
            global::level.time_seconds = 12;
            global::level.time_ticks = c.ticks;
            clock_out_of_sync = c.out_of_sync;
            send_time = c.send_time;
            clientActions();
            // The wait for an answer is counted in steps from the request.
            EXPECT_EQ(send_time, c.asks ? 0 : (c.send_time == -1 ? -1 : c.send_time + 1));
        }
        const std::vector<CNetMessage> got = until_marker(from);
        ASSERT_EQ(got.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(got[0].type, NET_CLOCK);
            // On the clock's own channel; the marker on channel 0.
            EXPECT_EQ(host_->channels[from], 1);
            EXPECT_EQ(host_->channels.back(), 0);
        }
    }
}

// The host's clock reply is taken on the clock's own channel; any other
// message there is refused and does nothing.
TEST_F(NetClientPeriodic, OnTheClocksChannelOnlyTheClockReplyIsTaken) {
    {
        guard g(net_lock);
        send_time = 3;  // a request is out
    }
    CNetMessage chat;
    chat.type = NET_CHAT;
    chat.host_form = true;
    chat.slot = 0;
    chat.text = "not on this channel";
    host_->send(chat, 1);
    CNetMessage reply;
    reply.type = NET_CLOCK;
    reply.host_form = true;
    reply.seconds = 7;
    reply.ticks = 60;
    host_->send(reply, 1);
    ASSERT_TRUE(host_->wait([&] {
        guard g(net_lock);
        return send_time == -1 && refusals.total(CRefusals::host_peer) == 1;
    }));
    guard g(net_lock);
    for (const auto& m : global::message_log.messages) EXPECT_EQ(m.msg.find("not on this channel"), std::string::npos);
}

}  // namespace
