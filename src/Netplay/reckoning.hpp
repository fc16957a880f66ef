#pragma once
// The host's reckoning of each player's clock, from what the host did and
// measured itself (see CClockReckoning): how far ahead of the host's clock
// a player's clock may run, and how far it may have moved between two
// moments. Holding net_lock.

namespace CNetplay {

// The wall clock in steps of 10 ms, by which the host measures how far its
// own steps fell behind.
long long wall_steps();
// The host tells the slot's player its clock in a clock reply.
void note_clock_told(int slot);
// Once per host step for each slot: a welcome or a new match told the
// player's clock whole.
void reckon_step(int slot);
// The most the slot's player's clock may run ahead of the host's now, in
// steps (0 at least, `trust::max_future` at most).
int lead_cap(int slot);
// The most the slot's player's clock may have moved back, in steps, by
// the host's replies between its stamps `from` and `to`.
int clock_moved_between(int slot, int from, int to);

}  // namespace CNetplay
