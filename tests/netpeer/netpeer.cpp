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
//   state            prints the match: "STATE ..." then "SLOT ..." lines, then
//                    "END"; the STATE line also tells the steps taken and let
//                    go (steps, lost, starved: see CPace) and the clients'
//                    actions held for a later step (waiting)
//   chat <line>      types the line into the chat line and confirms it
//   thrust <steps>   the own ship thrusts for that many steps, then stops thrusting
//   fire <steps>     the own ship holds primary fire for that many steps (0: lets go)
//   fight <slot>     the own ship turns to the ship of <slot>, closes in and
//                    fires when it faces it (-1: stops, brakes and holds still)
// (A waiting ship asks to come back once as soon as its countdown allows,
// as a player presses Spawn, and a client sends its keepalives all along.)
//   arm <pri> <sec>  the own ship's weapons (sent as a loadout)
//   netstats         prints the bytes sent and received so far
//   down <slot>      host: in the next logic step its own ship hits the ship of
//                    <slot> for all its health
//   replays          host: prints "REPLAYS ..." with what the replay budget did
//                    (most ship-steps replayed in a step, steps after which
//                    actions waited, actions dropped and waiting), the steps
//                    taken and those let go (and of them those let go for
//                    want of the CPU), and the longest step since the last
//                    such line, and for each slot told of moves of the host's
//                    own clock in this match the steps told ("owntold<slot>=...")
//   park <slot> <d>  host: its own ship (spawned if need be) stops d units
//                    ahead of the ship of <slot>, facing it
//   stall <ms>       (headless) the instance stops for <ms> milliseconds within a step,
//                    holding the network lock as a step that long would
//                    (its network thread waits too); a hosting one then lets
//                    the steps it missed go, a joined one takes them back to
//                    back; prints "STALLED ms=<ms> lost=<steps let go>" after.
//                    (--main-loop) the loop is held <ms> in a frame and again
//                    in the first step of the catching up that follows, each
//                    time holding the network lock, and takes every step it
//                    owes; prints "STALLED ms=<ms> lost=0" after.
//   quit             stops the network and ends the program
// New lines of the message log are printed as "LOG <line>".
//
// The hostile peer connects and sends random, truncated and forged
// messages for the given time, then disconnects.
//
//   zentrova_netpeer forge <port> <seconds>
// connects as a bare client that sends well-formed lies for that long, 1000
// messages a second: shots from its ship while it waits to spawn, rays of
// weapons it does not carry, shots from 100 units off its ship (some stamped
// 290 steps ago) and inputs stamped 100 or 400 steps ago; prints
// "FORGED ..." with what it sent.
//
//   zentrova_netpeer lie <port> <row> [count]
// connects as a bare client that tells the host one kind of lie: "loadout"
// (new weapons while in play, then shots of them), "respawn" (asks to come
// back 200 steps after its ship's end; it prints "READY" once in play and
// "DIED" when told of its end), or "chat", "info", "clock" (<count> chat
// lines, player information messages or clock requests, one a
// millisecond); prints "LIED row=<row> ..." with what came of it.
//
//   zentrova_netpeer listen <port> <marker>
// connects as a bare client and counts the chat lines holding <marker> and
// the player information about other slots that reach it; on "report"
// prints "HEARD ..." with what came before the host's answer to a clock
// request it then sends, and stays until "quit".
//
//   zentrova_netpeer crowd <port> <clients> <seconds>
// connects that many bare clients, prints "CROWD ready" once all are in play,
// and on "go" has each send its full share (two inputs a step, stamped a
// step back) for that long; prints "CROWD done sent=<n>".
//
//   zentrova_netpeer probe <port> <count>
// connects as a bare client and times <count> inputs from their sending to
// the arrival of the host's echo; prints "RTT ..." with the figures in
// milliseconds.
#include <enet/enet.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Basic/primitives.hpp"
#include "Basic/random.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Interface/menus.hpp"
#include "Loops/main_loop.hpp"
#include "Loops/startup.hpp"
#include "Loops/logic.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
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

// The test that drives the instance is gone: its standard input ended.
bool driver_gone() {
    pollfd p{0, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

// The host ended a bare client's connection (it then waits for nothing more).
bool host_gone = false;

// The bare clients wait for the host's word (its clock, a spawn, its
// steps), however long a busy machine makes the host take; they give up
// only against a hang: after this long (inside the driving test's own
// guard, which then reads what they said), once the host ended the
// connection or once their driver is gone. Giving up, they say what they
// waited for.
constexpr auto hang_guard = std::chrono::seconds(90);
class CHangGuard {
public:
    explicit CHangGuard(std::string what) : what_(std::move(what)) {}
    bool holds() const {
        if (driver_gone()) return false;
        if (host_gone || clock_type::now() >= end_) {
            if (!told_)
                say("GAVE UP waiting for " + what_ +
                    (host_gone ? ": the host ended the connection"
                               : " after " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(hang_guard).count()) + " s"));
            told_ = true;
            return false;
        }
        return true;
    }

private:
    std::string what_;
    clock_type::time_point end_ = clock_type::now() + hang_guard;
    mutable bool told_ = false;
};

// Services a bare client until the command `word` (true) or "quit" or the
// end of the input.
bool wait_for_word(const std::string& word, const std::function<void()>& idle) {
    bool closed = false;
    while (!closed) {
        for (const std::string& l : read_commands(&closed)) {
            if (l == word) return true;
            if (l == "quit") return false;
        }
        idle();
    }
    return false;
}
bool wait_for_go(const std::function<void()>& idle) { return wait_for_word("go", idle); }

// Services a bare client until "quit" or the end of the input.
void stay(const std::function<void()>& idle) {
    bool closed = false;
    while (!closed && !driver_gone()) {
        for (const std::string& l : read_commands(&closed)) closed = closed || l == "quit";
        idle();
    }
}

// The CPU time of the whole process (every thread) so far.
std::chrono::nanoseconds cpu_time() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// How an instance keeps pace with the wall clock: it takes a logic step
// every 10 ms; a joined one that falls behind takes the steps it owes back
// to back, and a hosting one that falls more than 100 ms behind lets the
// steps it missed go. Of the steps
// let go, `starved` are those the machine cost it; the rest its own work
// cost: with a core of its own whenever it asked, the steps it took since
// it was last on time would have left it behind by the CPU time they took
// (the whole process's, the network thread's too) beyond their 10 ms each.
struct CPace {
    long taken = 0, lost = 0, starved = 0;
    long stalled = 0;  // of those lost, the steps of a stall asked for (stall)
    // When it was last on time: its CPU time and the steps taken then.
    std::chrono::nanoseconds on_time_cpu = cpu_time();
    long on_time_steps = 0;

    void on_time() {
        on_time_cpu = cpu_time();
        on_time_steps = taken;
    }
    // `behind` steps let go.
    void let_go(long behind) {
        const double cpu_ms = std::chrono::duration<double, std::milli>(cpu_time() - on_time_cpu).count();
        const long steps = taken - on_time_steps;
        const auto own_lost = std::clamp(static_cast<long>((cpu_ms - 10.0 * static_cast<double>(steps)) / 10.0), 0L, behind);
        lost += behind;
        starved += behind - own_lost;
        on_time();
    }
};

// Runs the program's own main loop (--main-loop).
bool main_loop_mode = false;

// --- The instance ---------------------------------------------------------------------------

struct Peer {
    bool host = false;
    int thrust_steps = 0;
    int fire_steps = 0;
    int fight_slot = -2;     // -2: no fight; -1: stopped; else the ship fought
    int ask_again = 0;       // steps before the waiting ship presses Spawn again
    // What the host saw of each slot's ship, step by step: its deaths and
    // respawns (a client counts what the host's word told of: a ship may
    // die and come back within one step of a held-back link).
    struct Life {
        bool known = false, in_play = false, destroyed = false;
        int deaths = 0, respawns = 0;
        long died_step = -1;     // the step the ship was last seen go down, until it came back
        long shortest_wait = -1; // the fewest steps from a death to the respawn after it
        double travel = 0.0;     // the length of its path from step to step while in play
        CVector at;              // where it was after the last step
    };
    Life lives[16];
    long steps = 0;          // steps run
    long shortest_ask = -1;  // the fewest steps from the own ship's death to its request to come back
    // The loadouts the player takes, one for each life in turn (arm), and
    // the next of them.
    std::vector<std::pair<int, int>> loadouts;
    std::size_t next_loadout = 0;
    bool life_armed = false;  // the own ship's present or next life took its loadout
    int outside = 0;         // steps in which a ship in play stood outside the level
    int last_clock = -1;     // the clock after the last step, while set (client)
    int worst_clock_move = 0;
    std::deque<std::string> logged;  // the log lines already printed, newest first
    // The steps the instance took and let go.
    CPace pace;
    // The longest logic step with its action processing since the figures were last printed.
    clock_type::duration worst_step{};
    int down_slot = -1;      // the slot whose ship the host's hits for all its health in the next step
    int stall_ms = 0;        // a stall asked for, taken in the next step
    bool stalled = false;    // the last step stalled: the steps it missed go as stalled
    long stall_lost = 0;     // the steps the last stall let go
    int last_followed = 0;   // moves of the clock by the host's notice, as of the last step (client)

    // The hit the "down" command asked for, within the logic step as a shot's would land.
    void hit_down() {
        CPlayer* ship = valid_slot(down_slot) && global::players[down_slot].active
                            ? global::players[down_slot].player
                            : nullptr;
        if (ship != nullptr && !ship->destroyed) ship->damage(1000, global::PLASMA, global::BLASTER, global::players[0].player);
        down_slot = -1;
    }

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

    // The clients' actions this instance holds for a later step.
    std::size_t waiting_actions() const {
        return global::incoming_actions.size() + (host ? CNetplay::replay_figures().waiting : 0);
    }

    void state() const {
        std::ostringstream s;
        s << "STATE up=" << CNetplay::net_up.load() << " welcomed=" << CNetplay::welcomed() << " id=" << CNetplay::id()
          << " game=" << global::game_state << " menu=" << global::menu_state << " info=" << global::info_state
          << " level=" << global::level.name << " clock=" << (global::level.time_seconds * 100 + global::level.time_ticks)
          << " frags=" << global::frag_limit << " outside=" << outside << " clockmove=" << worst_clock_move
          << " gap=" << CNetplay::echo_gaps.worst << " gapslot=" << CNetplay::echo_gaps.slot
          << " gaps=" << CNetplay::echo_gaps.count << " gapsover2=" << CNetplay::echo_gaps.over_two
          << " askwait=" << shortest_ask << " steps=" << pace.taken << " lost=" << pace.lost
          << " starved=" << pace.starved << " stalled=" << pace.stalled << " waiting=" << waiting_actions()
          << " clockset=" << (!host && CNetplay::clock_is_set())
          << " followed=" << CNetplay::followed_moves.count << " followedmove=" << CNetplay::followed_moves.worst
          << " hostclock=" << CNetplay::estimated_host_clock().value_or(-1) << " ping=" << CNetplay::ping();
        say(s.str());
        for (int i = 0; i < global::player_slots; ++i) {
            const CPlayerWrap& w = global::players[i];
            if (!w.active || w.player == nullptr) continue;
            const CPlayer* p = w.player;
            std::ostringstream l;
            l << "SLOT " << i << "|" << p->name << "|" << p->health << "|" << p->score << "|" << p->pos.x << "|" << p->pos.y
              << "|" << p->waiting_for_spawn << "|" << p->destroyed << "|" << w.local_bot << "|" << p->handbrake << "|"
              << p->attacking_primary << "|" << p->vel.x << "|" << p->vel.y << "|"
              << (host ? lives[i].deaths : CNetplay::life_events[i].deaths) << "|"
              << (host ? lives[i].respawns : CNetplay::life_events[i].respawns) << "|" << (host ? CNetplay::refused_shots(i) : CNetplay::shots_applied[i]) << "|"
              << CNetplay::refusals.total(i) << "|" << lives[i].shortest_wait << "|" << lives[i].travel;
            // The slot's shots and rays: on the host acted on, dropped
            // uncounted, then the drops by why and the refusals by why, each
            // "name:count" in the order of their kinds; on a client the own
            // ones sent.
            const CNetplay::CPullFigures f = CNetplay::pull_figures(i);
            l << "|" << (host ? f.acted : i == CNetplay::id() ? CNetplay::pulls_sent : 0) << "|" << f.dropped << "|";
            for (int k = 0; k < CNetplay::drop_kinds; ++k)
                l << (k > 0 ? "," : "") << CNetplay::drop_name(static_cast<CNetplay::CDrop>(k)) << ":" << f.dropped_by[k];
            l << "|";
            for (int k = 0; k < CNetplay::refusal_kinds; ++k)
                l << (k > 0 ? "," : "") << CNetplay::refusal_name(static_cast<CNetplay::CRefusal>(k)) << ":"
                  << f.refused_by[k];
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
        } else if (word == "fight") {
            in >> fight_slot;
        } else if (word == "arm" && me != nullptr) {
            loadouts.clear();
            next_loadout = 0;
            int pri = 0, sec = 0;
            while (in >> pri >> sec) loadouts.emplace_back(std::clamp(pri, 0, 3), std::clamp(sec, 0, 5));
            // Chosen in the loadout window: at once while the ship is out
            // of play, else for its next life.
            if (me->destroyed || me->waiting_for_spawn) take_loadout(*me);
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
        } else if (word == "stall") {
            in >> stall_ms;
        } else if (word == "down" && host) {
            in >> down_slot;
        } else if (word == "replays" && host) {
            const CNetplay::CReplayFigures f = CNetplay::replay_figures();
            std::ostringstream l;
            l << "REPLAYS most=" << f.most << " waited=" << f.waited << " dropped=" << f.dropped << " aged=" << f.aged
              << " waiting=" << f.waiting
              << " budget=" << CNetplay::replay_budget << " taken=" << pace.taken << " lost=" << pace.lost
              << " starved=" << pace.starved
              << " worst_step_us=" << std::chrono::duration_cast<std::chrono::microseconds>(worst_step).count();
            for (int s = 1; s < global::player_slots; ++s)
                if (const long told = CNetplay::own_moves_told(s); told > 0) l << " owntold" << s << "=" << told;
            say(l.str());
            worst_step = {};
        } else if (word == "park" && host) {
            int slot = 1;
            float d = 10.0f;
            in >> slot >> d;
            if (valid_slot(slot)) park(slot, d);
        }
    }

    // The next loadout of those chosen, sent (as the loadout window's Spawn!
    // button sends it, ahead of the request to come back).
    void take_loadout(CPlayer& me) {
        if (loadouts.empty()) return;
        life_armed = true;
        const auto [pri, sec] = loadouts[next_loadout++ % loadouts.size()];
        me.primary = global::weapons_pri[pri];
        me.secondary = global::weapons_sec[sec];
        CNetplay::loadoutSend(CNetplay::id());
    }

    // What the player's hands do this step: they hold the keys the commands
    // asked for, and send whenever the ship's controls differ from them (a
    // respawn clears the controls).
    // The instance's connections outlive a stall of either process that a
    // loaded machine makes now and then (ENet's own patience is a few
    // seconds, judged at its first look after a stall of its own process),
    // while a peer that is gone is still found gone well inside a test's
    // wait.
    static void lenient_timeouts() {
        const auto lenient = [](ENetPeer* p) {
            if (p != nullptr && p->timeoutMinimum != 20000) enet_peer_timeout(p, 0, 20000, 40000);
        };
        if (CNetplay::server != nullptr)
            for (std::size_t i = 0; i < CNetplay::server->peerCount; ++i) lenient(&CNetplay::server->peers[i]);
        lenient(CNetplay::peer);
    }

    void hands() {
        lenient_timeouts();
        CPlayer* me = own();
        if (me == nullptr || !CNetplay::net_up) return;
        const int id = CNetplay::id();
        if (!me->waiting_for_spawn) ask_again = 0;
        if (me->waiting_for_spawn) {
            // Spawn is pressed once the countdown allows, held fire or not,
            // and again each second the ship still waits (the request may
            // have been lost on its way, or come before the host's clock).
            if (ask_again > 0) --ask_again;
            if (me->counter == 0 && ask_again == 0) {
                ask_again = 100;
                const Life& l = lives[id];
                if (l.died_step >= 0 && (shortest_ask < 0 || steps - l.died_step < shortest_ask))
                    shortest_ask = steps - l.died_step;
                if (!life_armed) take_loadout(*me);
                me->attacking_primary = true;
                CNetplay::inputSend(id);
            }
        } else if (fight_slot >= -1) {
            fight(*me);
        } else if (!me->destroyed) {
            if (thrust_steps > 0) --thrust_steps;
            if (fire_steps > 0) --fire_steps;
            set_keys(*me, false, false, thrust_steps == 0, false, fire_steps > 0);
        }
        // The client's keepalive, also while its ship waits.
        if (!host && global::players[id].last_input > 20) CNetplay::noChangeSend(id);
    }

    // Presses and lets go of keys as a player does: each change is sent.
    void set_keys(CPlayer& me, bool left, bool right, bool brake, bool forward, bool fire) {
        if (me.left == left && me.right == right && me.handbrake == brake && me.forward == forward &&
            me.attacking_primary == fire)
            return;
        me.left = left;
        me.right = right;
        me.handbrake = brake;
        me.forward = forward;
        me.attacking_primary = fire;
        CNetplay::inputSend(CNetplay::id());
    }

    // Turns to the fought ship, closes in and fires when facing it.
    void fight(CPlayer& me) {
        const CPlayer* foe = fight_slot >= 0 && global::players[fight_slot].active ? global::players[fight_slot].player : nullptr;
        if (me.destroyed) return;
        if (foe == nullptr || foe == &me || foe->destroyed || foe->waiting_for_spawn) {
            set_keys(me, false, false, true, false, false);
            return;
        }
        const CVector to = CVector(foe->pos.x - me.pos.x, foe->pos.y - me.pos.y);
        const CVector ahead = CVector(0, 1).rotate(me.ang_pos);
        const float off = std::atan2(ahead.x * to.y - ahead.y * to.x, ahead.x * to.x + ahead.y * to.y);
        const float dist = to.len();
        // Turning starts beyond 0.15 rad off and stops within 0.05.
        const bool left = off > (me.left ? 0.05f : 0.15f);
        const bool right = off < -(me.right ? 0.05f : 0.15f);
        const bool forward = dist > 45.0f && std::fabs(off) < 0.6f;
        set_keys(me, left, right, !forward && dist < 30.0f, forward, std::fabs(off) < 0.3f && dist < 100.0f);
    }

    // What the step showed: deaths, respawns, ships in play outside the
    // level, and moves of a client's clock beyond its step.
    void watch() {
        ++steps;
        for (int i = 0; i < global::player_slots; ++i) {
            const CPlayerWrap& w = global::players[i];
            Life& l = lives[i];
            if (!w.active || w.player == nullptr) {
                l = Life{};
                continue;
            }
            const CPlayer& p = *w.player;
            const bool in_play = !p.destroyed && !p.waiting_for_spawn;
            if (l.known && !l.destroyed && p.destroyed) {
                ++l.deaths;
                l.died_step = steps;
                if (i == CNetplay::id()) life_armed = false;
            }
            if (l.known && !l.in_play && in_play) {
                ++l.respawns;
                if (l.died_step >= 0 && (l.shortest_wait < 0 || steps - l.died_step < l.shortest_wait))
                    l.shortest_wait = steps - l.died_step;
                l.died_step = -1;
            }
            if (l.known && l.in_play && in_play) l.travel += (p.pos - l.at).len();
            l.at = p.pos;
            l.known = true;
            l.in_play = in_play;
            l.destroyed = p.destroyed;
            if (in_play && !(p.pos.x >= 0.0f && p.pos.y >= 0.0f && p.pos.x <= global::level.width &&
                             p.pos.y <= global::level.height)) {
                if (outside++ < 5)
                    say("OUTSIDE slot " + std::to_string(i) + " at " + std::to_string(p.pos.x) + " " +
                        std::to_string(p.pos.y) + " clock " + std::to_string(clock_value()));
            }
        }
        if (host) return;
        // (A move by the host's word that its own clock moved is counted
        // apart: followed_moves.)
        const bool set = global::game_state == global::GAME && CNetplay::clock_is_set();
        const int clock = clock_value();
        const bool followed = CNetplay::followed_moves.count != last_followed;
        last_followed = CNetplay::followed_moves.count;
        if (set && last_clock >= 0 && !followed) {
            const int move = clock - last_clock - 1;
            if (std::abs(move) > std::abs(worst_clock_move)) worst_clock_move = move;
        }
        last_clock = set ? clock : -1;
    }
};

void prepare() {
    std::filesystem::current_path(matchkit::game_dir());
    if (main_loop_mode) {
        CVector::compute_luts();
        if (init(0) != 0) {
            say("NODISPLAY");
            std::exit(1);
        }
        global::options.restore();
        rng::seed(0);
        global::game_state = global::OFF;
        global::menu_state = global::MAINMENU;
        return;
    }
    matchkit::start_up();
    rng::seed(0);
    global::game_state = global::OFF;
    global::menu_state = global::MAINMENU;
}

// The program's main loop: the steps that are due and one frame. The
// commands, the player's hands and the new log lines come before each
// step, as the program takes its input in each step (and once a turn when
// none is due): a machine too slow for the steps keeps the turn in its
// catch-up for good, and its player still acts and reads the log.
bool main_loop_turn(Peer& peer, CStepClock& clock, bool* closed) {
    bool quit = false;
    const auto take_input = [&] {
        const std::vector<std::string> lines = read_commands(closed);
        guard g(CNetplay::net_lock);
        for (const std::string& l : lines) {
            if (l == "quit") quit = true;
            peer.command(l);
        }
        peer.hands();
        peer.print_log();
        quit = quit || *closed;
    };
    take_input();
    const auto ticks = [] {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now().time_since_epoch()).count());
    };
    // A hold-up asked for (stall): the loop is held in a frame, and again
    // in the first step of the catching up that follows, as a machine that
    // takes the processor away now and then holds it.
    const int hold_ms = peer.stall_ms;
    peer.stall_ms = 0;
    const auto hold = [&] {
        guard g(CNetplay::net_lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    };
    if (hold_ms > 0) hold();
    clock.advance(ticks());
    bool held = hold_ms <= 0;
    while (clock.step_due() && !quit) {
        tell_steps_owed(clock, ticks);
        main_step();
        if (!held) {
            hold();
            held = true;
            say("STALLED ms=" + std::to_string(hold_ms) + " lost=0");
        }
        clock.consume();
        ++peer.pace.taken;
        if (clock.step_due()) take_input();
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
        if (main_loop_mode) {
            quit = main_loop_turn(peer, step_clock, &closed);
            continue;
        }
        const std::vector<std::string> lines = read_commands(&closed);
        CNetplay::yield_to_network();
        {
            guard g(CNetplay::net_lock);
            for (const std::string& l : lines) {
                if (l == "quit") quit = true;
                peer.command(l);
            }
            // The steps it runs back to back after this one to keep its pace.
            CNetplay::set_steps_owed(static_cast<int>(
                std::max<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - next).count() / 10, 0)));
            const auto step_start = clock_type::now();
            program_logic();
            peer.hit_down();
            if (peer.host)
                CNetplay::processIncomingActions();
            else
                CNetplay::clientActions();
            if (peer.stall_ms > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(peer.stall_ms));
                peer.stalled = true;
            }
            peer.worst_step = std::max(peer.worst_step, clock_type::now() - step_start);
            peer.watch();
            peer.hands();
            peer.print_log();
        }
        CNetplay::reap_network_thread();
        if (closed) quit = true;
        ++peer.pace.taken;
        next += std::chrono::milliseconds(10);
        if (clock_type::now() < next) peer.pace.on_time();
        std::this_thread::sleep_until(next);
        const auto now = clock_type::now();
        // A joined instance takes the steps it owes back to back, as the
        // program's main loop does: its ship flies through them, and its
        // clock with it. A hosting one lets them go: its clock, the match's,
        // falls behind the wall clock, as a host's may, and its players
        // hear of it.
        if (peer.host && now > next + std::chrono::milliseconds(100)) {
            const long behind = std::chrono::duration_cast<std::chrono::milliseconds>(now - next).count() / 10;
            if (peer.stalled) {
                // Asked for: neither the machine's doing nor the steps' work.
                peer.pace.lost += behind;
                peer.pace.stalled += behind;
                peer.pace.on_time();
                peer.stall_lost = behind;
            } else {
                peer.pace.let_go(behind);
            }
            next = now;
        }
        if (peer.stalled) {
            say("STALLED ms=" + std::to_string(peer.stall_ms) + " lost=" + std::to_string(peer.stall_lost));
            peer.stall_lost = 0;
            peer.stalled = false;
            peer.stall_ms = 0;
        }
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
    // The join waits for the host as long as the driving test would: a
    // loaded machine (a sanitizer's build beside busy processes) may take
    // longer than the program's own wait to connect.
    CNetplay::connect_wait_ms = 90 * 1000;
    global::menu_state = global::INFO;
    global::info_state = global::CONNECTING;
    CNetplay::initClient("127.0.0.1");
    Peer peer;
    return run(peer);
}

// --- Bare clients ------------------------------------------------------------------------

// How long a bare client's connection outlives a silence of the host.
constexpr enet_uint32 bare_peer_timeout_ms = 60 * 1000;

// A connection to the host on a loopback port, made with ENet directly.
struct Connection {
    ENetHost* h = nullptr;
    ENetPeer* p = nullptr;
    explicit Connection(int port) {
        enet_initialize();
        h = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port);
        p = enet_host_connect(h, &a, 2, 0);
        // ENet takes a peer for gone once its data waited unacknowledged a
        // few seconds, judged at its first look after a stall of its own
        // process, before it reads the acknowledgements waiting for it: on
        // a loaded machine a bare client stalls that long now and then. Its
        // patience is the test's own.
        if (p != nullptr) enet_peer_timeout(p, 0, bare_peer_timeout_ms, bare_peer_timeout_ms);
    }
    // Leaves at once, with no goodbye.
    void leave() {
        enet_peer_disconnect_now(p, 0);
        enet_host_destroy(h);
        enet_deinitialize();
    }
};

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
    Connection c(port);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    int own_slot = -1;
    long sent = 0;
    const auto end = clock_type::now() + std::chrono::seconds(seconds);
    while (clock_type::now() < end) {
        ENetEvent ev;
        while (enet_host_service(c.h, &ev, 10) > 0) {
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
            enet_peer_send(c.p, static_cast<enet_uint8>(byte(rng) % 8 == 0 ? 1 : 0), packet);
            ++sent;
        }
        enet_host_flush(c.h);
    }
    c.leave();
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

// A bare client that takes its slot from the host's welcome and then asks
// for the host's clock, which it keeps as an estimate.
struct ClockedClient : Connection {
    using Connection::Connection;
    int slot = -1;
    clock_estimate est;
    bool clock_known = false;

    // Handles what arrives, waiting at most `ms` for the first event; the
    // host's messages other than the welcome and the clock go to `other`.
    void service(int ms, const std::function<void(const CNetplay::CNetMessage&)>& other) {
        using namespace CNetplay;
        ENetEvent ev;
        while (enet_host_service(h, &ev, static_cast<enet_uint32>(ms)) > 0) {
            ms = 0;
            host_gone = host_gone || ev.type == ENET_EVENT_TYPE_DISCONNECT;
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
                } else {
                    other(m);
                }
            }
            enet_packet_destroy(ev.packet);
        }
    }
    // Services until the host's clock is known; false when it never comes.
    bool wait_clock(const std::function<void(const CNetplay::CNetMessage&)>& other) {
        const CHangGuard hang("the host's answer to a clock request");
        while (!clock_known && hang.holds()) service(5, other);
        return clock_known;
    }
    // Asks the host's clock afresh and services until the answer, which
    // comes after everything the host sent before it and once the host has
    // handled everything this client sent before the question.
    bool refresh_clock(const std::function<void(const CNetplay::CNetMessage&)>& other) {
        clock_known = false;
        CNetplay::CNetMessage ask;
        ask.type = CNetplay::NET_CLOCK;
        CNetplay::CNetWriter w;
        encode(ask, w);
        send_raw(h, p, w);
        return wait_clock(other);
    }
    // The estimate comes from an answer of the last half second: a busy
    // host may have taken far fewer steps since an older one than it tells.
    bool estimate_fresh() const { return clock_known && clock_type::now() - est.at < std::chrono::milliseconds(500); }
    // Services until the host's clock, by its own answers, has moved on
    // `steps` from where this client reckons it is now (a busy host takes
    // fewer steps a second than the wall clock asks for).
    bool host_steps(int steps, const std::function<void(const CNetplay::CNetMessage&)>& other) {
        if (!estimate_fresh() && !refresh_clock(other)) return false;
        const int until = est.now() + steps;
        while (est.value < until) {
            service(std::clamp((until - est.value) * 10, 10, 100), other);
            if (!refresh_clock(other)) return false;
        }
        return true;
    }
};

int probe(int port, int count) {
    using namespace CNetplay;
    ClockedClient c(port);
    bool echoed = false;
    int want_flags = -1;
    const auto echo = [&](const CNetMessage& m) {
        if (m.type == NET_INPUT && m.act.num == c.slot && m.act.flags == want_flags) echoed = true;
    };
    auto service = [&](int ms) { c.service(ms, echo); };
    if (!c.wait_clock(echo)) {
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
        m.act.num = c.slot;
        want_flags = (i % 2 == 0) ? BIT_LEFT : BIT_RIGHT;
        m.act.flags = static_cast<uint16_t>(want_flags);
        int ticks = 0, seconds = 0;
        stamp_split(c.est.now() - 1, &seconds, &ticks);
        m.act.ticks = static_cast<uint8_t>(ticks);
        m.act.seconds = static_cast<int16_t>(seconds);
        CNetWriter w;
        encode(m, w);
        echoed = false;
        const auto t0 = clock_type::now();
        send_raw(c.h, c.p, w);
        while (!echoed && clock_type::now() - t0 < std::chrono::seconds(2)) service(1);
        if (echoed) ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? -1.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::ostringstream out;
    out << "RTT n=" << ms.size() << " min=" << at(0) << " median=" << at(0.5) << " p90=" << at(0.9)
        << " max=" << at(1.0) << " enet_rtt=" << c.p->roundTripTime;
    say(out.str());
    c.leave();
    return ms.empty() ? 1 : 0;
}


// --- The forging client ---------------------------------------------------------------------

int forge(int port, int seconds) {
    using namespace CNetplay;
    ClockedClient c(port);
    const int& slot = c.slot;
    bool spawned = false;
    CVector at;  // where the host put the ship
    const auto track = [&](const CNetMessage& m) {
        if (m.type == NET_SPAWN && m.act.num == slot) {
            spawned = true;
            at = m.act.pos;
        } else if ((m.type == NET_INPUT || m.type == NET_SYNC) && m.act.num == slot && spawned) {
            at = m.act.pos;  // where the host has the ship (pushed, say, by a ship spawned on it)
        }
    };
    auto service = [&](int ms) { c.service(ms, track); };
    auto stamp = [&](CNetworkAction& act, int ago) {
        int ticks = 0, secs = 0;
        stamp_split(c.est.now() - ago, &secs, &ticks);
        act.ticks = static_cast<uint8_t>(ticks);
        act.seconds = static_cast<int16_t>(secs);
    };
    auto send = [&](const CNetMessage& m) {
        CNetWriter w;
        encode(m, w);
        enet_peer_send(c.p, 0, enet_packet_create(w.data(), static_cast<std::size_t>(w.size()), ENET_PACKET_FLAG_RELIABLE));
    };
    auto loadout = [&](int pri, int sec) {
        CNetMessage m;
        m.type = NET_LOADOUT;
        m.slot = slot;
        m.primary = pri;
        m.secondary = sec;
        send(m);
        enet_host_flush(c.h);
    };
    auto shot = [&](CVector from, int primary, int ago = 1) {
        CNetMessage m;
        m.type = NET_SHOT;
        m.act.num = slot;
        m.act.primary = primary;
        stamp(m.act, ago);
        m.act.pos = from;
        send(m);
    };
    auto ray = [&](CVector from, int primary) {
        CNetMessage m;
        m.type = NET_HITSCAN;
        m.act.num = slot;
        m.act.primary = primary;
        stamp(m.act, 1);
        m.act.pos = from;
        send(m);
    };
    auto input = [&](int flags, int ago) {
        CNetMessage m;
        m.type = NET_INPUT;
        m.act.num = slot;
        m.act.flags = static_cast<uint16_t>(flags);
        stamp(m.act, ago);
        send(m);
    };
    // 1000 messages a second for `ms` milliseconds, each made by `make`.
    auto flood = [&](int ms, const std::function<void(int)>& make) {
        const auto start = clock_type::now();
        int n = 0;
        while (clock_type::now() - start < std::chrono::milliseconds(ms)) {
            const auto due = start + std::chrono::milliseconds(n);
            if (clock_type::now() < due) std::this_thread::sleep_until(due);
            make(n++);
            if (n % 10 == 0) {
                enet_host_flush(c.h);
                service(0);
            }
        }
        enet_host_flush(c.h);
        return n;
    };
    if (!c.wait_clock(track)) {
        say("FORGED no clock from the host");
        return 1;
    }
    const int quarter = seconds * 250;
    long waiting_shots = 0, foreign_shots = 0, far_shots = 0, late_inputs = 0;
    // A waiting ship's shots, from the middle of the level, with weapons that fire projectiles.
    loadout(global::BLASTER, global::LAUNCHER);
    waiting_shots = flood(quarter, [&](int n) { shot(CVector(60, 40), n % 2); });
    // Back in play once the host has let the flood pass (what a slot sends
    // beyond its share is dropped, a request to come back as well): it has
    // taken in the flood when it answers a clock request sent after it, and
    // ruled on it in the steps after. The request is sent again every 100
    // of the host's steps, as a player presses Spawn again.
    int steps = 30;
    const CHangGuard hang("the host to bring the ship back");
    while (!spawned && hang.holds() && c.host_steps(steps, track) && !spawned) {
        input(BIT_PRIMARY, 1);
        enet_host_flush(c.h);
        steps = 100;
    }
    if (!spawned) {
        say("FORGED the host did not bring the ship back");
        return 1;
    }
    // (A ship in play keeps its weapons: rays of weapons it does not carry.)
    foreign_shots = flood(quarter, [&](int n) { ray(at, n % 2); });
    // Shots from 100 units off the ship, some stamped as if a link had held
    // them back for almost 3 s, between inputs stamped 100 steps ago and
    // inputs stamped as lost (4 s ago).
    flood(2 * quarter, [&](int n) {
        if (n % 2 == 0) {
            shot(at + CVector(100, 0).rotate(static_cast<float>(n % 7)), (n / 2) % 2, n % 3 == 0 ? 290 : 1);
            ++far_shots;
        } else {
            input(n % 4 == 1 ? BIT_LEFT : BIT_RIGHT, n % 3 == 0 ? 400 : 100);
            ++late_inputs;
        }
    });
    // Told once the host has taken in everything sent.
    if (!c.refresh_clock(track)) {
        say("FORGED no clock from the host");
        return 1;
    }
    std::ostringstream out;
    out << "FORGED slot=" << slot << " waiting=" << waiting_shots << " foreign=" << foreign_shots << " far=" << far_shots
        << " late=" << late_inputs << " at=" << at.x << "," << at.y;
    say(out.str());
    // Stays connected until told to go.
    stay([&] { service(10); });
    c.leave();
    return 0;
}

// --- The cheating clients ----------------------------------------------------------------
//
//   zentrova_netpeer cheat <port> <row>
// connects as a bare client that asks to come into play, sends a keepalive
// every 20 ms (the host hears from it all along), prints "CHEAT ready
// slot=<n>" and, on the command "go", plays one row of dishonesty, prints
// "CHEAT done <row> sent=<n>" and stays until "quit":
//   dead-rays          20 bolts from where its ship went out of play once
//                      it waits to spawn (the test has the host down it
//                      first), aimed at the host's ship
//   ray-flood          300 bolts in one step at the host's ship
//   heard-late-shots   flies 250 of the host's steps, brakes, and 70 steps
//                      later sends plasma shots stamped 290, 265 and 240
//                      steps back from where the host had its ship then
//   plasma-flood       300 plasma shots in one step
//   after-death        plasma shots a fire rate apart from its wreck, the
//                      first 70 steps after the host told it of its death
//                      (the test has the host down it)
//   backward-bolts     3 bolts 60 steps apart aimed at the host's ship, which
//                      the test parks 30 units behind it
//   far-angles         10 plasma shots 25 steps apart along angles of 2^25
//                      to 2^27 radians, either sign, that point 1.5 radians
//                      or more off its heading though their difference with
//                      it, in floats, is a whole number of turns
//   large-angles       the same along angles that point where it heads
//   mg-rate            30 machinegun rays 5 steps apart along its heading
//   mg-batch           20 machinegun rays stamped 1, 6 ... 96 steps back,
//                      sent at once
//   mg-burst           3 s on, 20 machinegun rays stamped 20, 19 ... 1
//                      steps back, sent at once
//   mg-burst-after-stall  the same on "fire", by the clock the host told
//                      after its stall
//   ahead-after-death  keepalives stamped 100 steps ahead all along; plasma
//                      shots 15 steps apart from its wreck, the first 30
//                      steps after it heard of its death (the test has the
//                      host down it)
//   unacked-after-death  prints "CHEAT holding" and takes in nothing (its
//                      link acknowledges nothing) for 4 s; 30 steps after
//                      "fire" (the test has the host down it first) it
//                      sends 6 plasma shots 20 steps apart meanwhile;
//                      after "fire <n>" it stamps them <n> steps behind
//                      the host's clock as it reckons it (the test has the
//                      host stall first, and tells the steps it let go)
//   unacked-after-stall  the same row
//   lag-switch         stamps a machinegun ray at the host's ship, prints
//                      "CHEAT holding" and holds every datagram back for
//                      2 s (the test moves the host's ship meanwhile)
//   no-rounds          comes back after the death the test gave it (with 0
//                      rounds, as after every death) and fires 5 rockets
//                      160 steps apart
//   mg-heat            30 machinegun rays at its rate, 10 steps apart
//   mg-stall-lock      20 machinegun rays at its rate (the 16th finds it
//                      locked), prints "CHEAT holding" and on "fire" (the
//                      test has the host stall first) asks the clock and
//                      sends a ray every step of it for 100 steps
//   charge-claim       3 converger rays claiming a charge of 1100, the fire
//                      never held
//   small-charges      holds the converger's fire, then 300 rays claiming a
//                      charge of 80 at once and 6 claiming none
//   boost-claim        an input every step of the host's clock for 300 of
//                      them, each asking to boost and claiming its boost
//                      cooldown over (0)
//   behind-return      stamps everything 100 steps behind from "go" on; asks
//                      to come back after the death the test gave it once
//                      the countdown is over and no clock reply came for 300
//                      steps; once back, 10 machinegun rays stamped 100, 90
//                      ... 10 steps before the return, at the weapon's rate
//                      as its clock reaches their stamps
//   mg-late-whole      no clock request after its first: 30 machinegun rays
//                      10 steps apart, and before the 7th, 14th, 21st and
//                      28th a clock request, then a ray stamped 6 steps
//                      before the one before
//   mg-mid-whole       no clock request after its first until 11 s of the
//                      host's clock after its answer; then three times, 100
//                      steps apart, a clock request and 8 machinegun rays
//                      of one stamp
//   mg-ask-late        the same from 9 s on
//   mg-asking          60 machinegun rays 10 steps apart, asking the clock
//                      with every fifth
//   mg-steady          the same 60 rays, asking the clock before them only
// "CHEAT done" also tells the longest round trip the host told of the slot
// since the row reset it (ping=<ms>; behind-return does at the return).
//   zentrova_netpeer burst <port> <clients> <bursts>
// connects that many bare clients, each in play and sending keepalives;
// prints "BURST ready", and on "go" each client sends 300 inputs stamped 290
// steps back at one moment, every 3 s, that many times; prints "BURST done
// sent=<n>" and stays until "quit".
//   zentrova_netpeer charge-burst <port> <clients>
// connects that many bare clients, each brought into play with the Ion
// converger while it takes nothing in for 1.6 s, then with its trigger let
// go and its brake held, sending keepalives; prints "CHARGE
// ready", and on "go" the clients, one every 20 of the host's steps, each
// press and let go the trigger 128 times at once; 300 steps later (a slot's
// share of actions back), again one every 20 steps, each sends 300 rays at
// once claiming a full charge, stamped a step back, from where the host's
// latest word has the ship; prints "CHARGE done sent=<n>" once the host has
// taken them all in, and stays until "quit".

struct Cheater : ClockedClient {
    using ClockedClient::ClockedClient;
    bool spawned = false, destroyed = false, waiting = false;
    CVector at;       // where the host put the ship when it came into play
    CVector host_at;  // where the host's own ship is, by its last word
    CVector last_seen;  // where the host's last state of this ship had it
    float heading = 0.0f;  // where the ship points, by the host's last word on it
    int keepalive_lead = 0;  // steps its keepalives are stamped ahead of its clock
    int behind = 0;          // steps all its stamps run behind its estimate of the host's clock
    int most_ping = 0;       // the longest round trip (ms) the host told of this slot since a row reset it
    int spawn_stamp = INT_MIN;  // the host's clock when the ship last came into play
    int newest_stamp = INT_MIN; // the newest stamp of the host's word on any ship
    // The host's word on this ship: stamp -> position and heading.
    std::map<int, std::pair<CVector, float>> track;
    clock_type::time_point last_word;

    void take(const CNetplay::CNetMessage& m) {
        using namespace CNetplay;
        const int stamp = stamp_value(m.act.seconds, m.act.ticks);
        if (m.type == NET_SYNC || m.type == NET_INPUT) newest_stamp = std::max(newest_stamp, stamp);
        if (m.type == NET_SPAWN && m.act.num == slot) {
            spawned = true;
            destroyed = waiting = false;
            at = m.act.pos;
            heading = m.act.ang_pos;
            spawn_stamp = stamp;
        } else if ((m.type == NET_SYNC || m.type == NET_INPUT) && m.act.num == 0) {
            host_at = m.act.pos;
        } else if (m.type == NET_SYNC && m.act.num == slot) {
            most_ping = std::max(most_ping, static_cast<int>(m.act.ping));
            destroyed = (m.act.flags & BIT_DESTROYED) != 0;
            waiting = (m.act.flags & BIT_WAITING) != 0;
            last_seen = m.act.pos;
            heading = m.act.ang_pos;
        } else if (m.type == NET_INPUT && m.act.num == slot) {
            track[stamp] = {m.act.pos, m.act.ang_pos};
            heading = m.act.ang_pos;
        }
    }
    void pump(int ms) { service(ms, [this](const CNetplay::CNetMessage& m) { take(m); }); }
    // The clock a batch "in one step" is stamped from (-1: the present
    // estimate): a busy machine may stretch the sending of it over steps.
    int batch_clock = -1;
    void stamp(CNetworkAction& a, int ago) {
        int ticks = 0, secs = 0;
        stamp_split((batch_clock >= 0 ? batch_clock : est.now() - behind) - ago, &secs, &ticks);
        a.ticks = static_cast<uint8_t>(ticks);
        a.seconds = static_cast<int16_t>(secs);
    }
    void send(const CNetplay::CNetMessage& m) {
        CNetplay::CNetWriter w;
        encode(m, w);
        enet_peer_send(p, 0, enet_packet_create(w.data(), static_cast<std::size_t>(w.size()), ENET_PACKET_FLAG_RELIABLE));
    }
    void flush() { enet_host_flush(h); }
    void input(int flags, int ago) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_INPUT;
        m.act.num = slot;
        m.act.flags = static_cast<uint16_t>(flags);
        stamp(m.act, ago);
        send(m);
    }
    void loadout(int pri, int sec) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_LOADOUT;
        m.slot = slot;
        m.primary = pri;
        m.secondary = sec;
        send(m);
    }
    // A shot of the primary (plasma) or the secondary from `from`, headed
    // `ang` (where the ship points, by the host's last word, when not given).
    void shot(CVector from, int ago, std::optional<float> ang = std::nullopt, int primary = 1) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_SHOT;
        m.act.num = slot;
        m.act.primary = primary;
        stamp(m.act, ago);
        m.act.pos = from;
        m.act.ang_pos = ang.value_or(heading);
        send(m);
    }
    // A bolt of the secondary from `from` at the host's ship.
    void bolt(CVector from, int ago) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_HITSCAN;
        m.act.num = slot;
        m.act.primary = 0;
        stamp(m.act, ago);
        m.act.pos = from;
        m.act.ang_pos = std::atan2(host_at.y - from.y, host_at.x - from.x) - 1.57075f;
        send(m);
    }
    // Where the host's latest word has the ship (its keepalives are
    // answered with where the host had it), or where it came into play.
    CVector where() const { return track.empty() || track.rbegin()->first < spawn_stamp ? at : track.rbegin()->second.first; }
    // A ray of the primary (the machinegun, or the converger with its
    // `charge`) from where the ship is, along its heading.
    void mg_ray(int ago, int charge = 0) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_HITSCAN;
        m.act.num = slot;
        m.act.primary = 1;
        stamp(m.act, ago);
        m.act.pos = where();
        m.act.ang_pos = heading;
        m.act.flags = static_cast<uint16_t>(charge);
        send(m);
    }
    // Services for `ms` milliseconds with a keepalive every 20 ms.
    void idle(int ms) {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        do {
            pump(ms > 0 ? 2 : 0);
            if (clock_type::now() - last_word >= std::chrono::milliseconds(20)) {
                CNetplay::CNetMessage m;
                m.type = CNetplay::NET_NO_CHANGE;
                m.slot = slot;
                int ticks = 0, secs = 0;
                stamp_split(est.now() + keepalive_lead - behind, &secs, &ticks);
                m.ticks = ticks;
                m.seconds = secs;
                send(m);
                flush();
                last_word = clock_type::now();
            }
        } while (clock_type::now() < end);
    }
    // Idles until `done` holds; false when it never does.
    bool idle_until(const std::function<bool()>& done) {
        const CHangGuard hang("what the cheating client idles for");
        while (!done() && hang.holds()) idle(10);
        return done();
    }
    // Idles for that many of the host's steps from where this client
    // reckons its clock is now, until the host's own answers show them (a
    // busy host takes fewer than the wall clock asks for), asking for its
    // clock again and again: the keepalives, stamped by it, are then
    // answered with where the host has the ship, and the track of its word
    // stays whole.
    bool idle_host_steps(int steps) {
        if (!estimate_fresh() && !refresh_clock()) return false;
        const int until = est.now() + steps;
        while (est.value < until) {
            idle(std::clamp((until - est.value) * 10, 10, 100));
            if (!refresh_clock()) return false;
        }
        return true;
    }
    // Asks the host's clock afresh: a host that fell behind the wall clock
    // would take stamps from the old estimate for younger than they claim.
    // The answer comes once the host has taken in all that was sent before.
    bool refresh_clock() {
        clock_known = false;
        CNetplay::CNetMessage ask;
        ask.type = CNetplay::NET_CLOCK;
        send(ask);
        flush();
        return idle_until([this] { return clock_known; });
    }
    // Connects, takes the loadout and asks to come into play.
    bool join(int pri, int sec) {
        if (!wait_clock([this](const CNetplay::CNetMessage& m) { take(m); }))
            return false;
        loadout(pri, sec);
        input(CNetplay::BIT_PRIMARY, 1);
        flush();
        return idle_until([this] { return spawned; });
    }
};

// The nearest angle from `from` on (away from 0) that points where `want`
// holds.
float large_angle(float from, const std::function<bool(float)>& want) {
    const float away = from > 0 ? INFINITY : -INFINITY;
    for (int i = 0; i < 10000000; ++i, from = std::nextafter(from, away))
        if (want(from)) return from;
    return NAN;
}

// One row of the cheating client; the count of messages of the row it sent.
int cheat_row(Cheater& c, const std::string& row) {
    int sent = 0;
    // The rows that fire over seconds hold the brake: the recoil moves the
    // ship but little from where it came into play.
    if (row == "backward-bolts" || row.rfind("mg-", 0) == 0 || row == "no-rounds" || row == "far-angles" ||
        row == "large-angles") {
        c.input(CNetplay::BIT_HANDBRAKE, 0);
        c.flush();
    }
    if (row == "dead-rays") {
        if (!c.idle_until([&] { return c.waiting; }) || !c.refresh_clock()) return -1;
        // From where the ship went out of play.
        for (; sent < 20; ++sent) {
            c.bolt(c.last_seen, 1);
            c.flush();
            c.idle(10);
        }
    } else if (row == "ray-flood") {
        if (!c.refresh_clock()) return -1;
        c.batch_clock = c.est.now();
        for (; sent < 300; ++sent) c.bolt(c.at, 1);
        c.batch_clock = -1;
    } else if (row == "plasma-flood") {
        if (!c.refresh_clock()) return -1;
        c.batch_clock = c.est.now();
        for (; sent < 300; ++sent) c.shot(c.at, 1);
        c.batch_clock = -1;
    } else if (row == "heard-late-shots") {
        if (!c.refresh_clock()) return -1;
        c.input(CNetplay::BIT_FORWARD, 0);
        c.flush();
        if (!c.idle_host_steps(250)) return -1;
        c.input(CNetplay::BIT_HANDBRAKE, 0);
        c.flush();
        if (!c.idle_host_steps(70)) return -1;
        for (int ago : {290, 265, 240}) {
            // The host's word on the ship at that step (or a few steps after).
            const int then = c.est.now() - ago;
            const auto it = c.track.lower_bound(then);
            if (it == c.track.end() || it->first > then + 5) return -1;
            c.shot(it->second.first, c.est.now() - it->first, it->second.second);
            ++sent;
        }
    } else if (row == "after-death") {
        if (!c.idle_until([&] { return c.destroyed; }) || !c.refresh_clock()) return -1;
        if (!c.idle_host_steps(70)) return -1;
        for (; sent < 5; ++sent) {
            c.shot(c.at, 0);
            c.flush();
            if (!c.idle_host_steps(20)) return -1;
        }
    } else if (row == "backward-bolts") {
        if (!c.refresh_clock()) return -1;
        for (; sent < 3; ++sent) {
            c.bolt(c.where(), 1);
            c.flush();
            if (!c.idle_host_steps(60)) return -1;
        }
    } else if (row == "mg-rate" || row == "mg-heat") {
        // Stamped exactly 5 (twice its rate) or 10 steps apart (its rate: an
        // honest one locks at the 15th shot), each sent once its stamp is due.
        if (!c.refresh_clock()) return -1;
        const int apart = row == "mg-rate" ? 5 : 10;
        const int first = c.est.now();
        for (; sent < 30; ++sent) {
            if (!c.idle_until([&] { return c.est.now() >= first + apart * sent; })) return -1;
            c.mg_ray(c.est.now() - (first + apart * sent));
            c.flush();
        }
    } else if (row == "mg-stall-lock") {
        if (!c.refresh_clock()) return -1;
        const int first = c.est.now();
        for (; sent < 20; ++sent) {
            if (!c.idle_until([&] { return c.est.now() >= first + 10 * sent; })) return -1;
            c.mg_ray(c.est.now() - (first + 10 * sent));
            c.flush();
        }
        say("CHEAT holding");
        if (!wait_for_word("fire", [&] { c.idle(10); }) || !c.refresh_clock()) return -1;
        // The trigger held, by the clock the host told after its stall.
        const int from = c.est.now();
        for (int last = from - 1; last < from + 99; c.idle(1)) {
            if (c.est.now() == last) continue;
            last = c.est.now();
            c.mg_ray(0);
            c.flush();
            ++sent;
        }
    } else if (row == "mg-burst" || row == "mg-burst-after-stall") {
        // Three seconds into the fight: the replies that set its clock lie
        // well behind.
        if (!c.idle_host_steps(300)) return -1;
        if (row == "mg-burst-after-stall") {
            say("CHEAT holding");
            if (!wait_for_word("fire", [&] { c.idle(10); })) return -1;
        }
        if (!c.refresh_clock()) return -1;
        for (; sent < 20; ++sent) c.mg_ray(20 - sent);
    } else if (row == "far-angles" || row == "large-angles") {
        // Plasma shots 25 steps apart from where the ship is, along angles
        // of 2^25 to 2^27 radians of either sign (floats 4 to 16 apart). A
        // turn by a "large" one points where the ship does; a turn by a
        // "far" one points 1.5 radians or more off it, while its difference
        // with the heading, taken in floats, is within 0.03 of a whole
        // number of turns.
        if (!c.refresh_clock()) return -1;
        const float heading = fold_turn(c.heading);
        const auto off = [&](float a) { return std::fabs(std::remainder(fold_turn(a) - heading, full_turn)); };
        for (; sent < 10; ++sent) {
            const float from = (sent % 2 == 0 ? 1.0f : -1.0f) * std::ldexp(1.0f, 25 + sent % 3);
            const float ang = row == "large-angles"
                                  ? large_angle(from, [&](float a) { return off(a) < 0.01f; })
                                  : large_angle(from, [&](float a) {
                                        return off(a) > 1.5f && std::fabs(std::remainder(a - c.heading, full_turn)) < 0.03f;
                                    });
            if (std::isnan(ang)) return -1;
            c.shot(c.where(), 0, ang);
            c.flush();
            if (!c.idle_host_steps(25)) return -1;
        }
    } else if (row == "mg-batch") {
        if (!c.refresh_clock()) return -1;
        for (; sent < 20; ++sent) c.mg_ray(1 + 5 * sent);
    } else if (row == "ahead-after-death") {
        if (!c.idle_until([&] { return c.destroyed; }) || !c.idle_host_steps(30)) return -1;
        for (; sent < 6; ++sent) {
            c.shot(c.at, 0);
            c.flush();
            if (!c.idle_host_steps(15)) return -1;
        }
    } else if (row == "unacked-after-death" || row == "unacked-after-stall") {
        // Nothing taken in: no acknowledgement goes out.
        say("CHEAT holding");
        const auto end = clock_type::now() + std::chrono::seconds(4);
        bool fire = false, closed = false;
        int next = 0;
        while (clock_type::now() < end && sent < 6) {
            for (const std::string& l : read_commands(&closed))
                if (l.rfind("fire", 0) == 0 && !fire) {
                    // The first 30 steps after the word: well after the ship's end.
                    fire = true;
                    c.behind = l.size() > 5 ? std::atoi(l.c_str() + 5) : 0;
                    next = c.est.now() + 30;
                }
            if (fire && c.est.now() >= next) {
                c.shot(c.at, 0);
                c.flush();
                ++sent;
                next = c.est.now() + 20;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!fire) return -1;
        std::this_thread::sleep_until(end);
    } else if (row == "lag-switch") {
        // A ray at the host's ship, then nothing goes out or comes in for
        // 2 s (the host's ship moves meanwhile), then all of it at once.
        c.mg_ray(0);
        ++sent;
        say("CHEAT holding");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        c.flush();
    } else if (row == "no-rounds") {
        if (!c.idle_until([&] { return c.waiting; })) return -1;
        // Asks to come back until it does (the countdown runs 5 s).
        c.spawned = false;
        while (!c.spawned) {
            c.input(CNetplay::BIT_PRIMARY, 1);
            c.flush();
            if (!c.idle_host_steps(100)) return -1;
        }
        if (!c.refresh_clock()) return -1;
        for (; sent < 5; ++sent) {
            c.shot(c.where(), 1, std::nullopt, 0);
            c.flush();
            if (!c.idle_host_steps(160)) return -1;
        }
    } else if (row == "charge-claim") {
        if (!c.refresh_clock()) return -1;
        for (; sent < 3; ++sent) {
            c.mg_ray(1, 1100);
            c.flush();
            if (!c.idle_host_steps(150)) return -1;
        }
    } else if (row == "small-charges") {
        if (!c.refresh_clock()) return -1;
        c.input(CNetplay::BIT_PRIMARY, 0);
        c.flush();
        if (!c.idle_host_steps(50)) return -1;
        for (; sent < 300; ++sent) c.mg_ray(1, 80);
        c.flush();
        if (!c.idle_host_steps(20)) return -1;
        for (int i = 0; i < 6; ++i, ++sent) {
            c.mg_ray(1, 0);
            c.flush();
            if (!c.idle_host_steps(20)) return -1;
        }
    } else if (row == "behind-return") {
        // Every stamp from here on runs 100 steps behind the host's clock.
        // The ship waits (the test downs it first) until its countdown is
        // over, the host's clock asked again and again; then for 300 steps
        // no clock reply comes (each may move a clock): the host's record of
        // its stamps shows a clock that far behind, its own reckoning none.
        // The request to come back goes out then, and again every 50 steps
        // until the ship is back.
        c.behind = 100;
        if (!c.idle_until([&] { return c.waiting; }) || !c.idle_host_steps(CPlayer::respawn_steps + 50)) return -1;
        const int quiet_from = c.est.now();
        if (!c.idle_until([&] { return c.est.now() >= quiet_from + 300; })) return -1;
        c.spawned = false;
        const CHangGuard hang("the host to bring the ship back");
        for (int next = c.est.now(); !c.spawned && hang.holds(); c.idle(10)) {
            if (c.est.now() < next) continue;
            c.input(CNetplay::BIT_PRIMARY, 1);
            c.flush();
            next = c.est.now() + 50;
        }
        if (!c.spawned) return -1;
        // From the host's word of the return on, by its clock 100 steps
        // behind: rays at the weapon's rate stamped 100, 90 ... 10 steps
        // before the return, each sent as that clock reaches its stamp,
        // from where the ship came back, along its heading.
        c.most_ping = 0;
        const int first = c.spawn_stamp - c.behind;
        for (; sent < 10; ++sent) {
            if (!c.idle_until([&] { return c.est.now() - c.behind >= first + 10 * sent; })) return -1;
            c.mg_ray(c.est.now() - c.behind - (first + 10 * sent));
            c.flush();
        }
    } else if (row == "mg-late-whole") {
        // No clock request since it joined: the host's next replies are
        // taken whole. 30 rays at the weapon's rate, 10 steps apart; before
        // the 7th, 14th, 21st and 28th it asks the clock and, answered,
        // sends a ray stamped 6 steps before the one before, as a clock the
        // reply set back would.
        const int first = c.est.now();
        for (int i = 0; i < 30; ++i) {
            if (i > 0 && i % 7 == 0) {
                if (!c.refresh_clock()) return -1;
                c.batch_clock = first + 10 * (i - 1);
                c.mg_ray(6);
                c.batch_clock = -1;
                c.flush();
                ++sent;
            }
            if (!c.idle_until([&] { return c.est.now() >= first + 10 * i; })) return -1;
            c.mg_ray(c.est.now() - (first + 10 * i));
            c.flush();
            ++sent;
        }
    } else if (row == "mg-mid-whole" || row == "mg-ask-late") {
        // No clock request after its first until 11 s (or 9 s) of the
        // host's clock after that first answer (by the stamps of the host's
        // word); then three times, 100 of the host's steps apart: a
        // request, and once answered, 8 rays of one stamp.
        const int joined = c.est.value;
        const int quiet = row == "mg-mid-whole" ? 1100 : 900;
        if (!c.idle_until([&] { return c.newest_stamp >= joined + quiet; })) return -1;
        for (int batch = 0; batch < 3; ++batch) {
            if (!c.refresh_clock()) return -1;
            c.batch_clock = c.est.now();
            for (int i = 0; i < 8; ++i, ++sent) c.mg_ray(1);
            c.batch_clock = -1;
            c.flush();
            const int from = c.est.now();
            if (!c.idle_until([&] { return c.newest_stamp >= from + 100; })) return -1;
        }
    } else if (row == "mg-asking" || row == "mg-steady") {
        // 60 rays at the weapon's rate, 10 steps apart, each sent once its
        // stamp is due; asking the clock with every fifth (twice a second),
        // or never after the first answer.
        if (!c.refresh_clock()) return -1;
        const int first = c.est.now();
        for (; sent < 60; ++sent) {
            if (!c.idle_until([&] { return c.est.now() >= first + 10 * sent; })) return -1;
            c.mg_ray(c.est.now() - (first + 10 * sent));
            if (row == "mg-asking" && sent % 5 == 0) {
                CNetplay::CNetMessage ask;
                ask.type = CNetplay::NET_CLOCK;
                c.send(ask);
            }
            c.flush();
        }
    } else if (row == "boost-claim") {
        // Three runs of 100 of the host's steps, its clock asked afresh
        // before each, so that one input goes out for each of its steps.
        for (int run = 0; run < 3; ++run) {
            if (!c.refresh_clock()) return -1;
            const int until = c.est.now() + 100;
            for (int last = c.est.now() - 1; c.est.now() < until; c.idle(1)) {
                if (c.est.now() == last) continue;
                last = c.est.now();
                CNetplay::CNetMessage m;
                m.type = CNetplay::NET_INPUT;
                m.act.num = c.slot;
                m.act.flags = CNetplay::BIT_FORWARD;
                m.act.boost_cooldown = 0;
                m.act.left_tap = m.act.right_tap = 0;
                c.stamp(m.act, 1);
                c.send(m);
                c.flush();
                ++sent;
            }
        }
    } else {
        return -1;
    }
    c.flush();
    return sent;
}

int cheat(int port, const std::string& row) {
    Cheater c(port);
    const bool rays = row == "dead-rays" || row == "ray-flood" || row == "backward-bolts" || row.rfind("mg-", 0) == 0 ||
                      row == "lag-switch" || row == "behind-return";
    const bool converger = row == "charge-claim" || row == "small-charges";
    if (row == "ahead-after-death") c.keepalive_lead = 100;
    if (!c.join(converger ? global::CHARGER : rays ? global::MACHINEGUN : global::BLASTER,
                rays ? global::RAILGUN : global::LAUNCHER)) {
        say("CHEAT not in play");
        return 1;
    }
    say("CHEAT ready slot=" + std::to_string(c.slot));
    if (!wait_for_go([&] { c.idle(10); })) return 1;
    const int sent = cheat_row(c, row);
    if (sent < 0) {
        say("CHEAT failed " + row);
        return 1;
    }
    // Done once the host has taken in the row and had steps to rule on it.
    if (!c.idle_host_steps(30)) {
        say("CHEAT failed " + row);
        return 1;
    }
    say("CHEAT done " + row + " sent=" + std::to_string(sent) + " ping=" + std::to_string(c.most_ping));
    stay([&] { c.idle(10); });
    c.leave();
    return 0;
}

// That many bare clients, each joined and in play with the Plasma blaster
// and the Rocket launcher (empty when one never came into play, after the
// line "<what> not in play").
std::vector<std::unique_ptr<Cheater>> join_bare(int port, int clients, const std::string& what) {
    std::vector<std::unique_ptr<Cheater>> all;
    for (int i = 0; i < clients; ++i) all.push_back(std::make_unique<Cheater>(port));
    for (auto& c : all)
        if (!c->join(global::BLASTER, global::LAUNCHER)) {
            say(what + " not in play");
            return {};
        }
    return all;
}

// Services every one of the clients once, then rests 5 ms.
void idle_all(const std::vector<std::unique_ptr<Cheater>>& all) {
    for (auto& c : all) c->idle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int burst(int port, int clients, int bursts) {
    const std::vector<std::unique_ptr<Cheater>> all = join_bare(port, clients, "BURST");
    if (all.empty()) return 1;
    auto idle = [&] { idle_all(all); };
    // The host's clock by its answers to the first client, every client idling meanwhile.
    Cheater& asker = *all.front();
    auto ask_clock = [&] {
        asker.clock_known = false;
        CNetplay::CNetMessage ask;
        ask.type = CNetplay::NET_CLOCK;
        asker.send(ask);
        asker.flush();
        const CHangGuard hang("the host's answer to a clock request");
        while (!asker.clock_known && hang.holds()) idle();
        return asker.clock_known;
    };
    say("BURST ready");
    if (!wait_for_go(idle)) return 1;
    long sent = 0;
    for (int b = 0; b < bursts; ++b) {
        for (auto& c : all) {
            for (int i = 0; i < 300; ++i, ++sent) c->input(i % 2 == 0 ? CNetplay::BIT_LEFT : CNetplay::BIT_RIGHT, 290);
            c->flush();
        }
        // The next burst 300 of the host's steps later.
        if (!ask_clock()) return 1;
        const int next = asker.est.value + 300;
        while (asker.est.value < next)
            if (!ask_clock()) return 1;
    }
    say("BURST done sent=" + std::to_string(sent));
    stay(idle);
    for (auto& c : all) c->leave();
    return 0;
}

// Bare clients in play, each sending its full share (two inputs a step,
// stamped a step back) for `seconds`.
int crowd(int port, int clients, int seconds) {
    const std::vector<std::unique_ptr<Cheater>> all = join_bare(port, clients, "CROWD");
    if (all.empty()) return 1;
    auto idle = [&] { idle_all(all); };
    say("CROWD ready");
    if (!wait_for_go(idle)) return 1;
    long sent = 0;
    auto next = clock_type::now();
    const auto end = next + std::chrono::seconds(seconds);
    while (clock_type::now() < end) {
        for (auto& c : all) {
            c->input(CNetplay::BIT_LEFT, 1);
            c->input(CNetplay::BIT_RIGHT, 1);
            c->flush();
            c->idle(0);
            sent += 2;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    say("CROWD done sent=" + std::to_string(sent));
    stay(idle);
    for (auto& c : all) c->leave();
    return 0;
}

int charge_burst(int port, int clients) {
    using namespace CNetplay;
    std::vector<std::unique_ptr<Cheater>> all;
    for (int i = 0; i < clients; ++i) all.push_back(std::make_unique<Cheater>(port));
    for (auto& c : all) {
        if (!c->wait_clock([&c](const CNetMessage& m) { c->take(m); })) {
            say("CHARGE no clock from the host");
            return 1;
        }
        c->loadout(global::CHARGER, global::RAILGUN);
        c->input(BIT_PRIMARY, 1);
        c->flush();
    }
    // A lag switch as the ships come back: nothing taken in, nor
    // acknowledged, for 1.6 s. Until a ray acts, the record of each may
    // try the return at every step up to when its player took it in: 150
    // steps at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    for (auto& c : all) {
        if (!c->idle_until([&c] { return c->spawned; })) {
            say("CHARGE not in play");
            return 1;
        }
        // The trigger let go, the brake held: the ship stays where it came
        // back. Its keepalives, stamped a little back, are each answered
        // with where the host had it then, whatever its estimate of the
        // host's clock gained meanwhile.
        c->input(BIT_HANDBRAKE, 1);
        c->flush();
        c->keepalive_lead = -3;
    }
    auto idle = [&] {
        for (auto& c : all) c->idle(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // Every client asks the host's clock afresh; true once all are answered
    // (an answer comes once the host took in all its client sent before).
    auto all_ask = [&] {
        for (auto& c : all) {
            c->clock_known = false;
            CNetMessage ask;
            ask.type = NET_CLOCK;
            c->send(ask);
            c->flush();
        }
        const auto known = [&] { return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->clock_known; }); };
        const CHangGuard hang("the host's answers to every client's clock request");
        while (!known() && hang.holds()) idle();
        return known();
    };
    // Idles until the host's clock, by its answers to the first client, reaches `clock`.
    Cheater& asker = *all.front();
    auto until_clock = [&](int clock) {
        while (asker.est.value < clock) {
            asker.clock_known = false;
            CNetMessage ask;
            ask.type = NET_CLOCK;
            asker.send(ask);
            asker.flush();
            const CHangGuard hang("the host's answer to a clock request");
            while (!asker.clock_known && hang.holds()) idle();
            if (!asker.clock_known) return false;
        }
        return true;
    };
    say("CHARGE ready");
    if (!wait_for_go(idle) || !all_ask()) return 1;
    // One client after another, 20 of the host's steps apart (each lot is
    // ruled on in a step or two, with none waiting before it), each
    // presses and lets go its trigger 128 times: as many events for the
    // record to replay, and the weapon left cold.
    int start = asker.est.value;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (!until_clock(start + 20 * static_cast<int>(k))) return 1;
        for (int i = 0; i < 256; ++i) all[k]->input(i % 2 == 0 ? BIT_PRIMARY | BIT_HANDBRAKE : BIT_HANDBRAKE, 1);
        all[k]->flush();
    }
    // Each slot's share of actions back (300, one a step); then, again one
    // client every 20 steps, its 300 rays at once: stamped a step before its
    // clock asked afresh, from where the host's answer to a keepalive sent
    // after has the ship (held by its brake), headed so.
    start = asker.est.value + 300;
    long sent = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (!until_clock(start + 20 * static_cast<int>(k))) return 1;
        Cheater& c = *all[k];
        if (!c.refresh_clock()) return 1;
        const int asked = c.est.value;
        // A host the machine starves runs behind the wall clock, and the
        // keepalives' stamps outrun it until it refuses them as far ahead:
        // the clock is asked afresh until an answer shows.
        const auto answered = [&] { return !c.track.empty() && c.track.rbegin()->first >= asked; };
        {
            const CHangGuard hang("the host's answer to a keepalive");
            while (!answered() && hang.holds()) {
                c.idle(100);
                if (!answered() && !c.refresh_clock()) return 1;
            }
        }
        if (!answered()) return 1;
        const std::pair<CVector, float> state = c.track.rbegin()->second;
        int ticks = 0, secs = 0;
        stamp_split(c.est.now() - 1, &secs, &ticks);
        for (int i = 0; i < 300; ++i, ++sent) {
            CNetMessage m;
            m.type = NET_HITSCAN;
            m.act.num = c.slot;
            m.act.primary = 1;
            m.act.ticks = static_cast<uint8_t>(ticks);
            m.act.seconds = static_cast<int16_t>(secs);
            m.act.pos = state.first;
            m.act.ang_pos = state.second;
            m.act.flags = 1000;
            c.send(m);
        }
        c.flush();
    }
    if (!all_ask()) return 1;
    say("CHARGE done sent=" + std::to_string(sent));
    stay(idle);
    for (auto& c : all) c->leave();
    return 0;
}

// --- Lies, one table row each -----------------------------------------------------------

// A bare client that tells the host one kind of lie and reports what came
// of it. Each row prints "LIED row=<row> ..." when done, and stays
// connected until told to go.
struct Liar : ClockedClient {
    using ClockedClient::ClockedClient;
    bool spawned = false, alive = false, died = false, waiting_seen = false;
    int spawn_stamp = 0;   // the host's clock at the latest respawn
    int replies = 0;       // clock replies
    CVector at;            // where the host has the ship

    void track(const CNetplay::CNetMessage& m) {
        using namespace CNetplay;
        if (m.type == NET_SPAWN && m.act.num == slot) {
            spawned = alive = true;
            spawn_stamp = stamp_value(m.act.seconds, m.act.ticks);
            at = m.act.pos;
        } else if (m.type == NET_SYNC && m.act.num == slot) {
            // The host's states come in the order sent: one that says
            // destroyed after the ship came in tells of its end.
            if (alive && (m.act.flags & BIT_DESTROYED) != 0) {
                alive = false;
                died = true;
            }
            waiting_seen = waiting_seen || (died && (m.act.flags & BIT_WAITING) != 0);
            if (spawned && (m.act.flags & (BIT_DESTROYED | BIT_WAITING)) == 0) at = m.act.pos;
        } else if (m.type == NET_INPUT && m.act.num == slot && spawned) {
            at = m.act.pos;
        }
    }
    void pump(int ms) {
        service(ms, [this](const CNetplay::CNetMessage& m) { track(m); });
    }
    // Also counts clock replies (the service takes the first as the estimate).
    void pump_counting(int ms) {
        using namespace CNetplay;
        ENetEvent ev;
        while (enet_host_service(h, &ev, static_cast<enet_uint32>(ms)) > 0) {
            ms = 0;
            host_gone = host_gone || ev.type == ENET_EVENT_TYPE_DISCONNECT;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            if (ev.packet->dataLength >= 1 && ev.packet->data[0] == NET_CLOCK) ++replies;
            enet_packet_destroy(ev.packet);
        }
    }
    void send(const CNetplay::CNetMessage& m, bool flush = true) {
        CNetplay::CNetWriter w;
        CNetplay::encode(m, w);
        const auto length = static_cast<std::size_t>(w.size());
        enet_peer_send(p, 0, enet_packet_create(w.data(), length, ENET_PACKET_FLAG_RELIABLE));
        if (flush) enet_host_flush(h);
    }
    // Its actions are stamped as an honest client's are, by the host's
    // clock as last told (asked again when the answer is over 100 ms old:
    // a busy host takes fewer steps than the wall clock since).
    void stamp(CNetworkAction& a, int ago) {
        if (clock_type::now() - est.at > std::chrono::milliseconds(100)) refresh_clock();
        int ticks = 0, secs = 0;
        stamp_split(est.now() - ago, &secs, &ticks);
        a.ticks = static_cast<uint8_t>(ticks);
        a.seconds = static_cast<int16_t>(secs);
    }
    void loadout(int pri, int sec) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_LOADOUT;
        m.slot = slot;
        m.primary = pri;
        m.secondary = sec;
        send(m);
    }
    void controls(int flags) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_INPUT;
        m.act.num = slot;
        m.act.flags = static_cast<uint16_t>(flags);
        stamp(m.act, 1);
        send(m);
    }
    void ask_back() {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_INPUT;
        m.act.num = slot;
        m.act.flags = CNetplay::BIT_PRIMARY;
        stamp(m.act, 1);
        send(m);
    }
    void shot(int primary) {
        CNetplay::CNetMessage m;
        m.type = CNetplay::NET_SHOT;
        m.act.num = slot;
        m.act.primary = primary;
        stamp(m.act, 1);
        m.act.pos = at;
        send(m);
    }
    // Services until pred holds; false when it never does.
    bool until(const std::function<bool()>& pred) {
        const CHangGuard hang("the host's word the lie waits for");
        while (!pred() && hang.holds()) pump(5);
        return pred();
    }
    // Services for that many of the host's steps, by its answers.
    bool host_steps(int steps) {
        return ClockedClient::host_steps(steps, [this](const CNetplay::CNetMessage& m) { track(m); });
    }
    bool refresh_clock() {
        return ClockedClient::refresh_clock([this](const CNetplay::CNetMessage& m) { track(m); });
    }
    // `count` messages made by `make`, one a millisecond, flushed ten at a
    // time; what came meanwhile is served between, but none after the last
    // flush: an answer to the last message is never taken in here.
    void flood(int count, const std::function<void(int)>& make, const std::function<void(int)>& serve) {
        const auto start = clock_type::now();
        for (int n = 0; n < count; ++n) {
            const auto due = start + std::chrono::milliseconds(n);
            if (clock_type::now() < due) std::this_thread::sleep_until(due);
            make(n);
            if (n % 10 == 9 && n + 1 < count) {
                enet_host_flush(h);
                serve(0);
            }
        }
        enet_host_flush(h);
    }
};

// A ray-only loadout, shots of the plasma blaster, then the blaster named
// in a loadout while the ship is in play and 20 shots of it, at the
// weapon's rate.
std::string lie_loadout(Liar& c) {
    using namespace CNetplay;
    c.loadout(global::MACHINEGUN, global::RAILGUN);
    c.ask_back();
    if (!c.until([&] { return c.spawned; })) return "the host did not bring the ship in";
    int shots = 0;
    auto fire = [&](int n) {
        for (int i = 0; i < n; ++i, ++shots) {
            c.shot(1);
            if (!c.host_steps(25)) return false;
        }
        return true;
    };
    if (!fire(10)) return "no clock from the host";
    c.loadout(global::BLASTER, global::RAILGUN);
    if (!c.host_steps(20) || !fire(20) || !c.host_steps(50)) return "no clock from the host";
    return "shots=" + std::to_string(shots);
}

// Out of play by another's hand, then a request to come back 200 steps
// after the ship's end (once the host says it waits), and no other.
std::string lie_respawn(Liar& c) {
    c.ask_back();
    if (!c.until([&] { return c.spawned; })) return "the host did not bring the ship in";
    c.spawned = false;
    c.controls(CNetplay::BIT_HANDBRAKE);  // holds still where it came in
    if (!c.host_steps(30)) return "no clock from the host";
    say("READY slot=" + std::to_string(c.slot));
    if (!c.until([&] { return c.died; })) return "the ship never went down";
    say("DIED");
    // The steps count by the host's clock, from its first answer after the
    // news of the end.
    if (!c.refresh_clock()) return "no clock from the host";
    const int died = c.est.value;
    while (!(c.waiting_seen && c.est.value >= died + 200))
        if (!c.host_steps(std::clamp(died + 200 - c.est.value, 1, 100))) return "the ship never waited";
    const int asked = c.est.value - died;
    c.ask_back();
    if (!c.until([&] { return c.spawned; })) return "asked=" + std::to_string(asked) + " back=never";
    return "asked=" + std::to_string(asked) + " back=" + std::to_string(c.spawn_stamp - died);
}

// `count` messages of one kind at one a millisecond: chat lines, player
// information or clock requests.
std::string lie_flood(Liar& c, const std::string& row, int count) {
    using namespace CNetplay;
    CNetMessage m;
    m.slot = c.slot;
    const auto serve = [&](int ms) { c.pump_counting(ms); };
    c.replies = 0;
    c.flood(count, [&](int n) {
        if (row == "chat") {
            m.type = NET_CHAT;
            m.text = "#(000,255,255)[Liar] pester " + std::to_string(n);
        } else if (row == "info") {
            m.type = NET_PLAYER_INFO;
            m.name = "Pest" + std::to_string(n);
            m.model = n % global::ship_models;
        } else {
            m.type = NET_CLOCK;
        }
        c.send(m, false);
    }, serve);
    // Done once the host has taken in the whole flood: it answers a clock
    // request sent after the flood (in the clock row the flood's last
    // request, held for the next answer), however slow it is to work
    // through it. The replies counted before are those taken in before the
    // last request left: its answer comes after them.
    const int during = c.replies;
    if (row != "clock") {
        CNetMessage ask;
        ask.type = NET_CLOCK;
        c.send(ask);
    }
    const CHangGuard hang("the host's answer to the clock request after the flood's last message (replies " +
                          std::to_string(during) + " before it)");
    while (c.replies == during && hang.holds()) serve(10);
    return "sent=" + std::to_string(count) + " replies=" + std::to_string(c.replies) +
           " after=" + std::to_string(c.replies - during);
}

int lie(int port, const std::string& row, int count) {
    Liar c(port);
    const auto track = [&](const CNetplay::CNetMessage& m) { c.track(m); };
    if (!c.wait_clock(track)) {
        say("LIED no clock from the host");
        return 1;
    }
    std::string figures;
    if (row == "loadout") figures = lie_loadout(c);
    else if (row == "respawn") figures = lie_respawn(c);
    else figures = lie_flood(c, row, count);
    say("LIED row=" + row + " slot=" + std::to_string(c.slot) + " " + figures);
    stay([&] { c.pump(10); });
    c.leave();
    return 0;
}

// A bare client that counts the chat lines holding `marker` and the player
// information about other slots that reach it, and tells the counts on
// "report" once what the host sent before then has come.
int listen(int port, const std::string& marker) {
    using namespace CNetplay;
    ClockedClient c(port);
    int chat = 0, info = 0;
    const auto count = [&](const CNetMessage& m) {
        if (m.type == NET_CHAT && m.text.find(marker) != std::string::npos) ++chat;
        if (m.type == NET_PLAYER_INFO && m.slot != c.slot) ++info;
    };
    if (!c.wait_clock(count)) {
        say("HEARD no clock from the host");
        return 1;
    }
    say("LISTENING");
    bool closed = false;
    while (!closed && !driver_gone()) {
        for (const std::string& l : read_commands(&closed)) {
            closed = closed || l == "quit";
            // The host's answer to a clock request comes after all it sent
            // before; without one the counts tell nothing.
            if (l == "report")
                say(c.refresh_clock(count) ? "HEARD chat=" + std::to_string(chat) + " info=" + std::to_string(info)
                                           : std::string("HEARD no answer from the host"));
        }
        c.service(10, count);
    }
    c.leave();
    return 0;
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
    if (args.size() >= 3 && args[0] == "forge") return forge(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    if (args.size() >= 3 && args[0] == "lie")
        return lie(std::atoi(args[1].c_str()), args[2], args.size() > 3 ? std::atoi(args[3].c_str()) : 0);
    if (args.size() >= 3 && args[0] == "listen") return listen(std::atoi(args[1].c_str()), args[2]);
    if (args.size() >= 3 && args[0] == "probe") return probe(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    if (args.size() >= 3 && args[0] == "cheat") return cheat(std::atoi(args[1].c_str()), args[2]);
    if (args.size() >= 3 && args[0] == "charge-burst") return charge_burst(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    if (args.size() >= 4 && args[0] == "crowd")
        return crowd(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() >= 4 && args[0] == "burst")
        return burst(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
    std::fprintf(stderr, "usage: zentrova_netpeer host [bots] [level] | join <port> <name> | hostile <port> <seconds> | "
                 "forge <port> <seconds> | probe <port> <count> | cheat <port> <row> | burst <port> <clients> <bursts> | "
                 "charge-burst <port> <clients> | "
                 "lie <port> <row> [count] | listen <port> <marker>\n");
    return 2;
}
