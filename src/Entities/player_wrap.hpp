#pragma once
// The player slots of global::players and the records of the ships'
// histories: where a ship stood (CPlayerPos, kept by its slot) and which
// controls it held (CPlayerState, kept by the ship).
//
// Stamps of the match clock are (seconds, ticks) pairs worth
// seconds * 100 + ticks logic steps. All arithmetic on them is done on those
// signed values: a stamp "N steps before the clock" early in a match is
// negative, never a wrapped-around 16-bit second.

#include <algorithm>
#include <cstdint>
#include <deque>

#include <enet/enet.h>

#include "Basic/primitives.hpp"

class CPlayer;

// One recorded state of a ship: its motion, and the counters of its
// controls that run on by themselves (the double-tap windows and the boost
// cooldown), as they stood before that step's update. A ship rewound to an
// entry takes both, so what a replay flies from there is the ship's own.
class CPlayerPos {
public:
    CVector pos;
    CVector vel;
    float ang = 0.0f;   // radians
    float angv = 0.0f;  // radians per step
    int left_tap = 0;
    int right_tap = 0;
    int boost_cooldown = 0;
    // What pushes from outside (blasts, hits, recoil) changed of its motion
    // at that step, included in vel and angv above: a replay through the
    // step gives them to the ship again, as its flight alone would not.
    CVector pushed;
    float spun = 0.0f;
};

// One recorded control state of a ship, stamped with the match clock.
class CPlayerState {
public:
    bool left = false;
    bool right = false;
    bool handbrake = false;
    bool forward = false;
    int left_tap = 0;
    int right_tap = 0;
    int boost_cooldown = 0;
    int seconds = 0;
    int ticks = 0;
};

// --- Match-clock stamps ---------------------------------------------------------

inline constexpr int ticks_per_second = 100;

// Value of the stamp (seconds, ticks) in logic steps.
constexpr int stamp_value(int seconds, int ticks) { return seconds * ticks_per_second + ticks; }
// Splits a stamp value into seconds and ticks 0..99 (seconds negative for a
// value before the start of the match).
constexpr void stamp_split(int value, int* seconds, int* ticks) {
    int s = value / ticks_per_second;
    int t = value % ticks_per_second;
    if (t < 0) {
        t += ticks_per_second;
        --s;
    }
    *seconds = s;
    *ticks = t;
}
// Value of the match clock of global::level.
int clock_value();
// Logic steps from the stamp to the match clock (negative for a later stamp).
inline int stamp_age(int seconds, int ticks) { return clock_value() - stamp_value(seconds, ticks); }

// --- Player slots -------------------------------------------------------------------

namespace global {
// The player slots of global::players: 0..15, a slot's index being its
// player's network id.
inline constexpr int player_slots = 16;
}  // namespace global

// Whether `slot` numbers a player slot (0..15), whatever the slot holds.
constexpr bool valid_slot(int slot) { return slot >= 0 && slot < global::player_slots; }

// One player slot; the slot index is the player's network id.
class CPlayerWrap {
public:
    CPlayer* player = nullptr;   // the slot's ship, owned by `figures`; followed only while active
    bool active = false;
    ENetPeer* peer = nullptr;    // host only: the remote player's connection
    int16_t ping = 0;            // round-trip time in milliseconds
    int16_t last_input = 0;      // logic steps since the slot's last input; stops at 32767
    std::deque<CPlayerPos> past_positions;  // newest first, at most 300
    bool local_bot = false;      // a bot run by this instance

    // Positions kept per slot, and recorded controls per ship: three
    // seconds, as late as a remote player's input may come and still act at
    // its own step, and as late as the host's word on the own ship may come
    // and still be replayed from.
    static constexpr std::size_t history_size = 300;

    // Records the ship's position, velocity, angle, spin, tap counters and
    // boost cooldown at the front of the history, with the pushes it took
    // since the last record, and drops entries beyond 300. Nothing without
    // a ship.
    void push_pos();
    // Pushes the ship by `force` at `point` (relative to its centre), at the
    // step it stands at: the present, or the step a rewind took it back to.
    // The history keeps the push, so every later replay through that step
    // pushes the ship again.
    void push(CVector point, CVector force);
    // Puts the ship back where it stood `time` steps ago: drops up to
    // time - 1 of the newest entries (never the oldest) and sets the ship's
    // motion and counters from the newest remaining one (its keys stay). 0
    // for a negative time or no ship, else 1.
    // Callers rewinding to act in the past use at_past.
    int server_reverse(int time);
    // The match clock moved by `moved` steps between two of the ship's
    // steps. The host flies its copy of the ship a step for each value of
    // the clock: through values the clock skipped, with the controls held
    // then; values it moved back over, once. A ship in play follows: on by
    // the steps skipped, with the controls it holds, or back to where it
    // stood at the value the clock moved back to (as far as the history
    // reaches), its history with it. Nothing for a move over 100 steps
    // (the clock being set, not followed).
    void follow_clock_move(int moved);
    // Re-simulates the ship alone for `time` steps with its present keys and
    // the counters the rewind restored, recording every step but the first;
    // figures it touches are pushed too.
    void server_advance(int time);

    // Runs `act` with the ship where it stood `time` steps ago, then brings
    // the ship back to the present. time <= 0 or an empty history: `act`
    // runs at the present and nothing is rewound. A rewind longer than the
    // history goes back only as far as the history reaches, so the ship
    // always ends in the present.
    template <class Act>
    void at_past(int time, Act&& act) {
        if (time <= 0 || past_positions.empty()) {
            act();
            return;
        }
        const int t = std::min(time, static_cast<int>(past_positions.size()));
        server_reverse(t);
        act();
        server_advance(t);
    }

    // Slot counter of the steps since the last input, saturating at 32767.
    void count_input_step() {
        if (last_input < INT16_MAX) ++last_input;
    }

private:
    // What pushes changed of the ship's motion at one step.
    struct CPushed {
        CVector vel;
        float spin = 0.0f;
    };
    void give(const CPushed& p);
    CPushed pushed_now;                // the present's, until the next record
    bool rewound = false;              // between server_reverse and server_advance
    std::deque<CPushed> rewound_over;  // the pushes of the steps a rewind went back over, newest first
    CPushed rewound_now;               // the present's, as the rewind found them
};

// Pushes the ship by `force` at `point` where it stands: through its slot
// (see CPlayerWrap::push) when it holds one, else at once.
void push_ship(CPlayer* ship, CVector point, CVector force);

// The ship slot `slot` holds, or null for a slot outside 0..15 or without a
// ship. The slot need not be active: a slot that lost its player keeps the
// ship until the next figure pass frees it.
CPlayer* slot_ship(int slot);
// The ship of slot `slot` while the slot is active, else null (also for a
// slot outside 0..15): a ship of the match, as the views show it.
CPlayer* active_slot_ship(int slot);
// The slot of the ship's network id when that slot holds this very ship,
// else null (a ship in no slot, or one its slot let go of).
CPlayerWrap* holding_slot(const CPlayer* ship);

// Sends while ships are rewound. A ship rewound by server_reverse stands in
// the past until its server_advance; what a hit sends about a slot in that
// time would carry a past state stamped now. These sends therefore wait
// while any rewind is in progress and go out, with the present state, when
// the outermost rewind ends.
//
// Rewinds in progress: server_reverse enters one, server_advance leaves it.
int rewind_depth();
// CNetplay::inputSend(slot), now or when the outermost rewind ends.
void send_input_at_present(int slot);
// CNetplay::syncOneForAll(slot, last_input of the slot), likewise.
void sync_at_present(int slot);

// One re-simulated step of `ship` under its present controls, moved as the
// live step moves it (in the same slices, tested against every figure both
// ways and solved in the same rounds), so that a replay of a ship alone
// ends where the live steps would have. Shared by the slot's and the ship's
// replays; a wreck only drifts.
void replay_step(CPlayer* ship);
