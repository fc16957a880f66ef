// Histories for lag compensation: the slot's position history with the
// rewind and re-simulation of its ship, and the ship's recorded controls
// with the replay of a corrected ship up to the present.
#include "Entities/player_wrap.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "Entities/player.hpp"
#include "Netplay/netplay.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

CPlayer* slot_ship(int slot) {
    if (!valid_slot(slot)) return nullptr;
    return global::players[slot].player;
}

CPlayer* active_slot_ship(int slot) {
    CPlayer* ship = slot_ship(slot);
    return ship != nullptr && global::players[slot].active ? ship : nullptr;
}

CPlayerWrap* holding_slot(const CPlayer* ship) {
    if (ship == nullptr || slot_ship(ship->network_id) != ship) return nullptr;
    return &global::players[ship->network_id];
}

void push_ship(CPlayer* ship, CVector point, CVector force) {
    if (ship == nullptr) return;
    if (CPlayerWrap* slot = holding_slot(ship))
        slot->push(point, force);
    else
        ship->apply_force(point, force);
}

int clock_value() { return stamp_value(global::level.time_seconds, global::level.time_ticks); }

void replay_step(CPlayer* ship) {
    if (ship->destroyed) {
        ship->CFigure::update(1.0f);
    } else {
        ship->move_in_slices(false);
        ship->apply_move();
        ship->apply_forces();
    }
    CPhysics::update_one(ship);
}

namespace {

// What a history entry keeps of the ship, and the ship set back from it.
CPlayerPos entry_of(const CPlayer& ship) {
    CPlayerPos p;
    p.pos = ship.pos;
    p.vel = ship.vel;
    p.ang = ship.get_ang_pos();
    p.angv = ship.get_ang_vel();
    p.left_tap = ship.left_tap;
    p.right_tap = ship.right_tap;
    p.boost_cooldown = ship.boost_cooldown;
    return p;
}

void set_from(CPlayer& ship, const CPlayerPos& p) {
    ship.pos = p.pos;
    ship.vel = p.vel;
    ship.set_ang_pos(p.ang);
    ship.set_ang_vel(p.angv);
    ship.left_tap = p.left_tap;
    ship.right_tap = p.right_tap;
    ship.boost_cooldown = p.boost_cooldown;
}

// Rewinds in progress, and the sends they hold back per slot.
int depth = 0;
bool pending_input[global::player_slots] = {};
bool pending_sync[global::player_slots] = {};

// The outermost rewind has ended: every held-back send goes out with the
// present state, input before state for each slot.
void flush_held_sends() {
    for (int slot = 0; slot < global::player_slots; ++slot) {
        if (pending_input[slot]) CNetplay::inputSend(slot);
        if (pending_sync[slot]) CNetplay::syncOneForAll(slot, global::players[slot].last_input);
        pending_input[slot] = pending_sync[slot] = false;
    }
}

}  // namespace

int rewind_depth() { return depth; }

void send_input_at_present(int slot) {
    if (!valid_slot(slot)) return;
    if (depth > 0)
        pending_input[slot] = true;
    else
        CNetplay::inputSend(slot);
}

void sync_at_present(int slot) {
    if (!valid_slot(slot)) return;
    if (depth > 0)
        pending_sync[slot] = true;
    else
        CNetplay::syncOneForAll(slot, global::players[slot].last_input);
}

// --- CPlayerWrap --------------------------------------------------------------------

void CPlayerWrap::push_pos() {
    if (player == nullptr) return;
    CPlayerPos entry = entry_of(*player);
    entry.pushed = pushed_now.vel;
    entry.spun = pushed_now.spin;
    pushed_now = CPushed{};
    past_positions.push_front(entry);
    while (past_positions.size() > history_size) past_positions.pop_back();
}

void CPlayerWrap::give(const CPushed& p) {
    if (p.vel.x == 0.0f && p.vel.y == 0.0f && p.spin == 0.0f) return;
    player->vel += p.vel;
    player->set_ang_vel(player->get_ang_vel() + p.spin);
    player->triangles_future_compute();
}

void CPlayerWrap::push(CVector point, CVector force) {
    if (player == nullptr) return;
    const CVector vel = player->vel;
    const float spin = player->get_ang_vel();
    player->apply_force(point, force);
    const CPushed p{player->vel - vel, player->get_ang_vel() - spin};
    if (rewound && !past_positions.empty()) {
        // The step the ship was rewound to: its record takes the push.
        CPlayerPos& at = past_positions.front();
        at.vel += p.vel;
        at.angv += p.spin;
        at.pushed += p.vel;
        at.spun += p.spin;
    } else {
        pushed_now.vel += p.vel;
        pushed_now.spin += p.spin;
    }
}

int CPlayerWrap::server_reverse(int time) {
    if (time < 0 || player == nullptr) return 0;
    ++depth;
    rewound_over.clear();
    for (int dropped = 0; past_positions.size() > 1 && dropped < time - 1; ++dropped) {
        rewound_over.push_back({past_positions.front().pushed, past_positions.front().spun});
        past_positions.pop_front();
    }
    rewound = !past_positions.empty();
    if (rewound) {
        set_from(*player, past_positions.front());
        rewound_now = pushed_now;
        pushed_now = CPushed{};
    }
    return 1;
}

void CPlayerWrap::server_advance(int time) {
    if (time < 0 || player == nullptr) return;
    // The steps replayed give the ship the pushes it took at each of them
    // before the rewind (those the rewind went back over are newest first).
    const auto over = [this](std::size_t k) { return k < rewound_over.size() ? rewound_over[k] : CPushed{}; };
    for (int i = 0; i < time; ++i) {
        if (i > 0) {
            if (rewound) {
                pushed_now = over(static_cast<std::size_t>(time - 1 - i));
                give(pushed_now);
            }
            push_pos();
        }
        replay_step(player);
    }
    if (rewound) {
        pushed_now = rewound_now;
        if (time > 0) give(pushed_now);
    }
    rewound = false;
    rewound_over.clear();
    rewound_now = CPushed{};
    // The rewind that server_reverse entered ends here.
    if (depth > 0 && --depth == 0) flush_held_sends();
}

void CPlayerWrap::follow_clock_move(int moved) {
    constexpr int followed_most = 100;
    if (player == nullptr || player->destroyed || player->waiting_for_spawn || moved == 0 ||
        moved > followed_most || moved < -followed_most)
        return;
    if (moved > 0) {
        for (int i = 0; i < moved; ++i) {
            push_pos();
            replay_step(player);
        }
        return;
    }
    const auto back = static_cast<std::size_t>(-moved);
    if (past_positions.size() < back) return;
    set_from(*player, past_positions[back - 1]);
    pushed_now = CPushed{};
    past_positions.erase(past_positions.begin(), past_positions.begin() + static_cast<std::ptrdiff_t>(back));
}

// --- CPlayer: recorded controls -----------------------------------------------------

void CPlayer::push_state() {
    auto* st = new CPlayerState;
    st->left = left;
    st->right = right;
    st->handbrake = handbrake;
    st->forward = forward;
    st->left_tap = left_tap;
    st->right_tap = right_tap;
    st->boost_cooldown = boost_cooldown;
    st->seconds = global::level.time_seconds;
    st->ticks = global::level.time_ticks;
    past_states.push_front(st);
    while (past_states.size() > CPlayerWrap::history_size) {
        delete past_states.back();
        past_states.pop_back();
    }
}

void CPlayer::apply_state(const CPlayerState* st) {
    if (st == nullptr) return;
    left = st->left;
    right = st->right;
    handbrake = st->handbrake;
    forward = st->forward;
    boost_cooldown = st->boost_cooldown;
    left_tap = st->left_tap;
    right_tap = st->right_tap;
}

void CPlayer::advance(int time, bool local, std::deque<CPlayerPos>* history) {
    if (waiting_for_spawn) return;
    // A stamp from the future replays nothing (and must not consume the
    // record saved below).
    if (time < 0) time = 0;
    push_state();
    const int start = clock_value() - time;
    // Entry k of a history is where the ship was k + 1 steps before the
    // present, with the counters it flew that step from: the state set now
    // belongs to entry time - 1, and each step replayed to the one before.
    // An entry is written once the step's recorded controls are on the ship.
    auto record = [&](int k) {
        if (history == nullptr || k < 0 || k >= static_cast<int>(history->size())) return;
        (*history)[static_cast<std::size_t>(k)] = entry_of(*this);
    };

    // The cursor walks from the oldest record towards the newest; -1 is past
    // the newest. A frame that took in several key events at one step left
    // a record of each with that step's stamp: the step flew with the last.
    // The records older than the state stay: a word of the host from before
    // it, held back on its way, comes after it and replays from them too.
    int cursor = static_cast<int>(past_states.size()) - 1;
    for (int c = start; c < start + time; ++c) {
        while (local && cursor >= 0) {
            const CPlayerState* st = past_states[static_cast<std::size_t>(cursor)];
            if (stamp_value(st->seconds, st->ticks) > c) break;
            apply_state(st);
            --cursor;
        }
        record(start + time - 1 - c);
        replay_step(this);
        if (destroyed && destroy_timer < std::numeric_limits<uint8_t>::max())
            ++destroy_timer;  // a long replay of a wreck stops at the top, never wraps to a fresh wreck
    }
    // The controls held before the call come back.
    apply_state(past_states.front());
    delete past_states.front();
    past_states.pop_front();
}
