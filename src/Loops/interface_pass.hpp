#pragma once
// The interface pass: what is drawn over the whole window after the views,
// in window pixels with the origin at the bottom-left corner. In order: the
// loading screen (and nothing else while it shows), the split-screen
// divider, each local player's match panels or loadout window with the
// countdown of a match's first five seconds, the menu backdrop, the winner
// line, the open menu screen, the side borders, the chat box and message
// log, the scoreboard and the fade from black.

#include <string>

// The render pass's interface callback.
void gui_render();

// The ranking prefix of place `place` (2 or more): "2nd ", "3rd ", "4th ", ...
std::string place_prefix(int place);
