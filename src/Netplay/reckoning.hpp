#pragma once

#include <climits>

// The host's reckoning of each player's clock, from what the host did and
// measured itself (see CClockReckoning): how far ahead of the host's clock
// a player's clock may run, and how far it may have moved between two
// moments. Holding net_lock.

namespace CNetplay {

// The wall clock in steps of 10 ms, by which the host measures how far its
// own steps fell behind, and a client how long its main loop was held up.
long long wall_steps();
// The slot's round trip in steps, as ENet measured it last.
int round_trip_steps(int slot);
// The host tells the slot's player its clock in a clock reply.
void note_clock_told(int slot);
// Once per host step for each slot: a welcome or a new match told the
// player's clock whole.
void reckon_step(int slot);
// The most the slot's player's clock may run ahead of the host's now, in
// steps (0 at least, `trust::max_future` at most): with the steps the host
// fell behind since it last told the player its clock, and with a move of
// the host's own clock until the player heard the notice of it (or a player
// that acknowledges at once would have: a round trip and the news' slack).
int lead_cap(int slot);
// The steps the main loop owes now besides the one it is in (see
// set_steps_owed), on a host or a client: as it told them before its latest
// step or the one it is about to take, with the wall clock's steps since.
long long steps_owed();
// A step of the main loop was taken (the host's step of its actions, a
// client's own step): what the loop told before it is of it.
void count_loop_step();
// The main loop told what it owes before its latest step, or before the
// step it is about to take: steps_owed counts the time since.
bool loop_tells_owed();
// A new hosting or join: what a main loop told before is forgotten.
void forget_steps_owed();
// Once per host step for each remote slot, and before each clock reply:
// whether the host's own clock fell far enough behind the wall clock since
// the player last set its bounds on it afresh (the welcome, a new match or
// the last notice; the replies between follow no fall)
// (`trust::own_move_notice`), less what
// its main loop still owes, to tell the player so now. When it does, the
// move is noted as told (the notice carries it, own_move_told).
bool tell_own_move(int slot);
// The steps of the latest move of the host's own clock told to the slot's
// player (0: none).
int own_move_told(int slot);
// Whether an action of the slot stamped `lead` steps ahead of the host's
// clock when it arrived was stamped by the player's clock before it
// followed a move of the host's own clock: further ahead than a clock that
// followed runs, and no further than the move explains. Such an action
// would act out of its turn, by as much as the host's clock moved; it
// counts against no one.
bool stamped_before_following(int slot, int lead);
// The steps of the host's own clock moves told to the slot's player in
// this match, in all.
long own_moves_told(int slot);
// The most the slot's player's clock may have moved back, in steps, by
// the host's replies between its stamps `from` and `to`, and by the moves
// of the host's own it told meanwhile. With `came_by`, the host's clock when
// the later of the two messages came: what the host told the player after
// that lies between none of them, and what it told before may, however far
// behind the host's the player's clock ran. Without it, the player's clock
// is taken to run behind by a round trip at most.
int clock_moved_between(int slot, int from, int to, int came_by = INT_MAX);
// The same in its two parts: by the host's replies, and by the moves of the
// host's own clock it told. With `followed`, the host's clock at a notice of
// its own move that the player had followed as it sent both messages: that
// notice and those before it lie between neither, nor a reply the player
// acknowledged before that notice went out.
struct CClockMoves {
    int replies = 0;
    int own = 0;
    int latest_own = 0;  // of `own`, the move of the host's latest notice
};
CClockMoves clock_moves_between(int slot, int from, int to, int came_by = INT_MAX, int followed = INT_MIN);
// The same by the host's replies alone: for a record that already stands
// moved back by the host's own moves (the heat, see tell_own_move).
int replies_moved_between(int slot, int from, int to, int came_by = INT_MAX);

}  // namespace CNetplay
