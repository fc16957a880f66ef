#pragma once
// A hosted match on a free loopback port and raw ENet clients that speak to
// it byte by byte, for the tests of hosting and of the host's sends; a raw
// ENet host for the tests of the client's sends.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Basic/random.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"
#include "world.hpp"

namespace nettest {

using bytes = std::vector<uint8_t>;
using guard = std::lock_guard<std::recursive_mutex>;

// One end of a connection made with ENet directly. Everything it receives
// is kept in arrival order.
class RawEnd {
public:
    ~RawEnd() {
        if (host_ != nullptr) enet_host_destroy(host_);
    }
    RawEnd(const RawEnd&) = delete;
    RawEnd& operator=(const RawEnd&) = delete;

    // Services the connection until pred holds, or for at most `ms`
    // milliseconds (generous: a loaded machine of two cores under sanitizers).
    bool wait(const std::function<bool()>& pred, int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ENetEvent ev;
            while (host_ != nullptr && enet_host_service(host_, &ev, 5) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    connected = true;
                    peer_ = ev.peer;
                }
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    got.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    channels.push_back(ev.channelID);
                    enet_packet_destroy(ev.packet);
                }
            }
        }
        return true;
    }
    // Services for `ms` milliseconds, whatever comes.
    void pump(int ms) {
        wait([] { return false; }, ms);
    }

    void send(const bytes& b, int channel = 0) {
        ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer_, static_cast<enet_uint8>(channel), p);
        enet_host_flush(host_);
    }
    void send(const CNetplay::CNetMessage& m, int channel = 0) {
        CNetplay::CNetWriter w;
        CNetplay::encode(m, w);
        send(bytes(w.data(), w.data() + w.size()), channel);
    }

    bool connected = false;
    bool disconnected = false;
    std::vector<bytes> got;
    std::vector<int> channels;  // the channel each of `got` came on

protected:
    RawEnd() = default;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;  // the other end, once known
};

// A client that joins a host on a loopback port.
class RawClient : public RawEnd {
public:
    explicit RawClient(int port) {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        EXPECT_NE(host_, nullptr);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port);
        peer_ = enet_host_connect(host_, &a, 2, 0);
    }

    // ENet's time-out of the host lies beyond any wait of a test: only the
    // host's own word ends the connection.
    void never_time_out() { enet_peer_timeout(peer_, 0, 600000, 600000); }

    // Leaves at once: a disconnect notice and nothing more.
    void vanish() {
        enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
        host_ = nullptr;
    }

    // The received messages of one type, decoded as a client decodes them.
    std::vector<CNetplay::CNetMessage> of(int type) const {
        std::vector<CNetplay::CNetMessage> out;
        for (const bytes& b : got) {
            CNetplay::CNetMessage m;
            if (!b.empty() && b[0] == type && CNetplay::decode(b.data(), b.size(), true, m) == nullptr)
                out.push_back(m);
        }
        return out;
    }
    bool has(int type) const { return !of(type).empty(); }
    // The channels the messages of one type came on, in arrival order.
    std::vector<int> channels_of(int type) const {
        std::vector<int> out;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (!got[i].empty() && got[i][0] == type) out.push_back(channels[i]);
        return out;
    }
    // The client's own slot from its welcome, or -1.
    int slot() const {
        auto w = of(CNetplay::NET_WELCOME);
        return w.empty() ? -1 : w.front().slot;
    }
};

// A host on a free port that one client joins.
class RawHost : public RawEnd {
public:
    RawHost() {
        ENetAddress a{};
        a.host = ENET_HOST_ANY;
        a.port = 0;
        host_ = enet_host_create(&a, 1, 2, 0, 0);
        EXPECT_NE(host_, nullptr);
    }

    int port() const { return host_ != nullptr ? host_->address.port : 0; }
    // The received messages, decoded as the host decodes them.
    std::vector<CNetplay::CNetMessage> all() const {
        std::vector<CNetplay::CNetMessage> out;
        for (const bytes& b : got) {
            CNetplay::CNetMessage m;
            if (CNetplay::decode(b.data(), b.size(), false, m) == nullptr) out.push_back(m);
        }
        return out;
    }
};

// ENet up and the ships and weapons made, in a clean world. Afterwards
// every slot is empty, no local player is left, the host port is the
// default again and ENet is down.
class NetWorldTest : public testkit::WorldTest {
protected:
    void SetUp() override {
        testkit::WorldTest::SetUp();
        enet_initialize();
        make_ships();
        make_weapons();
    }
    void TearDown() override {
        for (CPlayerWrap& w : global::players) w = CPlayerWrap();
        global::local_players[0] = global::local_players[1] = nullptr;
        CNetplay::host_port = 1234;
        enet_deinitialize();
        testkit::WorldTest::TearDown();
    }
};

// A match hosted on a free port with one local player ("Host"), the level
// "arena" and a frag limit of 20. The test thread plays the main thread:
// it takes net_lock whenever it touches shared state. The wall clock the
// host measures its pace by follows the steps the test takes, however
// slowly a loaded machine lets it take them: the host never falls behind.
class HostTest : public NetWorldTest {
protected:
    void SetUp() override {
        NetWorldTest::SetUp();
        rng::seed(0);
        global::level.name = "arena";
        global::level.time_seconds = 0;
        global::level.time_ticks = 0;
        global::frag_limit = 20;
        global::splitscreen = false;
        global::bot_num = 0;
        global::message_log.messages.clear();
        global::local_players[0] = new CPlayer("Host", 2);
        global::local_players[1] = nullptr;
        CNetplay::set_wall_clock([] { return CNetplay::host_step_count(); });
    }
    void TearDown() override {
        CNetplay::stopServer();
        CNetplay::set_wall_clock(nullptr);
        global::message_log.messages.clear();
        global::bot_num = 0;
        global::splitscreen = false;
        NetWorldTest::TearDown();
    }

    // Hosts on a free port and returns it.
    int host() {
        CNetplay::host_port = 0;
        CNetplay::initServer();
        EXPECT_TRUE(CNetplay::net_up.load());
        return CNetplay::server != nullptr ? CNetplay::server->address.port : 0;
    }

    // Waits until the network thread has queued `n` client actions for the
    // logic step (30 s at most).
    static bool actions_queued(std::size_t n) {
        const auto queued = [n] {
            guard g(CNetplay::net_lock);
            return global::incoming_actions.size() == n;
        };
        for (int i = 0; i < 3000 && !queued(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return queued();
    }

    static bool active(int s) {
        guard g(CNetplay::net_lock);
        return global::players[s].active;
    }
};

}  // namespace nettest
