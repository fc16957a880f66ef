#include "Loops/interface_pass.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Interface/menus.hpp"
#include "Loops/menu_screens.hpp"
#include "Netplay/netplay.hpp"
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

// The tooltip of a loadout control whose screen position is (xp, yp): to
// the right of the loadout window m, or, where the view (view_left to
// view_right) has no room there, under the window.
CDisplay::s_box tooltip_box(const CWindow& m, int xp, int yp, float view_left, float view_right) {
    constexpr float w = 250, h = 130, gap = 6;
    CDisplay::s_box box{static_cast<float>(xp + 335), static_cast<float>(yp - 90), w, h};
    if (box.x + w <= view_right) return box;
    box.x = std::clamp(static_cast<float>(xp + 30), view_left + gap, view_right - w - gap);
    box.y = m.y - h - gap;
    return box;
}

// The icon of loadout control k (0 primary, 1 secondary), highlighted with
// its help text while hovered; the tooltip stays inside the view.
void loadout_icon(CWindow& m, int k, const CWeapon& weapon, const std::string& help, float view_left,
                  float view_right) {
    if (m.button_num() <= k) return;
    const CButton& b = *m.buttons[k];
    const int x = static_cast<int>(m.x);
    const int y = static_cast<int>(m.y);
    if (m.hover_button == k) {
        const int xp = static_cast<int>(b.x + static_cast<float>(x));
        const int yp = static_cast<int>(b.y + static_cast<float>(y));
        CDisplay::draw_pixels(static_cast<float>(xp + 280), static_cast<float>(yp + 15), 52, 52, color(0, 1, 1, 1),
                              weapon.bullet_tex, alpha_blend, 0);
        if (global::options.tutorial) {
            const CDisplay::s_box box = tooltip_box(m, xp, yp, view_left, view_right);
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
// top edge of the window, and lower, under the view's ranking, where the view
// is so narrow that the ranking's lines (from X - 200) would reach its
// "configure" heading (ending 270 pixels into the window) beside them.
void loadout_window(int i, const CPlayer* p, float X) {
    CWindow* m = global::local_pdata[i].weapons_menu;
    if (m == nullptr) return;
    const float top = X - 200 < m->x + 274 ? H() - 74 : H() - 24;
    m->y = top - m->h;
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
    const float view_left = global::splitscreen && i == 1 ? half_w() : 0;
    const float view_right = global::splitscreen && i == 0 ? half_w() : W();
    loadout_icon(*m, 0, p->primary, description(global::descriptions_pri, p->primary.weapon_type), view_left,
                 view_right);
    loadout_icon(*m, 1, p->secondary, description(global::descriptions_sec, p->secondary.weapon_type), view_left,
                 view_right);
}

void match_panels() {
    const int seconds = global::level.time_seconds;
    for (int i = 0; i < 2; ++i) {
        const CPlayer* p = local(i);
        if (p == nullptr) continue;
        const float X = global::splitscreen && i == 0 ? W() * 0.5f : W();
        if (seconds != 0) {
            if (global::players_sorted.empty()) return;
            ranking(p, X);
        }
        if (!p->destroyed)
            weapon_panel(p, X);
        else
            loadout_window(i, p, X);
        if (seconds <= 4)
            CDisplay::write_ttf(half_w(), 200, "The match will start in: " + int2string(5 - seconds), "sans40", 1,
                                s_color::white, true, 1);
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

void chat_box() {
    CLog& log = global::message_log;
    if (log.activated)
        CDisplay::draw_pixels(254, log.y + log.h / 2.0f + 15, 509, 246, s_color::white, set_texture("chat"),
                              alpha_blend, 0);
    log.draw();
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

void scoreboard() {
    CWindow* t = global::score_table;
    if (t == nullptr) return;
    const s_board_layout layout = scoreboard_layout();
    t->h = layout.h;
    t->y = layout.y;
    for (CButton* b : t->buttons) b->y = t->h - 40;
    // Drawn smaller, from the middle of its bottom edge, when its rows do
    // not fit into the window.
    const float pivot_x = t->x + t->w / 2;
    glPushMatrix();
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
    CDisplay::write_ttf(t->x + 410, t->y + 20, "TIME: " + clock_text(global::level.time_seconds), "sans20", 0,
                        s_color::white, true, 1);
    CDisplay::write_ttf(t->x + 410, t->y + 40, "FPS: " + int2string(global::fps), "sans20", 0, s_color::white, true, 1);
    CDisplay::write_ttf(t->x + 410, t->y + 60, "PING: " + int2string(CNetplay::ping()), "sans20", 0, s_color::white,
                        true, 1);

    int r = 0;
    for (const CPlayer* p : global::players_sorted) {
        const float row_y = std::trunc(t->y + t->h - static_cast<float>(40 * r) - 60);
        const s_color c = is_local(p) ? green() : s_color::white;
        score_cell(t->x + 100, 200, row_y, p->name, c);
        score_cell(t->x + 250, 100, row_y, int2string(p->score), c);
        const int slot = p->network_id;
        const int ping = slot >= 0 && slot < global::player_slots ? global::players[slot].ping : 0;
        score_cell(t->x + 350, 100, row_y, int2string(ping), c);
        CDisplay::set_color(s_color::white);
        ++r;
    }
    glPopMatrix();
}

void fade() {
    CDisplay::reset_texture();
    CDisplay::draw_box(0, 0, W(), H(), color(0, 0, 0, static_cast<float>(global::load_progress) / 100.0f));
}

}  // namespace

s_board_layout scoreboard_layout() {
    const CWindow* t = global::score_table;
    s_board_layout out;
    if (t == nullptr) return out;
    const int n = static_cast<int>(global::players_sorted.size());
    out.x = t->x;
    out.w = t->w;
    out.h = static_cast<float>(40 * n + 70);
    out.y = std::trunc(static_cast<float>((3 * CDisplay::height()) / 4) - 0.75f * out.h);
    // Room for the winner line over the board, and a little at the edges.
    constexpr float edge = 4;
    const bool winner_line = global::game_state == global::WINNER && global::level.winner != nullptr;
    const float top = H() - edge - (winner_line ? winner_line_offset + winner_line_room : 0.0f);
    out.scale = std::min(1.0f, (top - edge) / out.h);
    if (out.y + out.h * out.scale > top) out.y = std::trunc(top - out.h * out.scale);
    out.y = std::max(out.y, edge);
    return out;
}

std::string place_prefix(int place) {
    if (place == 2) return "2nd ";
    if (place == 3) return "3rd ";
    return int2string(place) + "th ";
}

std::string clock_text(int seconds) {
    const int rest = seconds % 60;
    return int2string(seconds / 60) + ":" + (rest <= 9 ? "0" : "") + int2string(rest);
}

void gui_render() {
    using namespace global;
    if (menu_state == SPLASH) {
        loading_screen();
        return;
    }
    const bool playing_view = menu_state == OFF || menu_state == CHAT;
    if (playing_view) divider();
    if (game_state == GAME && playing_view && show_hud) match_panels();

    const bool backdrop =
        game_state == OFF || menu_state == ESC_MENU || menu_state == OPTIONS || menu_state == CONTROLS;
    // The menus in their layout, drawn smaller in a small window.
    glPushMatrix();
    glScalef(menus::scale(), menus::scale(), 1);
    if (backdrop) draw_menu_backdrop();
    draw_menu_screen();
    if (backdrop) side_borders();
    glPopMatrix();
    if (game_state == GAME || game_state == WINNER) chat_box();
    if ((show_score || game_state == WINNER) && menu_state == OFF) scoreboard();
    // After the scoreboard: a board of many players reaches the top of the
    // window, and the line then stands over its top edge.
    if (game_state == WINNER && menu_state == OFF && level.winner != nullptr) draw_winner_line();
    fade();
}
