#pragma once
// The menus: building every menu window, the reactions to presses on their
// controls, the away switch of the local players, and the chat line's
// command handler. Everything here runs on the main thread.

#include <SDL_keysym.h>

#include <string>

namespace menus {

// The menus are laid out for a window at least 1024 x 768 pixels and drawn
// smaller in a smaller one: window pixels per layout pixel (1 at most), and
// the window's size in layout pixels.
float scale();
int layout_width();
int layout_height();

// Builds every menu window, the scoreboard and the two loadout windows again
// for the current window size, frees the ones built before, fills
// global::windows and places the menu backdrop's scrolling strips.
void init_windows();
// Frees every window init_windows built (never the chat log) after taking the
// keyboard focus from their fields, and clears their pointers and slots.
void free_windows();

// The reaction of one menu window to a press (global::enum_button_press) on
// its hovered control.
void reaction_main(int press);
void reaction_esc(int press);
void reaction_server(int press);
void reaction_join(int press);
void reaction_options(int press);
void reaction_info(int press);
void reaction_controls(int press);
// Makes `key` the binding of the controls window's key field that holds the
// keyboard focus (ids 0 to 14 of the options' key table), titles the field
// with the key's name and drops the focus. False, binding nothing, when no
// key field of that window holds the focus.
bool bind_key(SDLKey key);
void reaction_character(int press);
// The loadout window of local player 0 or 1.
void reaction_weapons(int player, int press);

// Toggles `idle` of the local ships and sends each.
void switch_idle();

// Handles a line typed into the chat line: the text itself for chat, a reply
// starting with "/" for a command (which it carries out).
std::string parse_msg(std::string msg);

}  // namespace menus
