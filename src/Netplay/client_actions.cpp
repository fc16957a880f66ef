// A joined instance's processing of the host's timed actions: the host's
// view of every ship, shots and rays of other players, respawns and the
// periodic state; and the watch over the match clock.
#include <algorithm>
#include <cstdio>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/refusals.hpp"
#include "Netplay/trust_rules.hpp"
#include "global.hpp"

namespace CNetplay {

CEchoGaps echo_gaps;
uint64_t shots_applied[global::player_slots];
CLifeEvents life_events[global::player_slots];

namespace {

constexpr int max_age = trust::base_reach;
// Another player's input still counts up to this late.
constexpr int max_late = trust::client_max_late;

// The host's state of a ship `age` steps ago, brought to the present.
void set_motion(CPlayer* ship, const CNetworkAction& a, int age, bool own) {
    ship->pos = CVector(a.pos.x, a.pos.y);
    ship->vel = CVector(a.vel.x, a.vel.y);
    ship->set_ang_pos(a.ang_pos);
    ship->set_ang_vel(a.ang_vel);
    // The slot's history becomes the host's account of the ship since the
    // stamp: shots of the past meet the ship where it was.
    ship->advance(age, own, &global::players[a.num].past_positions);
}

// How far this side had the ship, at the stamp of the host's word on it,
// from where the host had it. Only for a ship in play here whose history
// reaches the stamp, and for a word at most a second old: an older one was
// held back on the way, and meanwhile the two sides flew the ship each on
// its own. A stamp from before a jump of the clock is not compared: the
// entry as many steps back is of another step.
void watch_gap(const CNetworkAction& a, int age, const CPlayer& ship) {
    const auto& history = global::players[a.num].past_positions;
    if (ship.destroyed || ship.waiting_for_spawn || age < 1 || age > max_age ||
        static_cast<int>(history.size()) < age || clock_value() - age < record_unbroken_since())
        return;
    const CVector here = history[static_cast<std::size_t>(age - 1)].pos;
    const float gap = (CVector(a.pos.x, a.pos.y) - CVector(here.x, here.y)).len();
    if (gap > echo_gaps.worst) {
        echo_gaps.worst = gap;
        echo_gaps.slot = a.num;
    }
    ++echo_gaps.count;
    if (gap > 2.0f) ++echo_gaps.over_two;
}

// Whether the own ship's recorded controls reach back `age` steps: the
// replay from the host's state that old needs the controls held then.
bool controls_reach(const CPlayer& ship, int age) {
    if (age <= max_age) return true;
    return !ship.past_states.empty() &&
           stamp_value(ship.past_states.back()->seconds, ship.past_states.back()->ticks) <= clock_value() - age;
}

// Whether the next queued action is the host's word on the own ship's
// motion, due now: a held-back link delivers many at once, and each sets
// the ship anew from its stamp and replays it to the present, so only the
// last of them need be replayed.
bool next_own_motion_due() {
    if (global::incoming_actions.empty()) return false;
    const CNetworkAction* n = global::incoming_actions.top();
    const int age = stamp_age(n->seconds, n->ticks);
    const CPlayer* ship = active_slot_ship(player_id);
    return n->action_type == global::INPUT_ACTION && n->num == player_id && age >= 1 && age <= max_late &&
           ship != nullptr && controls_reach(*ship, age);
}

void apply_input(const CNetworkAction& a, int age, CPlayer* ship) {
    const bool own = a.num == player_id;
    watch_gap(a, age, *ship);
    if (own) {
        // The answer to the own input took longer than twice the round trip.
        if (2 * trust::ping_steps(last_ping) < age) clock_out_of_sync = true;
    } else {
        apply_controls(*ship, a);
    }
    set_motion(ship, a, age, own);
}

// The weapon an action names, or null (with one line) when it is not of
// the kind the action says.
CWeapon* weapon_of(const CNetworkAction& a, CPlayer* ship, bool ray) {
    CWeapon& w = a.primary == 1 ? ship->primary : ship->secondary;
    if ((w.bullet_type == global::HITSCAN) != ray) {
        refusals.note(CRefusals::host_peer, ray ? "a ray of a weapon that fires none" : "a shot of a weapon that fires rays");
        return nullptr;
    }
    return &w;
}

void apply_ray(const CNetworkAction& a, CPlayer* ship) {
    CPlayer* target = nullptr;
    if (a.action_type == global::HITSCAN_SHOT_PLAYER) {
        target = active_slot_ship(a.target);
        if (target == nullptr) return;
    }
    CWeapon* w = weapon_of(a, ship, true);
    if (w == nullptr) return;
    // The charge the shooter released sets the beam and its damage.
    if (a.flags != 0) ship->primary.overheat = a.flags;
    w->hitscan_effect(ship, target != nullptr ? target->pos : CVector(a.pos.x, a.pos.y), target, 0);
}

// Where a dead ship waits for its respawn: outside the level.
bool parked(const CPlayer& ship) {
    return ship.waiting_for_spawn && !(ship.pos.x >= 0.0f && ship.pos.y >= 0.0f && ship.pos.x <= global::level.width &&
                                       ship.pos.y <= global::level.height);
}

void apply_sync(const CNetworkAction& a, CPlayer* ship) {
    const bool destroyed = (a.flags & BIT_DESTROYED) != 0;
    const bool waiting = (a.flags & BIT_WAITING) != 0;
    // A state is stamped with the slot's last input, which may lie before
    // the host's respawn of the ship although it was sent after it. Such a
    // state says alive while the respawn still waits in the queue: it would
    // bring the ship back to life where its wreck was. Only the respawn
    // brings a ship back; the state's score and ping still count.
    const bool ahead_of_respawn =
        ship->destroyed && !destroyed && global::incoming_actions.respawns(a.num) > 0;
    // A state carries no position: one that says alive about a ship parked
    // outside the level would bring it to life there. Its respawn (or the
    // host's word of where it flies) comes first.
    const bool revives_parked = !destroyed && !waiting && parked(*ship);
    if (!(ship->waiting_for_spawn && destroyed) && !ahead_of_respawn && !revives_parked) {
        if (destroyed && !ship->destroyed) {
            ++life_events[a.num].deaths;
            // Told of the ship's end (its own hits may not have shown it):
            // the countdown to its respawn starts as on the hit.
            ship->counter = CPlayer::respawn_steps;
        }
        ship->destroyed = destroyed;
        ship->waiting_for_spawn = waiting;
        ship->health = a.health;
        ship->destroy_timer = a.destroy_timer;
    }
    ship->score = a.score;
    global::players[a.num].ping = a.ping;
}

void apply(const CNetworkAction& a, int age, CPlayer* ship) {
    switch (a.action_type) {
    case global::INPUT_ACTION: apply_input(a, age, ship); break;
    case global::REGULAR_SHOT:
        if (CWeapon* w = weapon_of(a, ship, false)) {
            w->past_shot(ship, a.pos, a.ang_pos, age);
            ++shots_applied[a.num];
        }
        break;
    case global::HITSCAN_SHOT_PLAYER:
    case global::HITSCAN_SHOT_POSITION: apply_ray(a, ship); break;
    case global::RESPAWN:
        // However late: the ship is back, and the host's next word says
        // where it flies by now.
        ship->pos = CVector(a.pos.x, a.pos.y);
        ship->set_ang_pos(a.ang_pos);
        ship->respawn();
        ++life_events[a.num].respawns;
        global::players[a.num].past_positions.clear();
        ship->advance(std::min(age, max_age), a.num == player_id);
        break;
    case global::SYNC: apply_sync(a, ship); break;
    default: break;
    }
}

// A state is stamped with the slot's last input, and that input may have
// come later than the one before it (up to 300 steps late): a state sent
// after another can bear an earlier stamp. Taken in the order of their
// stamps, the older state would be taken last and tell of the past: a wreck
// alive again, and a death counted twice when the newer word comes. States
// about a slot are so queued in the order they were sent, each stamped no
// earlier than the one before.
constexpr int max_state_backdating = max_late + 100;
// The stamp of the last state queued about each slot.
int last_state_stamp[global::player_slots];
bool state_stamped[global::player_slots];

}  // namespace

void in_sending_order(CNetworkAction& a) {
    if (!valid_slot(a.num)) return;
    const int stamp = stamp_value(a.seconds, a.ticks);
    int& last = last_state_stamp[a.num];
    // Further back than the host ever dates a state: a new match's clock.
    const bool same_clock = state_stamped[a.num] && last - stamp <= max_state_backdating;
    if (same_clock && stamp < last) {
        int seconds = 0, ticks = 0;
        stamp_split(last, &seconds, &ticks);
        a.seconds = static_cast<int16_t>(seconds);
        a.ticks = static_cast<uint8_t>(ticks);
    } else {
        last = stamp;
    }
    state_stamped[a.num] = true;
}

void forget_state_order() {
    for (bool& s : state_stamped) s = false;
}

void clientActions() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (global::game_state != global::GAME) return;
    count_own_step();
    // The match ended while this instance was still loading its level.
    const int winner = take_held_winner();
    if (winner >= 0) {
        if (CPlayer* ship = active_slot_ship(winner)) global::level.set_winner(ship);
        return;
    }
    if (send_time != -1) ++send_time;
    if (global::level.time_ticks == 0 && clock_out_of_sync && send_time == -1) syncClock();

    while (!global::incoming_actions.empty()) {
        CNetworkAction* a = global::incoming_actions.top();
        const int age = stamp_age(a->seconds, a->ticks);
        if (age < 1) {
            clock_out_of_sync = true;
            break;
        }
        global::incoming_actions.pop();
        CPlayer* ship = active_slot_ship(a->num);
        // A respawn is an event, not a state, and a state may tell of a
        // ship's end: they count however late they come (what the host
        // sent after them comes after them). The host's word on a ship's
        // motion is the only one, and the next may be seconds away: it
        // counts up to 3 s late; for the own ship, as far back as its
        // recorded controls reach (they are replayed from the host's state).
        const bool own = a->num == player_id;
        const bool due = age <= max_age || a->action_type == global::RESPAWN || a->action_type == global::SYNC ||
                         (a->action_type == global::INPUT_ACTION && age <= max_late &&
                          (!own || (ship != nullptr && controls_reach(*ship, age))));
        if (due && ship != nullptr) {
            if (a->action_type == global::INPUT_ACTION && own && next_own_motion_due())
                watch_gap(*a, age, *ship);  // the next word sets the ship anew from a later stamp
            else
                apply(*a, age, ship);
        }
        delete a;
    }
}

}  // namespace CNetplay
