#pragma once
// The menu screens of the interface pass: what is drawn around the open menu
// window. The interface pass calls these in its order.

// The menu backdrop (while no match runs, and behind the escape, options and
// controls windows during one) with the glow on the hovered control.
void draw_menu_backdrop();
// The winner line of a won match.
void draw_winner_line();
// The one menu screen that global::menu_state selects, if any.
void draw_menu_screen();
