#pragma once
// The figures by which the host judges what a client says, and by which a
// client bounds the host's word, in one block. Every figure is in steps of
// the match clock (100 a second) unless its line says otherwise; the
// relations between them are checked below.

#include <algorithm>
#include <cstddef>

#include "Entities/player_wrap.hpp"

namespace CNetplay::trust {

// A round trip ENet measured, in milliseconds, as whole steps.
inline int ping_steps(int ms) { return std::max(ms, 0) / 10; }

// Positions (per slot) and recorded controls (per ship) kept: how far back
// anything can be replayed at all.
inline constexpr int history_steps = static_cast<int>(CPlayerWrap::history_size);

// The most a client's clock moves at one clock reply once it is set; the
// first replies set it whole. Two stamps of one player may so lie this much
// closer together than the steps between them.
inline constexpr int clock_move = 5;
// Replies a client takes whole after its welcome or a new level, before its
// clock counts as set.
inline constexpr int replies_to_set = 3;
// The host's own clock moves too: a host that falls behind the wall clock (a
// stall of its machine, steps it let go) leaves every player's clock ahead
// of its own by as much. Once it fell this far behind since the player last
// set its bounds on the host's clock afresh, it tells the player by how much
// (its clock notice, which carries at most `max_told_move`), and the
// player's clock moves back by that. Smaller falls add up until they reach
// it: a reply moves the clock toward the player's bounds, which no fall
// lowers.
inline constexpr int own_move_notice = 2 * clock_move;
inline constexpr int max_told_move = 65535;
// A client estimates the host's clock from the stamps of the host's
// messages of the last `host_stamp_life` of its own steps, each giving up a
// step every `stamp_drift_steps` of its age (as far as two machines' clocks
// may run apart, many times over), and asks for the clock again when its own
// stands further than `clock_tolerance` from the estimate.
inline constexpr int host_stamp_life = 12000;
inline constexpr int stamp_drift_steps = 2000;
inline constexpr int clock_tolerance = 2;
// A reply that leaves the clock further than this from the estimate is
// followed by another request.
inline constexpr int reply_tolerance = 1;

// An action stamped further ahead of the host's clock than this is dropped
// after one notice; no reckoning of a client's clock runs further ahead.
inline constexpr int max_future = 100;

// How far back a client's input, shot or ray acts: this, and half the round
// trip the host measures, but never more than `max_reach`. An input from
// further back acts at the oldest step allowed; a shot or ray from further
// back is judged there and never counted against its player.
inline constexpr int base_reach = 100;
inline constexpr int max_reach = 150;

// Shots and rays older than this (by their stamps), and any action that
// waited for its turn until it would act further back, are dropped
// uncounted: a link held them back longer than the host keeps any record.
// An older input still acts, at the oldest step the reach allows. The
// client replays the host's word on its own ship up to as late as its
// recorded controls reach, and other ships' inputs as late.
inline constexpr int max_late = history_steps;
inline constexpr int client_max_late = history_steps;

// Steps after an input came too late to act in which a shot of its slot
// from off the host's copy is excused (the two copies flew apart). Three
// seconds, as long as a link's hold-up may last.
inline constexpr int late_excuse_steps = 300;
// Units per step two copies of a ship part at most.
inline constexpr float late_parting = 1.2f;

// Units a shot may start from where the host had its ship at its step.
inline constexpr float shot_reach = 20.0f;
// Radians a shot's heading may differ from what the host's copy turned
// through around its step (the rounding of replays); beyond `aim_parting`
// the shot is held against its player (the two copies' spins part in a
// collision, but not by that much).
inline constexpr float aim_margin = 0.02f;
inline constexpr float aim_parting = 0.5f;

// What the host takes from one slot: an honest client sends its controls
// each time they change, which is each step while it steers at the edge of
// a turn and twice in a step when two keys change in one frame (a fight
// over a lossy link sent 600 in 1,000 steps), and its shots at its weapons'
// rates (at most one in 10 steps each, the Machinegun's); a link that held
// its traffic back delivers up to `max_late` steps of it at once. A slot
// may spend up to `action_burst` actions in one step and gets back
// `actions_per_step` each step; what comes beyond is refused.
inline constexpr int action_burst = 600;
inline constexpr int actions_per_step = 2;
// The ship-steps the host replays at most in one step for the late actions
// of all slots together, meant to cost about 2 ms (zentrova_bench's
// BM_ReplayBudgetStep measures it); what it leaves waits for the next step.
// A slot with `lane_bound` actions waiting has the further ones dropped.
inline constexpr int replay_budget = 700;
inline constexpr std::size_t lane_bound = 600;
// A pull's ruling costs the budget a ship-step, and one more for every this
// many reckonings of the Ion converger's charge record its ray was tried on
// (after a return the record keeps one for each of `return_steps` + 1 steps,
// and a ray that no step explains is tried on them all). A ruling costs up
// to three quarters of a ship-step's replay, and each reckoning tried about
// a 200th of one (zentrova_bench's BM_WorstRulingStep measures a step of
// such rulings): counted so, no ruling costs more than it is counted at.
inline constexpr int reckonings_per_ship_step = 64;

// What a client may say besides its actions, each in the host's logic
// steps: a message takes `every` steps of credit, and `burst` may come at
// once; clock requests are answered once every `clock_answer_steps`.
struct CRate {
    int every;
    int burst;
};
inline constexpr CRate chat_rate{20, 10};  // 5 lines a second
inline constexpr CRate info_rate{50, 5};   // 2 messages a second
inline constexpr int clock_answer_steps = 10;
// Replies a player takes whole after a welcome or a new match: those it
// counts before its clock is set, and those of a request sent while its
// level was still loading, which it does not count.
inline constexpr int whole_replies = replies_to_set + 2;
// The steps, from the player's first stamped word in a match, within which
// its game sets its clock: it asks once a second from then on until three
// replies came, which a link that loses many of them may hold back for
// seconds. A reply the host sends later is one to a set clock, however few
// came before it.
inline constexpr int setting_steps = 1000;
// A player asks for the clock once a second at most (at the turn of a
// second of its clock, while its clock is off), so its set clock moves no
// more often, however the link bunched the replies up.
inline constexpr int steps_between_requests = 100;
// Replies the host keeps for its reckoning of each player's clock.
inline constexpr std::size_t tells_kept = 64;
// Steps without an input after which the host resends its own players'.
inline constexpr int keepalive_steps = 20;

// How long the host keeps each slot's stamps' leads over its clock, and
// the steps that brought word from it.
inline constexpr int offset_window = 300;
inline constexpr int heard_window = 700;

// Steps a player's game may take to take in what its link acknowledged.
inline constexpr int take_in_steps = 50;
// A request to come back counts only when the news of the ship's end had
// reached the player this long before.
inline constexpr int news_taken_in = 100;
// Steps beyond the round trip a player may go without news from the host
// on a sound link.
inline constexpr int news_slack = 10;

// The Ion converger: charge a held step builds at most (16 less 6 cooling),
// and the most a full charge goes off with (from a charge held again while
// it cooled).
inline constexpr int charge_per_step = 10;
inline constexpr int full_discharge = 1008;
// Steps a primary takes from cold to locked and back (the Dual lasers' 14
// shots 25 steps apart and 512 steps of cooling, the longest): how far back
// the clock's moves count for its heat.
inline constexpr int lock_cycle = 900;
// The steps after a ship's return in which its player's game may take the
// return in (the word of it held back on a slow link): the host's record of
// the converger keeps a reckoning for each, 150 after the return at most.
inline constexpr int return_steps = 150;
// The most steps of clock movement a check of heat or charge takes into account.
inline constexpr int most_clock_steps = 1000;

// The host's records reach back as far as the oldest step an action may act
// at; the client replays no further than its own records reach.
static_assert(base_reach <= max_reach && max_reach <= max_late);
static_assert(max_late <= history_steps && client_max_late <= history_steps);
// A stamp's lead over the host's clock is known only as far as the stamps
// that may be taken at all.
static_assert(max_future <= max_reach);
// A burst of held-back traffic spends at most `actions_per_step` actions a
// step of it.
static_assert(action_burst >= max_late * actions_per_step);
// The leads kept cover every action old enough to be judged.
static_assert(offset_window >= max_late && heard_window >= offset_window);
// A clock move is far below any reach, so a shot never ages out by it alone.
static_assert(clock_move * replies_to_set < base_reach);

}  // namespace CNetplay::trust
