#include <gtest/gtest.h>

#include <memory>

#include "Entities/level.hpp"
#include "host_fixture.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

using Senders = HostTest;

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

// With the network down every sender does nothing.
TEST_F(Senders, NothingIsSentOrRecordedWithTheNetworkDown) {
    global::players[0].player = global::local_players[0];
    global::players[0].active = true;
    global::players[0].last_input = 33;
    ASSERT_FALSE(net_up.load());
    inputSend(0);
    noChangeSend(0);
    shotSend(0, 1);
    hitscanSend(0, 1, CVector(), -1, 0);
    loadoutSend(0);
    sendChatMsg(0, "#(000,255,255)[Host] hello");
    syncOneForAll(0, 0);
    syncAllForAll();
    serverSend(0, NET_WINNER);
    EXPECT_EQ(global::players[0].last_input, 33);
    EXPECT_EQ(kickPlayer("Host"), -1);
}

}  // namespace
