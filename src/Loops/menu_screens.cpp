// The menu backdrop, the winner line, the chain of menu screens and the
// title screen, with the helpers every screen shares.

#include "Loops/menu_screens.hpp"

#include <algorithm>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Interface/menus.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/menu_screens_common.hpp"
#include "global.hpp"

namespace screens {

// Draws the menus for the state in global::menu_state. draw_menu_screen picks the one screen that
// belongs to the state, while draw_menu_backdrop uses the same number as an index into
// global::windows to find the hovered control. The small helpers place things by offsets from the
// middle of the menus' layout, so a screen keeps its shape when the layout size changes.
// draw_winner_line stands apart: it measures in window pixels and takes its height from the
// match's scoreboard layout.
int W() { return menus::layout_width(); }
int H() { return menus::layout_height(); }
int half_W() { return menus::layout_width() / 2; }
int half_H() { return menus::layout_height() / 2; }

s_color label_colour() { return CDisplay::color(0.5f, 0.71f, 0.69f, 1); }
s_color heading_grey() { return CDisplay::color(0.9f, 0.9f, 0.9f, 1); }

// x and y are the picture's centre, as the callers' half-size coordinates show. An id of -1 means
// there is no texture to draw with, so the picture is left out and the rest of the screen still
// appears.
void tex(float x, float y, float w, float h, s_color col, const std::string& key) {
    const int id = CDisplay::set_texture(key);
    if (id != -1) CDisplay::draw_tex(x, y, w, h, col, id, ALPHA, 0);
}

void pixels(float x, float y, float w, float h, s_color col, const std::string& key) {
    const int id = CDisplay::set_texture(key);
    if (id != -1) CDisplay::draw_pixels(x, y, w, h, col, id, ALPHA, 0);
}

void text(float x, float y, const std::string& line, const std::string& font, int mode, s_color col) {
    CDisplay::write_ttf(x, y, line, font, mode, col, false, 1);
}

void heading(const std::string& coded) {
    CDisplay::write_coded(static_cast<float>(half_W() + 500), static_cast<float>(half_H() + 240), coded,
                          "title60", 2, heading_grey(), false, 1);
}

void strips(bool with_ships) {
    if (with_ships) {
        global::ships_scrollerA.display();
        global::ships_scrollerB.display();
    }
    global::small_scrollerA.display();
    global::small_scrollerB.display();
    global::small_scrollerC.display();
}

// Gives null for a missing window or an index past its list, so callers test the result instead of
// the index.
CButton* control(CWindow* win, std::size_t i) {
    if (!win || i >= win->buttons.size()) return nullptr;
    return win->buttons[i];
}

// Clamps to the valid model indices: with 5 models, -1 gives 0, 3 stays 3 and 7 gives 4.
int shown_model(int model) {
    if (model < 0) return 0;
    if (model >= global::ship_models) return global::ship_models - 1;
    return model;
}

void title_screen() {
    strips(true);
    pixels(static_cast<float>(half_W() - 270), static_cast<float>(half_H() + 20), 406, 513, s_color::white, "logo");
    if (global::main_menu) global::main_menu->draw();
    heading("#(031,255,221)zent#(122,139,163)rova");
    text(static_cast<float>(half_W() + 490), static_cast<float>(half_H() + 200), "ver. 1.0.0 RC 01", "title12", 2,
         CDisplay::color(0.5f, 0.55f, 0.64f, 1));
}

}  // namespace screens

using namespace screens;

void draw_menu_backdrop() {
    const float w = static_cast<float>(W()), h = static_cast<float>(H());
    CDisplay::draw_box(0, 0, w, h, CDisplay::color(0, 0, 0, 0.6f));
    pixels(static_cast<float>(half_W()), static_cast<float>(half_H()), w, h, s_color::white, "backdrop");
    tex(static_cast<float>(half_W()), 150, 1024, 300, s_color::white, "bottom_back");
    // The centre lies half the band's height below the top, so the band ends flush with the edge:
    // at a layout height of 720 it spans 420 to 720.
    tex(static_cast<float>(half_W()), static_cast<float>(H() - 150), 1024, 300, s_color::white, "top_back");
    pixels(static_cast<float>(half_W() + 140), static_cast<float>(half_H() - 30), 28, 391, s_color::white, "brelux");

    // The glow on the hovered control of the open window; none for a state
    // without a window or a hover index that names no control.
    const int state = global::menu_state;
    // Must come before the array read below, since the state itself is the index.
    if (state < 0 || state >= global::window_count) return;
    CWindow* win = global::windows[state];
    if (!win || win->hover_button < 0) return;
    const CButton* b = control(win, static_cast<std::size_t>(win->hover_button));
    if (!b) return;
    // A control's position is relative to its window, so the window's own is added.
    const int xpos = static_cast<int>(b->x + win->x);
    const int ypos = static_cast<int>(b->y + win->y);
    const int bw = static_cast<int>(b->w);
    const int bh = static_cast<int>(b->h);
    const int id = CDisplay::set_texture("light");
    if (id == -1) return;
    // Twice the control's size around its centre, so the glow reaches half a control beyond each
    // side: a 200 x 40 control at (100, 300) is lit from (0, 280) to (400, 360).
    CDisplay::draw_tex(static_cast<float>(xpos + bw / 2), static_cast<float>(ypos + bh / 2),
                       static_cast<float>(2 * bw), static_cast<float>(2 * bh), CDisplay::color(0, 0.8f, 0.6f, 1), id,
                       ADD, 0);
}

void draw_winner_line() {
    const CPlayer* winner = global::level.winner;
    if (!winner || !global::score_table) return;
    // Over the scoreboard as it stands in this frame, which leaves it room;
    // as wide as the window allows round the board's own middle (where the
    // line stays when the board makes way for the log).
    const s_board_layout board = scoreboard_layout();
    const float x = global::score_table->x + global::score_table->w / 2;
    // board.h is the full-size height, so it needs the scale to reach the drawn top edge: with y
    // 100, h 250 and scale 0.8 the top is 300 and the line stands at 340.
    const float y = board.y + board.h * board.scale + winner_line_offset;
    // Half the width that fits on the tighter side, less 8 pixels: in a 1280 window, x 400 gives
    // 392, a box from 8 to 792. The outer max keeps the width from going negative when x is near
    // or past an edge.
    const float half = std::max(0.0f, std::min(x, static_cast<float>(CDisplay::width()) - x) - 8);
    CDisplay::write_boxed(CDisplay::s_box{x - half, y - winner_line_room, 2 * half, 2 * winner_line_room},
                          winner->name + " is the winner!", "sans40", CDisplay::s_fit{}, s_color::white, false);
}

// A state without a case draws nothing here.
void draw_menu_screen() {
    switch (global::menu_state) {
    case global::MAINMENU:
        title_screen();
        break;
    case global::ESC_MENU:
        if (global::esc_menu) global::esc_menu->draw();
        break;
    case global::CHARACTER_SELECT:
        ship_select_screen();
        break;
    case global::SERVER_MENU:
        new_game_screen();
        break;
    case global::JOIN_MENU:
        join_screen();
        break;
    case global::OPTIONS:
        options_screen();
        break;
    case global::CONTROLS:
        controls_screen();
        break;
    case global::INFO:
        info_screen();
        break;
    case global::TUTORIAL:
        tutorial_screen();
        break;
    default:
        break;
    }
}
