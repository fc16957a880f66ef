// Network state, the send helpers, and the senders and readers both sides use.
#include "Netplay/netplay.hpp"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "Entities/player.hpp"
#include "Netplay/actions.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/refusals.hpp"
#include "global.hpp"

namespace CNetplay {

std::atomic<bool> net_up{false};
bool player_is_host = false;
bool clock_out_of_sync = false;
int player_id = 0;
int last_ping = 0;
int send_time = -1;
ENetHost* server = nullptr;
ENetHost* client = nullptr;
ENetPeer* peer = nullptr;
ENetAddress address{};
int host_port = 1234;
int connect_wait_ms = 8000;
std::function<bool(const std::string&, ENetAddress*)> look_up_host = [](const std::string& name, ENetAddress* found) {
    return enet_address_set_host(found, name.c_str()) == 0;
};
std::recursive_mutex net_lock;
std::atomic<bool> wants_lock{false};
std::thread net_thread;
std::atomic<bool> thread_ended{false};
std::atomic<uint64_t> payload_sent{0};
uint64_t pulls_sent = 0;
std::atomic<uint64_t> payload_received{0};

namespace {

// The ship records the controls it sends in its input history, which the
// replay of a corrected ship reads.
void record_controls(CPlayer* ship) { ship->push_state(); }

}  // namespace

void yield_to_network() {
    for (int i = 0; i < 5 && wants_lock.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void end_network_thread() {
    net_up = false;
    if (net_thread.joinable() && net_thread.get_id() != std::this_thread::get_id()) net_thread.join();
}

bool take_lock(std::unique_lock<std::recursive_mutex>& lock) {
    constexpr auto retry = std::chrono::microseconds(100);
    wants_lock = true;
    while (net_up && !lock.try_lock()) std::this_thread::sleep_for(retry);
    wants_lock = false;
    return lock.owns_lock();
}

void reap_network_thread() {
    if (net_thread.joinable() && net_thread.get_id() != std::this_thread::get_id() && thread_ended.load())
        net_thread.join();
}

namespace {

// Whether the message's wait was shortened to its bound (`floor_ms` at the
// least). ENet sets the message's limit to `limit_times` times its first
// wait when it first sends it; the bounded waits of `sends` sends took
// 1 + resend_backoff x (sends - 1) first waits, and once they took as long
// as ENet's own doubling takes to reach the limit (limit_times - 1 first
// waits), the wait is the limit.
bool bound_wait(ENetOutgoingCommand& c, enet_uint32 limit_times, enet_uint32 floor_ms) {
    if (c.roundTripTimeoutLimit == 0 || limit_times < 2 || c.sendAttempts == 0) return false;
    const enet_uint32 first = c.roundTripTimeoutLimit / limit_times;
    const enet_uint32 waited = 1 + resend_backoff * (c.sendAttempts - 1u);
    if (waited + 1 >= limit_times) {
        c.roundTripTimeout = std::max(c.roundTripTimeout, c.roundTripTimeoutLimit);
        return false;
    }
    const enet_uint32 bound = std::max(first * resend_backoff, floor_ms);
    if (c.roundTripTimeout <= bound) return false;
    c.roundTripTimeout = bound;
    return true;
}

ENetOutgoingCommand& command_of(ENetListIterator it) { return *reinterpret_cast<ENetOutgoingCommand*>(it); }

}  // namespace

// The peer's and commands' fields written below are those of ENet 1.3 up to
// 1.3.17; later versions keep reliable commands waiting to go out in a
// list of their own.
static_assert(ENET_VERSION >= ENET_VERSION_CREATE(1, 3, 0) && ENET_VERSION <= ENET_VERSION_CREATE(1, 3, 17),
              "bound_resends writes the fields of ENet 1.3.0 to 1.3.17's peers and commands");

void bound_resends(ENetHost* host, unsigned floor_ms) {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer& p = host->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) continue;
        // Those waiting to go out again, and those out: a shortened wait
        // of one out brings the peer's next look at them forward.
        for (ENetListIterator it = enet_list_begin(&p.outgoingCommands); it != enet_list_end(&p.outgoingCommands);
             it = enet_list_next(it))
            bound_wait(command_of(it), p.timeoutLimit, floor_ms);
        for (ENetListIterator it = enet_list_begin(&p.sentReliableCommands); it != enet_list_end(&p.sentReliableCommands);
             it = enet_list_next(it)) {
            ENetOutgoingCommand& c = command_of(it);
            if (!bound_wait(c, p.timeoutLimit, floor_ms)) continue;
            const enet_uint32 due = c.sentTime + c.roundTripTimeout;
            if (ENET_TIME_LESS(due, p.nextTimeout)) p.nextTimeout = due;
        }
    }
}

void run_network_loop(ENetHost* host, const CThreadTurn& turn) {
    bool more = false;  // events were left for the next turn
    while (net_up) {
        // Wait for traffic without the lock: the socket never changes while
        // the thread runs, and the host is destroyed only once the loop is
        // left (by the thread on its way out, or by the stopper after the join).
        if (!more) {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            enet_socket_wait(host->socket, &condition, wait_ms);
        }
        std::unique_lock<std::recursive_mutex> lock(net_lock, std::defer_lock);
        if (!take_lock(lock)) break;
        if (!net_up) break;
        bound_resends(host);
        turn.begin_turn();
        ENetEvent ev;
        int n = 0;
        while (n < events_per_turn && net_up && enet_host_service(host, &ev, 0) > 0) {
            ++n;
            turn.handle(ev);
        }
        more = n == events_per_turn;
        // What the turn's events sent leaves now, together.
        if (net_up) enet_host_flush(host);
        refusals.flush();
        turn.end_turn();
    }
}

std::string start_network_thread(std::function<void()> body) {
    net_up = true;
    thread_ended = false;
    try {
        net_thread = std::thread([body = std::move(body)] {
            body();
            thread_ended = true;
        });
    } catch (const std::system_error& e) {
        net_up = false;
        thread_ended = true;
        return std::string("Could not start the network thread: ") + e.what();
    }
    return {};
}

int id() { return player_id; }
bool is_server() { return player_is_host; }
int ping() { return last_ping; }

// --- Helpers ---------------------------------------------------------------------------

uint16_t control_bits(const CPlayer& ship) {
    return static_cast<uint16_t>((ship.left ? BIT_LEFT : 0) | (ship.right ? BIT_RIGHT : 0) |
                                 (ship.handbrake ? BIT_HANDBRAKE : 0) | (ship.attacking_primary ? BIT_PRIMARY : 0) |
                                 (ship.attacking_secondary ? BIT_SECONDARY : 0) | (ship.forward ? BIT_FORWARD : 0));
}

void put_controls(CNetworkAction& a, const CPlayer& ship) {
    a.flags = static_cast<uint16_t>(control_bits(ship) | (ship.idle ? BIT_IDLE : 0));
    put_counters(a, ship);
}

void put_counters(CNetworkAction& a, const CPlayer& ship) {
    a.left_tap = ship.left_tap;
    a.right_tap = ship.right_tap;
    a.boost_cooldown = ship.boost_cooldown;
}

void put_motion(CNetworkAction& a, const CPlayerPos& p) {
    a.pos = p.pos;
    a.vel = p.vel;
    a.ang_pos = p.ang;
    a.ang_vel = p.angv;
}

void put_motion(CNetworkAction& a, const CPlayer& ship) {
    a.pos = ship.pos;
    a.vel = ship.vel;
    a.ang_pos = ship.ang_pos;
    a.ang_vel = ship.ang_vel;
}

namespace {

// Turning, handbrake, boost request, the away flag and the charge weapon's fire.
void apply_control_bits(CPlayer& ship, const CNetworkAction& a) {
    ship.left = (a.flags & BIT_LEFT) != 0;
    ship.right = (a.flags & BIT_RIGHT) != 0;
    ship.handbrake = (a.flags & BIT_HANDBRAKE) != 0;
    ship.forward = (a.flags & BIT_FORWARD) != 0;
    ship.idle = (a.flags & BIT_IDLE) != 0;
    if (ship.primary.weapon_type == global::CHARGER) ship.attacking_primary = (a.flags & BIT_PRIMARY) != 0;
}

}  // namespace

void apply_controls(CPlayer& ship, const CNetworkAction& a) {
    apply_control_bits(ship, a);
    ship.left_tap = a.left_tap;
    ship.right_tap = a.right_tap;
    ship.boost_cooldown = a.boost_cooldown;
}

void apply_client_controls(CPlayer& ship, const CNetworkAction& a, int clock_slack) {
    apply_control_bits(ship, a);
    if (ship.forward && !ship.handbrake && ship.boost_cooldown <= clock_slack) ship.boost_cooldown = 0;
}

void give_weapons(CPlayer& ship, int primary, int secondary) {
    const int before = ship.primary.weapon_type;
    ship.primary = global::weapons_pri[primary];
    ship.secondary = global::weapons_sec[secondary];
    if (ship.primary.weapon_type != before) ship.attacking_primary = false;
}

bool remote_slot(int s) {
    if (!valid_slot(s) || s == 0) return false;
    const CPlayerWrap& w = global::players[s];
    return w.active && !w.local_bot && !(s == 1 && global::splitscreen);
}

enet_uint8 channel_of(const uint8_t* data, std::size_t length) {
    return length > 0 && data[0] == NET_CLOCK ? clock_channel : 0;
}

bool fits_channel(enet_uint8 channel, const uint8_t* data, std::size_t length) {
    return channel == 0 || (channel == clock_channel && channel_of(data, length) == clock_channel);
}

namespace {

// Queues one packet to every peer given and flushes `host`; a packet that
// no peer took is released at once.
void send_packet(ENetHost* host, const CNetWriter& w, const std::vector<ENetPeer*>& to) {
    if (host == nullptr || to.empty()) return;
    ENetPacket* packet = enet_packet_create(w.data(), static_cast<std::size_t>(w.size()), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return;
    bool taken = false;
    const enet_uint8 channel = channel_of(packet->data, packet->dataLength);
    for (ENetPeer* p : to) {
        if (enet_peer_send(p, channel, packet) != 0) continue;
        taken = true;
        payload_sent += static_cast<uint64_t>(w.size());
    }
    if (!taken) enet_packet_destroy(packet);
    enet_host_flush(host);
}

}  // namespace

namespace {

// Host: the message to the peer of slot s, as a packet of its own whose
// acknowledgement the slot's delivery record follows.
bool send_to_peer_of(int s, const CNetWriter& w) {
    const auto length = static_cast<std::size_t>(w.size());
    if (!send_noted(s, global::players[s].peer, w.data(), length, clock_value())) return false;
    payload_sent += static_cast<uint64_t>(w.size());
    return true;
}

}  // namespace

// The host's messages are queued; they leave together, as few datagrams to
// each player as they fill, when the turn that sent them ends (flush_host).
void broadcast(const CNetWriter& w, int except) {
    if (server == nullptr) return;
    for (int s = 1; s < global::player_slots; ++s)
        if (s != except && remote_slot(s) && global::players[s].peer != nullptr) send_to_peer_of(s, w);
}

void send_to_slot(int s, const CNetWriter& w) {
    if (server == nullptr || !valid_slot(s) || global::players[s].peer == nullptr) return;
    send_to_peer_of(s, w);
}

void flush_host() {
    if (server != nullptr) enet_host_flush(server);
}

void send_to_host(const CNetWriter& w) {
    if (peer != nullptr) send_packet(client, w, {peer});
}

void clear_queues() {
    global::incoming_actions.clear();
    for (CNetworkAction* a : global::outgoing_actions) delete a;
    global::outgoing_actions.clear();
}

// --- Senders ---------------------------------------------------------------------------

namespace {

// Sends m the way this side sends: a client to the host, the host to every
// remote slot.
void send_own(const CNetMessage& m) {
    CNetWriter w;
    encode(m, w);
    if (player_is_host)
        broadcast(w, -1);
    else
        send_to_host(w);
}

void fill_stamp(CNetworkAction& a) {
    a.ticks = global::level.time_ticks;
    a.seconds = static_cast<int16_t>(global::level.time_seconds);
}

}  // namespace

void inputSend(int who) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || ship == nullptr) return;
    record_controls(ship);
    global::players[who].last_input = 0;
    CNetMessage m;
    m.type = NET_INPUT;
    m.host_form = player_is_host;
    CNetworkAction& a = m.act;
    a.num = who;
    put_controls(a, *ship);
    // Held fire asks a waiting ship back only once its countdown is over.
    if (!player_is_host && (ship->destroyed || ship->waiting_for_spawn) && ship->counter > 0)
        a.flags = static_cast<uint16_t>(a.flags & ~BIT_PRIMARY);
    fill_stamp(a);
    put_motion(a, *ship);
    send_own(m);
    if (tracing() && !player_is_host)
        trace("input stamp=" + std::to_string(clock_value()) + " flags=" + std::to_string(a.flags) +
              " ang=" + std::to_string(fold_turn(ship->ang_pos)) + " x=" + std::to_string(ship->pos.x) +
              " y=" + std::to_string(ship->pos.y));
}

void noChangeSend(int who) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || player_is_host || ship == nullptr) return;
    record_controls(ship);
    global::players[who].last_input = 0;
    CNetMessage m;
    m.type = NET_NO_CHANGE;
    m.slot = who;
    m.ticks = global::level.time_ticks;
    m.seconds = global::level.time_seconds;
    send_own(m);
}

void shotSend(int who, int what) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || ship == nullptr) return;
    if (!player_is_host) ++pulls_sent;
    CNetMessage m;
    m.type = NET_SHOT;
    m.act.num = who;
    m.act.primary = what ? 1 : 0;
    fill_stamp(m.act);
    m.act.pos = ship->pos;
    m.act.ang_pos = ship->ang_pos;
    send_own(m);
    if (tracing() && !player_is_host)
        trace("shot stamp=" + std::to_string(clock_value()) + " ang=" + std::to_string(fold_turn(ship->ang_pos)) +
              " at=" + std::to_string(ship->pos.x) + "," + std::to_string(ship->pos.y) + " vel=" +
              std::to_string(ship->vel.x) + "," + std::to_string(ship->vel.y) + " heads=" + traced_headings(who, 0, 40));
}

void hitscanSend(int who, int what, CVector destination, int target, int overheat) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || ship == nullptr) return;
    if (!player_is_host) ++pulls_sent;
    CNetMessage m;
    m.type = NET_HITSCAN;
    m.host_form = player_is_host;
    CNetworkAction& a = m.act;
    a.num = who;
    a.primary = what ? 1 : 0;
    fill_stamp(a);
    a.ang_pos = ship->ang_pos;
    a.flags = static_cast<uint16_t>(overheat);
    if (player_is_host) {
        a.pos_alt = ship->pos;
        if (target == -1) {
            a.action_type = global::HITSCAN_SHOT_POSITION;
            a.pos = CVector(destination.x, destination.y);
        } else {
            a.action_type = global::HITSCAN_SHOT_PLAYER;
            a.target = target;
        }
    } else {
        a.pos = ship->pos;
    }
    send_own(m);
    if (tracing() && !player_is_host)
        trace("ray stamp=" + std::to_string(clock_value()) + " ang=" + std::to_string(fold_turn(ship->ang_pos)) +
              " at=" + std::to_string(ship->pos.x) + "," + std::to_string(ship->pos.y) + " vel=" +
              std::to_string(ship->vel.x) + "," + std::to_string(ship->vel.y) + " heads=" + traced_headings(who, 0, 40));
}

void loadoutSend(int who) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || ship == nullptr) return;
    CNetMessage m;
    m.type = NET_LOADOUT;
    m.slot = who;
    m.primary = ship->primary.weapon_type;
    m.secondary = ship->secondary.weapon_type;
    send_own(m);
}

void sendChatMsg(int who, std::string msg) {
    if (msg.compare(0, 14, "#(000,255,255)") == 0) global::mixer.play_global("msg", 0.5f, 1.0f);
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up) return;
    CNetMessage m;
    m.type = NET_CHAT;
    m.slot = who;
    m.text = std::move(msg);
    CNetWriter w;
    encode(m, w);
    if (player_is_host)
        broadcast(w, who);
    else
        send_to_host(w);
}

// --- Readers ---------------------------------------------------------------------------

void queue_action(const CNetworkAction& a) {
    if (!global::incoming_actions.push(new CNetworkAction(a)))
        refusals.note(player_is_host ? a.num : CRefusals::host_peer, "too many actions wait");
}

void actionRead(const CNetMessage& m) { queue_action(m.act); }

void shotRead(const CNetMessage& m) {
    if (m.act.num != player_id) queue_action(m.act);
}

void hitscanRead(const CNetMessage& m) {
    if (m.act.num != player_id) queue_action(m.act);
}

}  // namespace CNetplay
