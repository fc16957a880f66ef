#include "Loops/match_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace match_layout {

namespace {

constexpr float edge = 4;  // room kept at the window's edges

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

}  // namespace

bool meet(const s_box& a, const s_box& b) {
    return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) && std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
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

s_box log_lines(float y) {
    const CLog& log = global::message_log;
    if (log.activated) {
        // Lifted over its input field, which takes the log's bottom edge.
        const float field = log.buttons.empty() ? 0.0f : std::min(log.buttons[0]->y, 0.0f);
        return s_box{log.x, y, log.w, log.h - field};
    }
    if (log.window.f_colour.a <= 0) return s_box{};
    std::size_t shown = 0;
    float widest = 0;
    while (shown < log.messages.size() && log.line_fade(shown) > 0) {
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

s_box tooltip_box(const CWindow& m, float window_y, int k, int view) {
    constexpr float w = 250, h = 130;
    const CButton& b = *m.buttons[static_cast<std::size_t>(k)];
    const int xp = static_cast<int>(b.x + static_cast<float>(static_cast<int>(m.x)));
    const int yp = static_cast<int>(b.y + static_cast<float>(static_cast<int>(window_y)));
    const float half = static_cast<float>(CDisplay::width() / 2);
    const float view_left = global::splitscreen && view == 1 ? half : 0;
    const float view_right = global::splitscreen && view == 0 ? half : W();
    s_box box{static_cast<float>(xp + 335), static_cast<float>(yp - 90), w, h};
    if (box.x + w <= view_right) return box;
    box.x = std::clamp(static_cast<float>(xp + 30), view_left + gap, view_right - w - gap);
    box.y = window_y - h - gap;
    return box;
}

s_countdown countdown_place(int view) {
    const float half = static_cast<float>(CDisplay::width() / 2);
    const s_box in_view{view == 0 ? 0.0f : half, 0, view == 0 ? half : W() - half, H()};
    constexpr float line_half = 24;  // room for the line's letters in its font
    s_countdown out;
    float y = 200;
    const CPlayer* p = local(view);
    const CWindow* m = global::local_pdata[view].weapons_menu;
    if (p != nullptr && p->destroyed && m != nullptr && panels_shown()) {
        const float window_y = loadout_top(*m, panel_edge(view)) - m->h;
        y = std::min(y, window_y - gap - line_half);
        const int k = m->hover_button;
        if (global::options.tutorial && (k == 0 || k == 1) && static_cast<int>(m->buttons.size()) > k) {
            // Under the tooltip, where there is room above the log's lines.
            const s_box tip = tooltip_box(*m, window_y, k, view);
            float floor = edge;
            const s_box lines = log_lines(log_y());
            if (lines.w > 0 && meet(lines, in_view)) floor = lines.y + lines.h + gap;
            const float under_tip = std::min(y, tip.y - gap - line_half);
            if (under_tip - line_half >= floor)
                y = under_tip;
            else if (meet(tip, s_box{in_view.x, y - line_half, in_view.w, 2 * line_half}))
                out.tooltip_waits = true;
        }
    }
    out.box = s_box{in_view.x + gap, y - line_half, in_view.w - 2 * gap, 2 * line_half};
    return out;
}

}  // namespace match_layout

namespace {

using match_layout::gap;
using match_layout::meet;
using match_layout::s_box;

// The board where the interface pass lays it out: centred, a quarter of
// the window from the top, drawn smaller when its rows do not fit, and with
// room for the winner line above it. `top` is how high it may reach.
s_board_layout board_in_place(const CWindow& t, float top) {
    s_board_layout out;
    const int n = static_cast<int>(global::players_sorted.size());
    out.x = t.x;
    out.w = t.w;
    out.h = static_cast<float>(40 * n + 70);
    out.y = std::trunc(static_cast<float>((3 * CDisplay::height()) / 4) - 0.75f * out.h);
    out.scale = std::min(1.0f, (top - match_layout::edge) / out.h);
    if (out.y + out.h * out.scale > top) out.y = std::trunc(top - out.h * out.scale);
    out.y = std::max(out.y, match_layout::edge);
    return out;
}

// The board as drawn: scaled from the middle of its bottom edge.
s_box board_box(const s_board_layout& b) {
    const float mid = b.x + b.w / 2;
    return s_box{mid - b.w * b.scale / 2, b.y, b.w * b.scale, b.h * b.scale};
}

// The board's three clock lines: to the right of its bottom right corner.
s_box clock_box(const s_board_layout& b, float lines_w) {
    const float mid = b.x + b.w / 2;
    return s_box{mid + (b.w / 2 + 10) * b.scale, b.y + (10 + b.clock_lift) * b.scale, lines_w * b.scale,
                 60 * b.scale};
}

bool meets_any(const s_box& a, const std::vector<s_box>& taken) {
    return std::any_of(taken.begin(), taken.end(), [&a](const s_box& o) { return meet(a, o); });
}

// The board with its left edge at `left` (or centred on the window's middle
// when left is below 0), no larger than `most`, as large as the room between
// what lies under it and what lies over it allows; its top edge stays in
// place where it fits there.
s_board_layout board_between(s_board_layout b, float left, float most, const std::vector<s_box>& taken, float top) {
    const float own_top = b.y + b.h * b.scale;
    b.scale = std::min(b.scale, most);
    const float mid = left < 0 ? b.x + b.w / 2 : left + b.w * b.scale / 2;
    float low = match_layout::edge, high = top;
    const float half_h = static_cast<float>(CDisplay::height()) / 2;
    for (const s_box& o : taken) {
        if (o.x >= mid + b.w * b.scale / 2 || o.x + o.w <= mid - b.w * b.scale / 2) continue;
        if (o.y + o.h / 2 < half_h)
            low = std::max(low, o.y + o.h + gap);
        else
            high = std::min(high, o.y - gap);
    }
    b.scale = std::max(0.0f, std::min(b.scale, (high - low) / b.h));
    b.x = (left < 0 ? mid : left + b.w * b.scale / 2) - b.w / 2;
    b.y = std::trunc(std::clamp(own_top - b.h * b.scale, low, std::max(low, high - b.h * b.scale)));
    return b;
}

// What the board keeps off: the weapon panels, the rankings and the log's
// lines of this frame.
std::vector<s_box> board_obstacles(const s_box& log_lines) {
    std::vector<s_box> taken = match_layout::weapon_panels();
    for (const s_box& r : match_layout::ranking_panels()) taken.push_back(r);
    if (log_lines.w > 0) taken.push_back(log_lines);
    return taken;
}

// The clock lines, where they would meet a panel, stand over it.
void lift_clock(s_board_layout& b, const std::vector<s_box>& taken, float lines_w) {
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const s_box at = clock_box(b, lines_w);
        const auto hit = std::find_if(taken.begin(), taken.end(), [&at](const s_box& o) { return meet(at, o); });
        if (hit == taken.end() || b.scale <= 0) return;
        b.clock_lift += (hit->y + hit->h + gap - at.y) / b.scale;
    }
}

}  // namespace

s_board_layout scoreboard_layout() {
    const CWindow* t = global::score_table;
    if (t == nullptr) return s_board_layout{};
    const bool winner_line = global::game_state == global::WINNER && global::level.winner != nullptr;
    const float top = static_cast<float>(CDisplay::height()) - match_layout::edge -
                      (winner_line ? winner_line_offset + winner_line_room : 0.0f);
    s_board_layout b = board_in_place(*t, top);
    const s_box lines = match_layout::log_lines(match_layout::log_y());
    const std::vector<s_box> taken = board_obstacles(lines);
    float lines_w = 0;
    for (const std::string& line : board_clock_lines())
        lines_w = std::max(lines_w, static_cast<float>(CDisplay::line_width(line, "sans20")));
    if (meets_any(board_box(b), taken)) {
        // Centred between what lies under and over it, or to the right of
        // the log's lines: whichever leaves it larger.
        const float right = static_cast<float>(CDisplay::width()) - match_layout::edge;
        const float reach = b.w / 2 + 10 + lines_w;  // from its middle to the clock lines' end
        const float mid = b.x + b.w / 2;
        const float centred_most = std::min((right - mid) / reach, (mid - match_layout::edge) / (b.w / 2));
        s_board_layout best = board_between(b, -1, centred_most, taken, top);
        if (lines.w > 0) {
            const float left = lines.x + lines.w + gap;
            const s_board_layout beside = board_between(b, left, (right - left) / (b.w / 2 + reach), taken, top);
            if (beside.scale > best.scale) best = beside;
        }
        b = best;
    }
    lift_clock(b, taken, lines_w);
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
