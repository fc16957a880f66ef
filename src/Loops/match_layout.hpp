#pragma once
// Where the overlays of a running match stand in a frame, in window pixels
// with the origin at the bottom-left corner: the views' weapon panels,
// rankings and loadout windows, the message log, the scoreboard's clock
// lines and the countdown. Each keeps its own place while it meets nothing
// there; one that would run over another's texts or pictures is the one
// that moves or is drawn smaller. The scoreboard's own place, and the
// winner line's over it, are scoreboard_layout's below.

#include <array>
#include <string>
#include <vector>

#include "Graphics/text_box.hpp"

class CWindow;

namespace match_layout {

using CDisplay::s_box;

// Room kept between overlays that made way for each other.
inline constexpr float gap = 6.0f;

// Whether two boxes share more than an edge.
bool meet(const s_box& a, const s_box& b);

// The right edge of view i's panels: the window's middle for view 0 in
// split screen, its right edge otherwise.
float panel_edge(int view);
// The weapon panel of panels ending at X: its picture (the bars lie
// inside) and the secondary weapon's icon over its top edge.
s_box weapon_panel(float X);
// The ranking's corner picture of panels ending at X.
s_box ranking_panel(float X);
// The top edge of loadout window m of panels ending at X: a little below
// the window's top, and lower, under the view's ranking, where the window
// reaches into the ranking's column.
float loadout_top(const CWindow& m, float X);

// The weapon panels and the rankings drawn in this frame.
std::vector<s_box> weapon_panels();
std::vector<s_box> ranking_panels();

// The widest the log's lines are drawn: in split screen they stay in the
// left view; 0 (no limit) otherwise.
float log_line_room();
// The message log's lines as they would stand with the log at height y:
// its visible lines (the whole log and its input field while a line is
// typed); w 0 when no line shows.
s_box log_lines(float y);
// The height the log stands at in this frame: its own, or over a weapon
// panel that its lines would run across.
float log_y();

// The tooltip of loadout control k (0 primary, 1 secondary) of view i's
// loadout window m standing at height window_y: to the right of the control,
// or, where the view has no room there, under the window.
s_box tooltip_box(const CWindow& m, float window_y, int k, int view);

// Where view i's countdown line goes in split screen: the box it is laid
// into, centred in the view under the loadout window and its tooltip where
// they come down to it. Where the view has no room for it there, above the
// log's lines, it stands under the window and the tooltip waits for the end
// of the countdown.
struct s_countdown {
    s_box box;
    bool tooltip_waits = false;
};
s_countdown countdown_place(int view);

}  // namespace match_layout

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
struct s_board_layout {
    float x = 0, y = 0, w = 0, h = 0;
    float scale = 1;
    float clock_lift = 0;
};
s_board_layout scoreboard_layout();

// The scoreboard's three lines beside its bottom right corner, from the
// bottom up: the match clock, the frame rate and the ping.
std::array<std::string, 3> board_clock_lines();

// The match clock as the scoreboard shows it: minutes, ":" and two-digit
// seconds ("0:00", "1:05", "60:00").
std::string clock_text(int seconds);
