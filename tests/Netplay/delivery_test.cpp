// What each remote player had heard from the host: the record of packets
// sent and acknowledged, and ENet's own account of a real connection.

#include "Netplay/delivery.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/slot_record.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <optional>

namespace {

using CNetplay::CDelivery;

TEST(Delivery, ThePlayerHasHeardEveryPacketBeforeTheOldestUnacknowledgedOne) {
    CDelivery d;
    EXPECT_EQ(d.newest_heard_by(500), 500);  // no link: nothing held back
    d.sent(10, 100);
    d.sent(10, 100);  // nothing new was queued
    d.sent(11, 101);
    d.sent(12, 101);  // the later packet of a step stands for the step
    d.sent(13, 105);
    EXPECT_EQ(d.newest_heard_by(104), 99);  // nothing heard yet
    d.unacknowledged_from(13, 110);         // 10 to 12 acknowledged by 110
    d.unacknowledged_from(13, 115);
    d.sent(14, 120);
    d.unacknowledged_from(std::nullopt, 130);  // all acknowledged by 130
    struct Row {
        int t, heard;
    };
    for (const Row& r : {Row{109, 99}, Row{110, 101}, Row{129, 101}, Row{130, 120}, Row{400, 120}}) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(d.newest_heard_by(r.t), r.heard);
    }
    EXPECT_EQ(d.oldest_unheard(), std::nullopt);
    // When each step's packets were heard: those of 101 by 110, of 105 and
    // 120 by 130.
    for (const Row& r : {Row{100, 110}, Row{101, 110}, Row{103, 130}, Row{120, 130}}) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(d.heard_at(r.t), r.heard);
    }
    d.sent(15, 140);
    EXPECT_EQ(d.heard_at(140), INT_MAX);  // not heard yet
    EXPECT_EQ(CDelivery().heard_at(77), 77);  // no link

    // Sequence numbers wrap.
    d.reset();
    d.sent(65534, 200);
    d.sent(65535, 201);
    d.sent(0, 202);
    d.sent(1, 203);
    d.unacknowledged_from(0, 210);
    EXPECT_EQ(d.newest_heard_by(210), 201);
    EXPECT_EQ(d.oldest_unheard(), 0);

    // The record of a step stands for its last packet: an earlier packet
    // of the step still unacknowledged holds the step back, however many
    // packets after it were acknowledged (a lost datagram holds back what
    // follows it on the player's side).
    d.reset();
    d.sent(500, 300);
    d.sent(501, 300);
    d.sent(502, 301);
    d.unacknowledged_from(500, 310);
    d.unacknowledged_from(501, 311);
    EXPECT_EQ(d.newest_heard_by(311), 299);
    EXPECT_EQ(d.oldest_unheard(), 501);
    d.unacknowledged_from(502, 312);
    EXPECT_EQ(d.newest_heard_by(312), 300);
}

// Two ENet hosts on the loopback: the host, and a player's end asking to
// connect to it.
void loopback_pair(ENetHost** host, ENetHost** player) {
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    *host = enet_host_create(&any, 1, 2, 0, 0);
    ASSERT_NE(*host, nullptr);
    ENetAddress at{};
    ASSERT_EQ(enet_socket_get_address((*host)->socket, &at), 0);
    enet_address_set_host(&at, "127.0.0.1");
    *player = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(*player, nullptr);
    ASSERT_NE(enet_host_connect(*player, &at, 2, 0), nullptr);
}

// Two ENet hosts on the loopback: the host's packets to the player count as
// heard only once the player's end has taken them in and acknowledged them.
TEST(Delivery, APacketCountsAsHeardOnceThePlayersEndAcknowledgedIt) {
    ENetHost* host = nullptr;
    ENetHost* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(loopback_pair(&host, &player));

    ENetPeer* to_player = nullptr;
    int received = 0;
    auto service = [&](ENetHost* h, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            ENetEvent ev;
            while (enet_host_service(h, &ev, 5) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT && h == host) to_player = ev.peer;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    ++received;
                    enet_packet_destroy(ev.packet);
                }
            }
            if (h == host) {
                ENetEvent pev;
                while (enet_host_service(player, &pev, 0) > 0) {
                }
            }
        }
        return done();
    };
    ASSERT_TRUE(service(host, [&] { return to_player != nullptr; }));

    constexpr int slot = 5;
    CDelivery& d = CNetplay::slot_records[slot].delivery;
    d.reset();
    const uint8_t byte = 7;
    for (int clock : {100, 101, 102}) ASSERT_TRUE(CNetplay::send_noted(slot, to_player, &byte, 1, clock));
    enet_host_flush(host);
    CNetplay::note_acknowledged(slot, to_player, 103);
    EXPECT_EQ(d.newest_heard_by(103), 99);
    EXPECT_TRUE(d.oldest_held().has_value());

    // The player's end takes them in; its acknowledgements reach the host,
    // whose ENet lets go of the packets.
    ASSERT_TRUE(service(player, [&] { return received == 3; }));
    enet_host_flush(player);
    ASSERT_TRUE(service(host, [&] { return !d.oldest_held().has_value(); }));
    CNetplay::note_acknowledged(slot, to_player, 110);
    EXPECT_EQ(d.newest_heard_by(109), 99);
    EXPECT_EQ(d.newest_heard_by(110), 102);

    // A packet numbered before a reset (the slot changed hands) counts for
    // nobody when it is let go of.
    ASSERT_TRUE(CNetplay::send_noted(slot, to_player, &byte, 1, 120));
    d.reset();
    ASSERT_TRUE(CNetplay::send_noted(slot, to_player, &byte, 1, 121));
    enet_host_flush(host);
    ASSERT_TRUE(service(player, [&] { return received == 5; }));
    enet_host_flush(player);
    ASSERT_TRUE(service(host, [&] { return !d.oldest_held().has_value(); }));
    CNetplay::note_acknowledged(slot, to_player, 130);
    EXPECT_EQ(d.newest_heard_by(130), 121);
    d.reset();

    enet_host_destroy(player);
    enet_host_destroy(host);
}

// A message the other side never acknowledges: ENet resends it after a wait
// it doubles each time, and the network turn brings each wait back within
// `resend_backoff` times the first, so that one message lost a few times
// over holds up what follows it for a few seconds at most. Once it was resent
// as long as ENet's own doubling would have taken to reach its limit, it
// waits as ENet has it: a peer that acknowledges nothing is found gone as
// before.
TEST(Resends, AMessageNeverAcknowledgedIsResentWithinItsBoundAndThePeerIsFoundGone) {
    ENetHost* host = nullptr;
    ENetHost* player = nullptr;
    ASSERT_NO_FATAL_FAILURE(loopback_pair(&host, &player));

    ENetPeer* to_player = nullptr;
    bool gone = false;
    // Services the host (and the player, while it answers) until `done`,
    // or for 30 s at most.
    auto service = [&](bool player_answers, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            CNetplay::bound_resends(host, 0);
            ENetEvent ev;
            while (enet_host_service(host, &ev, 2) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) to_player = ev.peer;
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
            while (player_answers && enet_host_service(player, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        return done();
    };
    ASSERT_TRUE(service(true, [&] { return to_player != nullptr; }));
    // A link ENet measured at 10 ms there and back, and patience enough
    // for a loaded machine: the waits alone are looked at first.
    to_player->roundTripTime = 10;
    to_player->roundTripTimeVariance = 0;
    enet_peer_timeout(to_player, 0, 60000, 60000);

    // The player falls silent; the host sends one message.
    const uint8_t byte = 7;
    ENetPacket* packet = enet_packet_create(&byte, 1, ENET_PACKET_FLAG_RELIABLE);
    ASSERT_EQ(enet_peer_send(to_player, 0, packet), 0);
    enet_host_flush(host);
    ASSERT_FALSE(enet_list_empty(&to_player->sentReliableCommands));
    auto* message = reinterpret_cast<ENetOutgoingCommand*>(enet_list_front(&to_player->sentReliableCommands));
    const enet_uint32 first_wait = message->roundTripTimeout;
    ASSERT_EQ(first_wait, 10u);
    ASSERT_EQ(message->roundTripTimeoutLimit, 32 * first_wait);
    // Each time ENet resent it, its doubled wait is brought back to the
    // bound, for 15 resends; from the 16th send on it waits its limit and
    // ENet doubles it on as before. (The bound's floor of half a second is
    // left out here, and never shortens a wait this short.)
    std::map<int, enet_uint32> wait_after;  // by the sends so far
    int doubled_past = 0, floor_shortened = 0;
    ASSERT_TRUE(service(false, [&] {
        if (message->roundTripTimeout > first_wait * CNetplay::resend_backoff &&
            message->roundTripTimeout != message->roundTripTimeoutLimit)
            ++doubled_past;
        const enet_uint32 before = message->roundTripTimeout;
        CNetplay::bound_resends(host);
        floor_shortened += message->roundTripTimeout < before;
        CNetplay::bound_resends(host, 0);
        wait_after[message->sendAttempts] = std::max(wait_after[message->sendAttempts], message->roundTripTimeout);
        return message->sendAttempts >= 17;
    })) << "sent " << message->sendAttempts << " times";
    EXPECT_GT(doubled_past, 0);
    EXPECT_EQ(floor_shortened, 0);
    for (const auto& [sends, wait] : wait_after)
        if (sends < 16)
            EXPECT_EQ(wait, sends == 1 ? first_wait : 2 * first_wait) << sends << " sends";
        else
            EXPECT_GE(wait, 32 * first_wait) << sends << " sends";  // ENet's own from here
    EXPECT_EQ(wait_after[16], 32 * first_wait);
    EXPECT_FALSE(gone);

    // With ENet's patience of a fifth of a second, the player that
    // acknowledges nothing is taken for gone.
    enet_peer_timeout(to_player, 0, 200, 60000);
    EXPECT_TRUE(service(false, [&] { return gone; }));

    enet_host_destroy(player);
    enet_host_destroy(host);
}

}  // namespace
