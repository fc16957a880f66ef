#include "Loops/interface_pass.hpp"

#include <GL/gl.h>

#include <cmath>
#include <iterator>
#include <list>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Loops/menu_screens.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace {

using CDisplay::color;
using CDisplay::set_texture;
using CInput::int2string;

constexpr int alpha_blend = 0;
constexpr int add_blend = 1;

s_color white() { return color(1, 1, 1, 1); }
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
    CDisplay::draw_tex(half_w(), half_h(), 512, 512, white(), set_texture("splash"), alpha_blend, 0);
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

// The leader and the view's player (or the runner-up when the view's player
// leads), top right of the view's panels.
void ranking(const CPlayer* p, float X) {
    const std::list<CPlayer*>& sorted = global::players_sorted;
    const CPlayer* leader = sorted.front();
    const CPlayer* second = nullptr;
    if (sorted.size() > 1) second = p == leader ? *std::next(sorted.begin()) : p;

    CDisplay::draw_pixels(X - 120, H() - 40, 200, 60, white(), set_texture("cornerscore"), alpha_blend, 0);
    const s_color first_colour = leader == p ? green() : white();
    CDisplay::write_ttf(X - 200, H() - 20, "1st " + leader->name, "sans20", 0, first_colour, true, 1);
    CDisplay::write_ttf(X - 20, H() - 20, int2string(leader->score), "sans20", 2, first_colour, true, 1);
    if (second == nullptr) return;

    int place = 1;
    for (const CPlayer* q : sorted) {
        if (q == second) break;
        ++place;
    }
    const s_color second_colour = leader == p ? white() : green();
    CDisplay::write_ttf(X - 200, H() - 40, place_prefix(place) + second->name, "sans20", 0, second_colour, true, 1);
    CDisplay::write_ttf(X - 20, H() - 40, int2string(second->score), "sans20", 2, second_colour, true, 1);
}

void weapon_panel(const CPlayer* p, float X) {
    const CWeapon& pri = p->primary;
    const CWeapon& sec = p->secondary;
    CDisplay::draw_pixels(static_cast<float>(static_cast<int>(X - 146)), 69, 293, 139, white(), set_texture("hud"),
                          alpha_blend, 0);
    CDisplay::write_ttf(X - 60, 125, int2string(sec.ammo) + "/" + int2string(sec.max_ammo), "title20", 2, white(),
                        true, 1);
    CDisplay::draw_pixels(X - 30, 140, 52, 52, white(), sec.bullet_tex, alpha_blend, 0);
    float heat = static_cast<float>(pri.overheat) / 1000.0f;
    if (heat > 1) heat = 1;
    CDisplay::draw_bar(X - 110, 90, 113, 24, white(), set_texture("heatback"), heat, alpha_blend);
    CDisplay::draw_pixels(X - 110, 90, 113, 24, white(), set_texture("heatover"),
                          static_cast<int>(heat) == 1 ? add_blend : alpha_blend, 0);
    CDisplay::draw_pixels(X - 20, 90, 32, 32, white(), pri.bullet_tex, alpha_blend, 0);
    CDisplay::draw_bar(X - 150, 39, 225, 13, white(), set_texture("speedbar"), 1.5f * p->vel.len(), alpha_blend);
}

// The icon of loadout control k (0 primary, 1 secondary), highlighted with
// its help text while hovered.
void loadout_icon(CWindow& m, int k, const CWeapon& weapon, const std::string& help) {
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
            CDisplay::draw_pixels(static_cast<float>(xp + 460), static_cast<float>(yp - 25), 250, 130, white(),
                                  set_texture("tooltip"), alpha_blend, 0);
            CDisplay::write_ttf(static_cast<float>(xp + 350), static_cast<float>(yp + 15), help, "sans20", 0, white(),
                                false, 1);
        }
    } else {
        CDisplay::draw_pixels(b.x + 280 + static_cast<float>(x), b.y + static_cast<float>(y) + 15, 52, 52, white(),
                              weapon.bullet_tex, alpha_blend, 0);
    }
}

template <std::size_t N>
const std::string& description(const std::string (&texts)[N], int type) {
    static const std::string none;
    return type >= 0 && static_cast<std::size_t>(type) < N ? texts[type] : none;
}

void loadout_window(int i, const CPlayer* p) {
    CWindow* m = global::local_pdata[i].weapons_menu;
    if (m == nullptr) return;
    const int x = static_cast<int>(m->x);
    const int y = static_cast<int>(m->y);
    const bool spawn_hovered = m->hover_button == 2;
    m->hover.f_colour = spawn_hovered ? color(0.8f, 0.4f, 0.4f, 1) : color(0, 1, 1, 1);
    if (m->button_num() > 2) {
        const CButton& spawn = *m->buttons[2];
        CDisplay::draw_pixels(spawn.x + 145 + static_cast<float>(x), spawn.y + static_cast<float>(y) + 20, 293, 40,
                              white(), set_texture(spawn_hovered ? "spawnbuttonhover" : "spawnbutton"), alpha_blend, 0);
    }
    m->draw();

    CDisplay::write_ttf(m->x + 270, m->y + 315, "configure", "title20", 2, white(), false, 1);
    CDisplay::write_ttf(m->x + 270, m->y + 285, "loadout", "title20", 2, white(), false, 1);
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
    CDisplay::write_ttf(m->x + 320, m->y + 250, hint(moves, "selects"), "sans20", 2, white(), false, 1);
    CDisplay::write_ttf(m->x + 320, m->y + 230, hint(key2string(keys.primary), "confirms"), "sans20", 2, white(),
                        false, 1);
    CDisplay::write_ttf(m->x + 320, m->y + 210, hint(key2string(keys.secondary), "cycles camera"), "sans20", 2,
                        white(), false, 1);

    if (m->button_num() > 0) m->buttons[0]->title = p->primary.name;
    if (m->button_num() > 1) m->buttons[1]->title = p->secondary.name;
    loadout_icon(*m, 0, p->primary, description(global::descriptions_pri, p->primary.weapon_type));
    loadout_icon(*m, 1, p->secondary, description(global::descriptions_sec, p->secondary.weapon_type));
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
            loadout_window(i, p);
        if (seconds <= 4)
            CDisplay::write_ttf(half_w(), 200, "The match will start in: " + int2string(5 - seconds), "sans40", 1,
                                white(), true, 1);
    }
}

void side_borders() {
    if (CDisplay::width() <= 1024) return;
    const float left = static_cast<float>((CDisplay::width() - 1024) / 2);
    const float right = static_cast<float>((CDisplay::width() + 1024) / 2);
    CDisplay::draw_tex(left, half_h(), 8, H(), white(), set_texture("left_border"), alpha_blend, 0);
    CDisplay::draw_tex(right, half_h(), 8, H(), white(), set_texture("right_border"), alpha_blend, 0);
}

void chat_box() {
    CLog& log = global::message_log;
    if (log.activated)
        CDisplay::draw_pixels(254, log.y + log.h / 2.0f + 15, 509, 246, white(), set_texture("chat"), alpha_blend, 0);
    log.draw();
}

bool is_local(const CPlayer* p) {
    for (int i = 0; i < 2; ++i) {
        const CPlayer* l = local(i);
        if (l != nullptr && l->network_id == p->network_id) return true;
    }
    return false;
}

void scoreboard() {
    CWindow* t = global::score_table;
    if (t == nullptr) return;
    const int n = static_cast<int>(global::players_sorted.size());
    t->h = static_cast<float>(40 * n + 70);
    t->y = std::trunc(static_cast<float>((3 * CDisplay::height()) / 4) - 0.75f * t->h);
    for (CButton* b : t->buttons) b->y = t->h - 40;
    t->draw();

    CDisplay::draw_pixels(t->x + t->w / 2, t->y + 43, 402, 87, white(), set_texture("scorebottom"), alpha_blend, 0);
    CDisplay::draw_pixels(t->x + t->w / 2, t->y + t->h - 43, 402, 87, white(), set_texture("scoretop"), alpha_blend,
                          0);
    CDisplay::write_ttf(t->x + 15, t->y + 20, "Score goal: " + int2string(global::frag_limit), "sans20", 0, white(),
                        false, 1);
    CDisplay::write_ttf(t->x + 410, t->y + 20, "TIME: " + clock_text(global::level.time_seconds), "sans20", 0,
                        white(), true, 1);
    CDisplay::write_ttf(t->x + 410, t->y + 40, "FPS: " + int2string(global::fps), "sans20", 0, white(), true, 1);
    CDisplay::write_ttf(t->x + 410, t->y + 60, "PING: " + int2string(CNetplay::ping()), "sans20", 0, white(), true,
                        1);

    int r = 0;
    for (const CPlayer* p : global::players_sorted) {
        const float row_y = std::trunc(t->y + t->h - static_cast<float>(40 * r) - 60);
        const s_color c = is_local(p) ? green() : white();
        CDisplay::write_ttf(t->x + 100, row_y, p->name, "sans30", 1, c, false, 1);
        CDisplay::write_ttf(t->x + 250, row_y, int2string(p->score), "sans30", 1, c, false, 1);
        const int slot = p->network_id;
        const int ping = slot >= 0 && slot < global::player_slots ? global::players[slot].ping : 0;
        CDisplay::write_ttf(t->x + 350, row_y, int2string(ping), "sans30", 1, c, false, 1);
        CDisplay::set_color(white());
        ++r;
    }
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

    const bool backdrop = game_state == OFF || menu_state == ESC_MENU || menu_state == OPTIONS || menu_state == CONTROLS;
    if (backdrop) draw_menu_backdrop();
    draw_menu_screen();
    if (backdrop) side_borders();
    if (game_state == GAME || game_state == WINNER) chat_box();
    if ((show_score || game_state == WINNER) && menu_state == OFF) scoreboard();
    // After the scoreboard: a board of many players reaches the top of the
    // window, and the line then stands over its top edge.
    if (game_state == WINNER && menu_state == OFF && level.winner != nullptr) draw_winner_line();
    fade();
}
