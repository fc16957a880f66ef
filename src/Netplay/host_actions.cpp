// The host's processing of its clients' timed actions: late inputs, shots
// and rays are applied where the ship stood when they happened, and echoed
// to every client; the periodic state and the host's keepalives go out once
// per step of the match clock.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <deque>
#include <optional>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/refusals.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

// The clock value of the last step that ran the periodic work; the match
// clock stands still on the winner screen, and nothing periodic runs then.
int last_periodic_clock = -1;

// Actions further in the future than this are dropped after one notice.
constexpr int max_future = 100;
// How far back an action acts from a client the host heard all along (a
// link that held it back extends that, see reach_of); a shot older than
// this flies as from this many steps back.
constexpr int max_age = 100;
// Inputs, shots and rays still count up to this late (a link that held them
// back for a while); older ones are dropped. The slots' position histories
// reach this far back: a late input acts at its step, and a late shot or
// ray is compared with where the ship was at its step.
constexpr int max_late = 300;
// Steps without an input after which the host resends its own players'.
constexpr int keepalive_steps = 20;
// The most a client's clock moves at once: two stamps of one player may lie
// this much closer together than the steps between them.
constexpr int clock_slack = 5;

// What the host takes from one slot: each action may cost a rewind and a
// re-simulation of up to 100 steps. An honest client sends a few actions a
// second (its controls when they change, shots at its weapon's rate, at most
// one in 20 steps), and a link that held its traffic back delivers up to
// three seconds of it at once (older actions are dropped anyway). A slot may
// so spend up to `action_burst` actions in one step, and gets back
// `actions_per_step` for every step of the clock; what comes beyond that is
// dropped.
constexpr int action_burst = 300;
constexpr int actions_per_step = 1;
int action_budget[global::player_slots];

// How far a shot may start from where the host had the shooter at the
// shot's time.
constexpr float shot_reach = 20.0f;

uint64_t shots_refused[global::player_slots];

// A slot whose input came later than the history reaches (beyond 300 steps,
// or from before a respawn): the host's copy of the ship took those controls
// late (or never) and flies apart from the client's until the client has the
// echo; a link that held a datagram back for seconds does that. Meanwhile,
// for three seconds, a shot of the slot that starts off the ship by up to
// 1.2 units for every step its controls came late (two ships part no faster)
// is not held against the player. It is never launched: a shot flies only
// from within 20 units of the host's copy. A shot that itself came later
// than the history reaches is compared with the oldest step, and is excused
// as far off as its own lateness allows. (A fresh shot from 100 units off,
// from a slot whose controls come in time and who hears the host in time, is
// refused and counted.)
//
// Lateness is only the client's word, so it counts no further than the
// silences the host heard since: a link that holds one datagram back holds
// back everything behind it on the one reliable channel, and nothing is
// heard from the slot meanwhile. A client that sends all along and stamps
// its actions seconds back is excused nothing. (A host that falls behind
// hears every slot in bursts, with silences between: were the excuse to
// launch shots, a client could time its forgeries into them.)
struct CLateControls {
    int until = INT_MIN;     // the clock up to which far shots are excused
    float reach = 0.0f;      // how far beyond 20 units
    bool echo = false;       // an echo of the present state waits for the end of the step
    CNetworkAction last;     // the latest late input of the step
    // Inputs too late to act at all: the host's copy flew without them from
    // the stamp of the oldest on, and the player hears of it from the echo
    // sent at the clock `told`.
    int parted_from = INT_MAX;
    int told = INT_MIN;
};
CLateControls late_controls[global::player_slots];
constexpr float late_parting = 1.2f;      // units per step two ships part at most
constexpr int late_reach_steps = 300;
// Steps beyond the round trip that a player may go without news from the
// host on a sound link (the host sends every step; the acknowledgements
// come with the player's next datagram).
constexpr int news_slack = 10;

// What the host heard from each slot: when it last heard from it, the steps
// it heard nothing in all (since the slot was first heard), and for the
// last `heard_window` steps each step that brought word: that count as it
// stood after it, and the newest stamp among its messages (or `unstamped`
// when one of them carried none). And how far the slot's clock runs from
// the host's: a player's stamps count its own steps from the clock the host
// last told it, and either side may fall behind the wall clock on a busy
// machine, so a player's stamp may lie tens of steps from the host's clock
// at the moment it was made. Each timed message shows it: its stamp less
// the host's clock at its arrival is the player's lead less the steps of
// the trip (at most half the round trip); these are kept for the last
// `offset_window` steps.
constexpr int heard_window = 700;
constexpr int offset_window = 300;
struct CHeardMark {
    int clock;
    long quiet;  // after that step's word
    int newest;  // the newest stamp heard in the step
};
struct CHeard {
    int last = INT_MIN;
    long quiet = 0;
    std::deque<CHeardMark> marks;            // oldest first
    std::deque<std::pair<int, int>> leads;   // (arrival clock, stamp less arrival), oldest first
};
CHeard heard[global::player_slots];

// The most the slot's stamps ran ahead of the host's clock at their arrival
// lately (negative: behind it), or nothing when none came.
std::optional<int> stamp_lead(int slot) {
    std::optional<int> most;
    for (const auto& [clock, lead] : heard[slot].leads) most = std::max(most.value_or(INT_MIN), lead);
    return most;
}

// How far ahead of the host's clock the slot's clock may run at most: its
// stamps' lead and the trip's steps (the host's word reached the player by
// the host's clock `t`, so by the player's clock `t` plus this at most).
// An action further ahead than `max_future` is never taken, so neither is
// more than that.
int clock_lead(int slot) {
    const int trip = std::max<int>(global::players[slot].ping, 0) / 20;
    return std::clamp(stamp_lead(slot).value_or(0) + trip, 0, max_future);
}

// How far behind the host's clock the slot's stamps arrive at least: the
// trip and the steps the player's clock runs behind.
int clock_lag(int slot) { return std::clamp(-stamp_lead(slot).value_or(0), 0, max_late); }

// The host's clock value when the player's clock showed `t`, at the
// latest: the newest of the host's words the player may have had by then is
// the newest it had taken in by this.
int latest_host_clock(int slot, int t) { return t - clock_lead(slot); }

// How late, beyond the history, the slot's action `age` steps old may count
// as having come. Held up on the one reliable channel, it was heard only
// after the steps the host heard nothing from the slot since the action was
// sent (and the few of the trip there): no later than that.
int excused_lateness(int slot, int age) {
    const CHeard& h = heard[slot];
    const int sent = clock_value() - age;
    long before = 0;
    for (const CHeardMark& m : h.marks) {
        if (m.clock > sent) break;
        before = m.quiet;
    }
    if (!h.marks.empty() && h.marks.front().clock > sent) before = h.marks.front().quiet;
    const int reach = std::max(static_cast<int>(global::players[slot].past_positions.size()), 1);
    return std::clamp(age - reach, 0, static_cast<int>(std::min<long>(h.quiet - before, INT_MAX)));
}

// The longest the host heard nothing from the slot that was sent at the
// clock value `from` or later, until `to`. A link that holds one datagram
// back holds back everything behind it on the one reliable channel; when
// the datagram comes, what was sent before it comes too, and a second loss
// may hold back what followed: word of the step before `from` (by its
// stamps, within the few steps a player's clock moves) does not end the
// silence. Word without a stamp (a chat line, a clock request) does.
int longest_silence(int slot, int from, int to) {
    int longest = 0;
    int prev = INT_MIN;
    for (const CHeardMark& m : heard[slot].marks) {
        if (m.clock > to) break;
        if (m.clock > from && m.newest < from - clock_slack) continue;
        if (prev != INT_MIN && m.clock > from) longest = std::max(longest, m.clock - std::max(prev, from) - 1);
        prev = m.clock;
    }
    return longest;
}

// How far back the action `a` may act: 100 steps, and the longest silence
// of its slot since its stamp until its arrival (a link that held the
// action back held everything behind it, and the host heard nothing sent
// after it meanwhile), and the steps it has waited here since. A client
// heard all along reaches 100 steps back, whatever its stamps claim. So
// does one whose every stamp lies far back: a silence counts only beyond
// how far behind its stamps usually arrive, less a round trip (an honest
// clock runs behind by about the trip, which the round trip covers).
int reach_of(const CNetworkAction& a) {
    const int now = clock_value();
    const int arrived = a.arrived == INT_MIN ? now : std::min(a.arrived, now);
    const int silence = longest_silence(a.num, stamp_value(a.seconds, a.ticks), arrived);
    const int round_trip = std::max<int>(global::players[a.num].ping, 0) / 10;
    const int usual_lag = std::max(clock_lag(a.num) - round_trip, 0);
    return max_age + std::max(silence - usual_lag, 0) + (now - arrived);
}

void widen_reach(int slot, int age) {
    CLateControls& late = late_controls[slot];
    late.reach = std::max(late.reach, late_parting * static_cast<float>(excused_lateness(slot, age)));
    late.until = clock_value() + late_reach_steps;
}

// The last word of each slot that its controls stay as they were: the
// clock value it was sent at, waiting for its answer.
struct CUnchanged {
    int stamp = 0;
    bool waiting = false;
};
CUnchanged unchanged[global::player_slots];

// When each slot's ship came into play and went out of it, as the host saw
// it at the end of its steps: newest first, a few changes back.
struct CLifeChange {
    int clock = 0;
    bool in_play = false;   // alive and not waiting to spawn
};
struct CLife {
    const CPlayer* ship = nullptr;
    std::deque<CLifeChange> changes;
    int parked_since = 0;   // the clock when the ship last began to wait for its respawn
    bool parked = false;
};
CLife lives[global::player_slots];

bool in_play(const CPlayer& ship) { return !ship.destroyed && !ship.waiting_for_spawn; }

void note_life(int slot) {
    const CPlayer* ship = slot_ship(slot);
    CLife& life = lives[slot];
    if (ship == nullptr) return;
    if (life.ship != ship) {
        life = CLife{};
        life.ship = ship;
    }
    const int now = clock_value();
    const bool alive = in_play(*ship);
    if (life.changes.empty()) {
        // As first seen, so since ever.
        life.changes.push_front({INT_MIN / 2, alive});
    } else if (life.changes.front().in_play != alive) {
        life.changes.push_front({now, alive});
        if (life.changes.size() > 8) life.changes.pop_back();
    }
    if (ship->waiting_for_spawn && !life.parked) life.parked_since = now;
    life.parked = ship->waiting_for_spawn;
}

// Whether the slot's player may have heard, by the clock value `t`, of a
// change of its ship's life at the clock value `c`: its link had
// acknowledged a packet sent after the step of the change (one sent in that
// step may have left before the change came about), the host's word of it
// among them, `margin` steps before (its clock may move by 5 steps at
// once). What a link acknowledged still waits for the player's game to take
// it in: on a busy machine that takes a few tens of steps.
constexpr int take_in_steps = 50;
bool heard_of(int slot, int c, int t, int margin = clock_slack) {
    return deliveries[slot].newest_heard_by(latest_host_clock(slot, t) - margin) > c;
}

// Whether the slot's ship was in play at the clock value `t`. A client
// learns that its ship was destroyed only when the host's word arrives, and
// fires on until then: a ship counts as in play after it went down until
// its player could have heard of it, for twice the slot's round trip and a
// second more at most.
bool in_play_at(int slot, int t) {
    const std::deque<CLifeChange>& changes = lives[slot].changes;
    const int grace = 100 + std::max<int>(global::players[slot].ping, 0) / 5;
    for (const CLifeChange& c : changes) {
        if (c.clock > t) continue;
        return c.in_play || (t - c.clock <= grace && !heard_of(slot, c.clock, t));
    }
    // Before every change seen: the opposite of the oldest one.
    return !changes.empty() && !changes.back().in_play;
}

// Where the host had the slot's ship `age` steps ago; false when its
// history does not reach that far (the ship was not in play then).
bool position_at(int slot, int age, CVector* at) {
    const CPlayer* ship = slot_ship(slot);
    const CLife& life = lives[slot];
    const auto& history = global::players[slot].past_positions;
    if (age <= 0 || (history.empty() && !ship->waiting_for_spawn)) {
        *at = ship->pos;
        return true;
    }
    // A parked ship records nothing: its history ends where it went out of play.
    int i = age - 1;
    if (ship->waiting_for_spawn) i = std::max(0, i - (clock_value() - life.parked_since));
    if (history.empty() || (i >= static_cast<int>(history.size()) && age <= max_age)) return false;
    i = std::min(i, static_cast<int>(history.size()) - 1);
    *at = history[static_cast<std::size_t>(i)].pos;
    return true;
}

// A waiting ship comes back on a spawn point (the clients learn of it).
void respawn_now(int slot, CPlayer* ship) {
    global::level.respawn_player(ship);
    ship->waiting_for_spawn = false;
    global::players[slot].past_positions.clear();
    note_life(slot);
}

// Requests to come back that wait for the end of their ship's countdown.
bool respawn_asked[global::player_slots];

// A waiting ship asks to come back: it does no earlier than its countdown
// after its end (the host's copy counts it down as the player's own does);
// a request that comes earlier waits for the countdown, and is not lost. A
// request sent (`stamp`, a clock value) before the player had heard of the
// ship's end is of its last life, held back on the way or sent again while
// the player waited for the news of its respawn: it brings back nothing.
// So is held fire sent just as the news came (a held-back link brings
// seconds of the host's words at once, and the player's end acknowledges
// them before the game has taken them in): a request counts only when the
// news had reached the player a second before. (A player asks back only
// seconds after the news.)
constexpr int news_taken_in = 100;

void ask_respawn(int slot, CPlayer* ship, int stamp) {
    const std::deque<CLifeChange>& changes = lives[slot].changes;
    if (!changes.empty() && !changes.front().in_play &&
        deliveries[slot].newest_heard_by(stamp - news_taken_in) < changes.front().clock)
        return;
    if (ship->counter > 0) {
        respawn_asked[slot] = true;
        return;
    }
    respawn_asked[slot] = false;
    respawn_now(slot, ship);
}

// Brings back the waiting ships whose request waited for their countdown.
void respawn_when_due() {
    for (int s = 0; s < global::player_slots; ++s) {
        if (!respawn_asked[s]) continue;
        CPlayer* ship = active_slot_ship(s);
        if (ship == nullptr || !ship->waiting_for_spawn) {
            respawn_asked[s] = false;
        } else if (ship->counter == 0) {
            respawn_asked[s] = false;
            respawn_now(s, ship);
        }
    }
}

void refuse_shot(int slot, const char* why) {
    ++shots_refused[slot];
    refusals.note(slot, why);
}

// Whether the slot's player had gone, at the clock value `t`, without news
// from the host for longer than a round trip and a little slack explain
// (see delivery.hpp). Its ship flew on its own meanwhile.
bool without_news(int slot, int t) {
    const int round_trip = std::max<int>(global::players[slot].ping, 0) / 10;
    const int host_t = latest_host_clock(slot, t);
    return host_t - deliveries[slot].newest_heard_by(host_t) > round_trip + news_slack;
}

// Whether the player could not know yet, at the clock value `t`, that the
// host's copy of its ship was not its own: the last change of the ship's
// life before then (it went down, or came back elsewhere), or the controls
// the host never had. The host's word of it had not reached the player, or
// its game may not have taken it in yet.
bool news_unheard(int slot, int t) {
    const int newest = deliveries[slot].newest_heard_by(latest_host_clock(slot, t));
    const CLateControls& late = late_controls[slot];
    if (t >= late.parted_from && newest < late.told) return true;
    for (const CLifeChange& c : lives[slot].changes) {
        if (c.clock > t) continue;
        return c.clock > INT_MIN / 2 && !heard_of(slot, c.clock, t, clock_slack + take_in_steps);
    }
    return false;
}

// An input too late to act (held back over 300 steps): the host's copy of
// the ship flew without it from its stamp on. The echo at the end of the
// step tells the player, and everyone, the ship's present state with the
// controls it has, stamped now.
void note_parting(int slot, int stamp, const CPlayer& ship) {
    CLateControls& late = late_controls[slot];
    // A parting the player has heard of is over.
    if (deliveries[slot].newest_heard_by(clock_value()) >= late.told) late.parted_from = INT_MAX;
    late.parted_from = std::min(late.parted_from, stamp);
    late.told = clock_value();
    late.echo = true;
    CNetworkAction& e = late.last;
    e = CNetworkAction();
    e.action_type = global::INPUT_ACTION;
    e.num = slot;
    put_controls(e, ship);
    e.seconds = static_cast<int16_t>(global::level.time_seconds);
    e.ticks = static_cast<uint8_t>(global::level.time_ticks);
}

void notice(int slot) {
    auto* n = new CNetworkAction();
    n->action_type = NET_CLOCK_OUT_OF_SYNC;
    n->num = slot;
    global::outgoing_actions.push_back(n);
}

void echo(const CNetworkAction& a) { global::outgoing_actions.push_back(new CNetworkAction(a)); }

void apply_input(const CNetworkAction& a, int age, CPlayer* ship) {
    CPlayerWrap& slot = global::players[a.num];
    slot.last_input = static_cast<int16_t>(age);
    if (ship->destroyed && !ship->waiting_for_spawn) return;  // the burning wreck takes no controls
    if (ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) ask_respawn(a.num, ship, clock_value() - age);
    // The echo tells the ship's state at the input's step with the host's
    // own counters, as the input found them.
    auto set_and_echo = [&] {
        apply_client_controls(*ship, a, clock_slack);
        CNetworkAction e = a;
        put_motion(e, *ship);
        put_counters(e, *ship);
        echo(e);
    };
    // A parked ship's history still holds the wreck's path: it is not rewound.
    if (ship->waiting_for_spawn)
        set_and_echo();
    else
        slot.at_past(age, set_and_echo);
}

// An input over 100 steps late: a link held it back, and others came with
// it. It acts at the step `at` steps back: its own, or the oldest its reach
// allows, or as far back as the history goes (a ship that came into play
// since). Of the late inputs of one step only the last is echoed, at the
// end of the step, stamped with the step it acted at and with where the
// ship stood then (or, for a ship waiting to spawn, its present state,
// stamped now): a client replays another player's ship from each echo, and
// its own from the echo of its own input.
void apply_late_input(const CNetworkAction& a, int age, int at, CPlayer* ship) {
    CPlayerWrap& slot = global::players[a.num];
    slot.last_input = static_cast<int16_t>(std::min(at, static_cast<int>(INT16_MAX)));
    if (ship->destroyed && !ship->waiting_for_spawn) return;
    if (ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) ask_respawn(a.num, ship, clock_value() - age);
    // The echo carries the host's own counters at the step it acted at.
    CNetworkAction taken = a;
    auto set = [&] {
        apply_client_controls(*ship, a, clock_slack);
        put_counters(taken, *ship);
    };
    if (ship->waiting_for_spawn)
        set();
    else
        slot.at_past(at, set);
    widen_reach(a.num, age);
    CLateControls& late = late_controls[a.num];
    late.echo = true;
    late.last = taken;
    int seconds = 0, ticks = 0;
    stamp_split(clock_value() - at, &seconds, &ticks);
    late.last.seconds = static_cast<int16_t>(seconds);
    late.last.ticks = static_cast<uint8_t>(ticks);
}

// A client that holds its controls only says so now and then, and the host
// echoes nothing then: its ship flies on its own machine with no word from
// the host until the controls next change, and what parts it from the
// host's copy meanwhile (a wall met a step apart, the rounding of a replay)
// grows for seconds. The host answers each such word to the owner alone
// with where its copy was at the word's stamp, as it answers an input:
// every input sent before it has come, so that state is the host's last
// word. (The controls are the ship's own: they did not change since.)
void answer_unchanged() {
    for (int s = 0; s < global::player_slots; ++s) {
        CUnchanged& u = unchanged[s];
        if (!u.waiting) continue;
        u.waiting = false;
        const CPlayer* ship = active_slot_ship(s);
        if (ship == nullptr || !remote_slot(s) || !in_play(*ship)) continue;
        const auto& history = global::players[s].past_positions;
        const int age = clock_value() - u.stamp;
        if (age < 1 || age > static_cast<int>(history.size())) continue;
        auto* e = new CNetworkAction();
        e->action_type = owner_echo;
        e->num = s;
        put_controls(*e, *ship);
        int seconds = 0, ticks = 0;
        stamp_split(u.stamp, &seconds, &ticks);
        e->seconds = static_cast<int16_t>(seconds);
        e->ticks = static_cast<uint8_t>(ticks);
        put_motion(*e, history[static_cast<std::size_t>(age - 1)]);
        global::outgoing_actions.push_back(e);
    }
}

void echo_late_inputs() {
    for (int s = 0; s < global::player_slots; ++s) {
        CLateControls& late = late_controls[s];
        CPlayer* ship = slot_ship(s);
        if (!late.echo || ship == nullptr) continue;
        late.echo = false;
        CNetworkAction e = late.last;
        const auto& history = global::players[s].past_positions;
        const int age = stamp_age(e.seconds, e.ticks);
        if (!ship->waiting_for_spawn && age >= 1 && age <= static_cast<int>(history.size())) {
            // Where the ship stood at the input's step: every input before
            // it has come, so the host will not revise that.
            put_motion(e, history[static_cast<std::size_t>(age - 1)]);
        } else {
            e.ticks = global::level.time_ticks;
            e.seconds = static_cast<int16_t>(global::level.time_seconds);
            put_motion(e, *ship);
            put_counters(e, *ship);
        }
        echo(e);
    }
}

// The trigger pulls of each slot's primary (1) and secondary (0) weapon
// that the host acted on, by their stamps, and how many steps each needed
// after the one before it.
struct CPull {
    int stamp = 0;
    int needs = 0;
};
struct CPulls {
    int weapon_type = -1;
    std::deque<CPull> recent;  // oldest first
};
CPulls pulls[global::player_slots][2];
constexpr std::size_t pulls_kept = 64;

// The steps a pull of the weapon needs after the one before it: its fire
// rate, less the most a client's clock moves. The Ion converger's release
// needs the steps its charge took to build (a charge of 100 builds in 7,
// a full one in 63), whatever its rate.
int pull_spacing(const CWeapon& w, const CNetworkAction& a) {
    if (w.primary && w.weapon_type == global::CHARGER) {
        const int heat = w.max_ammo > 0 ? 1000 / w.max_ammo : 0;
        return heat > 0 ? (a.flags + heat - 1) / heat - clock_slack : 0;
    }
    return w.firerate - clock_slack;
}

// Whether the pull `a` of the weapon comes too soon after, or too shortly
// before, a pull the host acted on. Every projectile of one pull (the
// shotgun's pellets, the two lasers) comes with its one message.
bool too_soon(const CNetworkAction& a, const CWeapon& w) {
    CPulls& p = pulls[a.num][a.primary == 1 ? 1 : 0];
    if (p.weapon_type != w.weapon_type) p = CPulls{w.weapon_type, {}};
    const int stamp = stamp_value(a.seconds, a.ticks);
    const int needs = pull_spacing(w, a);
    for (const CPull& q : p.recent)
        if (q.stamp <= stamp ? stamp - q.stamp < needs : q.stamp - stamp < q.needs) return true;
    return false;
}

void note_pull(const CNetworkAction& a, const CWeapon& w) {
    CPulls& p = pulls[a.num][a.primary == 1 ? 1 : 0];
    p.recent.push_back({stamp_value(a.seconds, a.ticks), pull_spacing(w, a)});
    if (p.recent.size() > pulls_kept) p.recent.pop_front();
}

// A client's shot or ray acts only when the host's own copy of the ship
// could have fired it: in play at its time, with a weapon of that kind,
// from within 20 units of where the ship was, and no sooner after the
// weapon's last pull than it fires. The ammunition and the heat are the
// client's to keep: the host's copy of them is not exact.
//
// A player flies its ship on its own machine and hears of the host's copy
// only through the host's words, which a bad link holds back for seconds.
// Meanwhile the two may part, and the player may fire on from a ship the
// host has seen go down, or come back elsewhere, or that flew on controls
// the host never had. A pull that fails while the player was without the
// host's news (or its game may not have taken it in yet), or from as far
// off as the lateness of its controls excuses, is dropped, and counts
// against no one; it never acts, so a client that holds back its
// acknowledgements or its datagrams gains nothing.
//
// `age` is the step the pull acts at: its stamp's, or the oldest its reach
// allows. True when the pull acts; a refused one is counted.
bool rule_on_pull(const CNetworkAction& a, int age, const CWeapon& weapon) {
    const bool ray = a.action_type == global::HITSCAN_SHOT;
    if ((weapon.bullet_type == global::HITSCAN) != ray) {
        refuse_shot(a.num, ray ? "a ray of a weapon the ship does not carry" : "a shot of a weapon the ship does not carry");
        return false;
    }
    int t = clock_value() - age;
    // A player's clock may run behind the host's (by what its stamps show,
    // and the few steps a clock reply moves it): a pull stamped that little
    // before its ship came back is one of the ship back in play, fired as
    // soon as the player had the news.
    if (!in_play_at(a.num, t))
        for (int k = 1; k <= clock_slack + std::min(clock_lag(a.num), max_future) && k < age; ++k)
            if (in_play_at(a.num, t + k)) {
                t += k;
                age -= k;
                break;
            }
    const bool unaware = news_unheard(a.num, t);
    auto fail = [&](const char* why) {
        if (!unaware) refuse_shot(a.num, why);
        return false;
    };
    if (!in_play_at(a.num, t)) return fail("a shot from a ship out of play");
    CVector there;
    if (!position_at(a.num, age, &there)) return fail("a shot from a ship out of play");
    const float off = (CVector(a.pos.x, a.pos.y) - CVector(there.x, there.y)).len();
    if (off > shot_reach) {
        const CLateControls& late = late_controls[a.num];
        const float excused = std::max(t <= late.until ? late.reach : 0.0f,
                                       late_parting * static_cast<float>(excused_lateness(a.num, age)));
        if (off <= shot_reach + excused || without_news(a.num, t)) return false;
        return fail("a shot far from its ship");
    }
    if (too_soon(a, weapon)) {
        refuse_shot(a.num, "a trigger pulled faster than its weapon fires");
        return false;
    }
    note_pull(a, weapon);
    return true;
}

void apply_shot(const CNetworkAction& a, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (!rule_on_pull(a, age, weapon)) return;
    // A shot later than 100 steps flies as from 100 steps back.
    weapon.past_shot(ship, a.pos, a.ang_pos, std::min(age, max_age));
    echo(a);
}

// A ray is traced from where the host had the shooter at the ray's step.
void apply_hitscan(const CNetworkAction& a, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (!rule_on_pull(a, age, weapon)) return;
    if (a.flags != 0) ship->primary.overheat = a.flags;
    int target = -1;
    const CVector point = weapon.past_hitscan(ship, a.ang_pos, age, &target);
    CNetworkAction e = a;
    e.action_type = target == -1 ? global::HITSCAN_SHOT_POSITION : global::HITSCAN_SHOT_PLAYER;
    e.pos = CVector(point.x, point.y);
    e.pos_alt = ship->pos;
    e.ang_pos = ship->ang_pos;
    e.target = target;
    echo(e);
}

// Once per step of the match clock: one slot's state (slots 0..15 at ticks
// 0..15), its pickups for a remote slot, and the host's own players'
// controls when they have not been sent for a while.
void periodic_sends() {
    const int t = global::level.time_ticks;
    if (valid_slot(t) && global::players[t].active) {
        syncOneForAll(t, global::players[t].last_input);
        if (remote_slot(t)) serverSend(t, NET_PICKUPS);
    }
    if (global::players[0].active && global::players[0].last_input > keepalive_steps) inputSend(0);
    if (global::splitscreen && global::players[1].active && global::players[1].last_input > keepalive_steps)
        inputSend(1);
}

void clear_lane(int s);

// Readies the step at clock value `now`; true when the clock moved on since
// the last call, which is what the periodic work waits for.
bool begin_step(int now) {
    const bool advanced = now != last_periodic_clock;
    // A new match starts its clock again: what was seen of the ships' lives is of the old one.
    if (now < last_periodic_clock) {
        for (CLife& l : lives) l = CLife{};
        for (CLateControls& l : late_controls) l = CLateControls{};
        for (int s = 0; s < global::player_slots; ++s) clear_lane(s);
        for (auto& p : pulls) p[0] = p[1] = CPulls{};
        for (CHeard& h : heard) h = CHeard{};
    }
    last_periodic_clock = now;
    return advanced;
}

// Every slot's ping, what is seen of its ship's life, and its action budget
// topped up for a step that moved the clock.
void refresh_slots(bool advanced) {
    for (int s = 1; s < global::player_slots; ++s)
        if (remote_slot(s) && global::players[s].peer != nullptr) {
            global::players[s].ping = static_cast<int16_t>(global::players[s].peer->roundTripTime);
            note_acknowledged(s, global::players[s].peer, clock_value());
        }
    for (int s = 0; s < global::player_slots; ++s) {
        if (global::players[s].active) note_life(s);
        if (advanced) action_budget[s] = std::min(action_budget[s] + actions_per_step, action_burst);
    }
}

// Applies, echoes or refuses one due action `age` steps old of a ship in
// play. Returns the ship-steps the host replayed for it, at least 1 (each
// action takes its turn).
int take_action(const CNetworkAction& a, int age, CPlayer* ship) {
    // The step it acts at, steps back: its own, or the oldest its reach allows.
    const int at = std::min(age, reach_of(a));
    if (action_budget[a.num] <= 0) {
        refusals.note(a.num, "more actions than a client sends in a step");
        return 1;
    }
    // A shot or ray that claims to be over 3 s late is too late to rule on
    // (however the link showed it): like an input the history no longer
    // reaches, it never acts.
    if (at > max_late || (a.action_type != global::INPUT_ACTION && age > max_late)) {
        refusals.note(a.num, "an action older than 300 steps");
        if (a.action_type == global::INPUT_ACTION) {
            widen_reach(a.num, age);
            if (!ship->waiting_for_spawn) note_parting(a.num, clock_value() - age, *ship);
        }
        // A request to come back is no state that goes stale: a waiting
        // ship comes back however late it came.
        if (a.action_type == global::INPUT_ACTION && ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) {
            --action_budget[a.num];
            ask_respawn(a.num, ship, clock_value() - age);
        }
        return 1;
    }
    --action_budget[a.num];
    switch (a.action_type) {
    case global::INPUT_ACTION:
        if (age > max_age)
            apply_late_input(a, age, at, ship);
        else
            apply_input(a, age, ship);
        return std::max(at, 1);
    case global::REGULAR_SHOT: apply_shot(a, at, ship); return std::max(std::min(at, max_age), 1);
    // The ray's trace rewinds the shooter and the ship it hits.
    case global::HITSCAN_SHOT: apply_hitscan(a, at, ship); return std::max(2 * at, 1);
    default: return 1;
    }
}

// The due actions of each slot that wait for their turn, in stamp order.
// The host replays at most `replay_budget` ship-steps a step for all slots
// together, taking one action of each slot in turn (round robin, from where
// the last step stopped); what the budget leaves waits for the next step.
// A slot with `lane_bound` actions waiting has the further ones dropped.
std::deque<CNetworkAction*> lanes[global::player_slots];
int next_turn = 0;
constexpr std::size_t lane_bound = 600;
CReplayFigures replay_counts;

bool earlier(const CNetworkAction* a, const CNetworkAction* b) { return ActionCompare{}(b, a); }

void clear_lane(int s) {
    for (CNetworkAction* a : lanes[s]) delete a;
    lanes[s].clear();
}

void enter_lane(CNetworkAction* a) {
    std::deque<CNetworkAction*>& lane = lanes[a->num];
    if (lane.size() >= lane_bound) {
        ++replay_counts.dropped;
        refusals.note(a->num, "more late actions than the host replays");
        delete a;
        return;
    }
    lane.insert(std::upper_bound(lane.begin(), lane.end(), a, earlier), a);
}

// Takes the waiting actions in turns until the budget of the step is spent.
void take_turns() {
    int spent = 0;
    bool any = true;
    while (any && spent < replay_budget) {
        any = false;
        for (int k = 0; k < global::player_slots && spent < replay_budget; ++k) {
            const int s = (next_turn + k) % global::player_slots;
            if (lanes[s].empty()) continue;
            any = true;
            CNetworkAction* a = lanes[s].front();
            lanes[s].pop_front();
            CPlayer* ship = active_slot_ship(s);
            if (ship != nullptr) spent += take_action(*a, stamp_age(a->seconds, a->ticks), ship);
            delete a;
            if (spent >= replay_budget) next_turn = (s + 1) % global::player_slots;
        }
    }
    replay_counts.last = spent;
    replay_counts.most = std::max(replay_counts.most, spent);
    bool waiting = false;
    for (const auto& lane : lanes) waiting = waiting || !lane.empty();
    if (waiting) ++replay_counts.waited;
}

// Takes the queued actions in stamp order up to the first one still ahead
// of the clock into their slots' turns; that one and those after it wait
// for a later step.
void take_due_actions(bool advanced) {
    while (!global::incoming_actions.empty()) {
        CNetworkAction* a = global::incoming_actions.top();
        const int age = stamp_age(a->seconds, a->ticks);
        if (age < -max_future) {
            // A clock this far ahead is no lag: one notice, and the action goes.
            notice(a->num);
            refusals.note(a->num, "an action far ahead of the clock");
            global::incoming_actions.pop();
            delete a;
            continue;
        }
        if (age < 0) {
            if (advanced) notice(a->num);
            break;
        }
        global::incoming_actions.pop();
        enter_lane(a);
    }
    take_turns();
}

}  // namespace

void restart_periodic_clock() {
    last_periodic_clock = -1;
    for (int s = 0; s < global::player_slots; ++s) clear_lane(s);
    for (auto& p : pulls) p[0] = p[1] = CPulls{};
    replay_counts = CReplayFigures{};
    for (int& b : action_budget) b = action_burst;
    for (uint64_t& n : shots_refused) n = 0;
    for (CLife& l : lives) l = CLife{};
    for (CLateControls& l : late_controls) l = CLateControls{};
    for (CHeard& h : heard) h = CHeard{};
    for (CUnchanged& u : unchanged) u = CUnchanged{};
    for (CDelivery& d : deliveries) d.reset();
    for (bool& r : respawn_asked) r = false;
}

void note_unchanged(int slot, int stamp) {
    if (!valid_slot(slot)) return;
    unchanged[slot].stamp = stamp;
    unchanged[slot].waiting = true;
}

uint64_t refused_shots(int slot) { return valid_slot(slot) ? shots_refused[slot] : 0; }

CReplayFigures replay_figures() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CReplayFigures f = replay_counts;
    f.waiting = 0;
    for (const auto& lane : lanes) f.waiting += lane.size();
    return f;
}

void note_heard(int slot, int stamp) {
    if (!valid_slot(slot)) return;
    CHeard& h = heard[slot];
    const int now = clock_value();
    // A new match starts its clock again.
    if (now < h.last) h = CHeard{};
    if (stamp != unstamped) {
        h.leads.emplace_back(now, stamp - now);
        while (h.leads.front().first < now - offset_window) h.leads.pop_front();
    }
    if (now == h.last) {
        h.marks.back().newest = std::max(h.marks.back().newest, stamp);
        return;
    }
    if (h.last != INT_MIN) h.quiet += now - h.last - 1;
    h.last = now;
    h.marks.push_back({now, h.quiet, stamp});
    while (h.marks.size() > 1 && h.marks[1].clock <= now - heard_window) h.marks.pop_front();
}

void drop_slot_actions(int s) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (valid_slot(s)) {
        // A new occupant starts with a full share of its own.
        action_budget[s] = action_burst;
        respawn_asked[s] = false;
        heard[s] = CHeard{};
        unchanged[s] = CUnchanged{};
        late_controls[s] = CLateControls{};
        deliveries[s].reset();
        clear_lane(s);
        pulls[s][0] = pulls[s][1] = CPulls{};
    }
    global::incoming_actions.drop(s);
    auto& out = global::outgoing_actions;
    for (auto i = out.begin(); i != out.end();) {
        if ((*i)->num == s) {
            delete *i;
            i = out.erase(i);
        } else {
            ++i;
        }
    }
}

void processIncomingActions() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up) return;
    talk_step();
    const int now = clock_value();
    const bool advanced = begin_step(now);
    refresh_slots(advanced);
    take_due_actions(advanced);
    respawn_when_due();

    // What the actions did to the ships' lives happened at this step.
    for (int s = 0; s < global::player_slots; ++s)
        if (global::players[s].active) note_life(s);
    echo_late_inputs();
    answer_unchanged();
    for (CLateControls& late : late_controls)
        if (now > late.until) late.reach = 0.0f;

    if (advanced) periodic_sends();
    // The echoes leave now rather than when the server thread next wakes
    // (up to 50 ms later when no traffic comes in).
    processOutgoingActions();
    refusals.flush();
}

}  // namespace CNetplay
