// The host's reckoning of each player's clock.
#include "Netplay/reckoning.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>

#include "Entities/player_wrap.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

std::function<long long()> wall_source;
int owed = 0;

using trust::steps_between_requests;
using trust::tells_kept;
using trust::whole_replies;

// The slot's round trip in steps, as ENet measured it last.
int round_trip(int slot) { return trust::ping_steps(global::players[slot].ping); }

// The steps the host fell behind the wall clock since the last tell, and
// in all (since hosting began).
long long behind_since_tell(const CClockReckoning& r) {
    return std::max<long long>((wall_steps() - r.told_wall) - (host_step_count() - r.told_steps), 0);
}
long long behind_in_all() { return wall_steps() - host_step_count(); }

// The most a clock the host told whole runs ahead of the host's: half the
// round trip (the way to the player takes no less than nothing), and a few
// steps more for the round trips' spread.
int natural_lead(int slot) { return round_trip(slot) / 2 + 2 * trust::clock_move; }

// Whether the player may not have followed the host's latest own move yet,
// although a reply after the notice went out: the first such reply is not
// yet heard (one never acknowledged counts as heard 300 steps on).
bool holds_move(const CSlotRecord& record) {
    const COwnMove& m = record.reckoning.own;
    if (m.followed_at == INT_MIN) return false;
    const int now = clock_value();
    return record.delivery.heard_at(m.followed_at) > now && now - m.followed_at <= trust::max_late;
}

// The most the player's clock may run ahead of the host's now, unbounded.
long long lead_in_all(int slot) {
    const CSlotRecord& record = slot_records[slot];
    const CClockReckoning& r = record.reckoning;
    const long long since = behind_since_tell(r);
    long long lead = r.base + since;
    if (holds_move(record)) lead = std::max(lead, r.own.held_lead + since);
    return std::clamp<long long>(lead, 0, INT_MAX / 2);
}

// `follows`: a reply after the host's notice of a move of its own clock.
void tell(int slot, bool whole, bool fresh = false, bool follows = false) {
    CClockReckoning& r = slot_records[slot].reckoning;
    const int natural = natural_lead(slot);
    // How far back the word may move the player's clock: taken whole, from
    // half a round trip ahead (where the last word taken whole set it) to
    // a round trip behind (this reply held back on its way); a reply to a
    // set clock, a few steps.
    // A reply after the host's notice of a move of its own clock is taken
    // whole from as far ahead as the clock ran before the move to a round
    // trip behind, and moves the clock back by the move besides (up to as
    // far back as anything is replayed).
    int move = 0, own = 0;
    if (follows) {
        move = r.base + round_trip(slot) + trust::clock_move;
        own = static_cast<int>(std::min<long long>(behind_since_tell(r), trust::history_steps));
    } else if (whole && !fresh)
        move = round_trip(slot) + round_trip(slot) / 2 + trust::clock_move;
    else if (!whole)
        move = trust::clock_move;
    r.base = whole ? natural : std::max(lead_cap(slot) - trust::clock_move, natural);
    r.told_steps = host_step_count();
    r.told_wall = wall_steps();
    r.tells.push_back({clock_value(), whole, move, own});
    if (r.tells.size() > tells_kept) r.tells.pop_front();
    r.own_told += own;
}

}  // namespace

void set_wall_clock(std::function<long long()> source) { wall_source = std::move(source); }

void set_steps_owed(int steps) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    owed = std::max(steps, 0);
}

int steps_owed() { return owed; }

long long wall_steps() {
    if (wall_source) return wall_source();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

void note_clock_told(int slot) {
    if (!valid_slot(slot)) return;
    CClockReckoning& r = slot_records[slot].reckoning;
    COwnMove& m = r.own;
    const bool follows = m.replies_whole > 0;
    if (follows) --m.replies_whole;
    if (m.noticed) {
        // The first reply after the notice: the player's clock runs ahead by
        // the move until it heard it.
        m.noticed = false;
        m.followed_at = clock_value();
        m.held_lead = static_cast<int>(std::min<long long>(lead_in_all(slot), INT_MAX / 2));
    }
    const bool whole = ++r.replies <= whole_replies || follows;
    tell(slot, whole, false, follows);
}

bool tell_own_move(int slot) {
    if (!valid_slot(slot)) return false;
    CClockReckoning& r = slot_records[slot].reckoning;
    COwnMove& m = r.own;
    if (r.fresh || m.noticed || behind_since_tell(r) - owed < trust::own_move_notice) return false;
    m.noticed = true;
    m.replies_whole = trust::replies_to_follow;
    m.noticed_at = clock_value();
    m.behind_at = behind_in_all();
    m.lead_before = static_cast<int>(std::min<long long>(lead_in_all(slot), INT_MAX / 2));
    return true;
}

bool stamped_before_following(int slot, int lead) {
    if (!valid_slot(slot)) return false;
    const CSlotRecord& record = slot_records[slot];
    const COwnMove& m = record.reckoning.own;
    if (m.noticed_at == INT_MIN) return false;
    // The player's actions stamped before it followed may come until 300
    // steps after it heard the first reply after the notice (a link may
    // hold them back that long), or 30 s after a notice no request answered.
    const int now = clock_value();
    const bool answered = !m.noticed && m.followed_at >= m.noticed_at;
    const int until = answered ? std::min(record.delivery.heard_at(m.followed_at), m.followed_at + trust::max_late) +
                                     trust::max_late
                               : m.noticed_at + 10 * trust::max_late;
    if (now > until) return false;
    const long long fell = std::max<long long>(behind_in_all() - m.behind_at, 0);
    return lead > natural_lead(slot) + fell && lead <= m.lead_before + fell;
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
    return static_cast<int>(std::min<long long>(lead_in_all(slot), trust::max_future));
}

long own_moves_told(int slot) { return valid_slot(slot) ? slot_records[slot].reckoning.own_told : 0; }

int clock_moved_between(int slot, int from, int to, int came_by) {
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
    // to a set clock move it once a second at most, whatever the player
    // asked, and each toward the host's clock as the player estimates it,
    // which is off by half a round trip at most either way: together they
    // move it back no further than a round trip and a move. (Where the host
    // itself fell behind, the replies that followed it count apart.) The
    // moves of the host's own clock that replies followed add up. A word
    // the host sent after both messages came moved neither of them: the
    // player stamped the later one before it could hear it.
    int moved = 0, whole = 0, own = 0;
    for (const CClockTell& t : record.reckoning.tells) {
        if (t.move + t.own == 0 || t.clock - trip - t.move - t.own > to || t.clock > came_by) continue;
        const int heard = std::min(record.delivery.heard_at(t.clock), t.clock + trust::max_late);
        if (std::max(heard, t.clock + trip) + lead < from) continue;
        if (t.whole)
            whole = std::max(whole, t.move);
        else
            moved += t.move;
        own += t.own;
    }
    const int asked = (std::max(to - from, 0) / steps_between_requests + 2) * trust::clock_move;
    const int range = trip + trust::clock_move;
    return std::min({moved, asked, range}) + whole + own;
}

}  // namespace CNetplay
