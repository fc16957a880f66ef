/*
 * Writes trace lines to standard output when switched on, and lists a slot's past headings as text
 * for them.
 */
#include "Netplay/net_trace.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Basic/primitives.hpp"
#include "Entities/player_wrap.hpp"
#include "global.hpp"

namespace CNetplay {

bool tracing() {
    // Looked up once, at the first call; a variable set but empty still counts as on.
    static const bool on = std::getenv("ZENTROVA_NET_TRACE") != nullptr;
    return on;
}

void trace(const std::string& line) {
    if (!tracing()) return;
    std::printf("TRACE %s\n", line.c_str());
    std::fflush(stdout);
}

std::string traced_headings(int slot, int from, int to) {
    if (!valid_slot(slot)) return "";
    const auto& history = global::players[slot].past_positions;
    std::string out;
    char n[24];
    // A ruling near step 0 passes a negative `from`: -5 to 2 gives three entries.
    for (int k = std::max(from, 0); k <= to; ++k) {
        if (static_cast<std::size_t>(k) < history.size())
            std::snprintf(n, sizeof n, "%.3f", fold_turn(history[static_cast<std::size_t>(k)].ang));
        else
            std::snprintf(n, sizeof n, "-");
        if (!out.empty()) out += ',';
        out += n;
    }
    return out;
}

}  // namespace CNetplay
