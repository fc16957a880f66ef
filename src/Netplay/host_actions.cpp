// The host's processing of its clients' timed actions: late inputs, shots
// and rays are applied where the ship stood when they happened, and echoed
// to every client; the periodic state and the host's keepalives go out once
// per step of the match clock.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/slot_record.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

// The clock value of the last step that ran the periodic work; the match
// clock stands still on the winner screen, and nothing periodic runs then.
int last_periodic_clock = -1;

using trust::actions_per_step;
using trust::late_parting;
using trust::max_future;
using trust::max_late;
using trust::news_slack;
using trust::shot_reach;
// An input older than this is a late one: a link held it back, and others
// came with it (see apply_late_input).
constexpr int max_age = trust::base_reach;
// The most a client's clock moves at once.
constexpr int clock_slack = trust::clock_move;
// Steps without an input after which the host resends its own players'.
constexpr int keepalive_steps = 20;

// A slot whose input came later than its reach (or from before a respawn):
// the host's copy of the ship took those controls late (at the oldest step
// the reach allows) and flies apart from the client's until the client has
// the echo; a link that held a datagram back for seconds does that.
// Meanwhile, for three seconds, a shot of the slot that starts off the ship
// by up to 1.2 units for every step its controls came late (two ships part
// no faster) is not held against the player. It is never launched: a shot
// flies only from within 20 units of the host's copy. (A fresh shot from
// 100 units off, from a slot whose controls come in time and who hears the
// host in time, is refused and counted.)
//
// Lateness is only the client's word, so it counts no further than the
// silences the host heard since: a link that holds one datagram back holds
// back everything behind it on the one reliable channel, and nothing is
// heard from the slot meanwhile. A client that sends all along and stamps
// its actions seconds back is excused nothing.
//
// How far the slot's clock runs from the host's: a player's stamps count
// its own steps from the clock the host last told it, and either side may
// fall behind the wall clock on a busy machine. Each timed message shows
// it: its stamp less the host's clock at its arrival is the player's lead
// less the steps of the trip (the slot record keeps these).

// The most the slot's stamps ran ahead of the host's clock at their arrival
// lately (negative: behind it), or nothing when none came.
std::optional<int> stamp_lead(int slot) {
    std::optional<int> most;
    for (const auto& [clock, lead] : slot_records[slot].heard.leads) most = std::max(most.value_or(INT_MIN), lead);
    return most;
}

// How far ahead of the host's clock the slot's clock runs, as far as the
// host can tell: its stamps' lead and the trip's steps (the host's word
// reached the player by the host's clock `t`, so by the player's clock `t`
// plus this at most), but never more than the host's own reckoning allows
// (stamps from the future gain nothing).
int clock_lead(int slot) {
    const int trip = std::max<int>(global::players[slot].ping, 0) / 20;
    return std::clamp(stamp_lead(slot).value_or(0) + trip, 0, lead_cap(slot));
}

// How far behind the host's clock the slot's stamps arrive at least: the
// trip and the steps the player's clock runs behind.
int clock_lag(int slot) { return std::clamp(-stamp_lead(slot).value_or(0), 0, max_late); }

// The host's clock value when the player's clock showed `t`, at the
// latest: the newest of the host's words the player may have had by then is
// the newest it had taken in by this.
int latest_host_clock(int slot, int t) { return t - clock_lead(slot); }

// How late, beyond the step `cut` it acted at, the slot's action `age`
// steps old may count as having come. Held up on the one reliable channel,
// it was heard only after the steps the host heard nothing from the slot
// since the action was sent: no later than that.
int excused_lateness(int slot, int age, int cut) {
    const CHeard& h = slot_records[slot].heard;
    const int sent = clock_value() - age;
    long before = 0;
    for (const CHeardMark& m : h.marks) {
        if (m.clock > sent) break;
        before = m.quiet;
    }
    if (!h.marks.empty() && h.marks.front().clock > sent) before = h.marks.front().quiet;
    return std::clamp(age - std::max(cut, 1), 0, static_cast<int>(std::min<long>(h.quiet - before, INT_MAX)));
}

// The slot's round trip in steps, as ENet measured it last.
int round_trip_steps(int slot) { return std::max<int>(global::players[slot].ping, 0) / 10; }

// How far back the action `a` may act: 100 steps and half the round trip
// the host measures, 150 at most (a client that holds back its
// acknowledgements raises its round trip, so the 150 is the bound), and
// the steps it waited here for its turn. Nothing the client stamps or holds
// back reaches further: a lag switch gains no older step.
int reach_of(const CNetworkAction& a) {
    const int now = clock_value();
    const int arrived = a.arrived == INT_MIN ? now : std::min(a.arrived, now);
    return std::min(trust::base_reach + round_trip_steps(a.num) / 2, trust::max_reach) + (now - arrived);
}

void widen_reach(int slot, int age, int cut) {
    CLateControls& late = slot_records[slot].late;
    late.reach = std::max(late.reach, late_parting * static_cast<float>(excused_lateness(slot, age, cut)));
    late.until = clock_value() + trust::late_excuse_steps;
}


// When each slot's ship came into play and went out of it, as the host saw
// it at the end of its steps: newest first, a few changes back.

bool in_play(const CPlayer& ship) { return !ship.destroyed && !ship.waiting_for_spawn; }

void note_life(int slot) {
    const CPlayer* ship = slot_ship(slot);
    CLife& life = slot_records[slot].life;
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
using trust::take_in_steps;
bool heard_of(int slot, int c, int t, int margin = clock_slack) {
    return slot_records[slot].delivery.newest_heard_by(latest_host_clock(slot, t) - margin) > c;
}

// Whether the slot's ship was in play at the host's clock `t`, as the host
// saw it at the end of its steps.
bool in_play_at(int slot, int t) {
    const std::deque<CLifeChange>& changes = slot_records[slot].life.changes;
    for (const CLifeChange& c : changes)
        if (c.clock <= t) return c.in_play;
    // Before every change seen: the opposite of the oldest one.
    return !changes.empty() && !changes.back().in_play;
}

// Where the host had the slot's ship `age` steps ago; false when its
// history does not reach that far (the ship was not in play then).
bool position_at(int slot, int age, CVector* at) {
    const CPlayer* ship = slot_ship(slot);
    const CLife& life = slot_records[slot].life;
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

// The slot's records of its primary's heat and charge, started afresh for
// a primary they are not of.
CSlotRecord& fire_records(int slot, const CWeapon& primary) {
    CSlotRecord& r = slot_records[slot];
    if (r.fire_weapon != primary.weapon_type) {
        r.fire_weapon = primary.weapon_type;
        r.heat = primary.weapon_type == global::CHARGER ? CHeatRecord{} : CHeatRecord(primary);
        r.charge = CChargeRecord(primary);
    }
    return r;
}

// A waiting ship comes back on a spawn point (the clients learn of it).
// `fire_held`: its player holds the trigger as it comes back (a request to
// come back is a press). A new life starts with a cold primary; an Ion
// converger charges from the player's own return on, which its game takes
// in once it hears of it, trigger held or not, with no further word.
void respawn_now(int slot, CPlayer* ship, bool fire_held) {
    global::level.respawn_player(ship);
    ship->waiting_for_spawn = false;
    global::players[slot].past_positions.clear();
    slot_records[slot].fire_weapon = -1;
    note_life(slot);
    if (ship->primary.weapon_type == global::CHARGER)
        fire_records(slot, ship->primary).charge.came_back(clock_value(), fire_held);
}

// The latest stamp by which the player's game took in the return of its
// ship into play (INT_MAX: not known yet, or the ship never went out): when
// the host had the acknowledgement of the word of it, by a clock as far
// ahead as the reckoning allows, and the steps its game may take.
int back_by(int slot) {
    const std::deque<CLifeChange>& changes = slot_records[slot].life.changes;
    if (changes.empty() || !changes.front().in_play || changes.front().clock <= INT_MIN / 2) return INT_MAX;
    const int heard = slot_records[slot].delivery.heard_at(changes.front().clock);
    return heard == INT_MAX ? INT_MAX : heard + lead_cap(slot) + take_in_steps;
}

// The Ion converger's trigger, as each input of its player says, builds its
// charge in the host's record from the input's stamp: also when the ship
// has gone down since, for a ray stamped before its end may still come.
// (A ship that comes back starts its record afresh.)
void note_trigger(const CNetworkAction& a, int stamp, const CPlayer& ship) {
    if (ship.primary.weapon_type != global::CHARGER) return;
    CChargeRecord& charge = fire_records(a.num, ship.primary).charge;
    if ((a.flags & BIT_PRIMARY) != 0)
        charge.press(stamp);
    else
        charge.release(stamp);
}

// Requests to come back that wait for the end of their ship's countdown.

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
using trust::news_taken_in;

void ask_respawn(int slot, CPlayer* ship, int stamp) {
    const std::deque<CLifeChange>& changes = slot_records[slot].life.changes;
    if (!changes.empty() && !changes.front().in_play &&
        slot_records[slot].delivery.newest_heard_by(stamp - news_taken_in) < changes.front().clock)
        return;
    if (ship->counter > 0) {
        slot_records[slot].respawn_asked = true;
        return;
    }
    slot_records[slot].respawn_asked = false;
    respawn_now(slot, ship, true);
}

// Brings back the waiting ships whose request waited for their countdown.
void respawn_when_due() {
    for (int s = 0; s < global::player_slots; ++s) {
        if (!slot_records[s].respawn_asked) continue;
        CPlayer* ship = active_slot_ship(s);
        if (ship == nullptr || !ship->waiting_for_spawn) {
            slot_records[s].respawn_asked = false;
        } else if (ship->counter == 0) {
            slot_records[s].respawn_asked = false;
            respawn_now(s, ship, ship->attacking_primary);
        }
    }
}

void refuse_shot(int slot, const char* why) {
    ++slot_records[slot].shots_refused;
    refusals.note(slot, why);
}

// Whether the slot's player had gone, at the clock value `t`, without news
// from the host for longer than a round trip and a little slack explain
// (see delivery.hpp). Its ship flew on its own meanwhile.
bool without_news(int slot, int t) {
    const int round_trip = std::max<int>(global::players[slot].ping, 0) / 10;
    const int host_t = latest_host_clock(slot, t);
    return host_t - slot_records[slot].delivery.newest_heard_by(host_t) > round_trip + news_slack;
}

// Whether the player could not know yet, at the clock value `t`, that the
// host's copy of its ship was not its own: the last change of the ship's
// life before then (it went down, or came back elsewhere), or the controls
// the host never had. The host's word of it had not reached the player, or
// its game may not have taken it in yet.
bool news_unheard(int slot, int t) {
    const int newest = slot_records[slot].delivery.newest_heard_by(latest_host_clock(slot, t));
    const CLateControls& late = slot_records[slot].late;
    if (t >= late.parted_from && newest < late.told) return true;
    for (const CLifeChange& c : slot_records[slot].life.changes) {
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
    CLateControls& late = slot_records[slot].late;
    // A parting the player has heard of is over.
    if (slot_records[slot].delivery.newest_heard_by(clock_value()) >= late.told) late.parted_from = INT_MAX;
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
    widen_reach(a.num, age, at);
    CLateControls& late = slot_records[a.num].late;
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
        CUnchanged& u = slot_records[s].unchanged;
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
        CLateControls& late = slot_records[s].late;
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

constexpr std::size_t pulls_kept = 64;

// The steps a pull of the weapon needs after the one before it: its fire
// rate, less the most a client's clock moves. The Ion converger's release
// needs the steps its charge took to build (10 a held step: a charge of
// 100 builds in 10, a full one in 100), whatever its rate.
int pull_spacing(const CWeapon& w, const CNetworkAction& a) {
    if (w.primary && w.weapon_type == global::CHARGER) {
        constexpr int per_step = trust::charge_per_step;
        return std::max((a.flags + per_step - 1) / per_step - clock_slack, 0);
    }
    return w.firerate - clock_slack;
}

// Whether the pull `a` of the weapon comes too soon after, or too shortly
// before, a pull the host acted on; or whether the pulls the host acted on
// with stamps inside some window of W steps around it, it among them, number
// more than (W + m) / firerate + 1, m being the most the player's clock may
// have moved inside the window (so a batch of pulls, each spaced right from
// its neighbours by a clock that moved, cannot beat the rate either). A
// reply that set the player's clock whole starts the count afresh: a pull
// stamped back before the pulls noted, coming after such a reply, is of the
// new clock. Every projectile of one pull (the shotgun's pellets, the two
// lasers) comes with its one message. The Ion converger's charge bounds its
// rays, not this count.
// too_soon's answer for a batch too many for the rate where the host's
// replies moved the player's clock inside the window.
constexpr const char* moved_clock = "pulls too many for the rate across a clock reply";

const char* too_soon(const CNetworkAction& a, const CWeapon& w) {
    CPulls& p = slot_records[a.num].pulls[a.primary == 1 ? 1 : 0];
    if (p.weapon_type != w.weapon_type) p = CPulls{w.weapon_type, {}};
    const int stamp = stamp_value(a.seconds, a.ticks);
    const int needs = pull_spacing(w, a);
    if (!p.recent.empty()) {
        int newest = INT_MIN;
        for (const CPull& q : p.recent) newest = std::max(newest, q.stamp);
        const int since = p.recent.back().arrived - round_trip_steps(a.num) - clock_slack;
        if (stamp < newest - clock_slack && told_whole_since(a.num, since)) {
            p.recent.clear();
            if (w.primary) slot_records[a.num].heat.reset();
        }
    }
    const bool counted = !(w.primary && w.weapon_type == global::CHARGER);
    const int rate = std::max(w.firerate, 1);
    for (const CPull& q : p.recent) {
        const int lo = std::min(q.stamp, stamp);
        const int hi = std::max(q.stamp, stamp);
        if (hi - lo > trust::max_reach) continue;
        const int moved = clock_moved_between(a.num, lo, hi);
        if (q.stamp <= stamp ? stamp - q.stamp < needs : q.stamp - stamp < q.needs)
            return "a trigger pulled faster than its weapon fires";
        if (!counted) continue;
        int inside = 1;
        for (const CPull& r : p.recent) inside += r.stamp >= lo && r.stamp <= hi;
        // Where a reply moved the player's clock inside the window, the
        // pull never acts but is not held against the player.
        if (inside > (hi - lo + moved) / rate + 1) return moved > 0 ? moved_clock : "more pulls in a while than its weapon fires";
    }
    return nullptr;
}

void note_pull(const CNetworkAction& a, const CWeapon& w) {
    CPulls& p = slot_records[a.num].pulls[a.primary == 1 ? 1 : 0];
    p.recent.push_back({stamp_value(a.seconds, a.ticks), pull_spacing(w, a), a.arrived == INT_MIN ? clock_value() : a.arrived});
    if (p.recent.size() > pulls_kept) p.recent.pop_front();
}

// How far, in radians, the heading `ang` lies outside what the host's copy
// of the slot's ship turned through from `at + clock_slack` to
// `at - clock_slack` steps back (the few steps the player's clock may have
// moved), compared modulo a whole turn: 0 within it.
float turned_off(int slot, int at, float ang) {
    const CPlayer* ship = slot_ship(slot);
    const auto& history = global::players[slot].past_positions;
    const int n = static_cast<int>(history.size());
    auto heading = [&](int k) { return k <= 0 || n == 0 ? ship->get_ang_pos() : history[static_cast<std::size_t>(std::min(k, n) - 1)].ang; };
    // Headings unwrapped from the oldest step of the window on.
    const float first = heading(at + clock_slack);
    float prev = first, unwrapped = 0.0f, lo = 0.0f, hi = 0.0f;
    for (int k = at + clock_slack - 1; k >= std::max(at - clock_slack, 0); --k) {
        const float h = heading(k);
        unwrapped += std::remainder(h - prev, full_turn);
        prev = h;
        lo = std::min(lo, unwrapped);
        hi = std::max(hi, unwrapped);
    }
    if (hi - lo >= full_turn) return 0.0f;
    const float off = std::remainder(ang - first, full_turn);
    // The window's span may straddle the half turn: try the shot's heading a turn either way.
    float least = full_turn;
    for (const float d : {off, off + full_turn, off - full_turn})
        least = std::min(least, d < lo ? lo - d : d > hi ? d - hi : 0.0f);
    return least;
}

// What came of a pull: it acts, it is refused (counted against the
// player), or it is dropped without counting, for `why`.
struct CRuling {
    enum Kind { acts, refused, dropped } kind;
    CDrop why = CDrop::cut;
};

// A client's shot or ray acts only when the host's own copy of the ship
// could have fired it: in play at its stamp, with a weapon of that kind,
// from within 20 units of where the ship was, headed as the ship was, no
// sooner after the weapon's last pulls than it fires, and with a round
// left in a secondary.
//
// A player flies its ship on its own machine and hears of the host's copy
// only through the host's words, which a bad link holds back for seconds.
// Meanwhile the two may part, and the player may fire on from a ship the
// host has seen go down, or come back elsewhere, or that flew on controls
// the host never had. A pull that fails while the player was without the
// host's news (or its game may not have taken it in yet), or from as far
// off as the lateness of its controls excuses, or that the reach cut off,
// is dropped, and counts against no one; it never acts, so a client that
// holds back its acknowledgements or its datagrams gains nothing.
//
// Life is judged at the stamp: by the host's reckoning of the player's
// clock, the stamp stands for the host's clock `lead_cap` steps before it
// at the earliest; a pull stamped after its ship's end by that never acts.
// One stamped while the ship was in play is never counted for its ship
// being gone by the time it is ruled on.
//
// `at` is the step the pull acts at, steps back: its stamp's (`age`), or
// the oldest its reach allows. Says what came of the pull; a refused one is
// counted.
CRuling rule_on_pull(const CNetworkAction& a, int at, int age, const CWeapon& weapon, const CPlayer& ship) {
    const int slot = a.num;
    const bool cut = age > at;
    const bool ray = a.action_type == global::HITSCAN_SHOT;
    auto drop = [](CDrop why) { return CRuling{CRuling::dropped, why}; };
    auto refuse = [&](const char* why) {
        refuse_shot(slot, why);
        return CRuling{CRuling::refused};
    };
    if ((weapon.bullet_type == global::HITSCAN) != ray) {
        if (cut) return drop(CDrop::cut);
        return refuse(ray ? "a ray of a weapon the ship does not carry" : "a shot of a weapon the ship does not carry");
    }
    const int now = clock_value();
    const int stamp = now - age;
    int t = now - at;
    // What the player's clock may have moved over the heat's span (a lock
    // cycle), or since the converger's charge or lock began to build. The
    // Ion converger's record takes in every ray whose charge it allows,
    // whatever else comes of the ray: the player's weapon went off with it,
    // and a record left charged would go off full on its own ahead of the
    // weapon, and lock.
    const bool converger = weapon.primary && weapon.weapon_type == global::CHARGER;
    const int span_from = converger ? std::max(fire_records(slot, weapon).charge.charging_since(), stamp - trust::lock_cycle)
                                    : stamp - trust::lock_cycle;
    const int replies = weapon.primary ? clock_moved_between(slot, span_from, stamp) : 0;
    const int moved = clock_slack + replies;
    const bool charge_allowed = !converger || fire_records(slot, weapon).charge.ray(stamp, a.flags, moved, back_by(slot));
    // The host's clock the stamp stands for at the earliest. A player's
    // clock may also run behind the host's (by what its stamps show, and the
    // few steps a clock reply moves it): a pull stamped that little before
    // its ship came back is one of the ship back in play, fired as soon as
    // the player had the news.
    const int earliest = stamp - lead_cap(slot);
    bool alive = in_play_at(slot, earliest);
    if (!alive) {
        const int window = lead_cap(slot) + clock_slack + std::min(clock_lag(slot), max_future);
        for (int k = 1; k <= window && earliest + k <= now; ++k)
            if (in_play_at(slot, earliest + k)) {
                alive = true;
                t = std::max(t, earliest + k);
                at = now - t;
                break;
            }
    }
    const bool unheard = news_unheard(slot, stamp);
    // A failure the player could not have known better of is dropped.
    auto fail = [&](const char* why, CDrop unaware) {
        if (cut) return drop(CDrop::cut);
        if (unheard) return drop(unaware);
        return refuse(why);
    };
    if (!alive) return fail("a shot from a ship out of play", CDrop::unheard_end);
    // Where the copies of the ship may have parted, a shot from off the
    // host's copy or headed otherwise is not held against the player: the
    // reach cut off its controls lately, or the player was without the
    // host's news.
    const CLateControls& late = slot_records[slot].late;
    const float excused = std::max(t <= late.until ? late.reach : 0.0f,
                                   late_parting * static_cast<float>(excused_lateness(slot, age, at)));
    const bool newsless = without_news(slot, stamp);
    const CDrop parting = cut ? CDrop::cut : excused > 0.0f ? CDrop::late_controls : CDrop::parted;
    CVector there;
    if (!position_at(slot, at, &there)) return drop(parting);
    const float off = (CVector(a.pos.x, a.pos.y) - CVector(there.x, there.y)).len();
    if (off > shot_reach) {
        if (off <= shot_reach + excused || newsless) return drop(parting);
        return fail("a shot far from its ship", parting);
    }
    // A heading a little off (the copies' spins parted in a collision the
    // two took apart) never acts; one far off is held against the player.
    if (const float off_heading = turned_off(slot, at, a.ang_pos); off_heading > trust::aim_margin) {
        if (excused > 0.0f || newsless || off_heading <= trust::aim_parting) return drop(parting);
        return fail("a shot headed otherwise than its ship", parting);
    }
    if (const char* why = too_soon(a, weapon)) {
        if (cut) return drop(CDrop::cut);
        if (why == moved_clock) return drop(CDrop::moved_clock);
        return refuse(why);
    }
    // Rounds as the host's copy has them when it rules: what the spawn gave,
    // what the copy picked up since, less the shots it took.
    if (!weapon.primary && ship.secondary.ammo <= 0) return fail("a shot of a secondary without rounds", parting);
    // Heat and charge as the host's own record has them, by the stamps of
    // the pulls it took and of the converger's trigger, allowing for what
    // the player's clock may have moved meanwhile.
    // Where the host's replies moved the player's clock meanwhile, the
    // record's steps and the player's may part by more than it allows: a
    // pull it refuses then never acts, but is not held against the player.
    if (weapon.primary) {
        CSlotRecord& r = fire_records(slot, weapon);
        auto beyond = [&](const char* why) { return replies == 0 ? fail(why, parting) : drop(cut ? CDrop::cut : CDrop::moved_clock); };
        if (weapon.weapon_type == global::CHARGER) {
            // No converger holds more than a full charge, nor lets go of less
            // than any release discharges, however its clock moved.
            if (a.flags < CChargeRecord::least_ray || a.flags > trust::full_discharge)
                return fail("a ray of a charge its weapon did not build", parting);
            if (!charge_allowed) return beyond("a ray of a charge its weapon did not build");
        } else if (!r.heat.pull(stamp, moved)) {
            return beyond("a trigger pulled while its weapon is locked");
        }
    }
    note_pull(a, weapon);
    return {CRuling::acts};
}

// Rules on the pull and counts what came of it.
bool pull_acts(const CNetworkAction& a, int at, int age, const CWeapon& weapon, const CPlayer& ship) {
    CSlotRecord& r = slot_records[a.num];
    const CRuling ruling = rule_on_pull(a, at, age, weapon, ship);
    if (ruling.kind == CRuling::acts) ++r.pulls_acted;
    if (ruling.kind == CRuling::dropped) r.drop_pull(ruling.why);
    return ruling.kind == CRuling::acts;
}

void apply_shot(const CNetworkAction& a, int at, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (!pull_acts(a, at, age, weapon, *ship)) return;
    weapon.past_shot(ship, a.pos, a.ang_pos, at);
    echo(a);
}

// A ray is traced from where the host had the shooter at the ray's step.
// The converger's charge makes its damage (a twentieth of it): never more
// than a full charge's.
void apply_hitscan(const CNetworkAction& a, int at, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (!pull_acts(a, at, age, weapon, *ship)) return;
    if (a.flags != 0) ship->primary.overheat = CChargeRecord::acting(a.flags);
    int target = -1;
    const CVector point = weapon.past_hitscan(ship, a.ang_pos, at, &target);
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

// Readies the step at clock value `now`; true when the clock moved on since
// the last call, which is what the periodic work waits for.
bool begin_step(int now) {
    const bool advanced = now != last_periodic_clock;
    // A new match starts its clock again: what was recorded is of the old one.
    if (now < last_periodic_clock)
        for (CSlotRecord& r : slot_records) r.new_match();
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
        reckon_step(s);
        if (global::players[s].active) note_life(s);
        if (advanced) slot_records[s].action_budget = std::min(slot_records[s].action_budget + actions_per_step, trust::action_burst);
    }
}

// Applies, echoes or refuses one due action `age` steps old of a ship in
// play. Returns the ship-steps the host replayed for it, at least 1 (each
// action takes its turn).
int take_action(const CNetworkAction& a, int age, CPlayer* ship) {
    // The step it acts at, steps back: its own, or the oldest its reach allows.
    const int at = std::min(age, reach_of(a));
    CSlotRecord& record = slot_records[a.num];
    const bool pull = a.action_type == global::REGULAR_SHOT || a.action_type == global::HITSCAN_SHOT;
    if (record.action_budget <= 0) {
        refusals.note(a.num, "more actions than a client sends in a step");
        if (pull) record.drop_pull(CDrop::crowded);
        return 1;
    }
    // A shot or ray that claims to be over 3 s late is too late to rule on:
    // the host's records no longer reach its stamp, and it never acts. An
    // input acts at the oldest step the reach allows, however late.
    if (at > max_late || (a.action_type != global::INPUT_ACTION && age > max_late)) {
        refusals.note(a.num, "an action older than 300 steps");
        // The trigger it tells of was the player's all the same.
        if (a.action_type == global::INPUT_ACTION) note_trigger(a, clock_value() - age, *ship);
        if (pull) record.drop_pull(CDrop::cut);
        if (a.action_type == global::INPUT_ACTION) {
            widen_reach(a.num, age, at);
            if (!ship->waiting_for_spawn) note_parting(a.num, clock_value() - age, *ship);
        }
        // A request to come back is no state that goes stale: a waiting
        // ship comes back however late it came.
        if (a.action_type == global::INPUT_ACTION && ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) {
            --slot_records[a.num].action_budget;
            ask_respawn(a.num, ship, clock_value() - age);
        }
        return 1;
    }
    --slot_records[a.num].action_budget;
    switch (a.action_type) {
    case global::INPUT_ACTION:
        note_trigger(a, clock_value() - age, *ship);
        if (age > max_age)
            apply_late_input(a, age, at, ship);
        else
            apply_input(a, age, ship);
        return std::max(at, 1);
    case global::REGULAR_SHOT: apply_shot(a, at, age, ship); return std::max(at, 1);
    // The ray's trace rewinds the shooter and the ship it hits.
    case global::HITSCAN_SHOT: apply_hitscan(a, at, age, ship); return std::max(2 * at, 1);
    default: return 1;
    }
}

// The due actions of each slot that wait for their turn, in stamp order.
// The host replays at most `replay_budget` ship-steps a step for all slots
// together, taking one action of each slot in turn (round robin, from where
// the last step stopped); what the budget leaves waits for the next step.
// A slot with `lane_bound` actions waiting has the further ones dropped.
int next_turn = 0;
constexpr std::size_t lane_bound = 600;
CReplayFigures replay_counts;

bool earlier(const CNetworkAction* a, const std::unique_ptr<CNetworkAction>& b) { return ActionCompare{}(b.get(), a); }

void enter_lane(CNetworkAction* a) {
    std::unique_ptr<CNetworkAction> owned(a);
    auto& lane = slot_records[a->num].lane;
    if (lane.size() >= lane_bound) {
        ++replay_counts.dropped;
        refusals.note(a->num, "more late actions than the host replays");
        return;
    }
    lane.insert(std::upper_bound(lane.begin(), lane.end(), a, earlier), std::move(owned));
}

// Takes the waiting actions in turns until the budget of the step is spent.
void take_turns() {
    int spent = 0;
    bool any = true;
    while (any && spent < replay_budget) {
        any = false;
        for (int k = 0; k < global::player_slots && spent < replay_budget; ++k) {
            const int s = (next_turn + k) % global::player_slots;
            auto& lane = slot_records[s].lane;
            if (lane.empty()) continue;
            any = true;
            const std::unique_ptr<CNetworkAction> a = std::move(lane.front());
            lane.pop_front();
            CPlayer* ship = active_slot_ship(s);
            if (ship != nullptr) spent += take_action(*a, stamp_age(a->seconds, a->ticks), ship);
            if (spent >= replay_budget) next_turn = (s + 1) % global::player_slots;
        }
    }
    replay_counts.last = spent;
    replay_counts.most = std::max(replay_counts.most, spent);
    bool waiting = false;
    for (const CSlotRecord& r : slot_records) waiting = waiting || !r.lane.empty();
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
    replay_counts = CReplayFigures{};
    for (CSlotRecord& r : slot_records) r.new_occupant();
}

void note_unchanged(int slot, int stamp) {
    if (!valid_slot(slot)) return;
    slot_records[slot].unchanged.stamp = stamp;
    slot_records[slot].unchanged.waiting = true;
}

uint64_t refused_shots(int slot) { return valid_slot(slot) ? slot_records[slot].shots_refused : 0; }

CPullFigures pull_figures(int slot) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!valid_slot(slot)) return {};
    const CSlotRecord& r = slot_records[slot];
    auto dropped = [&](CDrop why) { return r.pulls_dropped[static_cast<int>(why)]; };
    CPullFigures f{r.pulls_acted, r.shots_refused, 0, dropped(CDrop::cut), dropped(CDrop::late_controls),
                   dropped(CDrop::unheard_end), dropped(CDrop::parted), dropped(CDrop::moved_clock), dropped(CDrop::crowded)};
    f.dropped = f.cut + f.late_controls + f.unheard_end + f.parted + f.moved_clock + f.crowded;
    return f;
}

CReplayFigures replay_figures() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    CReplayFigures f = replay_counts;
    f.waiting = 0;
    for (const CSlotRecord& r : slot_records) f.waiting += r.lane.size();
    return f;
}

void note_heard(int slot, int stamp) {
    if (!valid_slot(slot)) return;
    CHeard& h = slot_records[slot].heard;
    const int now = clock_value();
    // A new match starts its clock again.
    if (now < h.last) h = CHeard{};
    if (stamp != unstamped) {
        h.leads.emplace_back(now, stamp - now);
        while (h.leads.front().first < now - trust::offset_window) h.leads.pop_front();
    }
    if (now == h.last) {
        h.marks.back().newest = std::max(h.marks.back().newest, stamp);
        return;
    }
    if (h.last != INT_MIN) h.quiet += now - h.last - 1;
    h.last = now;
    h.marks.push_back({now, h.quiet, stamp});
    while (h.marks.size() > 1 && h.marks[1].clock <= now - trust::heard_window) h.marks.pop_front();
}

void drop_slot_actions(int s) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    // A new occupant starts afresh, with a full share of its own.
    if (valid_slot(s)) slot_records[s].new_occupant();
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
    for (CSlotRecord& r : slot_records)
        if (now > r.late.until) r.late.reach = 0.0f;

    if (advanced) periodic_sends();
    // The echoes leave now rather than when the server thread next wakes
    // (up to 50 ms later when no traffic comes in).
    processOutgoingActions();
    refusals.flush();
}

}  // namespace CNetplay
