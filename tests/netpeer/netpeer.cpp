// A headless game instance for the network tests: it hosts or joins a
// match with the real network and game code and runs the logic step 100
// times a second, as the program's main loop does, without a window. A
// test drives it through standard input, one command a line, and reads
// what it prints.
//
//   zentrova_netpeer host [bots] [level]   prints "PORT <n>" once hosting
//   zentrova_netpeer join <port> <name>
//   zentrova_netpeer hostile <port> <seconds>
// A last argument "--main-loop" makes host and join start as the program
// does (its window on the X display, fonts, textures and menus) and run its
// own main loop: main_step for every step the wall clock owes, then
// main_frame, which draws the match, with no pause between turns. Without a
// display the instance prints "NODISPLAY" and ends.
//
// Commands of host and join:
//   state            prints the match: "STATE ..." then "SLOT ..." lines, then "END"
//   chat <line>      types the line into the chat line and confirms it
//   thrust <steps>   the own ship thrusts for that many steps, then stops thrusting
//   fire <steps>     the own ship holds primary fire for that many steps (0: lets go)
// (A client's waiting ship asks to come back as soon as its countdown allows.)
//   arm <pri> <sec>  the own ship's weapons (sent as a loadout)
//   netstats         prints the bytes sent and received so far
//   park <slot> <d>  host: its own ship (spawned if need be) stops d units
//                    ahead of the ship of <slot>, facing it
//   quit             stops the network and ends the program
// New lines of the message log are printed as "LOG <line>".
//
// The hostile peer connects and sends random, truncated and forged
// messages for the given time, then disconnects.
//
//   zentrova_netpeer probe <port> <count>
// connects as a bare client and times <count> inputs from their sending to
// the arrival of the host's echo; prints "RTT ..." with the figures in
// milliseconds.
#include <enet/enet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Interface/menus.hpp"
#include "Loops/main_loop.hpp"
#include "Loops/startup.hpp"
#include "Loops/logic.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

using clock_type = std::chrono::steady_clock;
using guard = std::lock_guard<std::recursive_mutex>;

// --- Standard input, read without blocking the loop ----------------------------------

std::string pending_input;

// The complete lines that arrived on standard input; sets `closed` at its end.
std::vector<std::string> read_commands(bool* closed) {
    std::vector<std::string> lines;
    pollfd p{0, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
        char buf[512];
        const ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) {
            *closed = true;
            break;
        }
        pending_input.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t nl;
    while ((nl = pending_input.find('\n')) != std::string::npos) {
        lines.push_back(pending_input.substr(0, nl));
        pending_input.erase(0, nl + 1);
    }
    return lines;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Runs the program's own main loop (--main-loop).
bool main_loop_mode = false;

// --- The instance ---------------------------------------------------------------------------

struct Peer {
    bool host = false;
    int thrust_steps = 0;
    int fire_steps = 0;
    std::deque<std::string> logged;  // the log lines already printed, newest first

    CPlayer* own() const { return global::players[CNetplay::id()].active ? global::players[CNetplay::id()].player : nullptr; }

    // Prints the log lines added since the last call, oldest first. The log
    // keeps its newest lines first and drops old ones at the back, so the
    // lines seen before are what follows the new ones.
    void print_log() {
        const auto& now = global::message_log.messages;
        std::size_t fresh = 0;
        for (; fresh < now.size(); ++fresh) {
            bool rest_seen = true;
            for (std::size_t i = 0; fresh + i < now.size() && rest_seen; ++i)
                rest_seen = i < logged.size() && now[fresh + i].msg == logged[i];
            if (rest_seen) break;
        }
        for (std::size_t i = fresh; i-- > 0;) say("LOG " + now[i].msg);
        logged.clear();
        for (const auto& m : now) logged.push_back(m.msg);
    }

    void state() const {
        std::ostringstream s;
        s << "STATE up=" << CNetplay::net_up.load() << " welcomed=" << CNetplay::welcomed() << " id=" << CNetplay::id()
          << " game=" << global::game_state << " menu=" << global::menu_state << " info=" << global::info_state
          << " level=" << global::level.name << " clock=" << (global::level.time_seconds * 100 + global::level.time_ticks)
          << " frags=" << global::frag_limit;
        say(s.str());
        for (int i = 0; i < global::player_slots; ++i) {
            const CPlayerWrap& w = global::players[i];
            if (!w.active || w.player == nullptr) continue;
            const CPlayer* p = w.player;
            std::ostringstream l;
            l << "SLOT " << i << "|" << p->name << "|" << p->health << "|" << p->score << "|" << p->pos.x << "|" << p->pos.y
              << "|" << p->waiting_for_spawn << "|" << p->destroyed << "|" << w.local_bot << "|" << p->handbrake << "|"
              << p->attacking_primary << "|" << p->vel.x << "|" << p->vel.y;
            say(l.str());
        }
        say("END");
    }

    void chat(const std::string& text) {
        const std::string reply = menus::parse_msg(text);
        if (!reply.empty() && reply[0] == '/') {
            global::message_log.add(reply.substr(1));
            say("REPLY " + reply.substr(1));
            return;
        }
        CPlayer* me = global::local_players[0];
        const std::string line = "#(000,255,255)[" + std::string(me != nullptr ? me->name : "") + "] " + reply;
        global::message_log.add(line);
        CNetplay::sendChatMsg(CNetplay::id(), line);
    }

    void park(int slot, float d) {
        CPlayer* me = global::local_players[0];
        const CPlayer* ref = global::players[slot].player;
        if (me == nullptr || ref == nullptr) return;
        if (me->waiting_for_spawn) {
            me->waiting_for_spawn = false;
            global::level.respawn_player(me);
            global::players[0].past_positions.clear();
        }
        me->pos = ref->pos + CVector(0, d).rotate(ref->ang_pos);
        me->vel = CVector(0, 0);
        me->set_ang_vel(0.0f);
        me->set_ang_pos(ref->ang_pos + 3.1415f);
        me->left = me->right = me->forward = false;
        me->handbrake = true;
        CNetplay::inputSend(0);
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        CPlayer* me = own();
        if (word == "state") {
            state();
        } else if (word == "chat") {
            chat(line.size() > 5 ? line.substr(5) : std::string());
        } else if (word == "thrust") {
            in >> thrust_steps;
        } else if (word == "fire") {
            in >> fire_steps;
        } else if (word == "arm" && me != nullptr) {
            int pri = 0, sec = 0;
            in >> pri >> sec;
            me->primary = global::weapons_pri[std::clamp(pri, 0, 3)];
            me->secondary = global::weapons_sec[std::clamp(sec, 0, 5)];
            CNetplay::loadoutSend(CNetplay::id());
        } else if (word == "netstats") {
            const ENetHost* h = host ? CNetplay::server : CNetplay::client;
            if (h == nullptr) return;
            std::ostringstream l;
            l << "NETSTATS payload_sent=" << CNetplay::payload_sent.load()
              << " payload_received=" << CNetplay::payload_received.load() << " wire_sent=" << h->totalSentData
              << " wire_received=" << h->totalReceivedData << " datagrams_sent=" << h->totalSentPackets
              << " datagrams_received=" << h->totalReceivedPackets << " clock="
              << (global::level.time_seconds * 100 + global::level.time_ticks);
            say(l.str());
        } else if (word == "park" && host) {
            int slot = 1;
            float d = 10.0f;
            in >> slot >> d;
            if (slot >= 0 && slot < global::player_slots) park(slot, d);
        }
    }

    // What the player's hands do this step: they hold the keys the commands
    // asked for, and send whenever the ship's controls differ from them (a
    // respawn clears the controls).
    void hands() {
        CPlayer* me = own();
        if (me == nullptr || !CNetplay::net_up) return;
        if (me->waiting_for_spawn) {
            // Holds fire to come back as soon as the countdown allows.
            if (!host && me->counter == 0 && !me->attacking_primary) {
                me->attacking_primary = true;
                CNetplay::inputSend(CNetplay::id());
            }
            return;
        }
        if (thrust_steps > 0) --thrust_steps;
        if (fire_steps > 0) --fire_steps;
        const bool brake = thrust_steps == 0;
        const bool fire = fire_steps > 0;
        if (me->handbrake != brake || me->attacking_primary != fire || me->left || me->right) {
            me->handbrake = brake;
            me->attacking_primary = fire;
            me->left = me->right = false;
            CNetplay::inputSend(CNetplay::id());
        }
        // The client's keepalive.
        if (!host && global::players[CNetplay::id()].last_input > 20) CNetplay::noChangeSend(CNetplay::id());
    }
};

void prepare() {
    std::filesystem::current_path(matchkit::game_dir());
    CVector::compute_luts();
    if (main_loop_mode) {
        if (init(0) != 0) {
            say("NODISPLAY");
            std::exit(1);
        }
        global::options.restore();
        std::srand(0);
        global::game_state = global::OFF;
        global::menu_state = global::MAINMENU;
        return;
    }
    CPhysics::gravity = 0.0f;
    CPhysics::damping = 0.0f;
    CPhysics::time_multiplier = 1.0f;
    make_ships();
    make_weapons();
    global::options.restore();
    CDisplay::views.assign(2, CDisplay::s_view());
    CDisplay::views[0].active = true;
    std::srand(0);
    global::game_state = global::OFF;
    global::menu_state = global::MAINMENU;
}

// The program's main loop: the commands and the player's hands first, as
// its input pass would, then the steps that are due and one frame.
bool main_loop_turn(Peer& peer, CStepClock& clock, const std::vector<std::string>& lines) {
    bool quit = false;
    {
        guard g(CNetplay::net_lock);
        for (const std::string& l : lines) {
            if (l == "quit") quit = true;
            peer.command(l);
        }
        peer.hands();
        peer.print_log();
    }
    const auto start = clock_type::time_point();
    clock.advance(static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count()));
    while (clock.step_due()) {
        main_step();
        clock.consume();
    }
    main_frame();
    CNetplay::reap_network_thread();
    return quit;
}

int run(Peer& peer) {
    bool closed = false;
    auto next = clock_type::now();
    bool quit = false;
    CStepClock step_clock;
    step_clock.start(static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(next - clock_type::time_point()).count()));
    while (!quit) {
        const std::vector<std::string> lines = read_commands(&closed);
        if (main_loop_mode) {
            quit = main_loop_turn(peer, step_clock, lines) || closed;
            continue;
        }
        CNetplay::yield_to_network();
        {
            guard g(CNetplay::net_lock);
            for (const std::string& l : lines) {
                if (l == "quit") quit = true;
                peer.command(l);
            }
            program_logic();
            if (peer.host)
                CNetplay::processIncomingActions();
            else
                CNetplay::clientActions();
            peer.hands();
            peer.print_log();
        }
        CNetplay::reap_network_thread();
        if (closed) quit = true;
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        if (clock_type::now() > next + std::chrono::milliseconds(100)) next = clock_type::now();
    }
    CNetplay::stopServer();
    CNetplay::stopClient();
    CNetplay::reap_network_thread();
    {
        guard g(CNetplay::net_lock);
        global::level.quit();
        global::level.unload();
    }
    if (main_loop_mode) CDisplay::close_gfx();
    say("BYE");
    return 0;
}

int host(int bots, const std::string& level) {
    prepare();
    global::options.name = "Host";
    global::bot_num = bots;
    global::frag_limit = 20;
    CNetplay::host_port = 0;
    if (global::level.load(level) != 0) {
        say("NOLEVEL");
        return 1;
    }
    global::level.set();
    CNetplay::initServer();
    if (CNetplay::server == nullptr) return 1;
    {
        guard g(CNetplay::net_lock);
        global::level.reset();
        global::level.reset_time();
        global::game_state = global::GAME;
        global::menu_state = global::OFF;
    }
    say("PORT " + std::to_string(CNetplay::server->address.port));
    Peer peer;
    peer.host = true;
    return run(peer);
}

int join(int port, const std::string& name) {
    prepare();
    global::options.name = name;
    global::options.model = 3;
    CNetplay::host_port = port;
    global::menu_state = global::INFO;
    global::info_state = global::CONNECTING;
    CNetplay::initClient("127.0.0.1");
    Peer peer;
    return run(peer);
}

// --- The hostile peer ----------------------------------------------------------------------

std::vector<uint8_t> forged(std::mt19937& rng, int own_slot) {
    using namespace CNetplay;
    std::uniform_int_distribution<int> byte(0, 255);
    CNetMessage m;
    const int kinds[] = {NET_INPUT, NET_SHOT, NET_HITSCAN, NET_PLAYER_INFO, NET_LOADOUT, NET_CHAT, NET_NO_CHANGE,
                         NET_CLOCK, NET_SYNC, NET_WELCOME, NET_SPAWN};
    m.type = kinds[byte(rng) % 11];
    // Mostly its own slot (which passes the sender check), now and then another's.
    const int slot = byte(rng) % 4 == 0 ? byte(rng) % 16 : own_slot;
    m.slot = m.act.num = slot;
    m.act.primary = byte(rng) % 2;
    m.act.flags = static_cast<uint16_t>(byte(rng) * 256 + byte(rng));
    m.act.ticks = static_cast<uint8_t>(byte(rng) % 100);
    m.act.seconds = static_cast<int16_t>(byte(rng) * 256 + byte(rng));
    m.act.pos = CVector(static_cast<float>(byte(rng) - 128) * 100.0f, static_cast<float>(byte(rng)));
    m.act.ang_pos = static_cast<float>(byte(rng));
    m.name = std::string(static_cast<std::size_t>(byte(rng) % 30), 'A');
    m.text = "hostile " + std::to_string(byte(rng));
    m.model = byte(rng) % 8;
    m.primary = byte(rng) % 4;
    m.secondary = byte(rng) % 6;
    CNetWriter w;
    encode(m, w);
    std::vector<uint8_t> b(w.data(), w.data() + w.size());
    // A third are cut short, a third get a few bytes flipped.
    switch (byte(rng) % 3) {
    case 0: b.resize(static_cast<std::size_t>(byte(rng)) % (b.size() + 1)); break;
    case 1:
        for (int k = 0; k < 3 && !b.empty(); ++k) b[static_cast<std::size_t>(byte(rng)) % b.size()] = static_cast<uint8_t>(byte(rng));
        break;
    default: break;
    }
    return b;
}

int hostile(int port, int seconds) {
    enet_initialize();
    ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    ENetPeer* p = enet_host_connect(h, &a, 2, 0);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    int own_slot = -1;
    long sent = 0;
    const auto end = clock_type::now() + std::chrono::seconds(seconds);
    while (clock_type::now() < end) {
        ENetEvent ev;
        while (enet_host_service(h, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (ev.packet->dataLength >= 2 && ev.packet->data[0] == CNetplay::NET_WELCOME) own_slot = ev.packet->data[1];
                enet_packet_destroy(ev.packet);
            }
        }
        if (own_slot < 0) continue;
        for (int i = 0; i < 10; ++i) {
            std::vector<uint8_t> b;
            if (byte(rng) % 2 == 0) {
                b.resize(static_cast<std::size_t>(byte(rng) * 3) % 600);
                for (uint8_t& x : b) x = static_cast<uint8_t>(byte(rng));
            } else {
                b = forged(rng, own_slot);
            }
            ENetPacket* packet = enet_packet_create(b.empty() ? nullptr : b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
            enet_peer_send(p, static_cast<enet_uint8>(byte(rng) % 8 == 0 ? 1 : 0), packet);
            ++sent;
        }
        enet_host_flush(h);
    }
    enet_peer_disconnect_now(p, 0);
    enet_host_destroy(h);
    enet_deinitialize();
    say("SENT " + std::to_string(sent) + " SLOT " + std::to_string(own_slot));
    return 0;
}

// The host's clock as this client estimates it, from a clock reply.
struct clock_estimate {
    int value = 0;
    clock_type::time_point at;
    int now() const {
        return value + static_cast<int>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - at).count() / 10);
    }
};

void send_raw(ENetHost* h, ENetPeer* p, const CNetplay::CNetWriter& w) {
    enet_peer_send(p, 0, enet_packet_create(w.data(), static_cast<std::size_t>(w.size()), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(h);
}

int probe(int port, int count) {
    using namespace CNetplay;
    enet_initialize();
    ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    ENetPeer* p = enet_host_connect(h, &a, 2, 0);
    int slot = -1;
    clock_estimate est;
    bool clock_known = false;
    bool echoed = false;
    int want_flags = -1;
    // Handles what arrives; waits at most `ms` for the first event.
    auto service = [&](int ms) {
        ENetEvent ev;
        while (enet_host_service(h, &ev, static_cast<enet_uint32>(ms)) > 0) {
            ms = 0;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            CNetMessage m;
            if (decode(ev.packet->data, ev.packet->dataLength, true, m) == nullptr) {
                if (m.type == NET_WELCOME && slot < 0) {
                    slot = m.slot;
                    CNetMessage req;
                    req.type = NET_CLOCK;
                    CNetWriter w;
                    encode(req, w);
                    send_raw(h, p, w);
                } else if (m.type == NET_CLOCK) {
                    est.value = m.seconds * 100 + m.ticks;
                    est.at = clock_type::now();
                    clock_known = true;
                } else if (m.type == NET_INPUT && m.act.num == slot && m.act.flags == want_flags) {
                    echoed = true;
                }
            }
            enet_packet_destroy(ev.packet);
        }
    };
    const auto give_up = clock_type::now() + std::chrono::seconds(10);
    while (!clock_known && clock_type::now() < give_up) service(5);
    if (!clock_known) {
        say("RTT no clock from the host");
        return 1;
    }
    std::vector<double> ms;
    std::mt19937 rng(7);
    for (int i = 0; i < count; ++i) {
        // Spread the samples over the host's 10 ms logic step.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + rng() % 10000));
        service(0);
        CNetMessage m;
        m.type = NET_INPUT;
        m.act.num = slot;
        want_flags = (i % 2 == 0) ? BIT_LEFT : BIT_RIGHT;
        m.act.flags = static_cast<uint16_t>(want_flags);
        int ticks = 0, seconds = 0;
        stamp_split(est.now() - 1, &seconds, &ticks);
        m.act.ticks = static_cast<uint8_t>(ticks);
        m.act.seconds = static_cast<int16_t>(seconds);
        CNetWriter w;
        encode(m, w);
        echoed = false;
        const auto t0 = clock_type::now();
        send_raw(h, p, w);
        while (!echoed && clock_type::now() - t0 < std::chrono::seconds(2)) service(1);
        if (echoed) ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? -1.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::ostringstream out;
    out << "RTT n=" << ms.size() << " min=" << at(0) << " median=" << at(0.5) << " p90=" << at(0.9)
        << " max=" << at(1.0) << " enet_rtt=" << p->roundTripTime;
    say(out.str());
    enet_peer_disconnect_now(p, 0);
    enet_host_destroy(h);
    enet_deinitialize();
    return ms.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.back() == "--main-loop") {
        main_loop_mode = true;
        args.pop_back();
    }
    if (!args.empty() && args[0] == "host")
        return host(args.size() > 1 ? std::atoi(args[1].c_str()) : 0, args.size() > 2 ? args[2] : "arena");
    if (args.size() >= 3 && args[0] == "join") return join(std::atoi(args[1].c_str()), args[2]);
    if (args.size() >= 3 && args[0] == "hostile") return hostile(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    if (args.size() >= 3 && args[0] == "probe") return probe(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    std::fprintf(stderr, "usage: zentrova_netpeer host [bots] [level] | join <port> <name> | hostile <port> <seconds> | "
                 "probe <port> <count>\n");
    return 2;
}
