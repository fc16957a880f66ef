#include "Interface/menus.hpp"

namespace menus {

// Seam: chat commands come with network joining; until then every line is
// plain chat.
std::string parse_msg(std::string msg) { return msg; }

}  // namespace menus
