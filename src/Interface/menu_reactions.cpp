#include "Interface/menus.hpp"

namespace menus {

// Seams: the reactions are built with the program's menus.
void reaction_main(int) {}
void reaction_esc(int) {}
void reaction_server(int) {}
void reaction_join(int) {}
void reaction_options(int) {}
void reaction_info(int) {}
void reaction_controls(int) {}
void reaction_character(int) {}
void reaction_weapons(int, int) {}
void switch_idle() {}

}  // namespace menus
