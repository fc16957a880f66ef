#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "Entities/level.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/slot_record.hpp"
#include "host_fixture.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

using NetHost = HostTest;

TEST_F(NetHost, AClientIsWelcomedIntoSlotOneAndReceivesTheStates) {
    RawClient c(host());
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME) && c.of(NET_SYNC).size() >= 2; }));
    const CNetMessage w = c.of(NET_WELCOME).front();
    EXPECT_EQ(w.slot, 1);
    EXPECT_EQ(w.name, "arena");
    EXPECT_EQ(w.frag_limit, 20);
    ASSERT_EQ(w.roster.size(), 1u);  // the host plays alone
    EXPECT_EQ(w.roster[0], (CRosterEntry{0, "Host", 2, 0, 0}));
    // The states of slot 0 and of the new slot itself, in slot order.
    EXPECT_EQ(c.of(NET_SYNC)[0].act.num, 0);
    EXPECT_EQ(c.of(NET_SYNC)[1].act.num, 1);
    {
        guard g(net_lock);
        const CPlayerWrap& s = global::players[1];
        EXPECT_TRUE(s.active);
        EXPECT_FALSE(s.local_bot);
        EXPECT_NE(s.peer, nullptr);
        ASSERT_NE(s.player, nullptr);
        EXPECT_EQ(s.player->name, "Player");
        EXPECT_EQ(s.player->model, 2);
        EXPECT_EQ(s.player->network_id, 1);
        ASSERT_FALSE(global::message_log.messages.empty());
        EXPECT_EQ(global::message_log.messages.front().msg, "A new player connected");
        EXPECT_TRUE(global::players[0].active);
        EXPECT_EQ(global::players[0].player, global::local_players[0]);
    }
    // The clock answers a request with the host's clock, on the clock's
    // own channel, whichever channel the request came on; every other
    // message came on channel 0. Only a request on channel 0 counts as a
    // step the slot was heard in: the other channel tells nothing of how
    // long channel 0 held the slot's messages back.
    for (int channel : {1, 0}) {
        SCOPED_TRACE(channel);
        {
            guard g(net_lock);
            global::level.time_seconds = static_cast<uint16_t>(258 + channel);
            global::level.time_ticks = 5;
            for (int i = 0; i < 10; ++i) talk_step();  // a request is answered once in ten steps
        }
        const std::size_t replies = c.of(NET_CLOCK).size();
        c.send(bytes{NET_CLOCK}, channel);
        ASSERT_TRUE(c.wait([&] { return c.of(NET_CLOCK).size() > replies; }));
        EXPECT_EQ(c.of(NET_CLOCK).back().seconds, 258 + channel);
        EXPECT_EQ(c.of(NET_CLOCK).back().ticks, 5);
        EXPECT_EQ(c.channels_of(NET_CLOCK).back(), 1);
        guard g(net_lock);
        EXPECT_EQ(slot_records[1].heard.last, channel == 0 ? clock_value() : INT_MIN);
    }
    {
        guard g(net_lock);
        EXPECT_EQ(refusals.total(1), 0u);
    }
    for (std::size_t i = 0; i < c.got.size(); ++i) {
        if (c.got[i][0] != NET_CLOCK) {
            EXPECT_EQ(c.channels[i], 0) << "message type " << int(c.got[i][0]);
        }
    }
}

TEST_F(NetHost, BotsFillSlotsFromTwoAndAreAddedAndKicked) {
    global::bot_num = 2;
    RawClient c(host());
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
    const CNetMessage w = c.of(NET_WELCOME).front();
    EXPECT_EQ(w.slot, 1);
    ASSERT_EQ(w.roster.size(), 3u);
    EXPECT_EQ(w.roster[1].slot, 2);
    EXPECT_EQ(w.roster[1].name, "Bot 2");
    EXPECT_EQ(w.roster[2].name, "Bot 3");
    {
        guard g(net_lock);
        EXPECT_TRUE(global::players[2].local_bot);
        EXPECT_EQ(global::players[2].peer, nullptr);
    }

    ASSERT_EQ(addBot(), 0);
    ASSERT_TRUE(c.wait([&] { return c.has(NET_PLAYER_INFO) && c.of(NET_SYNC).size() >= 5; }));
    EXPECT_EQ(c.of(NET_NEW_PLAYER).front().slot, 4);
    EXPECT_EQ(c.of(NET_PLAYER_INFO).front().name, "Bot 4");
    EXPECT_EQ(c.of(NET_SYNC).back().act.num, 4);
    ASSERT_FALSE(c.of(NET_CHAT).empty());
    EXPECT_EQ(c.of(NET_CHAT).back().text, "New player connected.");

    // Kicking a bot frees its slot and tells the client, without a kick.
    ASSERT_EQ(kickPlayer("Bot 3"), 0);
    ASSERT_TRUE(c.wait([&] { return c.has(NET_PLAYER_LEFT); }));
    EXPECT_EQ(c.of(NET_PLAYER_LEFT).front().slot, 3);
    c.pump(50);
    EXPECT_EQ(c.of(NET_CHAT).back().text, "Bot 3 disconnected.");
    EXPECT_FALSE(c.has(NET_KICKED));
    EXPECT_FALSE(active(3));
    {
        guard g(net_lock);
        EXPECT_FALSE(global::players[3].local_bot);
    }
    EXPECT_EQ(kickPlayer("nobody"), -1);
    EXPECT_EQ(kickPlayer("Host"), -1);  // slot 0 is never kicked

    // Kicking the human: it alone hears of it, and its later leaving frees nothing.
    ASSERT_EQ(kickPlayer("Player"), 0);
    ASSERT_TRUE(c.wait([&] { return c.has(NET_KICKED); }));
    EXPECT_EQ(c.of(NET_KICKED).front().slot, 1);
    EXPECT_EQ(c.of(NET_PLAYER_LEFT).size(), 1u);
    {
        guard g(net_lock);
        EXPECT_FALSE(global::players[1].active);
        EXPECT_EQ(global::players[1].peer, nullptr);
    }
    // A bot takes slot 1 before the kicked client's connection ends.
    ASSERT_EQ(addBot(), 0);
    EXPECT_TRUE(active(1));
    c.vanish();
    // The host has taken in the end of the connection once its peer is
    // back to disconnected: the network thread handles the event in the
    // same hold of the lock as it resets the peer.
    const auto connection_ended = [] {
        guard g(net_lock);
        for (std::size_t i = 0; i < server->peerCount; ++i)
            if (server->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return false;
        return true;
    };
    for (int i = 0; i < 3000 && !connection_ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(connection_ended()) << "the host never took in the end of the kicked client's connection";
    EXPECT_TRUE(active(1));
}

// A port taken by another program: the match is played without a host, and
// the message log says so and what to do.
TEST_F(NetHost, AHostOnATakenPortSaysSoInTheMessageLog) {
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* other = enet_host_create(&any, 1, 2, 0, 0);
    ASSERT_NE(other, nullptr);
    host_port = other->address.port;
    testing::internal::CaptureStdout();
    initServer();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    enet_host_destroy(other);
    EXPECT_EQ(server, nullptr);
    EXPECT_FALSE(net_up.load());
    EXPECT_NE(out.find("An error occurred while trying to create an ENet server host."), std::string::npos);
    ASSERT_GE(global::message_log.messages.size(), 2u);
    EXPECT_EQ(global::message_log.messages[1].msg,
              "Could not host: UDP port " + std::to_string(host_port) + " is taken or blocked.");
    EXPECT_EQ(global::message_log.messages[0].msg,
              "Nobody can join. Close what uses the port, then start the match again.");
    // The local match itself goes on.
    EXPECT_TRUE(active(0));
}

// Whatever waits about a slot belongs to the one who held it: a kick, a
// new bot, a new connection and a leaving client each drop it.
TEST_F(NetHost, ASlotThatChangesHandsDropsItsQueuedActions) {
    global::bot_num = 1;  // "Bot 2" in slot 2
    const int port = host();
    // An action about slot s, a second in the future so that nothing takes it.
    const auto queue_for = [](int s) {
        guard g(net_lock);
        auto* a = new CNetworkAction();
        a->action_type = global::INPUT_ACTION;
        a->num = s;
        a->seconds = 1;
        a->flags = BIT_PRIMARY;
        global::incoming_actions.push(a);
    };
    const auto waiting = [](int s) {
        guard g(net_lock);
        return global::incoming_actions.count(s);
    };
    queue_for(1);
    RawClient c(port);
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
    EXPECT_EQ(c.slot(), 1);
    EXPECT_EQ(waiting(1), 0);

    queue_for(0);
    queue_for(2);
    ASSERT_EQ(kickPlayer("Bot 2"), 0);
    EXPECT_EQ(waiting(2), 0);
    EXPECT_EQ(waiting(0), 1);  // the host's own slot keeps its action

    queue_for(2);
    ASSERT_EQ(addBot(), 0);
    ASSERT_TRUE(active(2));
    EXPECT_EQ(waiting(2), 0);

    queue_for(1);
    c.vanish();
    for (int i = 0; i < 3000 && active(1); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(active(1));
    EXPECT_EQ(waiting(1), 0);
    EXPECT_EQ(waiting(0), 1);
}

TEST_F(NetHost, AFullServerTurnsTheNextClientAway) {
    global::bot_num = 14;
    const int port = host();
    RawClient a(port);
    ASSERT_TRUE(a.wait([&] { return a.has(NET_WELCOME); }));
    EXPECT_EQ(a.slot(), 1);
    EXPECT_EQ(a.of(NET_WELCOME).front().roster.size(), 15u);
    testing::internal::CaptureStdout();
    RawClient b(port);
    const bool turned_away = b.wait([&] { return b.disconnected; });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(turned_away);
    EXPECT_FALSE(b.has(NET_WELCOME));
    EXPECT_NE(out.find("+ The server is full.\n"), std::string::npos);
    EXPECT_EQ(addBot(), -1);
    // The first client is not disturbed.
    a.send(bytes{NET_CLOCK});
    EXPECT_TRUE(a.wait([&] { return a.has(NET_CLOCK); }));
}

TEST_F(NetHost, AClientThatLeavesFreesItsSlotForTheNext) {
    const int port = host();
    {
        RawClient a(port);
        ASSERT_TRUE(a.wait([&] { return a.has(NET_WELCOME); }));
        a.vanish();
    }
    for (int i = 0; i < 3000 && active(1); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(active(1));
    RawClient b(port);
    ASSERT_TRUE(b.wait([&] { return b.has(NET_WELCOME); }));
    EXPECT_EQ(b.slot(), 1);
    guard g(net_lock);
    bool logged = false;
    for (const CMessage& m : global::message_log.messages) logged |= m.msg == "Player disconnected.";
    EXPECT_TRUE(logged);
}

TEST_F(NetHost, ClientMessagesChangeTheirOwnSlotOnly) {
    const int port = host();
    RawClient a(port), b(port);
    ASSERT_TRUE(a.wait([&] { return a.has(NET_WELCOME); }));
    ASSERT_TRUE(b.wait([&] { return b.has(NET_WELCOME); }));
    const int sa = a.slot(), sb = b.slot();
    ASSERT_EQ(sa + sb, 3);

    CNetMessage info;
    info.type = NET_PLAYER_INFO;
    info.slot = sa;
    info.name = "Ace";
    info.model = 5;
    info.primary = 2;
    info.secondary = 3;
    a.send(info);
    ASSERT_TRUE(b.wait([&] { return b.has(NET_PLAYER_INFO); }));
    EXPECT_EQ(b.of(NET_PLAYER_INFO).front().name, "Ace");
    {
        guard g(net_lock);
        CPlayer* p = global::players[sa].player;
        EXPECT_EQ(p->name, "Ace");
        EXPECT_EQ(p->model, 5);
        EXPECT_EQ(p->primary.weapon_type, 2);
        EXPECT_EQ(p->secondary.weapon_type, 3);
        // Still waiting for its first spawn: the chosen model's armour at once.
        EXPECT_TRUE(p->waiting_for_spawn);
        EXPECT_EQ(p->health, global::ships[5].armor);
        EXPECT_NE(global::ships[5].armor, global::ships[2].armor);
        // A ship in play keeps its health until its next respawn.
        p->waiting_for_spawn = p->destroyed = false;
        p->health = 37;
    }
    info.model = 3;
    const std::size_t infos = b.of(NET_PLAYER_INFO).size();
    a.send(info);
    ASSERT_TRUE(b.wait([&] { return b.of(NET_PLAYER_INFO).size() > infos; }));
    {
        guard g(net_lock);
        CPlayer* p = global::players[sa].player;
        EXPECT_EQ(p->model, 3);
        EXPECT_EQ(p->health, 37);
    }

    // New weapons for a ship in play are refused and counted; the name and
    // the ship type of player information still count. Its player hears
    // which weapons the ship carries, each time; the other player nothing.
    info.name = "Ace2";
    info.model = 4;
    info.primary = 1;
    info.secondary = 4;
    a.send(info);
    ASSERT_TRUE(b.wait([&] { return b.of(NET_PLAYER_INFO).back().name == "Ace2"; }));
    CNetMessage load;
    load.type = NET_LOADOUT;
    load.slot = sa;
    load.primary = 1;
    load.secondary = 4;
    a.send(load);
    ASSERT_TRUE(a.wait([&] { return a.of(NET_LOADOUT).size() == 2; }));
    for (const CNetMessage& told : a.of(NET_LOADOUT)) {
        EXPECT_EQ(told.slot, sa);
        EXPECT_EQ(told.primary, 2);
        EXPECT_EQ(told.secondary, 3);
    }
    b.pump(50);
    {
        guard g(net_lock);
        CPlayer* p = global::players[sa].player;
        EXPECT_EQ(p->model, 4);
        EXPECT_EQ(p->primary.weapon_type, 2);
        EXPECT_EQ(p->secondary.weapon_type, 3);
        EXPECT_EQ(refusals.total(sa), 2u);
        EXPECT_FALSE(b.has(NET_LOADOUT));
        // Out of play (a wreck, its player in the loadout window) it takes them.
        p->destroyed = true;
    }

    // A loadout goes back to every client, its sender included.
    a.send(load);
    ASSERT_TRUE(a.wait([&] { return a.of(NET_LOADOUT).size() == 3; }));
    ASSERT_TRUE(b.wait([&] { return b.has(NET_LOADOUT); }));
    EXPECT_EQ(a.of(NET_LOADOUT).back().secondary, 4);

    // A chat line reaches the log and the other client, not its sender.
    CNetMessage chat;
    chat.type = NET_CHAT;
    chat.slot = sa;
    chat.text = "#(000,255,255)[Ace] hi";
    a.send(chat);
    ASSERT_TRUE(b.wait([&] { return b.of(NET_CHAT).back().text == chat.text; }));
    EXPECT_EQ(b.of(NET_CHAT).back().slot, sa);
    a.pump(50);
    for (const CNetMessage& m : a.of(NET_CHAT)) EXPECT_NE(m.text, chat.text);

    // A keepalive sets the slot's steps since its last input; a stamp from
    // the future counts as now.
    {
        guard g(net_lock);
        global::level.time_seconds = 5;
        global::level.time_ticks = 0;
        global::players[sb].last_input = 77;
    }
    a.send(bytes{NET_NO_CHANGE, static_cast<uint8_t>(sa), 50, 4, 0});
    b.send(bytes{NET_NO_CHANGE, static_cast<uint8_t>(sb), 0, 9, 0});
    a.send(bytes{NET_CLOCK});
    b.send(bytes{NET_CLOCK});
    ASSERT_TRUE(a.wait([&] { return a.has(NET_CLOCK); }));
    ASSERT_TRUE(b.wait([&] { return b.has(NET_CLOCK); }));
    guard g(net_lock);
    EXPECT_EQ(global::players[sa].last_input, 50);
    EXPECT_EQ(global::players[sb].last_input, 0);
}

TEST_F(NetHost, TimedMessagesAreQueuedAndHostileOnesDropped) {
    RawClient c(host());
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
    const float nan = std::numeric_limits<float>::quiet_NaN();

    CNetMessage input;
    input.type = NET_INPUT;
    input.act.num = 1;
    input.act.flags = BIT_LEFT;
    input.act.ticks = 3;
    CNetWriter good;
    encode(input, good);
    const bytes good_input(good.data(), good.data() + good.size());

    std::vector<bytes> hostile;
    for (std::size_t n = 1; n < good_input.size(); ++n) hostile.emplace_back(good_input.begin(), good_input.begin() + n);
    bytes other_slot = good_input;
    other_slot[1] = 2;  // speaks for another slot
    hostile.push_back(other_slot);
    bytes bad_slot = good_input;
    bad_slot[1] = 200;
    hostile.push_back(bad_slot);
    CNetMessage shot;
    shot.type = NET_SHOT;
    shot.act.num = 1;
    shot.act.primary = 1;
    shot.act.pos = CVector(nan, 0);
    CNetWriter nan_shot;
    encode(shot, nan_shot);
    hostile.emplace_back(nan_shot.data(), nan_shot.data() + nan_shot.size());
    hostile.push_back(bytes(600, NET_CHAT));
    hostile.push_back({NET_SHOT, 1});
    hostile.push_back({NET_HITSCAN, 1, 0});
    hostile.push_back({NET_PLAYER_INFO, 1, 'x'});
    hostile.push_back({NET_LOADOUT, 1, 9, 9});
    hostile.push_back({NET_CHAT, 1});
    hostile.push_back({NET_NO_CHANGE, 1, 100, 0, 0});
    hostile.push_back({NET_WINNER, 1});
    hostile.push_back({3});
    hostile.push_back({255, 255, 255});

    testing::internal::CaptureStdout();
    for (const bytes& h : hostile) c.send(h);
    c.send(good_input, 1);  // a good message on the wrong channel
    c.send(good_input);
    c.send(bytes{NET_CLOCK});
    const bool answered = c.wait([&] { return c.has(NET_CLOCK); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    // Every refusal counted; a line for the first at once, the rest wait
    // for a line a second later (how many come meanwhile depends on how
    // long the host took over them: fewer than the refusals).
    std::size_t lines = 0;
    for (std::size_t p = out.find("Refused"); p != std::string::npos; p = out.find("Refused", p + 1)) ++lines;
    EXPECT_GE(lines, 1u) << out;
    EXPECT_LT(lines, hostile.size() / 2) << out;
    EXPECT_EQ(out.find("Refused"), out.find("Refused 1 message of slot 1 (the last: cut short).\n")) << out;
    {
        guard g(net_lock);
        EXPECT_EQ(refusals.total(1), hostile.size() + 1);
    }

    guard g(net_lock);
    ASSERT_EQ(global::incoming_actions.size(), 1u);
    const CNetworkAction* a = global::incoming_actions.top();
    EXPECT_EQ(a->action_type, global::INPUT_ACTION);
    EXPECT_EQ(a->num, 1);
    EXPECT_EQ(a->flags, BIT_LEFT);
    EXPECT_EQ(a->ticks, 3);
    EXPECT_TRUE(global::players[1].active);
}

// A client's late input, shot and ray reach the host, which applies them in
// the logic step and echoes them on the wire to every client, the sender
// included: the input with the ship's state at its stamp, the shot as fired,
// the ray with the point it reached.
TEST_F(NetHost, LateInputsShotsAndRaysAreEchoedToEveryClient) {
    const int port = host();
    RawClient a(port), b(port);
    ASSERT_TRUE(a.wait([&] { return a.has(NET_WELCOME); }));
    ASSERT_TRUE(b.wait([&] { return b.has(NET_WELCOME); }));
    const int sa = a.slot();
    {
        guard g(net_lock);
        global::level.time_seconds = 5;
        global::level.time_ticks = 50;
        CPlayer* p = global::players[sa].player;
        p->waiting_for_spawn = p->destroyed = false;
        p->pos = CVector(40, 30);
        p->set_ang_pos(1.25f);  // the shots point where the ship points
        p->secondary.ammo = p->secondary.max_ammo;  // rounds picked up
        p->left_tap = 7;
        p->boost_cooldown = 40;
        // The other client's ship 20 units ahead of the ray.
        CPlayer* q = global::players[b.slot()].player;
        q->waiting_for_spawn = q->destroyed = false;
        q->pos = CVector(40, 30) + CVector(0, 20).rotate(1.25f);
    }
    const auto sent = [&](int type, int ticks) {
        CNetMessage m;
        m.type = type;
        m.act.num = sa;
        m.act.seconds = 5;
        m.act.ticks = static_cast<uint8_t>(ticks);
        m.act.pos = CVector(41, 29);
        m.act.ang_pos = 1.25f;
        return m;
    };
    CNetMessage input = sent(NET_INPUT, 47);
    input.act.flags = BIT_LEFT | BIT_FORWARD;
    input.act.left_tap = -4;
    input.act.boost_cooldown = 9;
    CNetMessage shot = sent(NET_SHOT, 48);
    shot.act.primary = 0;  // the rocket launcher
    CNetMessage ray = sent(NET_HITSCAN, 49);
    ray.act.primary = 1;  // the machinegun
    for (const CNetMessage* m : {&input, &shot, &ray}) a.send(*m);
    ASSERT_TRUE(actions_queued(3));
    {
        guard g(net_lock);
        processIncomingActions();
    }

    const auto echoed = [&](const RawClient& c) {
        return c.has(NET_INPUT) && c.has(NET_SHOT) && c.has(NET_HITSCAN);
    };
    ASSERT_TRUE(a.wait([&] { return echoed(a); }));
    ASSERT_TRUE(b.wait([&] { return echoed(b); }));
    for (const RawClient* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "sender" : "other client");
        std::vector<CNetMessage> inputs;
        for (const CNetMessage& m : c->of(NET_INPUT))
            if (m.act.num == sa) inputs.push_back(m);
        ASSERT_EQ(inputs.size(), 1u);
        const CNetworkAction& e = inputs.front().act;
        EXPECT_EQ(e.flags, BIT_LEFT | BIT_FORWARD);
        EXPECT_EQ(e.left_tap, 7);  // the host's counters, not the client's word
        EXPECT_EQ(e.boost_cooldown, 40);
        EXPECT_EQ(e.seconds, 5);  // the client's stamp
        EXPECT_EQ(e.ticks, 47);
        EXPECT_FLOAT_EQ(e.pos.x, 40.0f);  // the host's ship, not the client's word
        EXPECT_FLOAT_EQ(e.pos.y, 30.0f);
        EXPECT_FLOAT_EQ(e.ang_pos, 1.25f);

        const CNetworkAction s = c->of(NET_SHOT).front().act;
        EXPECT_EQ(s.num, sa);
        EXPECT_EQ(s.primary, 0);
        EXPECT_EQ(s.ticks, 50);  // the host's clock at sending
        EXPECT_FLOAT_EQ(s.pos.x, 41.0f);
        EXPECT_FLOAT_EQ(s.pos.y, 29.0f);
        EXPECT_FLOAT_EQ(s.ang_pos, 1.25f);

        const CNetworkAction r = c->of(NET_HITSCAN).front().act;
        EXPECT_EQ(r.num, sa);
        EXPECT_EQ(r.primary, 1);
        EXPECT_FLOAT_EQ(r.ang_pos, 1.25f);
        EXPECT_FLOAT_EQ(r.pos_alt.x, 40.0f);
        EXPECT_FLOAT_EQ(r.pos_alt.y, 30.0f);
        EXPECT_EQ(r.action_type, global::HITSCAN_SHOT_PLAYER);
        EXPECT_EQ(r.target, b.slot());
    }
    guard g(net_lock);
    EXPECT_TRUE(global::outgoing_actions.empty());
}

// A waiting ship its player asks back comes back with the weapons the host
// gave it, and every player, its own too, hears which: the player may have
// chosen others in its window since its choice went out.
TEST_F(NetHost, AShipBackOnItsRequestIsArmedAsTheHostHasIt) {
    const int port = host();
    RawClient a(port), b(port);
    ASSERT_TRUE(a.wait([&] { return a.has(NET_WELCOME); }));
    ASSERT_TRUE(b.wait([&] { return b.has(NET_WELCOME); }));
    const int sa = a.slot();
    {
        guard g(net_lock);
        global::level.time_seconds = 5;
        global::level.time_ticks = 50;
        CPlayer* p = global::players[sa].player;
        ASSERT_TRUE(p->waiting_for_spawn);
        p->counter = 0;
        give_weapons(*p, global::BLASTER, global::SHOTGUN);
    }
    CNetMessage ask;
    ask.type = NET_INPUT;
    ask.act.num = sa;
    ask.act.seconds = 5;
    ask.act.ticks = 50;
    ask.act.flags = BIT_PRIMARY;
    a.send(ask);
    ASSERT_TRUE(actions_queued(1));
    {
        guard g(net_lock);
        processIncomingActions();
        EXPECT_FALSE(global::players[sa].player->waiting_for_spawn);
    }
    for (RawClient* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "its own player" : "the other player");
        ASSERT_TRUE(c->wait([&] { return c->has(NET_LOADOUT); }));
        const CNetMessage told = c->of(NET_LOADOUT).back();
        EXPECT_EQ(told.slot, sa);
        EXPECT_EQ(told.primary, global::BLASTER);
        EXPECT_EQ(told.secondary, global::SHOTGUN);
    }
}

TEST_F(NetHost, StartingAndStoppingEmptyTheQueuesAndFreeThePort) {
    const int port = host();
    {
        guard g(net_lock);
        global::incoming_actions.push(new CNetworkAction);
        global::outgoing_actions.push_back(new CNetworkAction);
    }
    stopServer();
    EXPECT_FALSE(net_up.load());
    EXPECT_FALSE(is_server());
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_TRUE(global::outgoing_actions.empty());

    global::incoming_actions.push(new CNetworkAction);
    host_port = port;  // the same port is free again
    initServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->address.port, port);
    EXPECT_TRUE(global::incoming_actions.empty());
    RawClient c(port);
    EXPECT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
}

// What a step sends leaves together at its end: twenty chat lines to three
// players go as one datagram to each, not one a line.
TEST_F(NetHost, AStepsMessagesLeaveInOneDatagramToEachPlayer) {
    const int port = host();
    RawClient a(port), b(port), c(port);
    for (RawClient* r : {&a, &b, &c}) ASSERT_TRUE(r->wait([&] { return r->has(NET_WELCOME); }));
    guard g(net_lock);
    const enet_uint32 before = server->totalSentPackets;
    for (int i = 0; i < 20; ++i) sendChatMsg(0, "line " + std::to_string(i));
    processIncomingActions();
    EXPECT_EQ(server->totalSentPackets - before, 3u);
}

// A host that stops tells its players at once: a player whose time-out of
// the host lies ten minutes off hears of the end all the same.
TEST_F(NetHost, AStoppingHostDisconnectsItsPlayers) {
    const int port = host();
    RawClient c(port);
    c.never_time_out();
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
    ASSERT_FALSE(c.disconnected);
    stopServer();
    EXPECT_TRUE(c.wait([&] { return c.disconnected; }));
}

// A player that acknowledges nothing: the host's network turns keep each
// wait before ENet sends its message again within the bound (twice the
// first wait, and half a second at the least), where ENet alone doubles it
// at each send, to four times the bound within a few sends. The waits are
// read as the network loop leaves them, whenever the test looks: ENet
// doubles the wait as it sends again, and the next turn bounds it before
// ENet looks at the message again, so a wait seen is at most twice the
// bound (the double of a bounded one), however late either thread ran.
TEST_F(NetHost, TheNetworkTurnsBoundTheWaitsBeforeAResend) {
    const int port = host();
    RawClient c(port);
    c.never_time_out();
    ASSERT_TRUE(c.wait([&] { return c.has(NET_WELCOME); }));
    const int slot = c.slot();
    ASSERT_GT(slot, 0);
    // The client takes nothing in from here on.
    const uint8_t byte = 7;
    ENetPacket* packet = enet_packet_create(&byte, 1, ENET_PACKET_FLAG_RELIABLE);
    {
        guard g(net_lock);
        ENetPeer* peer = global::players[slot].peer;
        ASSERT_NE(peer, nullptr);
        enet_peer_timeout(peer, 0, 600000, 600000);
        ASSERT_EQ(enet_peer_send(peer, 0, packet), 0);
        enet_host_flush(server);
    }
    // The message's command, wherever it waits.
    const auto command = [&]() -> ENetOutgoingCommand* {
        ENetPeer* peer = global::players[slot].peer;
        for (ENetList* list : {&peer->sentReliableCommands, &peer->outgoingCommands})
            for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it))
                if (reinterpret_cast<ENetOutgoingCommand*>(it)->packet == packet)
                    return reinterpret_cast<ENetOutgoingCommand*>(it);
        return nullptr;
    };
    enet_uint32 first = 0;
    std::map<enet_uint32, enet_uint32> most_wait;  // seen after each send so far
    const auto bound = [&] { return std::max<enet_uint32>(2 * first, resend_floor_ms); };
    // The sends after which ENet's doubling alone waits four times the bound.
    const auto doubled_past = [&] {
        enet_uint32 wait = first, n = 1;
        while (wait < 4 * bound()) wait *= 2, ++n;
        return n + 1;
    };
    // (Against a hang only: the wait ends with that send.)
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((first == 0 || most_wait.size() < doubled_past()) && std::chrono::steady_clock::now() < give_up) {
        {
            guard g(net_lock);
            const ENetOutgoingCommand* m = command();
            ASSERT_NE(m, nullptr);
            if (first == 0) first = m->roundTripTimeout;
            if (m->sendAttempts > 0) {
                enet_uint32& most = most_wait[m->sendAttempts];
                most = std::max(most, m->roundTripTimeout);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(first, 0u);
    ASSERT_GE(most_wait.size(), doubled_past());
    enet_uint32 longest = 0;
    for (const auto& [sends, wait] : most_wait) {
        EXPECT_LE(wait, 2 * bound()) << "after send " << sends << ", first wait " << first << " ms";
        longest = std::max(longest, wait);
    }
    // The waits did grow to the bound: it is no tighter than it says.
    EXPECT_GE(longest, bound());
}

// Stopping from inside a logic step (the lock held, twice) while a peer
// floods the port: the thread gives up the lock it waits for and ends.
TEST(NetStop, StoppingWhileHoldingTheLockUnderAFloodNeverHangs) {
    enet_initialize();
    ENetSocket flood_socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(flood_socket, ENET_SOCKET_NULL);
    std::atomic<int> port{0};
    std::atomic<bool> flooding{true};
    std::thread flooder([&] {
        uint8_t junk[64];
        for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<uint8_t>(i * 37);
        ENetBuffer buf{junk, sizeof junk};
        while (flooding) {
            ENetAddress to{};
            enet_address_set_host(&to, "127.0.0.1");
            to.port = static_cast<enet_uint16>(port.load());
            if (to.port != 0) enet_socket_send(flood_socket, &to, &buf, 1);
            else std::this_thread::yield();
        }
    });
    global::splitscreen = false;
    global::bot_num = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        host_port = port.load();
        initServer();
        ASSERT_NE(server, nullptr) << "cycle " << cycle;
        port = server->address.port;
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 3));
        net_lock.lock();
        net_lock.lock();
        stopServer();
        EXPECT_FALSE(net_up.load());
        net_lock.unlock();
        net_lock.unlock();
    }
    flooding = false;
    flooder.join();
    enet_socket_destroy(flood_socket);
    host_port = 1234;
    for (CPlayerWrap& w : global::players) w = CPlayerWrap();
    enet_deinitialize();
}

}  // namespace
