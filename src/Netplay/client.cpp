// Joining a hosted match: the client host and its thread, the handshake, and
// the host's messages that are applied as they arrive (the timed ones are
// queued for the logic step).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/trust_rules.hpp"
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

// The match clock against the host's. Every timed message of the host
// carries a stamp of its clock no later than when the message went out (its
// own controls, shots, rays and respawns, and its clock replies, are stamped
// as they go; states and echoes earlier), so a stamp and this side's own
// steps since the message came give a clock value the host's has reached at
// least. The message that came quickest gives the highest such bound, and
// that bound and half the round trip (the quicker of ENet's measure, which
// no lost datagram holds up, and the quickest recent clock request's) is
// the estimate of the host's clock. A link that loses datagrams holds back
// everything behind a lost one on the one channel, for seconds: over a link
// that loses one in five, a message of it as quick as the link allows may
// not come for half a minute. The clock request and its reply go on a
// channel of their own, which only their own lost datagrams hold back: most
// replies come that quickly. A bound holds as long as the two clocks run at
// one pace, so it gives up only a step every `stamp_drift_steps` of its
// age, as far as two machines' clocks may run apart, and is forgotten after
// `host_stamp_life`.
//
// A clock reply moves the clock towards the estimate: whole while the clock
// is not yet set (the first replies after the welcome or a new level), and
// then by `max_clock_move` steps at most, since a jump would delete timed
// actions as too old or hold them back as too young; the host's reckoning
// counts on no more. The host's word that its own clock moved (it fell
// behind the wall clock: a stall, steps it let go) is the exception: the
// clock moves back by the steps the word tells at once, and so do the
// bounds from before it, whatever held the word back on its way.
struct CHostStamp {
    int steps;  // own steps when the message came
    int bound;  // its stamp less those steps
};
constexpr int max_clock_move = trust::clock_move;
// Replies timed in the match, taken whole, before the clock counts as set.
constexpr int replies_to_set = trust::replies_to_set;
// Bounds from the messages of the last `host_stamp_life` own steps, the
// highest first, each one higher than every later one, less their ages'
// drift (a later message with a higher bound makes the earlier ones
// useless). Their order holds as they age: each gives up drift at one pace.
std::deque<CHostStamp> host_stamps;

// A bound's place in that order: the bound less the drift of its age, in
// parts of a step, and the own steps.
long drift_rank(const CHostStamp& h) { return static_cast<long>(h.bound) * trust::stamp_drift_steps + h.steps; }

// A bound as it stands now, less the drift of its age.
int aged_bound(const CHostStamp& h, int now) { return h.bound - (now - h.steps) / trust::stamp_drift_steps; }

bool clock_set = false;
int replies_counted = 0;
// See record_unbroken_since (INT_MIN: no break since the clock started).
int unbroken_since = INT_MIN;
// The pending request went out while the match ran: its reply counts
// towards setting the clock only then.
bool request_in_game = false;
// The own steps the main loop owed when the pending request went out.
int request_owed = 0;
// Steps of the running match on this side (never moved by the host's clock).
int own_steps = 0;
// The wall clock, in steps, when the last own step was counted. The network
// thread takes the host's messages whenever they come, also while the main
// loop is held up (a long frame, a loaded machine, the level loading): such
// a message came later than the own steps say, by the steps the loop owes
// and those it has yet to find owed, which it takes afterwards. Its bound
// counts them, or it would put the host's clock that much ahead for as long
// as it lasts. (Steps the loop never takes, outside the match, leave such a
// bound lower than it could be: the estimate takes the highest.)
long long own_step_wall = 0;

// The own steps the main loop owes now: those it told before its step,
// counted on by the wall clock since (steps it takes long over as it
// catches up count too), and at least the wall clock's steps since its last
// own step (steps outside the match, as a level loads, are no own steps; a
// loop that tells nothing owes those).
int own_steps_owed() {
    long long ahead = std::max<long long>(wall_steps() - own_step_wall, 0);
    if (loop_tells_owed()) ahead = std::max(ahead, steps_owed());
    return static_cast<int>(std::min<long long>(ahead, trust::host_stamp_life));
}
// The own step a message that comes now came at, as the main loop will
// have counted it once it caught up.
int own_steps_now() { return own_steps + own_steps_owed(); }

void forget_old_stamps() {
    while (!host_stamps.empty() && own_steps - host_stamps.front().steps > trust::host_stamp_life)
        host_stamps.pop_front();
}

// A message of the host stamped with the clock value `stamp` came now.
void note_host_stamp(int stamp) {
    const int at = own_steps_now();
    const CHostStamp fresh{at, stamp - at};
    while (!host_stamps.empty() && drift_rank(host_stamps.back()) <= drift_rank(fresh)) host_stamps.pop_back();
    host_stamps.push_back(fresh);
    forget_old_stamps();
}

// The round trips of the last few clock replies timed in the match, in
// steps: a host that stalls holds up ENet's own measure, which it smooths
// over seconds, but not the quickest of these.
std::deque<int> round_trips;
constexpr std::size_t round_trips_kept = 8;

// Steps a message of the host takes on its way at the least, as far as this
// side can tell: half the round trip.
int one_way_steps() {
    int trip = trust::ping_steps(last_ping);
    for (const int t : round_trips) trip = std::min(trip, t);
    return trip / 2;
}

// The host's clock now as its stamps tell, if any came lately.
std::optional<int> host_clock_estimate() {
    forget_old_stamps();
    if (host_stamps.empty()) return std::nullopt;
    return aged_bound(host_stamps.front(), own_steps) + own_steps + one_way_steps();
}

// Forgets every bound: the clock is taken afresh from the host's word.
void restart_clock() {
    host_stamps.clear();
    round_trips.clear();
    clock_set = false;
    replies_counted = 0;
    unbroken_since = INT_MIN;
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
    const bool counted = send_time >= 0 && request_in_game;
    if (counted) {
        // Counted in own steps, with those the loop owes by now beyond what
        // it owed as the request went out: they passed too, though the loop
        // has yet to take them. (A reply that comes while the loop is held
        // up would otherwise count its round trip short by the hold-up, and
        // leave the clock behind the host's.)
        round_trips.push_front(std::max(send_time + own_steps_owed() - request_owed, 0));
        if (round_trips.size() > round_trips_kept) round_trips.pop_back();
    }
    send_time = -1;
    const int now = clock_value();
    // The reply is a stamp itself: an estimate there is.
    const int target = host_clock_estimate().value_or(stamp_value(m.seconds, m.ticks));
    int move = target - now;
    if (clock_set) move = std::clamp(move, -max_clock_move, max_clock_move);
    const int v = std::max(now + move, 0);
    int seconds = 0, ticks = 0;
    stamp_split(v, &seconds, &ticks);
    set_clock(ticks, std::min(seconds, 65535));
    // The host's copy of the own ship flies every value of the clock: so
    // does the own ship (see follow_clock_move).
    if (global::game_state == global::GAME && valid_slot(player_id)) global::players[player_id].follow_clock_move(v - now);
    // A reply timed outside the match (awaiting the level) does not set the
    // clock for good: another request follows once the match runs.
    if (counted && ++replies_counted >= replies_to_set) clock_set = true;
    clock_out_of_sync = !clock_set || std::abs(target - v) > trust::reply_tolerance;
    if (tracing()) trace("clock reply from=" + std::to_string(now) + " to=" + std::to_string(v));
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
    restart_clock();
    own_steps = 0;
    own_step_wall = wall_steps();
    forget_steps_owed();
    followed_moves = CFollowedMoves{};
    echo_gaps = CEchoGaps{};
    for (uint64_t& n : shots_applied) n = 0;
    for (CLifeEvents& e : life_events) e = CLifeEvents{};
}

bool clock_is_set() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    return clock_set;
}

void count_own_step() {
    ++own_steps;
    count_loop_step();
    own_step_wall = wall_steps();
    // A set clock off the host's stamps by more than a step or two asks
    // again (until it is set, every reply is asked for anyway).
    const std::optional<int> estimate = host_clock_estimate();
    if (clock_set && estimate && std::abs(*estimate - clock_value()) > trust::clock_tolerance) clock_out_of_sync = true;
}

int record_unbroken_since() { return unbroken_since; }

std::optional<int> estimated_host_clock() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    return host_clock_estimate();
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
    request_owed = own_steps_owed();
    request_in_game = global::game_state == global::GAME;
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
    const int moved = m.moved;
    if (moved <= 0) return;
    const int now = clock_value();
    const int v = std::max(now - moved, 0);
    int seconds = 0, ticks = 0;
    stamp_split(v, &seconds, &ticks);
    set_clock(ticks, seconds);
    unbroken_since = clock_value();
    for (CHostStamp& h : host_stamps) h.bound -= moved;
    ++followed_moves.count;
    if (now - v > std::abs(followed_moves.worst)) followed_moves.worst = v - now;
    if (tracing()) trace("clock notice from=" + std::to_string(now) + " to=" + std::to_string(v));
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
