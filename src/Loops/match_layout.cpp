#include "Loops/match_layout.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace match_layout {

namespace {

float W() { return static_cast<float>(CDisplay::width()); }
float H() { return static_cast<float>(CDisplay::height()); }

// The match panels are drawn in this frame.
bool panels_shown() {
    using namespace global;
    return game_state == GAME && (menu_state == OFF || menu_state == CHAT) && show_hud;
}

// Local player i: player 0, and player 1 only in split screen.
const CPlayer* local(int i) {
    if (i == 1 && !global::splitscreen) return nullptr;
    return global::local_players[i];
}

// Width of a log line as it is drawn.
float drawn_width(const CLog& log, const std::string& line) {
    const float wide = static_cast<float>(CDisplay::coded_width(line, log.window.font));
    const float room = match_layout::log_line_room();
    return room > 0 ? std::min(wide, room) : wide;
}

// Half the height the countdown's line takes in its font.
constexpr float countdown_half = 24;

// The least height of a help box standing under its loadout window.
constexpr float least_help_height = 80;

// The room inside a box less `in` on every side.
s_box shrunk(const s_box& b, float in) { return s_box{b.x + in, b.y + in, b.w - 2 * in, b.h - 2 * in}; }

}  // namespace

bool meet(const s_box& a, const s_box& b) {
    return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) && std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
}

bool meets_any(const s_box& a, const std::vector<s_box>& taken) {
    return std::any_of(taken.begin(), taken.end(), [&a](const s_box& o) { return meet(a, o); });
}

bool inside(const s_box& a, const s_box& room) {
    return a.x >= room.x && a.y >= room.y && a.x + a.w <= room.x + room.w && a.y + a.h <= room.y + room.h;
}

bool crowds(const s_box& a, const std::vector<s_box>& taken, float least) {
    return meets_any(s_box{a.x - least, a.y - least, a.w + 2 * least, a.h + 2 * least}, taken);
}

bool nearest_spot(float w, float h, float want_x, float want_y, const s_box& room, const std::vector<s_box>& taken,
                  float least, float reach, const std::function<bool(const s_box&)>& fits, s_box* out) {
    std::vector<float> xs{want_x, room.x, room.x + room.w - w}, ys{want_y, room.y, room.y + room.h - h};
    for (const s_box& o : taken)
        for (float keep : {least, gap}) {
            xs.push_back(std::ceil(o.x + o.w + keep));
            xs.push_back(std::floor(o.x - keep - w));
            xs.push_back(std::floor(o.x - keep - w - reach));
            ys.push_back(std::ceil(o.y + o.h + keep));
            ys.push_back(std::floor(o.y - keep - h));
        }
    bool found = false;
    float best = 0;
    for (float x : xs)
        for (float y : ys) {
            const s_box at{x, y, w, h};
            const float cost = std::fabs(x - want_x) + std::fabs(y - want_y);
            if ((found && cost >= best) || !inside(at, room) || crowds(at, taken, least)) continue;
            if (fits && !fits(at)) continue;
            found = true;
            best = cost;
            *out = at;
        }
    return found;
}

float panel_edge(int view) { return global::splitscreen && view == 0 ? W() * 0.5f : W(); }

s_box weapon_panel(float X) { return s_box{X - 293, 0, 293, 166}; }

s_box ranking_panel(float X) { return s_box{X - 220, H() - 70, 200, 60}; }

float loadout_top(const CWindow& m, float X) { return m.x + m.w > ranking_panel(X).x ? H() - 74 : H() - 24; }

std::vector<s_box> weapon_panels() {
    std::vector<s_box> out;
    if (!panels_shown()) return out;
    for (int i = 0; i < 2; ++i) {
        const CPlayer* p = local(i);
        if (p != nullptr && !p->destroyed) out.push_back(weapon_panel(panel_edge(i)));
    }
    return out;
}

std::vector<s_box> ranking_panels() {
    std::vector<s_box> out;
    if (!panels_shown() || global::level.time_seconds == 0 || global::players_sorted.empty()) return out;
    for (int i = 0; i < 2; ++i)
        if (local(i) != nullptr) out.push_back(ranking_panel(panel_edge(i)));
    return out;
}

float log_line_room() {
    if (!global::splitscreen) return 0;
    const CLog& log = global::message_log;
    return static_cast<float>(CDisplay::width() / 2) - gap - (log.x + static_cast<float>(log.spacing / 2));
}

s_box log_lines(float y, std::size_t most) {
    const CLog& log = global::message_log;
    if (log.activated) {
        // Lifted over its input field, which takes the log's bottom edge.
        const float field = log.buttons.empty() ? 0.0f : std::min(log.buttons[0]->y, 0.0f);
        return s_box{log.x, y, log.w, log.h - field};
    }
    if (log.window.f_colour.a <= 0) return s_box{};
    std::size_t shown = 0;
    float widest = 0;
    while (shown < log.messages.size() && shown < most && log.line_fade(shown) > 0) {
        widest = std::max(widest, drawn_width(log, log.messages[shown].msg));
        ++shown;
    }
    if (shown == 0) return s_box{};
    const float spacing = static_cast<float>(log.spacing);
    const float first = static_cast<float>((2 * log.spacing) / 3);
    return s_box{log.x + static_cast<float>(log.spacing / 2), y + first - spacing / 2, widest,
                 spacing * static_cast<float>(shown)};
}

float log_y() {
    const float own = global::message_log.y;
    const s_box lines = log_lines(own);
    float y = own;
    if (lines.w <= 0) return y;
    for (const s_box& p : weapon_panels())
        if (meet(lines, p)) y = std::max(y, own + p.y + p.h + gap - lines.y);
    return y;
}

std::size_t log_kept() {
    const CLog& log = global::message_log;
    if (log.activated) return log.messages.size();
    const float y = log_y();
    const s_box all = log_lines(y);
    if (all.w <= 0) return 0;
    std::vector<s_box> over;
    for (int i = 0; i < 2; ++i)
        for (const s_box& b : {loadout_box(i), laid_help_box(i)})
            if (b.w > 0) over.push_back(b);
    for (const s_box& b : countdown_lines()) over.push_back(b);
    auto kept = static_cast<std::size_t>(std::lround(all.h / static_cast<float>(std::max(log.spacing, 1))));
    while (kept > 0 && crowds(log_lines(y, kept), over, gap)) --kept;
    return kept;
}

s_box kept_log_lines() {
    const std::size_t kept = log_kept();
    return kept > 0 ? log_lines(log_y(), kept) : s_box{};
}

s_box view_box(int view) {
    if (!global::splitscreen) return s_box{0, 0, W(), H()};
    const float half = static_cast<float>(CDisplay::width() / 2);
    return view == 0 ? s_box{0, 0, half, H()} : s_box{half, 0, W() - half, H()};
}

bool countdown_runs() { return panels_shown() && global::level.time_seconds <= 4; }

std::string countdown_text() {
    return "The match will start in: " + CInput::int2string(5 - global::level.time_seconds);
}

s_box tooltip_box(const CWindow& m, float window_y, int k, int view) {
    constexpr float w = 250, h = 130;
    const CButton& b = *m.buttons[static_cast<std::size_t>(k)];
    const int xp = static_cast<int>(b.x + static_cast<float>(static_cast<int>(m.x)));
    const int yp = static_cast<int>(b.y + static_cast<float>(static_cast<int>(window_y)));
    const s_box in_view = view_box(view);
    const float view_right = in_view.x + in_view.w;
    s_box box{static_cast<float>(xp + 335), static_cast<float>(yp - 90), w, h};
    if (box.x + w <= view_right - edge) return box;
    box.x = std::clamp(static_cast<float>(xp + 30), in_view.x + edge, view_right - w - edge);
    box.y = window_y - h - gap;
    // Above the log's lines where they come up to it, lower as far as the
    // least height allows.
    const s_box lines = log_lines(log_y());
    if (lines.w > 0 && meet(lines, box)) {
        box.h = std::max(least_help_height, window_y - gap - (lines.y + lines.h + gap));
        box.y = window_y - gap - box.h;
    }
    return box;
}

s_box loadout_box(int view) {
    const CPlayer* p = local(view);
    const CWindow* m = global::local_pdata[view].weapons_menu;
    if (p == nullptr || !p->destroyed || m == nullptr || !panels_shown()) return s_box{};
    return s_box{m->x, loadout_top(*m, panel_edge(view)) - m->h, m->w, m->h};
}

s_box laid_help_box(int view) {
    const s_box window = loadout_box(view);
    if (window.w <= 0 || !global::options.tutorial) return s_box{};
    const CWindow& m = *global::local_pdata[view].weapons_menu;
    const int k = m.hover_button;
    if ((k != 0 && k != 1) || static_cast<int>(m.buttons.size()) <= k) return s_box{};
    if (countdown_place(view).tooltip_waits) return s_box{};
    const s_box box = tooltip_box(m, window.y, k, view);
    // While a chat line is typed the whole log shows: the help box waits
    // where it has no room beside it.
    if (global::message_log.activated && crowds(box, {log_lines(log_y())}, gap)) return s_box{};
    return box;
}

s_box help_box(int view) {
    const s_box box = laid_help_box(view);
    if (box.w <= 0) return box;
    if (const std::string* said = shown_message(view)) {
        const float line_w = static_cast<float>(CDisplay::coded_width(*said, "sans20"));
        if (message_place(view, line_w).help_waits) return s_box{};
    }
    return box;
}

s_countdown countdown_place(int view, bool window_hidden) {
    const s_box in_view = view_box(view);
    s_countdown out;
    float y = 200;
    const CPlayer* p = local(view);
    const CWindow* m = global::local_pdata[view].weapons_menu;
    if (p != nullptr && p->destroyed && m != nullptr && panels_shown()) {
        float floor = edge;
        const s_box lines = log_lines(log_y());
        if (lines.w > 0 && meet(lines, in_view)) floor = lines.y + lines.h + gap;
        const float window_y = loadout_top(*m, panel_edge(view)) - m->h;
        y = std::min(y, window_y - gap - countdown_half);
        const int k = m->hover_button;
        if (window_hidden) {
            // As low as the log's lines let it, out of the held board's way.
            y = floor + countdown_half;
        } else if (countdown_runs() && global::options.tutorial && (k == 0 || k == 1) &&
                   static_cast<int>(m->buttons.size()) > k) {
            // Under the tooltip, where there is room above the log's lines.
            const s_box tip = tooltip_box(*m, window_y, k, view);
            const float under_tip = std::min(y, tip.y - gap - countdown_half);
            if (under_tip - countdown_half >= floor)
                y = under_tip;
            else if (meet(tip, s_box{in_view.x, y - countdown_half, in_view.w, 2 * countdown_half}))
                out.tooltip_waits = true;
        }
    }
    // Clear of the window's edge (and the line's shadow with it) on one
    // side and of the divider on the other.
    const float left = view == 0 ? edge + 1 : gap, right = view == 0 ? gap : edge + 1;
    out.box = s_box{in_view.x + left, y - countdown_half, in_view.w - left - right, 2 * countdown_half};
    return out;
}

std::vector<s_box> countdown_lines(const bool window_hidden[2]) {
    std::vector<s_box> out;
    if (!countdown_runs()) return out;
    const float wide = static_cast<float>(CDisplay::line_width(countdown_text(), "sans40"));
    if (!global::splitscreen) {
        out.push_back(s_box{static_cast<float>(CDisplay::width() / 2) - wide / 2, 200 - countdown_half, wide,
                            2 * countdown_half});
        return out;
    }
    for (int i = 0; i < 2; ++i) {
        if (local(i) == nullptr) continue;
        const s_box box = countdown_place(i, window_hidden != nullptr && window_hidden[i]).box;
        const float w = std::min(wide, box.w);
        out.push_back(s_box{box.x + (box.w - w) / 2, box.y, w, box.h});
    }
    return out;
}

const std::string* shown_message(int view) {
    const CPlayer* own = local(view);
    if (own == nullptr || own->message_timer <= 0 || own->message.empty()) return nullptr;
    using namespace global;
    if ((game_state != GAME && game_state != WINNER) || (menu_state != OFF && menu_state != CHAT) || !show_hud)
        return nullptr;
    const bool own_view = !own->waiting_for_spawn || local_pdata[view].camera_follow == own->network_id;
    return own_view ? &own->message : nullptr;
}

s_message_place message_place(int view, float line_w, const s_board_layout* board) {
    const s_box in_view = view_box(view);
    const float line_h = static_cast<float>(std::max(CDisplay::line_height("sans20"), 1));
    const s_box room = shrunk(in_view, edge);
    s_message_place out;
    out.x = in_view.x + static_cast<float>(static_cast<int>(in_view.w) / 2);
    out.y = static_cast<float>(CDisplay::height() / 2 - 50);
    if (line_w <= 0) return out;
    out.scale = std::min(1.0f, room.w / line_w);
    const s_box window = loadout_box(view);
    // The help box as it stands with the message out of its way.
    const s_box help = laid_help_box(view);
    std::vector<s_box> held;
    if (board != nullptr) held = board_boxes(*board);
    const auto at = [&](const s_message_place& p) {
        return s_box{p.x - line_w * p.scale / 2, p.y - line_h * p.scale / 2, line_w * p.scale, line_h * p.scale};
    };
    std::vector<s_box> near{held};
    if (window.w > 0) near.push_back(window);
    if (help.w > 0) near.push_back(help);
    if (!crowds(at(out), near, gap)) return out;

    // What else is drawn where it might go.
    std::vector<s_box> taken{held};
    if (window.w > 0) taken.push_back(window);
    // The log's rows whole: beside a log line the message would read on
    // as its end.
    const s_box lines = kept_log_lines();
    if (lines.w > 0) taken.push_back(s_box{lines.x, lines.y, W() - lines.x, lines.h});
    for (const s_box& b : weapon_panels()) taken.push_back(b);
    for (const s_box& b : ranking_panels()) taken.push_back(b);
    for (const s_box& b : countdown_lines()) taken.push_back(b);
    // At its size, then smaller down to the least readable one; with the
    // help box in place, then without it.
    const float least_scale = CDisplay::s_fit{}.min_scale - 0.001f;
    int first = help.w > 0 ? 1 : 0, last = 0;
    if (board != nullptr) {
        // The help box shows or waits as it does without the board.
        first = last = help.w > 0 && !message_place(view, line_w).help_waits ? 1 : 0;
    }
    for (int with_help = first; with_help >= last; --with_help) {
        std::vector<s_box> all = taken;
        if (with_help) all.push_back(help);
        for (float scale = out.scale; scale >= least_scale; scale -= 0.1f) {
            const float w = line_w * scale, h = line_h * scale;
            s_box spot;
            if (!nearest_spot(w, h, out.x - w / 2, out.y - h / 2, room, all, gap, 0, {}, &spot)) continue;
            out.x = spot.x + w / 2;
            out.y = spot.y + h / 2;
            out.scale = scale;
            out.help_waits = !with_help && help.w > 0;
            return out;
        }
    }
    // No such place: its own, or, where the held board is there, none
    // until the board is let go.
    out.waits = crowds(at(out), held, gap);
    return out;
}

}  // namespace match_layout

namespace {

using match_layout::board_floor;
using match_layout::clock_floor;
using match_layout::edge;
using match_layout::gap;
using match_layout::inside;
using match_layout::meet;
using match_layout::meets_any;
using match_layout::s_box;

// The board's frame pictures reach this far past its sides.
constexpr float frame_over = 1;

// The board and its clock lines keep `gap` from what they make way for.
bool crowds(const s_box& a, const std::vector<s_box>& taken) { return match_layout::crowds(a, taken, gap); }

// The board where the interface pass lays it out: centred, a quarter of
// the window from the top, drawn smaller when its rows do not fit, and with
// room for the winner line above it. `top` is how high it may reach.
s_board_layout board_in_place(const CWindow& t, float top) {
    s_board_layout out;
    const int n = static_cast<int>(global::players_sorted.size());
    out.x = t.x;
    out.w = t.w;
    out.h = board_height(n);
    out.y = std::trunc(static_cast<float>((3 * CDisplay::height()) / 4) - 0.75f * out.h);
    out.scale = std::min(1.0f, (top - edge) / out.h);
    if (out.y + out.h * out.scale > top) out.y = std::floor(top - out.h * out.scale);
    out.y = std::max(out.y, edge);
    return out;
}

// The board's frame as drawn, scaled from the middle of its bottom edge.
s_box frame_box(const s_board_layout& b) {
    const float mid = b.x + b.w / 2;
    const float half = (b.w / 2 + frame_over) * b.scale;
    return s_box{mid - half, b.y, 2 * half, b.h * b.scale};
}

// The clock lines with their shadow, a pixel to the right.
s_box clock_box(const s_board_layout& b, float lines_w) {
    return s_box{b.clock_x, b.clock_y, lines_w * b.clock_scale + 1, 60 * b.clock_scale};
}

// The widest of the board's clock lines at full size.
float clock_lines_w() {
    float w = 0;
    for (const std::string& line : board_clock_lines())
        w = std::max(w, static_cast<float>(CDisplay::line_width(line, "sans20")));
    return w;
}

// What the board keeps off and the room it stands in.
struct s_board_room {
    std::vector<s_box> taken;
    s_box window;  // the window less its edges, and less the winner line's room
    float lines_w = 0;
    // The line between the views in split screen, which the board spans but
    // its clock lines keep off.
    std::vector<s_box> divider;
};

// Places the clock lines of a board standing at its place: beside its
// bottom right corner, or higher up that side, or on its left side, as low
// as they meet nothing. False where there is no such place.
bool place_clock(s_board_layout& b, const s_board_room& r) {
    b.clock_scale = std::max(b.scale, clock_floor);
    const float w = clock_box(b, r.lines_w).w, h = 60 * b.clock_scale;
    const float mid = b.x + b.w / 2;
    const float low = b.y + 10 * b.scale, high = b.y + b.h * b.scale - h;
    for (const float x : {mid + (b.w / 2 + 10) * b.scale, mid - (b.w / 2 + 10) * b.scale - w}) {
        std::vector<float> ys{low};
        for (const s_box& o : r.taken)
            ys.push_back(std::ceil(o.y + o.h + gap));
        std::sort(ys.begin(), ys.end());
        for (float y : ys) {
            if (y < low || y > std::max(low, high)) continue;
            const s_box at{x, y, w, h};
            if (!inside(at, r.window) || crowds(at, r.taken) || crowds(at, r.divider)) continue;
            b.clock_x = x;
            b.clock_y = y;
            return true;
        }
    }
    return false;
}

// The board at scale s in the place nearest its own (`own`, at full room)
// where its frame stays in the room, meets nothing and leaves its clock
// lines a place: its top edge where it was, if it can. False where there is
// none at that scale.
bool place_board_at(const s_board_layout& own, float s, const s_board_room& r, s_board_layout* out) {
    const float w = (own.w + 2 * frame_over) * s, h = own.h * s;
    const float want_y = std::trunc(own.y + own.h * own.scale - h);
    // Room on its right for the clock lines where it stands left of something.
    const float clock_w = (10 - frame_over) * s + r.lines_w * std::max(s, clock_floor) + 1;
    const auto at = [&](const s_box& frame) {
        s_board_layout b = own;
        b.scale = s;
        b.x = frame.x + w / 2 - own.w / 2;
        b.y = frame.y;
        return b;
    };
    s_box frame;
    const auto clock_fits = [&](const s_box& f) {
        s_board_layout b = at(f);
        return place_clock(b, r);
    };
    if (!match_layout::nearest_spot(w, h, own.x + own.w / 2 - w / 2, want_y, r.window, r.taken, gap, clock_w,
                                    clock_fits, &frame))
        return false;
    *out = at(frame);
    place_clock(*out, r);
    return true;
}

// The board as large as it can stand, at most at its own scale; scale 0
// where it finds no place.
s_board_layout place_board(const s_board_layout& own, const s_board_room& r) {
    s_board_layout b = own;
    if (inside(frame_box(b), r.window) && !crowds(frame_box(b), r.taken) && place_clock(b, r)) return b;
    // From its own scale down in steps, then closer between the last step
    // that found no place and the one that did.
    constexpr float step = 0.05f;
    s_board_layout found;
    found.scale = 0;
    float s = own.scale;
    for (; s > 0.05f; s -= step)
        if (place_board_at(own, s, r, &found)) break;
    if (found.scale <= 0) return found;
    float lo = s, hi = std::min(own.scale, s + step);
    for (int i = 0; i < 8 && hi > lo; ++i) {
        const float mid = (lo + hi) / 2;
        s_board_layout b2;
        if (place_board_at(own, mid, r, &b2)) {
            found = b2;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return found;
}

// The room the board stands in this frame and what it keeps off, less the
// open loadout windows; the countdown's lines as they stand with the
// windows marked in `hidden` not drawn.
s_board_room board_room(const bool hidden[2], std::size_t log_most, bool rankings) {
    s_board_room r;
    if (global::splitscreen) r.divider.push_back(s_box{static_cast<float>(CDisplay::width() / 2) - 1.5f, 0, 3,
                                                       static_cast<float>(CDisplay::height())});
    const bool winner_line = global::game_state == global::WINNER && global::level.winner != nullptr;
    const float top = static_cast<float>(CDisplay::height()) - edge -
                      (winner_line ? winner_line_offset + winner_line_room : 0.0f);
    r.window = s_box{edge, edge, static_cast<float>(CDisplay::width()) - 2 * edge, top - edge};
    r.taken = match_layout::weapon_panels();
    if (rankings)
        for (const s_box& b : match_layout::ranking_panels()) r.taken.push_back(b);
    if (log_most > 0) {
        const s_box lines = match_layout::log_lines(match_layout::log_y(), log_most);
        if (lines.w > 0) r.taken.push_back(lines);
    }
    for (const s_box& b : match_layout::countdown_lines(hidden)) r.taken.push_back(b);
    r.lines_w = clock_lines_w();
    return r;
}

}  // namespace

std::vector<s_box> board_boxes(const s_board_layout& b) { return {frame_box(b), clock_box(b, clock_lines_w())}; }

bool scoreboard_shown() {
    return (global::show_score || global::game_state == global::WINNER) && global::menu_state == global::OFF;
}

s_board_layout scoreboard_layout() {
    const CWindow* t = global::score_table;
    if (t == nullptr) return s_board_layout{};
    const bool none[2] = {false, false};
    const std::size_t kept = match_layout::log_kept();
    const s_board_room base = board_room(none, kept, true);
    const s_board_layout own = board_in_place(*t, base.window.y + base.window.h);
    // The open loadout windows and their help boxes.
    std::vector<s_box> windows[2];
    for (int i = 0; i < 2; ++i)
        for (const s_box& b : {match_layout::loadout_box(i), match_layout::help_box(i)})
            if (b.w > 0) windows[i].push_back(b);
    // Clear of the open windows but those dropped, of the log's `log_most`
    // newest lines and, if `rankings`, of the views' rankings.
    const auto place = [&](bool drop0, bool drop1, std::size_t log_most, bool rankings) {
        const bool dropped[2] = {drop0 && !windows[0].empty(), drop1 && !windows[1].empty()};
        s_board_room r = board_room(dropped, log_most, rankings);
        for (int i = 0; i < 2; ++i)
            if (!dropped[i]) r.taken.insert(r.taken.end(), windows[i].begin(), windows[i].end());
        return std::make_pair(place_board(own, r), r);
    };
    const auto fits = [](const auto& placed) { return placed.first.scale >= board_floor; };
    // Clear of everything; else of all but the rankings, which show what
    // the board shows and wait while it shows where it comes near them;
    // else of those and as many of the log's newest lines as leave it room
    // (the older ones wait while it shows); else of all windows but one,
    // which it may then hide, or of none, beside the rankings if it can.
    auto best = place(false, false, kept, true);
    bool rankings = true;
    std::size_t log_most = kept;
    bool dropped[2] = {false, false};
    if (!fits(best) && !match_layout::ranking_panels().empty()) {
        best = place(false, false, kept, false);
        rankings = false;
    }
    if (!fits(best) && kept > 0) {
        auto fewest = place(false, false, 0, rankings);
        if (fits(fewest)) {
            // The most lines it leaves room for: a board that stands clear of
            // some lines stands clear of fewer.
            std::size_t lo = 0, hi = kept;
            while (hi - lo > 1) {
                const std::size_t mid = (lo + hi) / 2;
                auto placed = place(false, false, mid, rankings);
                if (fits(placed)) {
                    lo = mid;
                    fewest = placed;
                } else {
                    hi = mid;
                }
            }
            best = fewest;
            log_most = lo;
        }
    }
    if (!fits(best)) {
        // Beside the rankings where a window left out makes room enough.
        for (const bool with_rankings : {true, false}) {
            if (!with_rankings && match_layout::ranking_panels().empty()) break;
            rankings = with_rankings;
            const auto drop1 = place(false, true, kept, rankings), drop0 = place(true, false, kept, rankings);
            const bool first = drop1.first.scale >= drop0.first.scale;
            best = first ? drop1 : drop0;
            dropped[0] = !first;
            dropped[1] = first;
            if (!fits(best)) {
                best = place(true, true, kept, rankings);
                dropped[0] = dropped[1] = true;
            }
            if (fits(best)) break;
        }
    }
    s_board_layout b = best.first;
    if (b.scale < board_floor) {
        // No room at that size even so: at that size in its own place.
        b = own;
        b.scale = board_floor;
        b.y = std::max(edge, std::floor(own.y + own.h * own.scale - own.h * board_floor));
        if (!place_clock(b, best.second)) {
            b.clock_scale = std::max(b.scale, clock_floor);
            b.clock_x = b.x + b.w / 2 + (b.w / 2 + 10) * b.scale;
            b.clock_y = b.y + 10 * b.scale;
        }
    }
    b.log_kept = log_most;
    // What it had to leave out is not drawn where the board comes closer
    // than `gap` to it: a ranking, or a window with its help box and the
    // countdown that stood under it.
    const std::vector<s_box> drawn = board_boxes(b);
    if (!rankings)
        for (int i = 0; i < 2; ++i)
            if (global::level.time_seconds != 0 && (i == 0 || global::splitscreen))
                b.hides_ranking[i] = crowds(match_layout::ranking_panel(match_layout::panel_edge(i)), drawn);
    const std::vector<s_box> lines = match_layout::countdown_lines(none);
    for (int i = 0; i < 2; ++i) {
        if (!dropped[i] || windows[i].empty()) continue;
        std::vector<s_box> parts = windows[i];
        if (global::splitscreen && static_cast<std::size_t>(i) < lines.size()) parts.push_back(lines[i]);
        for (const s_box& w : parts)
            if (crowds(w, drawn)) b.hides_loadout[i] = true;
    }
    return b;
}

using CInput::int2string;

std::array<std::string, 3> board_clock_lines() {
    return {"TIME: " + clock_text(global::level.time_seconds), "FPS: " + int2string(global::fps),
            "PING: " + int2string(CNetplay::ping())};
}

std::string clock_text(int seconds) {
    const int rest = seconds % 60;
    return int2string(seconds / 60) + ":" + (rest <= 9 ? "0" : "") + int2string(rest);
}
