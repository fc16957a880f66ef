#pragma once
// What the menu screens share: the window size, the colours of their texts,
// pictures looked up by texture key, the scrolling strips, and one function
// per screen. Main thread only, inside the interface pass.

#include <cstddef>
#include <string>

#include "Graphics/draw_types.hpp"

class CButton;
class CWindow;

namespace screens {

// Size of the menus' layout (the window's size in layout pixels, see
// menus::scale) and its integer halves.
int W();
int H();
int half_W();
int half_H();

// Labels beside the controls.
s_color label_colour();
// Base colour of the two-colour headings.
s_color heading_grey();

// Pictures centred at (x, y) in alpha blending at angle 0, the texture looked
// up by key right before the call. A picture whose texture did not load is
// left out rather than drawn as a flat box over the screen.
void tex(float x, float y, float w, float h, s_color col, const std::string& key);
void pixels(float x, float y, float w, float h, s_color col, const std::string& key);
// A line of text without shadow at scale 1; mode 0 left, 1 centred, 2 right.
void text(float x, float y, const std::string& line, const std::string& font, int mode, s_color col);
// A two-colour heading ending at (W/2 + 500, H/2 + 240).
void heading(const std::string& coded);

// The scrolling strips: the two ship strips (when `with_ships`) and the
// three small ones.
void strips(bool with_ships);
// Control i of a window, or null when the window or the control is absent.
CButton* control(CWindow* win, std::size_t i);
// The ship model the screens show: a model out of 0..7 (a hand-edited
// settings file) is shown as the nearest one.
int shown_model(int model);

// The screens, by menu state.
void title_screen();
void ship_select_screen();
void new_game_screen();
void join_screen();
void options_screen();
void controls_screen();
void info_screen();
void tutorial_screen();

}  // namespace screens
