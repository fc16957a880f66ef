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
#include "Netplay/host_controls.hpp"
#include "Netplay/host_lives.hpp"
#include "Netplay/slot_record.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/pull_ruling.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/refusals.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

// The clock value of the last step that ran the periodic work; the match
// clock stands still on the winner screen, and nothing periodic runs then.
int last_periodic_clock = -1;

using trust::actions_per_step;
using trust::max_future;
using trust::max_late;
// An input older than this is a late one: a link held it back, and others
// came with it (see apply_late_input).
constexpr int max_age = trust::base_reach;
// The most a client's clock moves at once.
constexpr int clock_slack = trust::clock_move;
using trust::keepalive_steps;

// How far back the action `a` may act: 100 steps and half the round trip
// the host measures, 150 at most (a client that holds back its
// acknowledgements raises its round trip, so the 150 is the bound), and
// the steps it waited here for its turn. Nothing the client stamps or holds
// back reaches further: a lag switch gains no older step.
int reach_of(const CNetworkAction& a) {
    return std::min(trust::base_reach + round_trip_steps(a.num) / 2, trust::max_reach) + (clock_value() - came_at(a));
}

// The Ion converger's trigger, as each input of its player says, builds its
// charge in the host's record from the input's stamp: also when the ship
// has gone down since, for a ray stamped before its end may still come.
// (A ship that comes back starts its record afresh.)
void note_trigger(const CNetworkAction& a, int stamp, const CPlayer& ship) {
    if (ship.primary.weapon_type != global::CHARGER) return;
    CChargeRecord& charge = slot_records[a.num].fire_records(ship.primary).charge;
    if ((a.flags & BIT_PRIMARY) != 0)
        charge.press(stamp);
    else
        charge.release(stamp);
}

void notice(int slot) {
    auto* n = new CNetworkAction();
    n->action_type = NET_CLOCK_OUT_OF_SYNC;
    n->num = slot;
    global::outgoing_actions.push_back(n);
}

// What an input stamped `stamp` tells the host besides its keys, whichever
// way it is taken: the trigger as its player held it; that the host's copy
// of the ship flew without it (it comes too late to act at all, or
// `acts` at its step while the ship has gone out of play); and, for a
// waiting ship, a request to come back (no state that goes stale: a
// waiting ship comes back however late it came).
void take_in_word(const CNetworkAction& a, int stamp, CPlayer* ship, bool acts) {
    note_trigger(a, stamp, *ship);
    if (acts)
        slot_records[a.num].note_unreplayed(stamp, *ship);
    else if (!ship->waiting_for_spawn)
        note_parting(a.num, stamp, *ship);
    if (ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) ask_respawn(a.num, ship, stamp);
}

// Whether what the weapon fires blasts every ship near where it goes off,
// its own shooter's included: a rocket or mine set off beside the ship, a
// disc or a positron charge. The player's game fired a dropped one and it
// went off there, and may have pushed the player's copy of the ship where
// the host's copy stayed.
bool blasts_beside(const CWeapon& w) {
    return w.bullet_type == global::ROCKET || w.bullet_type == global::MINE || w.bullet_type == global::DISC ||
           w.bullet_type == global::POSITRON;
}

// Rules on the pull `a` of the ship's weapon, `age` steps old, that would
// act `at` steps back (its stamp's, or the oldest its reach allows), and
// books what came of it. Returns the step it acts at, steps back, when it
// acts. `walked`: the ship-steps the ruling cost beyond its own one, for
// the reckonings of the converger's record it tried the ray on.
std::optional<int> rule_on_pull(const CNetworkAction& a, int at, int age, const CWeapon& weapon, const CPlayer& ship,
                                int* walked) {
    *walked = 0;
    const int slot = a.num;
    // The weapon's kind first: the belief's records are of the weapon.
    CPullCase c{a, weapon, ship, {}};
    CRuling ruling;
    if (const CFinding f = weapon_kind(c); f.kind != CFinding::fits) {
        ruling = (age > at) ? CRuling::dropping(CDrop::cut) : CRuling::refuse(f.why);
        slot_records[slot].book(a, ruling, refusals);
        return std::nullopt;
    }
    // The records of the primary are of this weapon from here on.
    if (weapon.primary) slot_records[slot].fire_records(weapon);
    c.belief = believe(a, at, age, weapon);
    ruling = cheap_ruling(c);
    // The Ion converger's record takes in every ray whose charge it allows
    // and that is not refused: the player's weapon went off with it, and a
    // record left charged would go off full on its own ahead of the weapon,
    // and lock.
    if (ruling.kind != CRuling::refused && c.converger()) {
        CChargeRecord& charge = slot_records[slot].fire_records(weapon).charge;
        const unsigned long long tried = charge.work().tried;
        c.charge_taken = charge.ray(c.belief.stamp, a.flags, c.belief.moved, slot_records[slot].back_by(round_trip_steps(slot)));
        *walked = static_cast<int>((charge.work().tried - tried) / trust::reckonings_per_ship_step);
    }
    if (ruling.kind == CRuling::acts) ruling = record_ruling(c);
    slot_records[slot].book(a, ruling, refusals);
    if (tracing() && ruling.kind == CRuling::dropped)
        trace("dropped slot=" + std::to_string(slot) + " type=" + std::to_string(a.action_type) +
              " clock=" + std::to_string(clock_value()) + " stamp=" + std::to_string(c.belief.stamp) +
              " why=" + drop_name(ruling.drop) + " shot=" + std::to_string(a.pos.x) + "," + std::to_string(a.pos.y) +
              " copy=" + std::to_string(c.belief.where.x) + "," + std::to_string(c.belief.where.y));
    // A pull dropped as from a copy standing apart from where the host has
    // its copy, with no word of the host's on its way that would explain it
    // (late controls, the clock's move, a parting already told), tells the
    // player where its ship is.
    const bool parted_untold = ruling.drop == CDrop::parted && c.belief.placed && !c.belief.unheard;
    if (ruling.kind == CRuling::dropped && (blasts_beside(weapon) || parted_untold))
        note_parting(slot, c.belief.stamp, ship);
    if (ruling.kind != CRuling::acts) return std::nullopt;
    // What acts goes into the records: its pull, and the primary's heat.
    slot_records[slot].note_pull(round_trip_steps(slot), a, weapon);
    if (weapon.primary && !c.converger()) slot_records[slot].heat.pull(c.belief.stamp, c.belief.moved);
    return c.belief.at;
}

// Each returns the ship-steps the host replayed for the pull and what its
// ruling walked: none but its ruling's when it does not act.
int apply_shot(const CNetworkAction& a, int at, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    int walked = 0;
    const std::optional<int> acts_at = rule_on_pull(a, at, age, weapon, *ship, &walked);
    if (!acts_at) return 1 + walked;
    weapon.past_shot(ship, a.pos, a.ang_pos, *acts_at);
    echo(a);
    return std::max(*acts_at, 1) + walked;
}

// A ray is traced from where the host had the shooter at the ray's step.
// The converger's charge makes its damage (a twentieth of it): never more
// than a full charge's.
// The ray's trace rewinds the shooter and the ship it hits.
int apply_hitscan(const CNetworkAction& a, int at, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    int walked = 0;
    const std::optional<int> acts_at = rule_on_pull(a, at, age, weapon, *ship, &walked);
    if (!acts_at) return 1 + walked;
    if (a.flags != 0) ship->primary.overheat = CChargeRecord::acting(a.flags);
    int target = -1;
    const CVector point = weapon.past_hitscan(ship, a.ang_pos, *acts_at, &target);
    CNetworkAction e = a;
    e.action_type = target == -1 ? global::HITSCAN_SHOT_POSITION : global::HITSCAN_SHOT_PLAYER;
    e.pos = CVector(point.x, point.y);
    e.pos_alt = ship->pos;
    e.ang_pos = ship->ang_pos;
    e.target = target;
    echo(e);
    return std::max(2 * *acts_at, 1) + walked;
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

// The replay turns' place, the bound of each slot's lane and what the
// replays did (see take_turns).
int next_turn = 0;
using trust::lane_bound;
CReplayFigures replay_counts;

// Applies, echoes or refuses one due action `age` steps old of a ship in
// play. Returns the ship-steps the host replayed for it, at least 1 (each
// action takes its turn).
int take_action(const CNetworkAction& message, int age, CPlayer* ship) {
    // A shot's angle is folded into one turn as its flight folds it, before
    // any check reads it: what is judged is the direction it flies.
    CNetworkAction a = message;
    if (a.action_type == global::REGULAR_SHOT || a.action_type == global::HITSCAN_SHOT) a.ang_pos = fold_turn(a.ang_pos);
    // The step it acts at, steps back: its own, or the oldest its reach allows.
    const int at = std::min(age, reach_of(a));
    const bool pull = is_pull(a);
    if (tracing())
        trace("take slot=" + std::to_string(a.num) + " type=" + std::to_string(a.action_type) + " clock=" +
              std::to_string(clock_value()) + " age=" + std::to_string(age) + " at=" + std::to_string(at) +
              " flags=" + std::to_string(a.flags) + " ang=" + std::to_string(a.ang_pos) +
              " copy=" + traced_headings(a.num, at, at));
    // Every action taken spends the slot's share, whatever comes of it.
    if (!slot_records[a.num].within_share(a, age, refusals)) return 1;
    --slot_records[a.num].action_budget;
    // A shot or ray stamped over 3 s back is too late to rule on: the
    // host's records no longer reach its stamp, and it never acts. A link
    // held it back (or the host kept it waiting for its turn): no refusal.
    // An input acts at the oldest step the reach allows, however late, but
    // for one that waited here beyond the records too: what else it tells
    // counts all the same.
    if (at > max_late || (a.action_type != global::INPUT_ACTION && age > max_late)) {
        ++replay_counts.aged;
        if (pull) slot_records[a.num].book(a, CRuling::dropping(CDrop::cut), refusals);
        if (a.action_type == global::INPUT_ACTION) {
            slot_records[a.num].widen_reach(age, at);
            take_in_word(a, clock_value() - age, ship, false);
        }
        return 1;
    }
    switch (a.action_type) {
    case global::INPUT_ACTION:
        take_in_word(a, clock_value() - age, ship, true);
        if (age > max_age)
            apply_late_input(a, age, at, ship);
        else
            apply_input(a, age, ship);
        return std::max(at, 1);
    case global::REGULAR_SHOT: return apply_shot(a, at, age, ship);
    case global::HITSCAN_SHOT: return apply_hitscan(a, at, age, ship);
    default: return 1;
    }
}

// The due actions of each slot that wait for their turn, in stamp order.
// The host replays at most `replay_budget` ship-steps a step for all slots
// together: each slot with actions waiting first takes an equal part of it
// (an honest slot's few actions a step act in their step, however others
// crowd the replays), then the slots take one action each in turn (round
// robin, from where the last step stopped) what is left; what the budget
// leaves waits for the next step. A pull that does not act costs its
// ruling only: a ship-step, and what it walked of the converger's record
// (`reckonings_per_ship_step`).
// A slot with `lane_bound` actions waiting has the further ones dropped.

bool earlier(const CNetworkAction* a, const std::unique_ptr<CNetworkAction>& b) { return ActionCompare{}(b.get(), a); }

// A full lane lets its oldest action go, the newcomer or the one at its
// front: a link that held a burst back delivers the oldest first, and they
// are the likeliest to be too old to act anyway. A pull let go so is booked
// as cut off when older than the host's records reach.
void enter_lane(CNetworkAction* a) {
    std::unique_ptr<CNetworkAction> owned(a);
    const int slot = a->num;
    auto& lane = slot_records[slot].lane;
    if (lane.size() >= lane_bound) {
        ++replay_counts.dropped;
        refusals.note(slot, "more late actions than the host replays");
        if (!earlier(a, lane.front())) {
            std::unique_ptr<CNetworkAction> front = std::move(lane.front());
            lane.pop_front();
            lane.insert(std::upper_bound(lane.begin(), lane.end(), a, earlier), std::move(owned));
            owned = std::move(front);
        }
        const CNetworkAction& gone = *owned;
        if (is_pull(gone)) {
            const CDrop why = stamp_age(gone.seconds, gone.ticks) > max_late ? CDrop::cut : CDrop::crowded;
            slot_records[slot].book(gone, CRuling::dropping(why), refusals);
        }
        return;
    }
    lane.insert(std::upper_bound(lane.begin(), lane.end(), a, earlier), std::move(owned));
}

// The most ship-steps the host replays for the action: what its acting
// would cost.
int replay_cost_at_most(const CNetworkAction& a) {
    const int at = std::min(stamp_age(a.seconds, a.ticks), reach_of(a));
    return std::max(a.action_type == global::HITSCAN_SHOT ? 2 * at : at, 1);
}

// Takes the waiting actions until the budget of the step is spent: first
// each slot with actions waiting its part of the budget (an equal part for
// each, as far as its actions fit in it at their most), then the slots in
// turn, one action each, what is left.
void take_turns() {
    int spent = 0;
    int spent_by[global::player_slots] = {};
    // Takes the next action of slot s, if any (within `part`, if given).
    const auto take_next = [&](int s, std::optional<int> part = std::nullopt) {
        auto& lane = slot_records[s].lane;
        if (lane.empty()) return false;
        if (part && spent_by[s] + replay_cost_at_most(*lane.front()) > *part) return false;
        const std::unique_ptr<CNetworkAction> a = std::move(lane.front());
        lane.pop_front();
        CPlayer* ship = active_slot_ship(s);
        const int cost = ship != nullptr ? take_action(*a, stamp_age(a->seconds, a->ticks), ship) : 0;
        spent += cost;
        spent_by[s] += cost;
        return true;
    };
    int waiting_slots = 0;
    for (const CSlotRecord& r : slot_records) waiting_slots += r.lane.empty() ? 0 : 1;
    const int part = waiting_slots > 0 ? replay_budget / waiting_slots : 0;
    for (int k = 0; k < global::player_slots; ++k) {
        const int s = (next_turn + k) % global::player_slots;
        while (take_next(s, part)) {
        }
    }
    bool any = true;
    while (any && spent < replay_budget) {
        any = false;
        for (int k = 0; k < global::player_slots && spent < replay_budget; ++k) {
            const int s = (next_turn + k) % global::player_slots;
            if (!take_next(s)) continue;
            any = true;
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
    // The host's own clock moved (it fell behind the wall clock): each
    // player it moved away from hears of it, once.
    if (advanced)
        for (int s = 1; s < global::player_slots; ++s)
            if (remote_slot(s) && tell_own_move(s)) notice(s);
    while (!global::incoming_actions.empty()) {
        CNetworkAction* a = global::incoming_actions.top();
        const int age = stamp_age(a->seconds, a->ticks);
        const int arrived = a->arrived == INT_MIN ? clock_value() : a->arrived;
        if (age < 0 && stamped_before_following(a->num, clock_value() - age - arrived)) {
            // Stamped before its player followed the host's own move: it
            // would act that much out of its turn. It goes, uncounted. The
            // host's copy of the ship flew without its controls up to now
            // (the player hears of it), and takes them from now on, unrewound:
            // a key the player let go stays let go, as in the player's game,
            // and does not wait for the next key. Its trigger and a request
            // to come back count from its arrival.
            CPlayer* ship = active_slot_ship(a->num);
            if (!slot_records[a->num].within_share(*a, age, refusals)) {
                ship = nullptr;
            } else {
                --slot_records[a->num].action_budget;
                if (is_pull(*a)) slot_records[a->num].book(*a, CRuling::dropping(CDrop::host_moved), refusals);
            }
            if (ship != nullptr && a->action_type == global::INPUT_ACTION) {
                if (in_play(*ship)) apply_client_controls(*ship, *a, clock_slack);
                take_in_word(*a, arrived, ship, false);
            }
        } else if (age < -max_future - steps_owed()) {
            // A clock this far ahead is no lag and no move of the host's
            // (nor what its main loop is about to catch up on): the action goes.
            if (is_pull(*a))
                slot_records[a->num].book(*a, CRuling::refuse(CRefusal::far_ahead), refusals);
            else
                refusals.note(a->num, refusal_text(CRefusal::far_ahead));
        } else if (age < 0) {
            break;  // not due yet
        } else {
            global::incoming_actions.pop();
            enter_lane(a);
            continue;
        }
        global::incoming_actions.pop();
        delete a;
    }
    take_turns();
}

}  // namespace

int came_at(const CNetworkAction& a) {
    const int now = clock_value();
    return a.arrived == INT_MIN ? now : std::min(a.arrived, now);
}

bool is_pull(const CNetworkAction& a) {
    return a.action_type == global::REGULAR_SHOT || a.action_type == global::HITSCAN_SHOT;
}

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

uint64_t refused_shots(int slot) { return valid_slot(slot) ? slot_records[slot].pulls_book.refused_total() : 0; }

CPullFigures pull_figures(int slot) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!valid_slot(slot)) return {};
    const CPullBook& b = slot_records[slot].pulls_book;
    CPullFigures f;
    f.acted = b.acted;
    f.refused = b.refused_total();
    f.dropped = b.dropped_total();
    std::copy(std::begin(b.refused), std::end(b.refused), std::begin(f.refused_by));
    std::copy(std::begin(b.dropped), std::end(b.dropped), std::begin(f.dropped_by));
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
    if (valid_slot(slot)) slot_records[slot].heard.note(stamp);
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
    // The echoes, and everything else the step sent, leave now rather than
    // when the server thread next wakes (up to 50 ms later when no traffic
    // comes in), as few datagrams to each player as they fill.
    processOutgoingActions();
    flush_host();
    refusals.flush();
}

}  // namespace CNetplay
