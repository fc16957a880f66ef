#pragma once
// Where the overlays of a running match stand in a frame, in window pixels
// with the origin at the bottom-left corner: the views' weapon panels,
// rankings, loadout windows and their help boxes, the message log, the
// scoreboard's clock lines, the countdown and the views' personal messages.
// Each keeps its own place while it meets nothing there; one that would run
// over another's texts or pictures is the one that moves or is drawn
// smaller, and one that moves stays `edge` from the window's edges. The
// scoreboard's own place, and the winner line's over it, are
// scoreboard_layout's below.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/text_box.hpp"

class CWindow;
struct s_board_layout;

namespace match_layout {

using CDisplay::s_box;

// Room every overlay that moves keeps from the window's edges.
inline constexpr float edge = 8.0f;
// Room kept between overlays that made way for each other: as much.
inline constexpr float gap = edge;
// The smallest the scoreboard is drawn, and its clock lines.
inline constexpr float board_floor = 0.5f;
inline constexpr float clock_floor = 0.6f;

// Whether two boxes share more than an edge.
bool meet(const s_box& a, const s_box& b);
bool meets_any(const s_box& a, const std::vector<s_box>& taken);
// Whether box a lies inside box room, edges included.
bool inside(const s_box& a, const s_box& room);
// Whether box a comes closer than `least` to any of `taken`.
bool crowds(const s_box& a, const std::vector<s_box>& taken, float least);
// The w x h box nearest `want` (its lower-left corner) inside `room` that
// keeps `least` from every box of `taken` and that `fits` (if set) takes:
// tried at `want`, against the room's sides, and `least` or `gap` beside,
// under and over each box of `taken`, left of one also with `reach` more
// room (for what stands on the box's right). False where there is none.
bool nearest_spot(float w, float h, float want_x, float want_y, const s_box& room, const std::vector<s_box>& taken,
                  float least, float reach, const std::function<bool(const s_box&)>& fits, s_box* out);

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
// its visible lines, at most the `most` newest (the whole log and its input
// field while a line is typed); w 0 when no line shows.
s_box log_lines(float y, std::size_t most = static_cast<std::size_t>(-1));
// The height the log stands at in this frame: its own, or over a weapon
// panel that its lines would run across.
float log_y();
// How many of its newest lines the log shows in this frame: those that
// stand `gap` clear of the open loadout windows, their help boxes and the
// countdown's lines, which keep their places over the log; all of them
// while a chat line is typed.
std::size_t log_kept();
// The log's lines as drawn in this frame (log_kept of them, at log_y).
s_box kept_log_lines();

// The part of the window view i shows: the whole window, or its half in
// split screen.
s_box view_box(int view);

// Whether the match's first seconds are being counted down in this frame,
// and the countdown's line.
bool countdown_runs();
std::string countdown_text();

// The tooltip of loadout control k (0 primary, 1 secondary) of view i's
// loadout window m standing at height window_y: to the right of the control,
// or, where the view has no room there, under the window, above the log's
// lines (lower, down to a least height, where they come up to it).
s_box tooltip_box(const CWindow& m, float window_y, int k, int view);

// View i's open loadout window as it stands in this frame (w 0 while its
// ship is in play), and the help box it shows (w 0 when none shows).
s_box loadout_box(int view);
s_box help_box(int view);
// The help box as laid out, also while it waits for the view's personal
// message: the log keeps out of its room all the same. It waits while a
// chat line is typed where the whole log, shown then, comes near it.
s_box laid_help_box(int view);

// Where view i's countdown line goes in split screen: the box it is laid
// into, centred in the view under the loadout window and its tooltip where
// they come down to it. Where the view has no room for it there, above the
// log's lines, it stands under the window and the tooltip waits for the end
// of the countdown.
struct s_countdown {
    s_box box;
    bool tooltip_waits = false;
};
// Where the held scoreboard keeps the view's loadout window from being
// drawn (`window_hidden`), the line stands as low as the log's lines let it.
s_countdown countdown_place(int view, bool window_hidden = false);
// The countdown's lines as drawn in this frame: one, or one per view in
// split screen (with the views' loadout windows marked in `window_hidden`
// not drawn); none once the countdown is over.
std::vector<s_box> countdown_lines(const bool window_hidden[2] = nullptr);

// Where view i's personal message stands: the centre of its line in window
// pixels and the scale it is drawn at. It keeps its own place in the middle
// of the view while that stays `gap` clear of the open loadout window and
// its help box and of the held scoreboard (`board`, when it shows);
// otherwise it stands at the nearest place in its view that keeps clear of
// everything drawn, the help box of the weapon under the cursor included
// where that leaves it room; where none does, the help box waits while the
// message shows. Beside the held board the help box shows or waits as it
// does without it, and where the message finds no place clear of the board
// it waits until the board is let go. A line wider than its view is drawn
// smaller.
struct s_message_place {
    float x = 0, y = 0;
    float scale = 1;
    bool help_waits = false;
    bool waits = false;
};
s_message_place message_place(int view, float line_w, const s_board_layout* board = nullptr);
// The personal message view i shows in this frame, or null.
const std::string* shown_message(int view);

}  // namespace match_layout

// The scoreboard's rows: a header row of the column titles at its top, one
// row of board_row_h per player under it, and under the last one the footer
// row, which holds the score goal under the line of the board's bottom band.
inline constexpr float board_header_h = 40.0f;
inline constexpr float board_row_h = 40.0f;
inline constexpr float board_footer_h = 50.0f;
// The scoreboard's height at full size for n players.
inline float board_height(int n) { return board_header_h + board_row_h * static_cast<float>(n) + board_footer_h; }

// The winner line stands this far over the scoreboard's top edge, and its
// letters reach winner_line_room above that.
inline constexpr float winner_line_offset = 40.0f;
inline constexpr float winner_line_room = 30.0f;

// Where the scoreboard stands in this frame: lower-left corner, width, its
// height at full size and the scale it is drawn at from the middle of its
// bottom edge (below 1 when its rows would not fit into the window); where
// its clock lines stand (the left end and the bottom of the three) and their
// scale. With a winner line to show it leaves that line room above itself.
// It and its clock lines keep `gap` from the weapon panels, the rankings,
// the log's lines, the countdown and the open loadout windows with their
// help boxes, and its frame stays `edge` from the window's edges. Where it
// would come nearer one of them it stands at the place nearest its own
// where it is largest, drawn smaller only as far as it must, never below
// board_floor. Where it has no such place, what it comes near makes way
// while it shows, in this order: the views' rankings, which show what it
// shows (`hides_ranking`); the log's older lines, the log showing only its
// newest that leave it room (`log_kept`); the open loadout windows with
// their help boxes (`hides_loadout`), beside which the rankings show again
// where that leaves the board room. Its clock lines stand beside its
// bottom corner, higher up its side or on its other side where something
// lies there, keep off the divider and are drawn no smaller than
// clock_floor.
struct s_board_layout {
    float x = 0, y = 0, w = 0, h = 0;
    float scale = 1;
    float clock_x = 0, clock_y = 0;
    float clock_scale = 1;
    bool hides_loadout[2] = {false, false};
    bool hides_ranking[2] = {false, false};
    std::size_t log_kept = static_cast<std::size_t>(-1);
};
s_board_layout scoreboard_layout();
// Whether the scoreboard is drawn in this frame.
bool scoreboard_shown();
// What the scoreboard of layout b draws: its frame and its clock lines.
std::vector<match_layout::s_box> board_boxes(const s_board_layout& b);

// The scoreboard's three lines beside its bottom right corner, from the
// bottom up: the match clock, the frame rate and the ping.
std::array<std::string, 3> board_clock_lines();

// The match clock as the scoreboard shows it: minutes, ":" and two-digit
// seconds ("0:00", "1:05", "60:00").
std::string clock_text(int seconds);
