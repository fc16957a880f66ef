// Joining a hosted match: the client host and its thread, the handshake, and
// the host's messages that are applied as they arrive (the timed ones are
// queued for the logic step).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/clock_follower.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "global.hpp"

namespace CNetplay {

CFollowedMoves followed_moves;

namespace {

using lock_t = std::unique_lock<std::recursive_mutex>;
using steady = std::chrono::steady_clock;

// The host's welcome was accepted; until then only it and a clock reply count.
bool welcome_taken = false;
// The client thread stopped the network itself and frees the host on its way out.
bool stopped_by_thread = false;
// The host answered the connection since the last initClient.
bool connected = false;
// The slot of a winner announced while the level was still loading, or -1:
// the match it ends starts once the level is there.
int held_winner = -1;

// The following of the host's match clock (clock_follower.hpp).
CClockFollower follower;

// What the follower reads of this side now.
CClockReadings readings() {
    CClockReadings r;
    r.clock = clock_value();
    r.wall = wall_steps();
    r.owed = steps_owed();
    r.loop_tells = loop_tells_owed();
    r.ping_ms = last_ping;
    return r;
}

// A message of the host stamped with the clock value `stamp` came now.
void note_host_stamp(int stamp) { follower.note_stamp(stamp, readings()); }

// Forgets every bound, and the order of the states queued: the clock is
// taken afresh from the host's word.
void restart_clock() {
    follower.restart();
    forget_state_order();
}

bool on_client_thread() { return net_thread.joinable() && net_thread.get_id() == std::this_thread::get_id(); }

// Frees the client host and shuts ENet down. Holding net_lock.
void destroy_client_host() {
    if (client == nullptr) return;
    enet_host_destroy(client);
    client = nullptr;
    peer = nullptr;
    enet_deinitialize();
}

// The network ends under the player's feet: the info screen says why.
void leave_match(global::enum_info why) {
    stopClient();
    global::game_state = global::OFF;
    global::menu_state = global::INFO;
    global::info_state = why;
    global::level.need_quit = true;
}

// The join ends before a connection was made: one line, and the info
// screen says that the host could not be reached.
void join_failed(const std::string& line) {
    std::printf("%s\n", line.c_str());
    leave_match(global::FAILED);
}

// The same from the main thread, before the client thread runs.
void join_failed_at_once(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    global::menu_state = global::INFO;
    global::info_state = global::FAILED;
}

// The host's address, looked up on a thread of its own that nobody waits
// for: a slow name holds up neither the game nor a join that is cancelled
// meanwhile, which leaves the lookup to finish alone.
struct host_lookup {
    std::atomic<bool> done{false};
    bool found = false;  // both written before done
    ENetAddress address{};
};

std::shared_ptr<host_lookup> look_up(const std::string& name) {
    auto lookup = std::make_shared<host_lookup>();
    const auto work = [lookup, name, find = look_up_host] {
        ENetAddress a{};
        lookup->found = find(name, &a);
        lookup->address = a;
        lookup->done = true;
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();  // no thread to spare: the network thread looks it up itself
    }
    return lookup;
}

// The match clock from a message.
void set_clock(int ticks, int seconds) {
    global::level.time_ticks = static_cast<uint8_t>(ticks);
    global::level.time_seconds = static_cast<uint16_t>(seconds);
}

// The match clock at the value `v` (0 or more): the follower's move. Its
// seconds stop at the most the clock holds.
void set_clock_value(int v) {
    int seconds = 0, ticks = 0;
    stamp_split(v, &seconds, &ticks);
    set_clock(ticks, std::min(seconds, 65535));
}

// The level the host names is loaded by the next logic step. A name that
// cannot be a file name stays as it is: its load fails like a missing
// level's, with one line, and is retried.
void request_level(const std::string& name) {
    if (!level_name_fit(name)) std::printf("The host named a level that cannot be a file name: '%s'\n", name.c_str());
    global::level.name = name;
    global::level.need_resetting = true;
}

// A new ship of another player in slot s. The ship a refilled slot held
// before is freed by the next figure pass, which no longer finds it there;
// what the host sent about that ship is not for the new one.
CPlayer* new_ship(int s, const std::string& name, int model) {
    global::incoming_actions.drop(s);
    auto* p = new CPlayer(name, model);
    p->network_id = s;
    CPlayerWrap& w = global::players[s];
    w.player = p;
    w.active = true;
    w.past_positions.clear();
    return p;
}

void welcome(const CNetMessage& m) {
    if (welcome_taken) {
        std::printf("Ignored a second welcome from the host.\n");
        return;
    }
    if (!valid_slot(m.slot) || m.slot == 0) {
        std::printf("Ignored a welcome into slot %d.\n", m.slot);
        return;
    }
    welcome_taken = true;
    pulls_sent = 0;
    clear_queues();
    held_winner = -1;
    player_id = m.slot;
    CPlayer* own = new_ship(m.slot, global::options.name, std::clamp(global::options.model, 0, global::ship_models - 1));
    global::local_players[0] = own;
    std::printf("Assigned id %d\n", m.slot);
    restart_clock();
    set_clock(m.ticks, m.seconds);
    note_host_stamp(stamp_value(m.seconds, m.ticks));
    request_level(m.name);
    global::frag_limit = m.frag_limit;
    if (peer != nullptr) enet_peer_ping(peer);
    syncClock();
    sendName();
    for (const CRosterEntry& e : m.roster) {
        if (e.slot == player_id) continue;
        give_weapons(*new_ship(e.slot, e.name, e.model), e.primary, e.secondary);
    }
    global::game_state = global::AWAITING_LEVEL;
}

void clock_reply(const CNetMessage& m) {
    const CReplyMove r = follower.take_reply(stamp_value(m.seconds, m.ticks), send_time, readings());
    send_time = -1;
    set_clock_value(r.move.to);
    // The host's copy of the own ship flies every value of the clock: so
    // does the own ship (see follow_clock_move).
    if (global::game_state == global::GAME && valid_slot(player_id))
        global::players[player_id].follow_clock_move(r.move.to - r.move.from);
    clock_out_of_sync = r.out_of_sync;
    if (tracing())
        trace("clock reply from=" + std::to_string(r.move.from) + " to=" + std::to_string(r.move.to));
}

void pickups(const CNetMessage& m) {
    const std::size_t n = std::min(m.timers.size(), global::level.pickups.size());
    for (std::size_t i = 0; i < n; ++i) {
        CPickup* p = global::level.pickups[i];
        p->spawn_timer = m.timers[i];
        p->visible = !(p->pickup_type == global::AMMO && p->spawn_timer < p->respawn_max);
    }
}

// One event of the client host. Holding net_lock.
void handle(ENetEvent& ev) {
    switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        char ip[64] = "?";
        enet_address_get_host_ip(&ev.peer->address, ip, sizeof ip);
        std::printf("Connected to server %s:%u\n", ip, static_cast<unsigned>(ev.peer->address.port));
        peer = ev.peer;
        connected = true;
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        if (!connected) {
            join_failed("The host did not answer.");
            break;
        }
        std::printf("Server disconnected!\n");
        global::message_log.add("Server disconnected!");
        leave_match(global::DISCONNECTED);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        if (fits_channel(ev.channelID, ev.packet->data, ev.packet->dataLength))
            clientReceive(ev.packet->data, ev.packet->dataLength);
        else
            refusals.note(CRefusals::host_peer, "a message on channel 1 other than a clock reply");
        enet_packet_destroy(ev.packet);
        break;
    default:
        break;
    }
}

// Looks the host up and starts the connection; false when the join ended
// (failed, or stopped by the main thread).
bool start_connection(ENetHost* host, const std::string& name, steady::time_point deadline) {
    const std::shared_ptr<host_lookup> lookup = look_up(name);
    while (net_up && !lookup->done && steady::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock_t lock(net_lock, std::defer_lock);
    if (!take_lock(lock) || !net_up) return false;  // the main thread frees the host
    if (!lookup->done) {
        join_failed("Could not find the host '" + name + "' in time.");
    } else if (!lookup->found) {
        join_failed("Could not find the host '" + name + "'.");
    } else {
        ENetAddress to = lookup->address;
        to.port = static_cast<enet_uint16>(host_port);
        peer = enet_host_connect(host, &to, 2, 0);
        if (peer == nullptr) join_failed("No available peers for initiating an ENet connection.");
    }
    if (net_up) return true;
    destroy_client_host();
    stopped_by_thread = false;
    return false;
}

// The start of a turn of the client thread: the round trip ENet last
// measured to the host.
void take_ping() {
    if (peer != nullptr) last_ping = static_cast<int>(peer->roundTripTime);
}

// The end of a turn of the client thread: a join that found no host in
// time fails, and a network this turn's events stopped frees the host.
void end_turn(const std::string& name, steady::time_point deadline) {
    if (net_up && !connected && steady::now() >= deadline) join_failed("Could not reach the host '" + name + "'.");
    if (!net_up && stopped_by_thread) {
        // Stopped by an event of this turn: the host goes with the thread.
        destroy_client_host();
        stopped_by_thread = false;
    }
}

void client_loop(ENetHost* host, const std::string& name, steady::time_point deadline) {
    if (!start_connection(host, name, deadline)) return;
    run_network_loop(host, {.begin_turn = take_ping,
                            .handle = handle,
                            .end_turn = [&] { end_turn(name, deadline); }});
}

}  // namespace

void reset_join_state() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    clear_queues();
    refusals.reset();
    player_is_host = false;
    welcome_taken = false;
    stopped_by_thread = false;
    connected = false;
    held_winner = -1;
    player_id = 0;
    last_ping = 0;
    clock_out_of_sync = false;
    send_time = -1;
    follower.start(wall_steps());
    forget_state_order();
    forget_steps_owed();
    followed_moves = CFollowedMoves{};
    echo_gaps = CEchoGaps{};
    for (uint64_t& n : shots_applied) n = 0;
    for (CLifeEvents& e : life_events) e = CLifeEvents{};
}

bool clock_is_set() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    return follower.is_set();
}

void count_own_step() {
    count_loop_step();
    if (follower.count_own_step(readings())) clock_out_of_sync = true;
}

int record_unbroken_since() { return follower.unbroken_since(); }

std::optional<int> estimated_host_clock() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    return follower.estimate(last_ping);
}

int take_held_winner() {
    const int s = held_winner;
    held_winner = -1;
    return s;
}

bool welcomed() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    return welcome_taken;
}

void initClient(std::string ip) {
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(connect_wait_ms);
    // A network thread of an earlier match: one that ended by itself is
    // joined, one that still runs is stopped first.
    if (player_is_host || server != nullptr) stopServer();
    stopClient();
    end_network_thread();
    {
        std::lock_guard<std::recursive_mutex> lock(net_lock);
        destroy_client_host();
        reset_join_state();
    }

    if (enet_initialize() != 0) std::printf("An error occurred while initializing ENet.\n");
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (host == nullptr) {
        enet_deinitialize();
        join_failed_at_once("An error occurred while trying to create an ENet client host.");
        return;
    }

    // The name is looked up by the client thread: the caller may hold
    // net_lock for a whole logic step, and a slow name must not stop the game.
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    client = host;
    const std::string failure =
        start_network_thread([host, name = std::move(ip), deadline] { client_loop(host, name, deadline); });
    if (!failure.empty()) {
        destroy_client_host();
        join_failed_at_once(failure);
    }
}

void stopClient() {
    lock_t lock(net_lock);
    if (player_is_host) return;
    clear_queues();  // what the host sent for this match is of no use after it
    if (on_client_thread()) {
        // The thread leaves its loop and frees the host on its way out.
        if (net_up) stopped_by_thread = true;
        net_up = false;
        last_ping = 0;  // the thread takes no further round trip
        return;
    }
    end_network_thread();
    destroy_client_host();
    clear_queues();
    // A join that failed or ended measures no host any more: the next
    // match, hosted or joined, starts without its round trip.
    last_ping = 0;
}

void sendName() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* own = global::local_players[0];
    if (!net_up || player_is_host || own == nullptr) return;
    CNetMessage m;
    m.type = NET_PLAYER_INFO;
    m.slot = player_id;
    m.name = own->name;
    m.model = own->model;
    m.primary = own->primary.weapon_type;
    m.secondary = own->secondary.weapon_type;
    CNetWriter w;
    encode(m, w);
    send_to_host(w);
}

void syncClock() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up || player_is_host) return;
    CNetMessage m;
    m.type = NET_CLOCK;
    CNetWriter w;
    encode(m, w);
    send_to_host(w);
    send_time = 0;
    follower.note_request(global::game_state == global::GAME, readings());
}

// --- Readers of the host's timed messages -------------------------------------------

void syncRead(const CNetMessage& m) {
    CNetworkAction a = m.act;
    in_sending_order(a);
    queue_action(a);
}

void spawnRead(const CNetMessage& m) { queue_action(m.act); }

// --- Host messages on the client ------------------------------------------------------

namespace {

// The handlers of the host's messages on a client, one per kind, each given
// a checked message of its kind. Holding net_lock. Messages about the own
// slot come only as states, echoes and texts: the own ship is made by the
// welcome and goes with the match.

// The host's own clock fell `m.moved` steps behind the wall clock since it
// last told this side its clock: the clock, and what the host's stamps told
// of it before, move back by as much. (Another request follows.)
void clock_notice(const CNetMessage& m) {
    clock_out_of_sync = true;
    const std::optional<CClockMove> move = follower.take_notice(m.moved, clock_value());
    if (!move) return;
    set_clock_value(move->to);
    ++followed_moves.count;
    if (move->from - move->to > std::abs(followed_moves.worst)) followed_moves.worst = move->to - move->from;
    if (tracing())
        trace("clock notice from=" + std::to_string(move->from) + " to=" + std::to_string(move->to));
}

void level_change(const CNetMessage& m) {
    clear_queues();
    restart_clock();
    held_winner = -1;
    set_clock(m.ticks, m.seconds);
    note_host_stamp(stamp_value(m.seconds, m.ticks));
    request_level(m.name);
    if (peer != nullptr) enet_peer_ping(peer);
    syncClock();
}

void winner(const CNetMessage& m) {
    if (global::game_state == global::AWAITING_LEVEL)
        held_winner = m.slot;
    else if (CPlayer* ship = slot_ship(m.slot))
        global::level.set_winner(ship);
}

void kicked(const CNetMessage&) { leave_match(global::KICKED); }

void new_player(const CNetMessage& m) {
    if (m.slot != player_id) new_ship(m.slot, "Player", m.model);
}

void player_info(const CNetMessage& m) {
    CPlayer* ship = slot_ship(m.slot);
    if (m.slot == player_id || ship == nullptr) return;
    ship->name = m.name;
    ship->take_model(m.model);
    give_weapons(*ship, m.primary, m.secondary);
}

void player_left(const CNetMessage& m) {
    if (m.slot == player_id) return;
    global::players[m.slot].active = false;
    global::incoming_actions.drop(m.slot);
}

void frag_limit(const CNetMessage& m) { global::frag_limit = m.frag_limit; }

void personal_message(const CNetMessage& m) {
    if (CPlayer* mine = slot_ship(player_id)) mine->receive_msg(m.text);
}

void chat_line(const CNetMessage& m) {
    global::message_log.add(m.text);
    if (m.text.compare(0, 14, "#(000,255,255)") == 0) global::mixer.play_global("msg", 0.5f, 1.0f);
}

void loadout(const CNetMessage& m) {
    if (CPlayer* ship = slot_ship(m.slot)) give_weapons(*ship, m.primary, m.secondary);
}

// The host's clock when it sent the message, at the latest (nothing for a
// message without a stamp; the welcome and a new level start the clock
// afresh and note their own).
std::optional<int> host_stamp_of(const CNetMessage& m) {
    switch (m.type) {
    case NET_CLOCK: return stamp_value(m.seconds, m.ticks);
    case NET_SYNC:
    case NET_INPUT:
    case NET_SHOT:
    case NET_HITSCAN:
    case NET_SPAWN: return stamp_value(m.act.seconds, m.act.ticks);
    default: return std::nullopt;
    }
}

// What a client does with each kind the host sends, and whether the kind
// counts before the host's welcome was taken.
struct CClientHandler {
    int kind;
    bool before_welcome;
    void (*handle)(const CNetMessage& m);
};

constexpr CClientHandler client_handlers[] = {
    {NET_WELCOME, true, welcome},
    {NET_CLOCK, true, clock_reply},
    {NET_CLOCK_OUT_OF_SYNC, false, clock_notice},
    {NET_LEVEL_CHANGE, false, level_change},
    {NET_WINNER, false, winner},
    {NET_KICKED, false, kicked},
    {NET_NEW_PLAYER, false, new_player},
    {NET_PLAYER_INFO, false, player_info},
    {NET_PLAYER_LEFT, false, player_left},
    {NET_FRAG_LIMIT, false, frag_limit},
    {NET_PERSONAL_MSG, false, personal_message},
    {NET_CHAT, false, chat_line},
    {NET_LOADOUT, false, loadout},
    {NET_PICKUPS, false, pickups},
    {NET_SYNC, false, syncRead},
    {NET_INPUT, false, actionRead},
    {NET_SHOT, false, shotRead},
    {NET_HITSCAN, false, hitscanRead},
    {NET_SPAWN, false, spawnRead},
};

const CClientHandler* client_handler(int kind) {
    for (const CClientHandler& h : client_handlers)
        if (h.kind == kind) return &h;
    return nullptr;
}

}  // namespace

void clientReceive(const enet_uint8* data, std::size_t length) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    payload_received += length;
    CNetMessage m;
    if (const char* why = decode(data, length, true, m)) {
        refusals.note(CRefusals::host_peer, why);
        return;
    }
    const CClientHandler* handler = client_handler(m.type);
    if (!welcome_taken && (handler == nullptr || !handler->before_welcome)) {
        refusals.note(CRefusals::host_peer, "a message before the welcome");
        return;
    }
    if (handler == nullptr) {
        refusals.note(CRefusals::host_peer, "a type that is not for a client");
        return;
    }
    if (const std::optional<int> stamp = host_stamp_of(m)) note_host_stamp(*stamp);
    handler->handle(m);
}

}  // namespace CNetplay
