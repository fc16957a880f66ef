/*
 * Counts refusals per peer and rations the lines printed about them. A refusal is added to its
 * peer's counts first, then printed at once or left waiting until a later refusal or a flush finds
 * the interval over.
 */
#include "Netplay/refusals.hpp"

#include <cstdio>

namespace CNetplay {

CRefusals refusals;

namespace {

constexpr auto line_interval = std::chrono::seconds(1);

}  // namespace

std::string CRefusals::line(int who, int count, const char* why) {
    const std::string from = who == host_peer ? std::string("the host") : "slot " + std::to_string(who);
    const std::string what = count == 1 ? std::string("1 message") : std::to_string(count) + " messages";
    return "Refused " + what + " of " + from + " (the last: " + (why != nullptr ? why : "?") + ").";
}

void CRefusals::print(int who, clock_type::time_point now) {
    Peer& p = peers_[who];
    std::printf("%s\n", line(who, p.waiting, p.why).c_str());
    std::fflush(stdout);
    // Only the waiting count starts over, so the next line covers later refusals alone while the
    // total keeps growing.
    p.waiting = 0;
    p.printed = true;
    p.last = now;
}

void CRefusals::note(int who, const char* why, clock_type::time_point now) {
    if (who < 0 || who >= peers) return;
    Peer& p = peers_[who];
    ++p.waiting;
    ++p.total;
    p.why = why;
    // With refusals at 0.0, 0.3 and 1.2 seconds, the first prints "1 message" and the third "2
    // messages".
    if (!p.printed || now - p.last >= line_interval) print(who, now);
}

void CRefusals::flush(clock_type::time_point now) {
    for (int i = 0; i < peers; ++i)
        if (peers_[i].waiting > 0 && (!peers_[i].printed || now - peers_[i].last >= line_interval)) print(i, now);
}

uint64_t CRefusals::total(int who) const { return who >= 0 && who < peers ? peers_[who].total : 0; }

void CRefusals::reset() {
    for (Peer& p : peers_) p = Peer{};
}

}  // namespace CNetplay
