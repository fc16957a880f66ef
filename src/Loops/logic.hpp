#pragma once
// The logic step: one 10 ms step of the whole program. In every state it
// carries out the level load or leave that the network thread requested,
// ages the message log and moves the menu scrollers; while a match runs it
// advances the match: clock, views, player slots, ranking with the host's
// frag-limit check, physics, cameras, sound listener, figures and particles.

class CPlayer;

// One logic step; always true.
bool program_logic();

// The views of a match: view 0 over the whole window, or views 0 and 1 side
// by side in split screen.
void lay_out_views();

// Ranking order: p1's score is greater than p2's.
bool compare_score(const CPlayer* p1, const CPlayer* p2);

// The one place a ship leaves the match: called by the figure pass just
// before it deletes a ship whose slot let go of it. Drops every reference to
// the ship (its projectiles, the winner, its slot, the local players, the
// ranking); its contacts go with the figure itself.
void on_ship_freed(CPlayer* ship);

// A requested level that fails to load is tried again this many steps later.
inline constexpr int level_retry_steps = 100;
