#pragma once
// The menu screens of the interface pass: what is drawn around the open menu
// window. The interface pass calls these in its order and decides, from the
// game and menu states, whether the backdrop and the winner line are drawn.

// The menu backdrop (while no match runs, and behind the escape, options and
// controls windows during one) with the glow on the hovered control.
void draw_menu_backdrop();
// The winner line of a won match; nothing while level.winner is null.
void draw_winner_line();
// The one menu screen that global::menu_state selects (the escape window for
// ESC_MENU); nothing for a state without a screen.
void draw_menu_screen();
