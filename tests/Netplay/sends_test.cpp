#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Entities/level.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "host_fixture.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

// A hosted match with one client in slot 1, its welcome received.
class NetSendsToClient : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        port_ = host();
        client_ = std::make_unique<RawClient>(port_);
        ASSERT_TRUE(client_->wait([&] { return client_->has(NET_WELCOME) && client_->of(NET_SYNC).size() >= 2; }));
        client_->got.clear();
    }
    void TearDown() override {
        client_.reset();
        HostTest::TearDown();
    }
    // Waits for the next message of the type and returns the last received.
    CNetMessage next(int type) {
        const std::size_t before = client_->of(type).size();
        EXPECT_TRUE(client_->wait([&] { return client_->of(type).size() > before; })) << "type " << type;
        auto all = client_->of(type);
        return all.empty() ? CNetMessage{} : all.back();
    }
    CPlayer* host_ship() { return global::local_players[0]; }
    // Sends a marker and waits for it: the types of what the client
    // received from index `from` on, before the marker.
    std::vector<int> types_until_marker(std::size_t from) {
        const std::size_t markers = client_->of(NET_CLOCK_OUT_OF_SYNC).size();
        serverSend(1, NET_CLOCK_OUT_OF_SYNC);
        EXPECT_TRUE(client_->wait([&] { return client_->of(NET_CLOCK_OUT_OF_SYNC).size() > markers; }));
        std::vector<int> types;
        for (std::size_t i = from; i + 1 < client_->got.size(); ++i) types.push_back(client_->got[i][0]);
        return types;
    }

    int port_ = 0;
    std::unique_ptr<RawClient> client_;
};

TEST_F(NetSendsToClient, PlayerSendersCarryTheShipAndTheClock) {
    {
        guard g(net_lock);
        global::level.time_seconds = 12;
        global::level.time_ticks = 34;
        CPlayer* p = host_ship();
        p->pos = CVector(10, -20);
        p->vel = CVector(0.5f, 0.25f);
        p->ang_pos = 1.5f;
        p->ang_vel = -0.1f;
        p->left = true;
        p->forward = true;
        p->idle = true;
        p->boost_cooldown = 150;
        p->left_tap = -4;
        global::players[0].last_input = 40;
        p->primary = global::weapons_pri[global::CHARGER];
        p->secondary = global::weapons_sec[global::SLING];
    }
    inputSend(0);
    {
        // The sent controls are recorded with the clock for a later replay.
        std::lock_guard lock(CNetplay::net_lock);
        const CPlayer* p = global::players[0].player;
        ASSERT_EQ(p->past_states.size(), 1u);
        EXPECT_TRUE(p->past_states.front()->left);
        EXPECT_EQ(p->past_states.front()->left_tap, -4);
        EXPECT_EQ(p->past_states.front()->seconds, 12);
        EXPECT_EQ(p->past_states.front()->ticks, 34);
    }
    CNetMessage in = next(NET_INPUT);
    EXPECT_EQ(in.act.num, 0);
    EXPECT_EQ(in.act.flags, BIT_LEFT | BIT_FORWARD | BIT_IDLE);
    EXPECT_EQ(in.act.boost_cooldown, 150);
    EXPECT_EQ(in.act.left_tap, -4);
    EXPECT_EQ(in.act.seconds, 12);
    EXPECT_EQ(in.act.ticks, 34);
    EXPECT_FLOAT_EQ(in.act.pos.y, -20.0f);
    EXPECT_FLOAT_EQ(in.act.vel.x, 0.5f);
    EXPECT_FLOAT_EQ(in.act.ang_vel, -0.1f);
    EXPECT_EQ(client_->got.back().size(), 34u);
    {
        guard g(net_lock);
        EXPECT_EQ(global::players[0].last_input, 0);
    }

    // On the host a keepalive sends nothing and changes nothing.
    {
        guard g(net_lock);
        global::players[0].last_input = 40;
    }
    noChangeSend(0);

    shotSend(0, 1);
    CNetMessage shot = next(NET_SHOT);
    EXPECT_EQ(shot.act.primary, 1);
    EXPECT_FLOAT_EQ(shot.act.pos.x, 10.0f);
    EXPECT_FLOAT_EQ(shot.act.ang_pos, 1.5f);

    hitscanSend(0, 1, CVector(3, 4, 9), -1, 900);
    CNetMessage ray = next(NET_HITSCAN);
    EXPECT_EQ(ray.act.action_type, global::HITSCAN_SHOT_POSITION);
    EXPECT_FLOAT_EQ(ray.act.pos.x, 3.0f);
    EXPECT_FLOAT_EQ(ray.act.pos.y, 4.0f);
    EXPECT_FLOAT_EQ(ray.act.pos_alt.x, 10.0f);
    EXPECT_EQ(ray.act.flags, 900);
    EXPECT_EQ(client_->got.back().size(), 29u);
    hitscanSend(0, 0, CVector(), 1, 0);
    ray = next(NET_HITSCAN);
    EXPECT_EQ(ray.act.action_type, global::HITSCAN_SHOT_PLAYER);
    EXPECT_EQ(ray.act.target, 1);
    EXPECT_EQ(client_->got.back().size(), 22u);

    loadoutSend(0);
    CNetMessage load = next(NET_LOADOUT);
    EXPECT_EQ(load.primary, global::CHARGER);
    EXPECT_EQ(load.secondary, global::SLING);

    sendChatMsg(0, std::string(80, 'c'));
    EXPECT_EQ(next(NET_CHAT).text, std::string(63, 'c'));

    client_->pump(50);
    EXPECT_FALSE(client_->has(NET_NO_CHANGE));
    guard g(net_lock);
    EXPECT_EQ(global::players[0].last_input, 40);
}

TEST_F(NetSendsToClient, StatesDescribeThePastFromTheHistory) {
    {
        guard g(net_lock);
        global::level.time_seconds = 10;
        global::level.time_ticks = 0;
        CPlayer* p = host_ship();
        p->pos = CVector(1, 1);
        p->health = 200;
        p->score = -3;
        p->destroyed = true;
        global::players[0].ping = 77;
        for (int i = 0; i < 100; ++i) {  // newest first: entry i stood at x = i
            CPlayerPos pp;
            pp.pos = CVector(static_cast<float>(i), 5);
            pp.ang = 0.01f * static_cast<float>(i);
            global::players[0].past_positions.push_back(pp);
        }
    }
    syncOneForAll(0, 0);
    CNetMessage now = next(NET_SYNC);
    EXPECT_FLOAT_EQ(now.act.pos.x, 1.0f);
    EXPECT_EQ(now.act.seconds, 10);
    EXPECT_EQ(now.act.ticks, 0);
    EXPECT_EQ(now.act.health, 200);
    EXPECT_EQ(now.act.score, -3);
    EXPECT_EQ(now.act.ping, 77);
    EXPECT_EQ(now.act.flags & BIT_DESTROYED, BIT_DESTROYED);

    syncOneForAll(0, 30);
    CNetMessage past = next(NET_SYNC);
    EXPECT_FLOAT_EQ(past.act.pos.x, 29.0f);
    EXPECT_EQ(past.act.seconds, 9);
    EXPECT_EQ(past.act.ticks, 70);

    syncOneForAll(0, 150);  // longer than the history: its oldest entry
    past = next(NET_SYNC);
    EXPECT_FLOAT_EQ(past.act.pos.x, 99.0f);
    EXPECT_FLOAT_EQ(past.act.ang_pos, 0.99f);
    EXPECT_EQ(past.act.seconds, 8);
    EXPECT_EQ(past.act.ticks, 50);

    syncOneForAll(0, -5);  // a negative time is the present
    EXPECT_FLOAT_EQ(next(NET_SYNC).act.pos.x, 1.0f);
}

TEST_F(NetSendsToClient, HostMessagesGoWhereTheyBelong) {
    // Kinds that do not exist send nothing.
    serverSend(1, 5);
    serverSend(1, 23);
    serverSend(1, -1);
    serverSend(16, NET_KICKED);
    client_->pump(50);
    EXPECT_TRUE(client_->got.empty());

    {
        guard g(net_lock);
        new CPickup(0, 0, 5, global::AMMO);
        new CPickup(1, 1, 5, global::HEALTH);
        new CPickup(2, 2, 5, global::HEALTH);
        global::level.pickups.clear();
        for (CParticle* p : particles)
            if (auto* pk = dynamic_cast<CPickup*>(p)) global::level.pickups.push_back(pk);
        ASSERT_EQ(global::level.pickups.size(), 3u);
        global::level.pickups[0]->spawn_timer = 250;
        global::level.pickups[1]->spawn_timer = -98;
        global::level.pickups[2]->spawn_timer = 70000;
    }
    serverSend(1, NET_PICKUPS);
    EXPECT_EQ(next(NET_PICKUPS).timers, (std::vector<uint16_t>{250, 0, 65535}));
    {
        guard g(net_lock);
        global::level.pickups.clear();
    }

    {
        guard g(net_lock);
        global::players[1].player->message = "You were fragged by Host";
        host_ship()->message = "You fragged Player";
    }
    serverSend(0, NET_PERSONAL_MSG);  // slot 0 is the host's own
    serverSend(1, NET_PERSONAL_MSG);
    EXPECT_EQ(next(NET_PERSONAL_MSG).text, "You were fragged by Host");
    EXPECT_EQ(client_->of(NET_PERSONAL_MSG).size(), 1u);

    serverSend(1, NET_WINNER);
    EXPECT_EQ(next(NET_WINNER).slot, 1);

    {
        guard g(net_lock);
        global::frag_limit = 300;
        global::level.name = "a-level-name-of-20ch";
        global::level.time_seconds = 0;
        global::level.time_ticks = 0;
        global::message_log.add("Host fragged Player");
    }
    serverSend(0, NET_FRAG_LIMIT);
    EXPECT_EQ(next(NET_FRAG_LIMIT).frag_limit, 44);
    serverSend(0, NET_LEVEL_CHANGE);
    EXPECT_EQ(next(NET_LEVEL_CHANGE).name, "a-level-name-of");
    serverSend(0, NET_CHAT);
    CNetMessage line = next(NET_CHAT);
    EXPECT_EQ(line.text, "Host fragged Player");
    EXPECT_EQ(line.slot, 0);
    serverSend(1, NET_CLOCK_OUT_OF_SYNC);
    EXPECT_EQ(next(NET_CLOCK_OUT_OF_SYNC).slot, 1);
    {
        guard g(net_lock);
        host_ship()->pos = CVector(7, 8);
        host_ship()->ang_pos = 0.5f;
    }
    serverSend(0, NET_SPAWN);
    CNetMessage spawn = next(NET_SPAWN);
    EXPECT_EQ(spawn.act.action_type, global::RESPAWN);
    EXPECT_FLOAT_EQ(spawn.act.pos.y, 8.0f);
}

// A hit on the host tells the clients: the frag line and the personal
// messages of a kill, the pushed ship's controls after a rocket, a mine or
// a pushing ray, and the hit ship's state; a marker sent afterwards arrives
// after all of them.
TEST_F(NetSendsToClient, HitsOnTheHostSendTheFragLineMessagesControlsAndState) {
    struct Hit {
        const char* what;
        int victim, attacker;  // slots: 0 the host's ship "Host", 1 the client's "Player"
        int amount, bullet;
        std::vector<int> sent;  // types the client receives, in order
        const char* line;       // the frag line, or ""
        const char* personal;   // the client's own message, or ""
    };
    const Hit hits[] = {
        {"machinegun", 1, 0, 6, global::HITSCAN, {NET_SYNC}, "", ""},
        {"pushing ray", 1, 0, 25, global::HITSCAN, {NET_INPUT, NET_SYNC}, "", ""},
        {"rocket", 1, 0, 30, global::ROCKET, {NET_INPUT, NET_SYNC}, "", ""},
        {"mine", 0, 1, 30, global::MINE, {NET_INPUT, NET_SYNC}, "", ""},
        {"plasma", 1, 0, 30, global::PLASMA, {NET_SYNC}, "", ""},
        {"client fragged", 1, 0, 500, global::PLASMA, {NET_CHAT, NET_PERSONAL_MSG, NET_SYNC},
         "#(100,255,100)Host #(255,255,255)fragged Player", "You've been fragged by Host!"},
        {"host fragged", 0, 1, 500, global::ROCKET, {NET_CHAT, NET_PERSONAL_MSG, NET_INPUT, NET_SYNC},
         "#(100,255,100)Player #(255,255,255)fragged Host", "You fragged Host!"},
        // Both personal sends of a suicide name the victim's slot.
        {"client's suicide", 1, 1, 500, global::GOO, {NET_CHAT, NET_PERSONAL_MSG, NET_PERSONAL_MSG, NET_SYNC},
         "#(255,100,100)Player #(255,255,255)fragged himself!", "#(255,050,050)You fragged yourself!"},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.what);
        CPlayer* victim = nullptr;
        {
            guard g(net_lock);
            for (int s : {0, 1}) {
                CPlayer* p = global::players[s].player;
                p->destroyed = p->waiting_for_spawn = false;
                p->health = 100;
                p->score = 0;
            }
            victim = global::players[h.victim].player;
            victim->pos = CVector(3, 4);
        }
        const std::size_t from = client_->got.size();
        {
            guard g(net_lock);
            victim->damage(h.amount, h.bullet, 0, global::players[h.attacker].player);
        }
        const std::vector<int> types = types_until_marker(from);
        ASSERT_EQ(types, h.sent);

        const bool lethal = h.amount >= 100;
        const CNetMessage state = client_->of(NET_SYNC).back();
        EXPECT_EQ(state.act.num, h.victim);
        EXPECT_EQ(state.act.health, lethal ? 0 : 100 - h.amount);
        EXPECT_EQ((state.act.flags & BIT_DESTROYED) != 0, lethal);
        EXPECT_FLOAT_EQ(state.act.pos.y, 4.0f);
        if (std::find(h.sent.begin(), h.sent.end(), NET_INPUT) != h.sent.end()) {
            EXPECT_EQ(client_->of(NET_INPUT).back().act.num, h.victim);
        }
        if (lethal) {
            EXPECT_EQ(client_->of(NET_CHAT).back().text, h.line);
            EXPECT_EQ(client_->of(NET_PERSONAL_MSG).back().text, h.personal);
            guard g(net_lock);
            EXPECT_EQ(global::players[h.attacker].player->score, h.victim == h.attacker ? -1 : 1);
        }
    }
}

// A hit while ships stand in the past sends nothing until the outermost
// rewind has ended; then the controls and the state of the present go out.
TEST_F(NetSendsToClient, SendsOfAHitWaitWhileShipsAreRewound) {
    CPlayer* target = nullptr;
    CVector present;
    {
        guard g(net_lock);
        for (int s : {0, 1}) {
            CPlayer* p = global::players[s].player;
            p->destroyed = p->waiting_for_spawn = false;
            p->health = 100;
        }
        target = global::players[1].player;
        // Ten steps of flight along +x, recorded as a replay records them.
        target->pos = CVector(0, 0);
        target->vel = CVector(0.5f, 0);
        global::players[1].past_positions.clear();
        global::players[1].push_pos();
        global::players[1].server_advance(10);
        present = target->pos;
        // The host's ship stood still for as long.
        global::players[0].past_positions.clear();
        for (int i = 0; i < 10; ++i) global::players[0].push_pos();
    }
    ASSERT_GT(present.x, 2.0f);
    const std::size_t from = client_->got.size();
    float rewound_x = 0.0f;
    {
        guard g(net_lock);
        global::players[0].at_past(4, [&] {
            global::players[1].at_past(6, [&] {
                rewound_x = target->pos.x;
                target->damage(25, global::HITSCAN, global::RAILGUN, global::players[0].player);
                serverSend(1, NET_CLOCK_OUT_OF_SYNC);
            });
            serverSend(1, NET_CLOCK_OUT_OF_SYNC);
        });
    }
    serverSend(1, NET_CLOCK);
    ASSERT_TRUE(client_->wait([&] { return client_->has(NET_CLOCK); }));
    std::vector<int> types;
    for (std::size_t i = from; i < client_->got.size(); ++i) types.push_back(client_->got[i][0]);
    ASSERT_EQ(types, (std::vector<int>{NET_CLOCK_OUT_OF_SYNC, NET_CLOCK_OUT_OF_SYNC, NET_INPUT, NET_SYNC, NET_CLOCK}));
    EXPECT_LT(rewound_x, present.x - 2.0f);
    const CNetMessage in = client_->of(NET_INPUT).back();
    const CNetMessage state = client_->of(NET_SYNC).back();
    EXPECT_EQ(in.act.num, 1);
    EXPECT_EQ(state.act.num, 1);
    EXPECT_EQ(state.act.health, 75);
    EXPECT_NEAR(in.act.pos.x, present.x, 0.01f);
    EXPECT_NEAR(state.act.pos.x, present.x, 0.01f);
}

// With the network down every sender does nothing, though the connection
// to the client is still there: a marker sent once it is up again is the
// first thing the client receives.
TEST_F(NetSendsToClient, NothingIsSentOrRecordedWithTheNetworkDown) {
    end_network_thread();
    ASSERT_FALSE(net_up.load());
    CPlayer* own = host_ship();
    global::players[0].last_input = 33;
    global::players[1].last_input = 12;
    global::message_log.add("Host fragged Player");
    own->message = global::players[1].player->message = "You fragged Player";
    const uint64_t sent_before = payload_sent.load();
    const std::size_t states_before = own->past_states.size();

    inputSend(0);
    noChangeSend(0);
    shotSend(0, 1);
    hitscanSend(0, 1, CVector(), -1, 0);
    hitscanSend(0, 0, CVector(), 1, 0);
    loadoutSend(0);
    sendChatMsg(0, "#(000,255,255)[Host] hello");
    syncOneForAll(0, 0);
    syncOneForAll(1, 0);
    syncAllForAll();
    for (int kind : {NET_SPAWN, NET_NEW_PLAYER, NET_WELCOME, NET_PLAYER_LEFT, NET_CLOCK, NET_CLOCK_OUT_OF_SYNC,
                     NET_KICKED, NET_PLAYER_INFO, NET_LEVEL_CHANGE, NET_WINNER, NET_PERSONAL_MSG, NET_CHAT,
                     NET_PICKUPS, NET_FRAG_LIMIT})
        for (int slot : {0, 1}) serverSend(slot, kind);

    EXPECT_EQ(payload_sent.load(), sent_before);
    EXPECT_EQ(own->past_states.size(), states_before);
    EXPECT_EQ(global::players[0].last_input, 33);
    EXPECT_EQ(global::players[1].last_input, 12);
    EXPECT_EQ(kickPlayer("Host"), -1);

    net_up = true;
    serverSend(1, NET_CLOCK_OUT_OF_SYNC);
    flush_host();  // as the end of a step or of a network turn does
    ASSERT_TRUE(client_->wait([&] { return client_->has(NET_CLOCK_OUT_OF_SYNC); }));
    ASSERT_EQ(client_->got.size(), 1u) << "first received: type " << static_cast<int>(client_->got.front()[0]);
}

}  // namespace
