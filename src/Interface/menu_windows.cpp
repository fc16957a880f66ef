#include "Interface/menus.hpp"

namespace menus {

// Seam: the menu windows are built with the program's menus.
void init_windows() {}

}  // namespace menus
