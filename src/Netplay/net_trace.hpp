#pragma once
// A trace of what each side of a match sent and ruled, for comparing the two
// copies of a ship step by step after a run in which the host refused an
// honest player. Off unless the environment sets ZENTROVA_NET_TRACE; each
// line starts "TRACE " and goes to standard output.
#include <string>

namespace CNetplay {

bool tracing();
void trace(const std::string& line);
// The headings (radians, folded into one turn) of the slot's history from
// `from` to `to` steps back, oldest last; "-" past its end.
std::string traced_headings(int slot, int from, int to);

}  // namespace CNetplay
