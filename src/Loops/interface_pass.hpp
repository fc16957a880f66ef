#pragma once
// The interface pass: what is drawn over the whole window after the views,
// in window pixels with the origin at the bottom-left corner. In order: the
// loading screen (and nothing else while it shows), the split-screen
// divider, each local player's match panels or loadout window with the
// countdown of a match's first five seconds, the menu backdrop, the winner
// line, the open menu screen, the side borders, the chat box and message
// log, the scoreboard and the fade from black.

#include <array>
#include <string>

class CPlayer;

// The winner line stands this far over the scoreboard's top edge, and its
// letters reach winner_line_room above that.
inline constexpr float winner_line_offset = 40.0f;
inline constexpr float winner_line_room = 30.0f;

// Where the scoreboard stands in this frame: lower-left corner, width, its
// height at full size, the scale it is drawn at from the middle of its
// bottom edge (below 1 when its rows would not fit into the window) and how
// much higher than their own place its clock lines stand, in the board's
// pixels. With a winner line to show it leaves that line room above itself.
// It keeps off the weapon panels, the rankings and the log's lines (moving
// to the right of the log, or drawn smaller, only where it would meet
// them); its clock lines stand over a weapon panel they would run across.
// Defined in match_layout.cpp.
struct s_board_layout {
    float x = 0, y = 0, w = 0, h = 0;
    float scale = 1;
    float clock_lift = 0;
};
s_board_layout scoreboard_layout();

// The scoreboard's three lines beside its bottom right corner, from the
// bottom up: the match clock, the frame rate and the ping.
std::array<std::string, 3> board_clock_lines();

// The render pass's interface callback.
void gui_render();

// The ranking prefix of place `place` (2 or more): "2nd ", "3rd ", "4th ", ...
std::string place_prefix(int place);

// The match clock as the scoreboard shows it: minutes, ":" and two-digit
// seconds ("0:00", "1:05", "60:00").
std::string clock_text(int seconds);
