#include "Loops/menu_screens.hpp"

// Seams: the menu screens are built with the program's menus.
void draw_menu_backdrop() {}
void draw_winner_line() {}
void draw_menu_screen() {}
