// The host's reckoning of each player's clock.
#include "Netplay/reckoning.hpp"

#include <algorithm>
#include <chrono>
#include <functional>

#include "Entities/player_wrap.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

std::function<long long()> wall_source;

// Replies a player takes whole after a welcome or a new match: those it
// counts before its clock is set, and those of a request sent while its
// level was still loading, which it does not count.
constexpr int whole_replies = trust::replies_to_set + 2;
constexpr std::size_t tells_kept = 64;
// A player asks for the clock once a second at most (at the turn of a
// second of its clock, while its clock is off), so its set clock moves no
// more often, however the link bunched the replies up: asking more often
// moves it no further.
constexpr int steps_between_requests = 100;

// The slot's round trip in steps, as ENet measured it last.
int round_trip(int slot) { return std::max<int>(global::players[slot].ping, 0) / 10; }

// The steps the host fell behind the wall clock since the last tell.
int fell_behind(const CClockReckoning& r) {
    const long long behind = (wall_steps() - r.told_wall) - (host_step_count() - r.told_steps);
    return static_cast<int>(std::clamp<long long>(behind, 0, trust::max_future));
}

void tell(int slot, bool whole, bool fresh = false) {
    CClockReckoning& r = slot_records[slot].reckoning;
    // A reply's value and half the player's round trip, taken whole, runs
    // ahead of the host's clock by half the round trip at most (the way to
    // the player takes no less than nothing); a few steps more for the
    // round trips' spread.
    const int natural = round_trip(slot) / 2 + 2 * trust::clock_move;
    // How far back the word may move the player's clock: taken whole, from
    // half a round trip ahead (where the last word taken whole set it) to
    // a round trip behind (this reply held back on its way); a reply to a
    // set clock, a few steps.
    int move = 0;
    if (whole && !fresh)
        move = round_trip(slot) + round_trip(slot) / 2 + trust::clock_move;
    else if (!whole)
        move = trust::clock_move;
    r.base = whole ? natural : std::max(lead_cap(slot) - trust::clock_move, natural);
    r.told_steps = host_step_count();
    r.told_wall = wall_steps();
    r.tells.push_back({clock_value(), whole, move});
    if (r.tells.size() > tells_kept) r.tells.pop_front();
}

}  // namespace

void set_wall_clock(std::function<long long()> source) { wall_source = std::move(source); }

long long wall_steps() {
    if (wall_source) return wall_source();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

void note_clock_told(int slot) {
    if (!valid_slot(slot)) return;
    CClockReckoning& r = slot_records[slot].reckoning;
    tell(slot, ++r.replies <= whole_replies);
}

void reckon_step(int slot) {
    CClockReckoning& r = slot_records[slot].reckoning;
    if (!r.fresh) return;
    r.fresh = false;
    r.replies = 0;
    tell(slot, true, true);
}

int lead_cap(int slot) {
    if (!valid_slot(slot)) return 0;
    const CClockReckoning& r = slot_records[slot].reckoning;
    return std::clamp(r.base + fell_behind(r), 0, trust::max_future);
}

int clock_moved_between(int slot, int from, int to) {
    if (!valid_slot(slot)) return 0;
    // A reply sent at the host's clock R takes effect on the player's clock
    // once the player heard it: no sooner than R by a clock that runs
    // behind the host's by a round trip at most (and a reply's own move
    // back puts the stamps after it that much earlier), and no later than the
    // host had the acknowledgement of it (a reply held back by a lost
    // datagram takes effect seconds late), by a clock that runs ahead of
    // the host's by the lead at most. One not acknowledged 300 steps on
    // counts as heard then: a player who holds back its acknowledgements
    // gains no more than a link that held the reply back that long.
    const CSlotRecord& record = slot_records[slot];
    const int trip = round_trip(slot);
    const int lead = lead_cap(slot);
    //
    // Replies taken whole each set the clock somewhere between half a round
    // trip ahead and a round trip behind: however many came, together they
    // moved it back no further than the one that may move it most. Replies
    // to a set clock move it once a second at most, whatever the player asked.
    int moved = 0, whole = 0;
    for (const CClockTell& t : record.reckoning.tells) {
        if (t.move == 0 || t.clock - trip - t.move > to) continue;
        const int heard = std::min(record.delivery.heard_at(t.clock), t.clock + trust::max_late);
        if (std::max(heard, t.clock + trip) + lead < from) continue;
        if (t.whole)
            whole = std::max(whole, t.move);
        else
            moved += t.move;
    }
    const int asked = (std::max(to - from, 0) / steps_between_requests + 2) * trust::clock_move;
    return std::min(moved, asked) + whole;
}

}  // namespace CNetplay
