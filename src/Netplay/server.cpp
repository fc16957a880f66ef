// Hosting: starting and stopping the host, the server thread with its
// handling of connections and client messages, kicking and adding bots, and
// the messages only the host sends.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Basic/random.hpp"
#include "Entities/bot.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

using lock_t = std::unique_lock<std::recursive_mutex>;


// A bot's ship for a slot, at the chosen skill level with a drawn loadout.
CPlayer* create_bot(const std::string& name, int model) { return new CBot(name, model); }

// The slot a peer was given, or -1 for a peer without one.
int slot_of_peer(const ENetPeer* p) {
    const auto v = reinterpret_cast<intptr_t>(p->data);
    return (v >= 1 && v <= global::player_slots) ? static_cast<int>(v - 1) : -1;
}

void set_peer_slot(ENetPeer* p, int slot) {
    p->data = slot < 0 ? nullptr : reinterpret_cast<void*>(static_cast<intptr_t>(slot + 1));
}

// What a client may say besides its actions: chat lines and player
// information each at a rate with a burst (what comes beyond is dropped and
// counted), and clock requests answered once every 10 steps at most, those
// between held for that one answer (an honest client asks again only after
// a reply, so none is dropped). Each new occupant of a slot starts afresh
// (its record's talk).
using trust::chat_rate;
using trust::clock_answer_steps;
using trust::CRate;
using trust::info_rate;

CTalk& talk_of(int slot) { return slot_records[slot].talk; }

// The host's logic steps since it began hosting (counted by talk_step).
long host_steps = 0;

// Whether one more message at `rate` may come now, taking its credit.
bool within_rate(const CRate& rate, int& credit, long& at) {
    const long cap = static_cast<long>(rate.every) * rate.burst;
    credit = static_cast<int>(std::min<long>(cap, credit + std::max<long>(host_steps - at, 0)));
    at = host_steps;
    if (credit < rate.every) return false;
    credit -= rate.every;
    return true;
}

void answer_clock(int slot) {
    talk_of(slot).clock_answered = host_steps;
    talk_of(slot).clock_held = false;
    // A move of the host's own clock not yet told is told first, on the
    // channel of the stamps it moves back; the reply goes on the clock's own
    // channel and may come before it. The player moves its clock by the
    // notice whenever it comes, and this reply by a few steps at most.
    if (tell_own_move(slot)) serverSend(slot, NET_CLOCK_OUT_OF_SYNC);
    serverSend(slot, NET_CLOCK);
    note_clock_told(slot);
}

// Fills slot s with ship p: the slot's records start afresh.
void fill_slot(int s, CPlayer* p, ENetPeer* who, bool bot) {
    CPlayerWrap& w = global::players[s];
    w.player = p;
    p->network_id = s;
    w.peer = who;
    w.local_bot = bot;
    w.last_input = 0;
    w.ping = 0;
    w.past_positions.clear();
    w.active = true;
    drop_slot_actions(s);
}

// First inactive slot of 1..15, or -1.
int free_slot() {
    for (int s = 1; s < global::player_slots; ++s)
        if (!global::players[s].active) return s;
    return -1;
}

std::string bot_name(int n) { return "Bot " + std::to_string(n); }

// --- Server thread ---------------------------------------------------------------------

void on_connect(ENetPeer* p) {
    char ip[64] = "?";
    enet_address_get_host_ip(&p->address, ip, sizeof ip);
    std::printf("A new client connected from %s:%u\n", ip, static_cast<unsigned>(p->address.port));
    set_peer_slot(p, -1);
    const int s = free_slot();
    if (s < 0) {
        std::printf("+ The server is full.\n");
        enet_peer_disconnect_later(p, 0);
        return;
    }
    set_peer_slot(p, s);
    std::printf("+ Given id %d\n", s);
    fill_slot(s, new CPlayer("Player", 2), p, false);
    global::message_log.add("A new player connected");
    serverSend(s, NET_WELCOME);
    serverSend(s, NET_NEW_PLAYER);
    syncAllForAll();
}

void on_disconnect(ENetPeer* p) {
    const int s = slot_of_peer(p);
    set_peer_slot(p, -1);
    if (s < 0 || global::players[s].peer != p) return;
    std::printf("id %i disconected.\n", s);
    CPlayerWrap& w = global::players[s];
    const std::string name = w.player != nullptr ? w.player->name : std::string();
    global::message_log.add(name + " disconnected.");
    w.active = false;
    w.local_bot = false;
    drop_slot_actions(s);
    serverSend(s, NET_PLAYER_LEFT);
    w.peer = nullptr;
}

void on_receive(const ENetEvent& ev) {
    const int s = slot_of_peer(ev.peer);
    if (s < 0 || global::players[s].peer != ev.peer) return;  // a peer without a slot is not heard
    if (!fits_channel(ev.channelID, ev.packet->data, ev.packet->dataLength)) {
        refusals.note(s, "a message on channel 1 other than a clock request");
        return;
    }
    hostReceive(s, ev.packet->data, ev.packet->dataLength, ev.channelID == 0);
}

void handle(ENetEvent& ev) {
    switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT:
        on_connect(ev.peer);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        on_disconnect(ev.peer);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        on_receive(ev);
        enet_packet_destroy(ev.packet);
        break;
    default:
        break;
    }
}

void server_loop(ENetHost* host) {
    // The echoes and clock notices waiting go out before each event: what
    // the event makes follows them.
    run_network_loop(host, {.begin_turn = processOutgoingActions,
                            .handle = [](ENetEvent& ev) {
                                processOutgoingActions();
                                handle(ev);
                            }});
}

}  // namespace

// --- Outgoing queue ------------------------------------------------------------------

void processOutgoingActions() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up || server == nullptr) return;
    while (!global::outgoing_actions.empty()) {
        CNetworkAction* a = global::outgoing_actions.front();
        global::outgoing_actions.pop_front();
        CNetMessage m;
        m.host_form = true;
        m.act = *a;
        bool send = true;
        switch (a->action_type) {
        case global::INPUT_ACTION:
            m.type = NET_INPUT;  // the client's stamp: the state belongs to it
            break;
        case global::REGULAR_SHOT:
        case global::HITSCAN_SHOT_POSITION:
        case global::HITSCAN_SHOT_PLAYER:
            // Shots carry the host's clock at sending.
            m.type = a->action_type == global::REGULAR_SHOT ? NET_SHOT : NET_HITSCAN;
            m.act.ticks = global::level.time_ticks;
            m.act.seconds = static_cast<int16_t>(global::level.time_seconds);
            break;
        case NET_CLOCK_OUT_OF_SYNC:
            serverSend(a->num, NET_CLOCK_OUT_OF_SYNC);
            send = false;
            break;
        case owner_echo: {
            m.type = NET_INPUT;
            CNetWriter w;
            encode(m, w);
            send_to_slot(a->num, w);
            send = false;
            break;
        }
        default:
            send = false;
            break;
        }
        if (send) {
            CNetWriter w;
            encode(m, w);
            broadcast(w, -1);
        }
        delete a;
    }
}

// --- Start and stop ----------------------------------------------------------------------

void initServer() {
    // A network thread of an earlier match: one that ended by itself is
    // joined; one that still runs is stopped first.
    if (player_is_host || server != nullptr) stopServer();
    end_network_thread();
    if (enet_initialize() != 0) std::printf("An error occurred while initializing ENet.\n");
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(host_port);
    ENetHost* host = enet_host_create(&address, global::player_slots, 2, 0, 0);
    if (host == nullptr) std::printf("An error occurred while trying to create an ENet server host.\n");

    std::lock_guard<std::recursive_mutex> lock(net_lock);
    clear_queues();
    restart_periodic_clock();
    forget_steps_owed();
    refusals.reset();
    server = host;
    player_is_host = true;
    last_ping = 0;  // the host has no host to measure
    if (server == nullptr) {
        // The match goes on without a host: the player must know nobody can join.
        global::message_log.add("Could not host: UDP port " + std::to_string(host_port) + " is taken or blocked.");
        global::message_log.add("Nobody can join. Close what uses the port, then start the match again.");
    } else {
        const std::string failure = start_network_thread([host] { server_loop(host); });
        if (!failure.empty()) std::printf("%s\n", failure.c_str());
    }

    for (CPlayerWrap& w : global::players) {
        w.active = false;
        w.local_bot = false;
        w.peer = nullptr;
    }
    if (global::local_players[0] != nullptr) fill_slot(0, global::local_players[0], nullptr, false);
    if (global::splitscreen && global::local_players[1] != nullptr)
        fill_slot(1, global::local_players[1], nullptr, false);
    const int bots = std::clamp(global::bot_num, 0, global::player_slots - 2);
    for (int i = 0; i < bots; ++i) fill_slot(i + 2, create_bot(bot_name(i + 2), rng::draw() % global::ship_models), nullptr, true);
    player_id = 0;
}

void stopServer() {
    lock_t lock(net_lock);
    if (!player_is_host && server == nullptr) return;
    if (net_up) std::printf("Stopping server\n");
    player_is_host = false;
    if (net_thread.joinable() && net_thread.get_id() == std::this_thread::get_id()) {
        net_up = false;  // the thread ends itself; the next start joins it
        return;
    }
    end_network_thread();
    if (server != nullptr) {
        // Each connected peer is sent a disconnect notice once, unreliably,
        // so that a player that gets it learns the host is gone now rather
        // than once ENet's time-out falls due (up to a minute of a match
        // standing still). ENet does not promise it arrives, and a peer still
        // connecting is sent none: such players learn it from their own
        // time-out.
        for (std::size_t i = 0; i < server->peerCount; ++i)
            if (server->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&server->peers[i], 0);
        enet_host_destroy(server);
        server = nullptr;
        enet_deinitialize();
    }
    clear_queues();
    for (CPlayerWrap& w : global::players) w.peer = nullptr;
}

// --- Chat commands ----------------------------------------------------------------------

int kickPlayer(std::string name) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    int s = -1;
    for (int i = 1; i < global::player_slots && s < 0; ++i)
        if (global::players[i].active && global::players[i].player != nullptr && global::players[i].player->name == name)
            s = i;
    if (s < 0 || (s == 1 && global::splitscreen)) return -1;
    CPlayerWrap& w = global::players[s];
    w.active = false;
    drop_slot_actions(s);
    serverSend(s, NET_PLAYER_LEFT);
    if (w.local_bot) {
        w.local_bot = false;
        return 0;
    }
    serverSend(s, NET_KICKED);
    if (w.peer != nullptr) set_peer_slot(w.peer, -1);
    w.peer = nullptr;
    return 0;
}

int addBot() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    const int s = free_slot();
    if (s < 0) return -1;
    fill_slot(s, create_bot(bot_name(s), rng::draw() % global::ship_models), nullptr, true);
    serverSend(s, NET_NEW_PLAYER);
    serverSend(s, NET_PLAYER_INFO);
    syncOneForAll(s, 0);
    return 0;
}

// --- Host sends --------------------------------------------------------------------------

namespace {

// Who receives a host message about a slot: every client, every client but
// the slot's own, or the slot's own client alone.
enum class host_route { everyone, others, slot_only };

host_route route_of(int what) {
    switch (what) {
    case NET_SPAWN:
    case NET_WINNER: return host_route::everyone;
    case NET_WELCOME:
    case NET_CLOCK:
    case NET_CLOCK_OUT_OF_SYNC:
    case NET_KICKED:
    case NET_PERSONAL_MSG:
    case NET_PICKUPS: return host_route::slot_only;
    default: return host_route::others;
    }
}

// Every slot in play but `which`, for the welcome of a new client.
std::vector<CRosterEntry> roster_without(int which) {
    std::vector<CRosterEntry> roster;
    for (int s = 0; s < global::player_slots; ++s) {
        const CPlayerWrap& slot = global::players[s];
        if (s == which || !slot.active || slot.player == nullptr) continue;
        roster.push_back({s, slot.player->name, slot.player->model, slot.player->primary.weapon_type,
                          slot.player->secondary.weapon_type});
    }
    return roster;
}

// Fills in what message `m` tells of slot `which` (whose ship is `ship`, if
// any). False when there is nothing to send: the kind needs a ship and the
// slot has none, a personal message is for a slot not played from afar, or
// the host sends no message of that kind.
bool fill_host_message(CNetMessage& m, int which, const CPlayer* ship) {
    switch (m.type) {
    case NET_SPAWN:
        if (ship == nullptr) return false;
        m.act.num = which;
        m.act.ticks = global::level.time_ticks;
        m.act.seconds = static_cast<int16_t>(global::level.time_seconds);
        m.act.pos = ship->pos;
        m.act.ang_pos = ship->ang_pos;
        return true;
    case NET_NEW_PLAYER:
        if (ship == nullptr) return false;
        m.model = ship->model;
        return true;
    case NET_WELCOME:
        m.name = global::level.name;
        m.frag_limit = global::frag_limit;
        m.roster = roster_without(which);
        return true;
    case NET_CLOCK_OUT_OF_SYNC: m.moved = own_move_told(which); return true;
    case NET_PLAYER_LEFT:
    case NET_CLOCK:
    case NET_KICKED:
    case NET_WINNER: return true;
    case NET_PLAYER_INFO:
        if (ship == nullptr) return false;
        m.name = ship->name;
        m.model = ship->model;
        m.primary = ship->primary.weapon_type;
        m.secondary = ship->secondary.weapon_type;
        return true;
    case NET_LEVEL_CHANGE: m.name = global::level.name; return true;
    case NET_PERSONAL_MSG:
        if (ship == nullptr || !remote_slot(which)) return false;
        m.text = ship->message;
        return true;
    case NET_CHAT:
        m.text = global::message_log.messages.empty() ? std::string() : global::message_log.messages.front().msg;
        return true;
    case NET_PICKUPS:
        for (const CPickup* p : global::level.pickups)
            m.timers.push_back(static_cast<uint16_t>(std::clamp(p->spawn_timer, 0, 65535)));
        return true;
    case NET_FRAG_LIMIT: m.frag_limit = global::frag_limit; return true;
    default: return false;
    }
}

// The host's own chat line once a client came or went.
void announce(int what, const CPlayer* ship) {
    if (what == NET_NEW_PLAYER) sendChatMsg(0, "New player connected.");
    if (what == NET_PLAYER_LEFT) sendChatMsg(0, (ship != nullptr ? ship->name : std::string()) + " disconnected.");
}

}  // namespace

void serverSend(int which, int what) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up || !valid_slot(which)) return;
    CPlayer* ship = slot_ship(which);
    CNetMessage m;
    m.type = what;
    m.host_form = true;
    m.slot = which;
    m.ticks = global::level.time_ticks;
    m.seconds = global::level.time_seconds;
    if (!fill_host_message(m, which, ship)) return;
    CNetWriter w;
    encode(m, w);
    switch (route_of(what)) {
    case host_route::everyone: broadcast(w, -1); break;
    case host_route::others: broadcast(w, which); break;
    case host_route::slot_only: send_to_slot(which, w); break;
    }
    announce(what, ship);
}

void syncOneForAll(int who, int time) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CPlayer* ship = slot_ship(who);
    if (!net_up || ship == nullptr) return;
    time = std::max(time, 0);
    const CPlayerWrap& slot = global::players[who];
    CNetMessage m;
    m.type = NET_SYNC;
    m.host_form = true;
    CNetworkAction& a = m.act;
    a.num = who;
    a.flags = static_cast<uint16_t>(control_bits(*ship) | (ship->destroyed ? BIT_DESTROYED : 0) |
                                    (ship->waiting_for_spawn ? BIT_WAITING : 0));
    a.left_tap = ship->left_tap;
    a.right_tap = ship->right_tap;
    a.boost_cooldown = ship->boost_cooldown;
    int ticks = 0, seconds = 0;
    stamp_split(clock_value() - time, &seconds, &ticks);
    a.ticks = static_cast<uint8_t>(ticks);
    a.seconds = static_cast<int16_t>(seconds);
    if (time >= 1 && !slot.past_positions.empty()) {
        const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(time) - 1, slot.past_positions.size() - 1);
        put_motion(a, slot.past_positions[i]);
    } else {
        put_motion(a, *ship);
    }
    a.health = ship->health;
    a.score = ship->score;
    a.destroy_timer = ship->destroy_timer;
    a.ping = slot.ping;
    CNetWriter w;
    encode(m, w);
    broadcast(w, -1);
}

void syncAllForAll() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    for (int s = 0; s < global::player_slots; ++s)
        if (global::players[s].active) syncOneForAll(s, global::players[s].last_input);
}

long host_step_count() { return host_steps; }

void talk_step() {
    ++host_steps;
    count_loop_step();
    for (int s = 1; s < global::player_slots; ++s)
        if (talk_of(s).clock_held && host_steps - talk_of(s).clock_answered >= clock_answer_steps) answer_clock(s);
}

// --- Client messages on the host ---------------------------------------------------------

namespace {

// A ship's weapons change only while it is out of play (a player chooses
// them in the loadout window, shown from the ship's end until it comes back,
// and the one channel brings them ahead of the request to come back). New
// weapons for a ship in play are refused and counted; the same weapons
// again change nothing. A player may still choose anew in its window after
// the host brought its ship back on an earlier request (a slow link holds
// the word of the return back): its game hears the weapons the ship
// carries, so that it fires them, and not the ones it chose.
bool weapons_may_change(int slot, const CPlayer& ship, int primary, int secondary) {
    if (ship.destroyed || ship.waiting_for_spawn) return true;
    if (ship.primary.weapon_type == primary && ship.secondary.weapon_type == secondary) return true;
    refusals.note(slot, "new weapons for a ship in play");
    CNetMessage m;
    m.type = NET_LOADOUT;
    m.slot = slot;
    m.primary = ship.primary.weapon_type;
    m.secondary = ship.secondary.weapon_type;
    CNetWriter w;
    encode(m, w);
    send_to_slot(slot, w);
    return false;
}

// A clock request: answered now, or held for the next answer.
void clock_request(int slot) {
    if (host_steps - talk_of(slot).clock_answered >= clock_answer_steps)
        answer_clock(slot);
    else
        talk_of(slot).clock_held = true;
}

// A client's name, ship type and weapons, passed on to the others.
void player_info(int slot, CPlayer& ship, const CNetMessage& m) {
    if (!within_rate(info_rate, talk_of(slot).info_credit, talk_of(slot).info_at)) {
        refusals.note(slot, "more player information than a client sends");
        return;
    }
    ship.name = m.name;
    ship.take_model(m.model);
    if (weapons_may_change(slot, ship, m.primary, m.secondary)) give_weapons(ship, m.primary, m.secondary);
    serverSend(slot, NET_PLAYER_INFO);
}

// A client's chat line, logged and passed on to the others.
void chat_line(int slot, const std::string& text) {
    if (text.empty()) return;  // an empty line has nothing to show
    if (!within_rate(chat_rate, talk_of(slot).chat_credit, talk_of(slot).chat_at)) {
        refusals.note(slot, "more chat than a player types");
        return;
    }
    global::message_log.add(text);
    sendChatMsg(slot, text);
}

// The handlers of a client's messages on the host, one per kind, each given
// a checked message of its kind from the client in `slot`, its subject that
// slot, already heard.

void chat_from(int slot, const CNetMessage& m) { chat_line(slot, m.text); }
void clock_from(int slot, const CNetMessage&) { clock_request(slot); }
void input_from(int, const CNetMessage& m) { actionRead(m); }
void shot_from(int, const CNetMessage& m) { shotRead(m); }
void ray_from(int, const CNetMessage& m) { hitscanRead(m); }

void info_from(int slot, const CNetMessage& m) {
    if (CPlayer* ship = global::players[slot].player) player_info(slot, *ship, m);
}

void loadout_from(int slot, const CNetMessage& m) {
    CPlayer* ship = global::players[slot].player;
    if (ship == nullptr || !weapons_may_change(slot, *ship, m.primary, m.secondary)) return;
    give_weapons(*ship, m.primary, m.secondary);
    loadoutSend(slot);
}

// A keepalive: the slot's controls are unchanged up to its stamp.
void keepalive_from(int slot, const CNetMessage& m) {
    const int age = stamp_age(m.seconds, m.ticks);
    global::players[slot].last_input = static_cast<int16_t>(std::clamp(age, 0, static_cast<int>(INT16_MAX)));
    note_unchanged(slot, clock_value() - age);
}

// Where a client's message names the slot it speaks for, or carries its
// stamp: in its action, in the message's own fields, or nowhere.
enum class field { none, action, message };

// What the host does with each kind a client sends, and where the kind
// keeps its subject and its stamp.
struct CHostHandler {
    int kind;
    field subject;
    field stamp;
    void (*handle)(int slot, const CNetMessage& m);
};

constexpr CHostHandler host_handlers[] = {
    {NET_INPUT, field::action, field::action, input_from},
    {NET_SHOT, field::action, field::action, shot_from},
    {NET_HITSCAN, field::action, field::action, ray_from},
    {NET_CLOCK, field::none, field::none, clock_from},
    {NET_PLAYER_INFO, field::message, field::none, info_from},
    {NET_LOADOUT, field::message, field::none, loadout_from},
    {NET_NO_CHANGE, field::message, field::message, keepalive_from},
    {NET_CHAT, field::message, field::none, chat_from},
};

const CHostHandler* host_handler(int kind) {
    for (const CHostHandler& h : host_handlers)
        if (h.kind == kind) return &h;
    return nullptr;
}

// The slot a message speaks for, -1 for none.
int subject_of(const CNetMessage& m, const CHostHandler* h) {
    if (h == nullptr || h->subject == field::none) return -1;
    return h->subject == field::action ? m.act.num : m.slot;
}

// The value of the message's stamp, `unstamped` for none.
int stamp_of(const CNetMessage& m, const CHostHandler* h) {
    if (h == nullptr || h->stamp == field::none) return unstamped;
    return h->stamp == field::action ? stamp_value(m.act.seconds, m.act.ticks) : stamp_value(m.seconds, m.ticks);
}

}  // namespace

void hostReceive(int slot, const enet_uint8* data, std::size_t length, bool in_order) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    payload_received += length;
    if (!valid_slot(slot)) return;
    CNetMessage m;
    if (const char* why = decode(data, length, false, m)) {
        refusals.note(slot, why);
        return;
    }
    const CHostHandler* handler = host_handler(m.type);
    // The subject of a client's message is its own slot.
    const int subject = subject_of(m, handler);
    if (subject != -1 && subject != slot) {
        refusals.note(slot, "it speaks for another slot");
        return;
    }
    // What the host heard from the slot in a step tells how long the one
    // channel held its messages back: a clock request on the clock's own
    // channel tells nothing of that.
    if (in_order) note_heard(slot, stamp_of(m, handler));
    m.act.arrived = clock_value();  // how far back a timed action may act depends on it
    if (handler == nullptr) {
        refusals.note(slot, "a type that is not for the host");
        return;
    }
    handler->handle(slot, m);
}

}  // namespace CNetplay
