// A client speaks for its own slot only: each kind of message a client sends
// that names a slot, naming another's, is refused and counted at the door,
// and nothing comes of it for either slot: no action waits, no ship changes,
// no shot flies, nothing is passed on.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "Netplay/refusals.hpp"
#include "host_fixture.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

// What a test can see of one slot and its ship.
struct ShipShot {
    CVector pos, vel;
    float ang = 0;
    int health = 0, model = 0, primary = 0, secondary = 0;
    int left_tap = 0, right_tap = 0, boost_cooldown = 0, last_input = 0;
    bool left = false, right = false, forward = false, handbrake = false, firing = false;
    bool destroyed = false, waiting = false;
    std::string name;

    static ShipShot of(int slot) {
        const CPlayerWrap& w = global::players[slot];
        const CPlayer& p = *w.player;
        return {p.pos, p.vel, p.ang_pos, p.health, p.model, p.primary.weapon_type, p.secondary.weapon_type,
                p.left_tap, p.right_tap, p.boost_cooldown, w.last_input, p.left, p.right, p.forward, p.handbrake,
                p.attacking_primary, p.destroyed, p.waiting_for_spawn, p.name};
    }
};

void expect_same(const ShipShot& was, const ShipShot& is) {
    EXPECT_EQ(is.pos, was.pos);
    EXPECT_EQ(is.vel, was.vel);
    EXPECT_EQ(is.ang, was.ang);
    EXPECT_EQ(is.health, was.health);
    EXPECT_EQ(is.model, was.model);
    EXPECT_EQ(is.primary, was.primary);
    EXPECT_EQ(is.secondary, was.secondary);
    EXPECT_EQ(is.left_tap, was.left_tap);
    EXPECT_EQ(is.right_tap, was.right_tap);
    EXPECT_EQ(is.boost_cooldown, was.boost_cooldown);
    EXPECT_EQ(is.last_input, was.last_input);
    EXPECT_EQ(is.left, was.left);
    EXPECT_EQ(is.right, was.right);
    EXPECT_EQ(is.forward, was.forward);
    EXPECT_EQ(is.handbrake, was.handbrake);
    EXPECT_EQ(is.firing, was.firing);
    EXPECT_EQ(is.destroyed, was.destroyed);
    EXPECT_EQ(is.waiting, was.waiting);
    EXPECT_EQ(is.name, was.name);
}

// The ships: the other client's 20 units behind the sender's, facing it.
const CVector other_at(40, 30);
constexpr float facing = 1.25f;

// One kind a client sends that names a slot: the message naming `slot`,
// stamped two steps before the host's clock (5 s 50), and how the two
// ships stand before it comes.
struct Row {
    const char* name;
    CNetMessage (*make)(int slot);
    int other_primary;   // the other ship's primary weapon
    bool out_of_play;    // both ships out of play (weapons may change then)
    bool other_waits;    // the other ship waits to come back, its countdown over
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

CNetMessage timed(int type, int slot) {
    CNetMessage m;
    m.type = type;
    m.act.num = slot;
    m.act.seconds = 5;
    m.act.ticks = 48;
    return m;
}

CNetMessage untimed(int type, int slot) {
    CNetMessage m;
    m.type = type;
    m.slot = slot;
    return m;
}

CNetMessage input(int slot) {
    CNetMessage m = timed(NET_INPUT, slot);
    m.act.flags = BIT_LEFT | BIT_FORWARD;
    m.act.left_tap = -4;
    m.act.boost_cooldown = 9;
    return m;
}

CNetMessage come_back(int slot) {
    CNetMessage m = timed(NET_INPUT, slot);
    m.act.flags = BIT_PRIMARY;
    return m;
}

// The primary weapon's shot or ray from the other ship at the sender's.
template <int type> CNetMessage primary_fire(int slot) {
    CNetMessage m = timed(type, slot);
    m.act.primary = 1;
    m.act.pos = other_at;
    m.act.ang_pos = facing;
    return m;
}

CNetMessage player_info(int slot) {
    CNetMessage m = untimed(NET_PLAYER_INFO, slot);
    m.name = "Forged";
    m.model = 5;
    m.primary = global::LASERS;
    m.secondary = 3;
    return m;
}

CNetMessage loadout(int slot) {
    CNetMessage m = untimed(NET_LOADOUT, slot);
    m.primary = global::LASERS;
    m.secondary = 3;
    return m;
}

CNetMessage keepalive(int slot) {
    CNetMessage m = untimed(NET_NO_CHANGE, slot);
    m.seconds = 5;
    m.ticks = 48;
    return m;
}

CNetMessage chat(int slot) {
    CNetMessage m = untimed(NET_CHAT, slot);
    m.text = "#(000,255,255)[Forged] hello";
    return m;
}

const Row rows[] = {
    {"Input", input, global::MACHINEGUN, false, false},
    {"RequestToComeBack", come_back, global::MACHINEGUN, false, true},
    {"Shot", primary_fire<NET_SHOT>, global::BLASTER, false, false},
    {"Ray", primary_fire<NET_HITSCAN>, global::MACHINEGUN, false, false},
    {"PlayerInformation", player_info, global::MACHINEGUN, false, false},
    {"Loadout", loadout, global::MACHINEGUN, true, false},
    {"Keepalive", keepalive, global::MACHINEGUN, false, false},
    {"Chat", chat, global::MACHINEGUN, false, false},
};

class NetForeignSlot : public HostTest, public testing::WithParamInterface<Row> {};

TEST_P(NetForeignSlot, AMessageNamingAnotherSlotIsRefusedAndNothingComesOfIt) {
    const Row& row = GetParam();
    const int port = host();
    RawClient sender(port), other(port);
    ASSERT_TRUE(sender.wait([&] { return sender.has(NET_WELCOME); }));
    ASSERT_TRUE(other.wait([&] { return other.has(NET_WELCOME); }));
    const int s = sender.slot(), o = other.slot();
    ASSERT_EQ(s, 1);
    ASSERT_EQ(o, 2);
    ShipShot sender_was, other_was;
    std::size_t bodies = 0;
    {
        guard g(net_lock);
        global::level.time_seconds = 5;
        global::level.time_ticks = 50;
        CPlayer* me = global::players[s].player;
        CPlayer* them = global::players[o].player;
        them->primary = global::weapons_pri[row.other_primary];
        for (CPlayer* p : {me, them}) {
            p->destroyed = p->waiting_for_spawn = row.out_of_play;
            p->counter = 0;
        }
        if (row.other_waits) them->destroyed = them->waiting_for_spawn = true;
        them->pos = other_at;
        them->set_ang_pos(facing);
        me->pos = other_at + CVector(0, 20).rotate(facing);
        me->set_ang_pos(facing);
        for (int slot : {s, o}) global::players[slot].last_input = 77;
        sender_was = ShipShot::of(s);
        other_was = ShipShot::of(o);
        bodies = particles.size();
    }

    // The message and a clock request behind it on the one channel: the
    // answer comes once the host has handled the message.
    testing::internal::CaptureStdout();
    sender.send(row.make(o));
    sender.send(bytes{NET_CLOCK});
    const bool answered = sender.wait([&] { return sender.has(NET_CLOCK); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    EXPECT_NE(out.find("Refused 1 message of slot 1 (the last: it speaks for another slot)."), std::string::npos)
        << out;
    {
        guard g(net_lock);
        EXPECT_EQ(refusals.total(s), 1u);
        EXPECT_EQ(refusals.total(o), 0u);
        EXPECT_TRUE(global::incoming_actions.empty());
        // A logic step: nothing waits that it could apply.
        processIncomingActions();
        {
            SCOPED_TRACE("the sender's ship");
            expect_same(sender_was, ShipShot::of(s));
        }
        {
            SCOPED_TRACE("the other ship");
            expect_same(other_was, ShipShot::of(o));
        }
        EXPECT_EQ(particles.size(), bodies);  // no shot launched
        EXPECT_TRUE(global::message_log.messages.empty() ||
                    global::message_log.messages.front().msg.find("Forged") == std::string::npos);
    }

    // Whatever the host passed on went out before its answer to a clock
    // request of the other client: no echo, shot, ray, spawn, loadout,
    // player information or chat line about either client's slot.
    other.send(bytes{NET_CLOCK});
    ASSERT_TRUE(other.wait([&] { return other.has(NET_CLOCK); }));
    for (const RawClient* c : {&sender, &other}) {
        SCOPED_TRACE(c == &sender ? "sender" : "other client");
        for (int type : {NET_INPUT, NET_SHOT, NET_HITSCAN, NET_SPAWN})
            for (const CNetMessage& m : c->of(type)) EXPECT_TRUE(m.act.num != s && m.act.num != o) << type;
        EXPECT_FALSE(c->has(NET_LOADOUT));
        EXPECT_FALSE(c->has(NET_PLAYER_INFO));
        for (const CNetMessage& m : c->of(NET_CHAT)) EXPECT_EQ(m.text.find("Forged"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKindThatNamesASlot, NetForeignSlot, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
