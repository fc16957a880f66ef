#include "Loops/interface_pass.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <optional>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Interface/menus.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/menu_screens.hpp"
#include "global.hpp"

namespace {

using CDisplay::color;
using CDisplay::set_texture;
using CInput::int2string;

constexpr int alpha_blend = 0;
constexpr int add_blend = 1;

s_color green() { return color(0.2f, 1, 0.2f, 1); }

float W() { return static_cast<float>(CDisplay::width()); }
float H() { return static_cast<float>(CDisplay::height()); }
// Integer halves of the window size, as the layout uses them.
float half_w() { return static_cast<float>(CDisplay::width() / 2); }
float half_h() { return static_cast<float>(CDisplay::height() / 2); }

// Local player i: player 0, and player 1 only in split screen.
CPlayer* local(int i) {
    if (i == 1 && !global::splitscreen) return nullptr;
    return global::local_players[i];
}

void loading_screen() {
    CDisplay::draw_tex(half_w(), half_h(), 512, 512, s_color::white, set_texture("splash"), alpha_blend, 0);
    const float fade = std::fabs(static_cast<float>(global::load_progress - 50)) / 50.0f;
    CDisplay::draw_box(0, 0, W(), H(), color(0, 0, 0, fade));
}

void divider() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!global::splitscreen) return;
    CDisplay::reset_texture();
    glLineWidth(3);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.8f, 0.8f, 0.8f, 0.8f);
    glBegin(GL_LINES);
    glVertex2f(half_w(), 0);
    glVertex2f(half_w(), H());
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1);
}

// One line of the ranking centred on y: the place and name from X - 200,
// drawn smaller or cut short where it would reach the score that ends at X - 20.
void ranking_line(float X, float y, const std::string& who, int score, s_color colour) {
    const std::string points = int2string(score);
    CDisplay::write_ttf(X - 20, y, points, "sans20", 2, colour, true, 1);
    const float room = X - 28 - static_cast<float>(CDisplay::line_width(points, "sans20")) - (X - 200);
    CDisplay::s_fit fit;
    fit.mode = 0;
    CDisplay::write_boxed(CDisplay::s_box{X - 200, y - 10, room, 20}, who, "sans20", fit, colour, true);
}

// The leader and the view's player (or the runner-up when the view's player
// leads), top right of the view's panels.
void ranking(const CPlayer* p, float X) {
    const std::list<CPlayer*>& sorted = global::players_sorted;
    const CPlayer* leader = sorted.front();
    const CPlayer* second = nullptr;
    if (sorted.size() > 1) second = p == leader ? *std::next(sorted.begin()) : p;

    CDisplay::draw_pixels(X - 120, H() - 40, 200, 60, s_color::white, set_texture("cornerscore"), alpha_blend, 0);
    const s_color first_colour = leader == p ? green() : s_color::white;
    ranking_line(X, H() - 20, "1st " + leader->name, leader->score, first_colour);
    if (second == nullptr) return;

    int place = 1;
    for (const CPlayer* q : sorted) {
        if (q == second) break;
        ++place;
    }
    const s_color second_colour = leader == p ? s_color::white : green();
    ranking_line(X, H() - 40, place_prefix(place) + second->name, second->score, second_colour);
}

void weapon_panel(const CPlayer* p, float X) {
    const CWeapon& pri = p->primary;
    const CWeapon& sec = p->secondary;
    CDisplay::draw_pixels(static_cast<float>(static_cast<int>(X - 146)), 69, 293, 139, s_color::white,
                          set_texture("hud"), alpha_blend, 0);
    CDisplay::write_ttf(X - 60, 125, int2string(sec.ammo) + "/" + int2string(sec.max_ammo), "title20", 2,
                        s_color::white, true, 1);
    CDisplay::draw_pixels(X - 30, 140, 52, 52, s_color::white, sec.bullet_tex, alpha_blend, 0);
    float heat = static_cast<float>(pri.overheat) / 1000.0f;
    if (heat > 1) heat = 1;
    CDisplay::draw_bar(X - 110, 90, 113, 24, s_color::white, set_texture("heatback"), heat, alpha_blend);
    CDisplay::draw_pixels(X - 110, 90, 113, 24, s_color::white, set_texture("heatover"),
                          static_cast<int>(heat) == 1 ? add_blend : alpha_blend, 0);
    CDisplay::draw_pixels(X - 20, 90, 32, 32, s_color::white, pri.bullet_tex, alpha_blend, 0);
    CDisplay::draw_bar(X - 150, 39, 225, 13, s_color::white, set_texture("speedbar"), 1.5f * p->vel.len(), alpha_blend);
}

// The icon of loadout control k (0 primary, 1 secondary) of view i,
// highlighted with its help text while hovered; the tooltip stays inside the
// view, and waits while the view's countdown or personal message needs its
// place.
void loadout_icon(CWindow& m, int i, int k, const CWeapon& weapon, const std::string& help) {
    if (m.button_num() <= k) return;
    const CButton& b = *m.buttons[k];
    const int x = static_cast<int>(m.x);
    const int y = static_cast<int>(m.y);
    if (m.hover_button == k) {
        const int xp = static_cast<int>(b.x + static_cast<float>(x));
        const int yp = static_cast<int>(b.y + static_cast<float>(y));
        CDisplay::draw_pixels(static_cast<float>(xp + 280), static_cast<float>(yp + 15), 52, 52, color(0, 1, 1, 1),
                              weapon.bullet_tex, alpha_blend, 0);
        const CDisplay::s_box box = match_layout::help_box(i);
        if (box.w > 0) {
            CDisplay::draw_pixels(box.x + box.w / 2, box.y + box.h / 2, box.w, box.h, s_color::white,
                                  set_texture("tooltip"), alpha_blend, 0);
            CDisplay::observe_box(&help, box.x, box.y, box.w, box.h);
            // The help text inside the tooltip's frame, its lines broken
            // again to the frame's width, drawn smaller when too long.
            CDisplay::s_fit fit;
            fit.mode = 0;
            fit.wrap = true;
            fit.from_top = true;
            std::string prose = help;
            std::replace(prose.begin(), prose.end(), '\n', ' ');
            CDisplay::write_boxed(CDisplay::s_box{box.x + 15, box.y + 8, box.w - 25, box.h - 20}, prose, "sans20", fit,
                                  s_color::white, false);
            CDisplay::observe_box(nullptr, 0, 0, 0, 0);
        }
    } else {
        CDisplay::draw_pixels(b.x + 280 + static_cast<float>(x), b.y + static_cast<float>(y) + 15, 52, 52,
                              s_color::white, weapon.bullet_tex, alpha_blend, 0);
    }
}

template <std::size_t N>
const std::string& description(const std::string (&texts)[N], int type) {
    static const std::string none;
    return type >= 0 && static_cast<std::size_t>(type) < N ? texts[type] : none;
}

// The loadout window of view i, whose panels end at X. It stands below the
// top edge of the window, and lower, under the view's ranking, where it
// would cover the ranking's left end.
void loadout_window(int i, const CPlayer* p, float X) {
    CWindow* m = global::local_pdata[i].weapons_menu;
    if (m == nullptr) return;
    m->y = match_layout::loadout_top(*m, X) - m->h;
    const int x = static_cast<int>(m->x);
    const int y = static_cast<int>(m->y);
    const bool spawn_hovered = m->hover_button == 2;
    m->hover.f_colour = spawn_hovered ? color(0.8f, 0.4f, 0.4f, 1) : color(0, 1, 1, 1);
    if (m->button_num() > 2) {
        const CButton& spawn = *m->buttons[2];
        CDisplay::draw_pixels(spawn.x + 145 + static_cast<float>(x), spawn.y + static_cast<float>(y) + 20, 293, 40,
                              s_color::white, set_texture(spawn_hovered ? "spawnbuttonhover" : "spawnbutton"),
                              alpha_blend, 0);
    }
    m->draw();

    CDisplay::write_ttf(m->x + 270, m->y + 315, "configure", "title20", 2, s_color::white, false, 1);
    CDisplay::write_ttf(m->x + 270, m->y + 285, "loadout", "title20", 2, s_color::white, false, 1);
    const global::CLocalPlayerData& keys = global::local_pdata[i];
    // Each hint is one key name between "<" and ">" and its meaning.
    const auto hint = [](std::string names, const char* meaning) {
        names.insert(0, 1, '<');
        names += "> ";
        names += meaning;
        return names;
    };
    using CInput::key2string;
    std::string moves = key2string(keys.up);
    for (SDLKey k : {keys.down, keys.left, keys.right}) {
        moves += ", ";
        moves += key2string(k);
    }
    // Right-aligned, and drawn smaller where long key names would run out
    // of the window.
    CDisplay::s_fit right;
    right.mode = 2;
    const auto hint_line = [&](float dy, const std::string& line) {
        CDisplay::write_boxed(CDisplay::s_box{m->x + 12, m->y + dy - 10, 308, 20}, line, "sans20", right,
                              s_color::white, false);
    };
    hint_line(250, hint(moves, "selects"));
    hint_line(230, hint(key2string(keys.primary), "confirms"));
    hint_line(210, hint(key2string(keys.secondary), "cycles camera"));

    if (m->button_num() > 0) m->buttons[0]->title = p->primary.name;
    if (m->button_num() > 1) m->buttons[1]->title = p->secondary.name;
    loadout_icon(*m, i, 0, p->primary, description(global::descriptions_pri, p->primary.weapon_type));
    loadout_icon(*m, i, 1, p->secondary, description(global::descriptions_sec, p->secondary.weapon_type));
}

// The countdown of the match's first five seconds in the middle of the
// window; in split screen in the middle of each view, under its loadout
// window where that comes down to it (as low as the log lets it where the
// held board keeps the window from being drawn), and smaller where the view
// is narrower than the line.
void countdown(int view, bool window_hidden) {
    const std::string line = match_layout::countdown_text();
    if (!global::splitscreen) {
        CDisplay::write_ttf(half_w(), 200, line, "sans40", 1, s_color::white, true, 1);
        return;
    }
    CDisplay::write_boxed(match_layout::countdown_place(view, window_hidden).box, line, "sans40", CDisplay::s_fit{},
                          s_color::white, true);
}

// `board` is the scoreboard's layout when the board is drawn in this frame:
// a ranking or a loadout window it has no room beside waits until the board
// is let go.
void match_panels(const std::optional<s_board_layout>& board) {
    const int seconds = global::level.time_seconds;
    const bool hidden[2] = {board && board->hides_loadout[0], board && board->hides_loadout[1]};
    for (int i = 0; i < 2; ++i) {
        const CPlayer* p = local(i);
        if (p == nullptr) continue;
        const float X = global::splitscreen && i == 0 ? W() * 0.5f : W();
        if (seconds != 0) {
            if (global::players_sorted.empty()) return;
            if (!board || !board->hides_ranking[i]) ranking(p, X);
        }
        if (!p->destroyed)
            weapon_panel(p, X);
        else if (!hidden[i])
            loadout_window(i, p, X);
        if (seconds <= 4) countdown(i, hidden[i]);
    }
}

// In the menus' layout, like the menu screens.
void side_borders() {
    const int w = menus::layout_width();
    const int h = menus::layout_height();
    if (w <= 1024) return;
    const float left = static_cast<float>((w - 1024) / 2);
    const float right = static_cast<float>((w + 1024) / 2);
    CDisplay::draw_tex(left, static_cast<float>(h / 2), 8, static_cast<float>(h), s_color::white,
                       set_texture("left_border"), alpha_blend, 0);
    CDisplay::draw_tex(right, static_cast<float>(h / 2), 8, static_cast<float>(h), s_color::white,
                       set_texture("right_border"), alpha_blend, 0);
}

// The log in its corner, or over a weapon panel its lines would run across;
// in split screen its lines stay in the left view. It shows as many of its
// newest lines as stand clear of the loadout windows, their help boxes and
// the countdown over it, and of the held board.
void chat_box(const std::optional<s_board_layout>& board) {
    CLog& log = global::message_log;
    const float own_y = log.y;
    log.y = match_layout::log_y();
    log.line_room = match_layout::log_line_room();
    log.line_limit = match_layout::log_kept();
    if (board) log.line_limit = std::min(log.line_limit, board->log_kept);
    if (log.activated)
        CDisplay::draw_pixels(254, log.y + log.h / 2.0f + 15, 509, 246, s_color::white, set_texture("chat"),
                              alpha_blend, 0);
    log.draw();
    log.y = own_y;
    log.line_room = 0;
    log.line_limit = CLog::kept_lines;
}

bool is_local(const CPlayer* p) {
    for (int i = 0; i < 2; ++i) {
        const CPlayer* l = local(i);
        if (l != nullptr && l->network_id == p->network_id) return true;
    }
    return false;
}

// One cell of a scoreboard row: centred on x, as wide as its column.
void score_cell(float x, float column, float row_y, const std::string& text, s_color c) {
    CDisplay::write_boxed(CDisplay::s_box{x - column / 2 + 6, row_y - 20, column - 12, 40}, text, "sans30",
                          CDisplay::s_fit{}, c, false);
}

void scoreboard(const s_board_layout& layout) {
    CWindow* t = global::score_table;
    if (t == nullptr) return;
    t->h = layout.h;
    t->y = layout.y;
    for (CButton* b : t->buttons) b->y = t->h - 40;
    // Drawn smaller, from the middle of its bottom edge, when its rows do
    // not fit into the window, and moved aside from the panels and the log.
    const float pivot_x = t->x + t->w / 2;
    glPushMatrix();
    glTranslatef(layout.x - t->x, 0, 0);
    glTranslatef(pivot_x, t->y, 0);
    glScalef(layout.scale, layout.scale, 1);
    glTranslatef(-pivot_x, -t->y, 0);
    // The column titles go over the board's two pictures, which overlap
    // them on a short board: the window is drawn without them first.
    for (CButton* b : t->buttons) b->disabled = true;
    t->draw();
    for (CButton* b : t->buttons) b->disabled = false;

    CDisplay::draw_pixels(t->x + t->w / 2, t->y + 43, 402, 87, s_color::white, set_texture("scorebottom"), alpha_blend,
                          0);
    CDisplay::draw_pixels(t->x + t->w / 2, t->y + t->h - 43, 402, 87, s_color::white, set_texture("scoretop"),
                          alpha_blend, 0);
    glPushMatrix();
    glTranslatef(t->x, t->y, 0);
    for (std::size_t i = 0; i < t->buttons.size(); ++i)
        t->buttons[i]->draw(static_cast<int>(i) == t->hover_button ? 1 : 0);
    glPopMatrix();
    CDisplay::write_ttf(t->x + 15, t->y + 20, "Score goal: " + int2string(global::frag_limit), "sans20", 0,
                        s_color::white, false, 1);

    int r = 0;
    for (const CPlayer* p : global::players_sorted) {
        const float row_y = std::trunc(t->y + t->h - static_cast<float>(40 * r) - 60);
        const s_color c = is_local(p) ? green() : s_color::white;
        score_cell(t->x + 100, 200, row_y, p->name, c);
        score_cell(t->x + 250, 100, row_y, int2string(p->score), c);
        const int slot = p->network_id;
        const int ping = valid_slot(slot) ? global::players[slot].ping : 0;
        score_cell(t->x + 350, 100, row_y, int2string(ping), c);
        CDisplay::set_color(s_color::white);
        ++r;
    }
    glPopMatrix();

    // The clock lines at their own place and size, from the bottom up.
    const std::array<std::string, 3> clock = board_clock_lines();
    const float s = layout.clock_scale;
    for (std::size_t k = 0; k < clock.size(); ++k)
        CDisplay::write_ttf(layout.clock_x, layout.clock_y + s * (10 + 20 * static_cast<float>(k)), clock[k], "sans20",
                            0, s_color::white, true, s);
}

void fade() {
    CDisplay::reset_texture();
    CDisplay::draw_box(0, 0, W(), H(), color(0, 0, 0, static_cast<float>(global::load_progress) / 100.0f));
}

}  // namespace

std::string place_prefix(int place) {
    if (place == 2) return "2nd ";
    if (place == 3) return "3rd ";
    return int2string(place) + "th ";
}

void gui_render() {
    using namespace global;
    if (menu_state == SPLASH) {
        loading_screen();
        return;
    }
    const bool playing_view = menu_state == OFF || menu_state == CHAT;
    if (playing_view) divider();
    // Laid out once for the frame: the match panels make way for it.
    std::optional<s_board_layout> board;
    if (scoreboard_shown()) board = scoreboard_layout();
    if (game_state == GAME && playing_view && show_hud) match_panels(board);

    const bool backdrop =
        game_state == OFF || menu_state == ESC_MENU || menu_state == OPTIONS || menu_state == CONTROLS;
    // The menus in their layout, drawn smaller in a small window.
    glPushMatrix();
    glScalef(menus::scale(), menus::scale(), 1);
    if (backdrop) draw_menu_backdrop();
    draw_menu_screen();
    if (backdrop) side_borders();
    glPopMatrix();
    if (game_state == GAME || game_state == WINNER) chat_box(board);
    if (board) scoreboard(*board);
    // After the scoreboard: a board of many players reaches the top of the
    // window, and the line then stands over its top edge.
    if (game_state == WINNER && menu_state == OFF && level.winner != nullptr) draw_winner_line();
    fade();
}
