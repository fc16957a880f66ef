// The host's reckoning of each player's clock.
#include "Netplay/reckoning.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <vector>

#include "Entities/player_wrap.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

std::function<long long()> wall_source;
// What the main loop told last (set_steps_owed): the steps it owed besides
// the step it was about to take, the wall clock then, and the steps it had
// taken (count_loop_step).
struct COwedSteps {
    int steps = 0;
    long long wall = 0;
    long at_step = -2;
};
COwedSteps owed;
long loop_steps = 0;

using trust::steps_between_requests;
using trust::tells_kept;
using trust::whole_replies;

// The steps the host fell behind the wall clock in all (since hosting began).
long long behind_in_all() { return wall_steps() - host_step_count(); }

// The most a clock the host told whole runs ahead of the host's: half the
// round trip (the way to the player takes no less than nothing), and a few
// steps more for the round trips' spread.
int natural_lead(int trip) { return trip / 2 + 2 * trust::clock_move; }

// What words move the player's clock back together (see moved_between):
// replies to a set clock add up to `cap` at most, replies taken whole no
// further than the one that may move it most, the host's own moves add up.
struct CMoveSum {
    int set = 0;
    int whole = 0;
    int own = 0;
    void add(const CClockTell& t) {
        if (t.whole)
            whole = std::max(whole, t.move);
        else
            set += t.move;
        own += t.own;
    }
    int replies(int cap) const { return std::min(set, cap) + whole; }
};

}  // namespace

long long CClockReckoning::behind_since_tell() const {
    return std::max<long long>((wall_steps() - told_wall) - (host_step_count() - told_steps), 0);
}

long long CClockReckoning::behind_since_set() const {
    return std::max<long long>((wall_steps() - set_wall) - (host_step_count() - set_steps), 0);
}

bool CSlotRecord::holds_move(int trip) const {
    const COwnMove& m = reckoning.own;
    if (m.noticed_at == INT_MIN) return false;
    const int now = clock_value();
    return delivery.heard_at(m.noticed_at) > now && now - m.noticed_at <= trip + trust::news_slack;
}

long long CSlotRecord::lead_in_all(int trip) const {
    const CClockReckoning& r = reckoning;
    const long long since = r.behind_since_tell();
    long long lead = r.base + since;
    if (holds_move(trip)) lead = std::max(lead, r.own.held_lead + since);
    return std::clamp<long long>(lead, 0, INT_MAX / 2);
}

int CSlotRecord::lead_cap(int trip) const {
    return static_cast<int>(std::min<long long>(lead_in_all(trip), trust::max_future));
}

int CSlotRecord::clock_floor(int trip) const {
    if (heard.newest == INT_MIN) return INT_MIN;
    const int now = clock_value();
    CMoveSum sum;
    for (const CClockTell& t : reckoning.tells)
        if (t.clock >= now - trust::max_late) sum.add(t);
    return heard.newest - sum.replies(trip + trust::clock_move) - sum.own;
}

namespace {

// The tell is noted: the host's fall behind the wall clock counts from now,
// and the steps its main loop still owes are behind already: the loop
// takes them soon (no fall for good), or lets them go (a fall it tells).
void note_tell(int slot, CClockTell t, bool sets = false) {
    CClockReckoning& r = slot_records[slot].reckoning;
    t.floor = slot_records[slot].clock_floor(round_trip_steps(slot));
    r.told_steps = host_step_count();
    r.told_wall = wall_steps() - steps_owed();
    if (sets) {
        r.set_steps = r.told_steps;
        r.set_wall = r.told_wall;
    }
    r.tells.push_back(t);
    if (r.tells.size() > tells_kept) r.tells.pop_front();
    r.own_told += t.own;
}

void tell(int slot, bool whole, bool fresh = false) {
    CClockReckoning& r = slot_records[slot].reckoning;
    const int natural = natural_lead(round_trip_steps(slot));
    // How far back the word may move the player's clock: taken whole, from
    // half a round trip ahead (where the last word taken whole set it) to
    // a round trip behind (this reply held back on its way); a reply to a
    // set clock, a few steps.
    int move = 0;
    if (whole && !fresh)
        move = round_trip_steps(slot) + round_trip_steps(slot) / 2 + trust::clock_move;
    else if (!whole)
        move = trust::clock_move;
    // (A move of the host's own that the player may not have heard of yet
    // is held apart: the reply does not carry it on.)
    // (What the main loop still owes is no lead beyond the tell: it counts
    // as behind from the tell on.)
    const long long ran =
        std::min<long long>(r.base + std::max<long long>(r.behind_since_tell() - steps_owed(), 0), trust::max_future);
    r.base = whole ? natural : static_cast<int>(std::max<long long>(ran - trust::clock_move, natural));
    note_tell(slot, {clock_value(), whole, move, 0}, fresh);
}

}  // namespace

int round_trip_steps(int slot) { return trust::ping_steps(global::players[slot].ping); }

void set_wall_clock(std::function<long long()> source) { wall_source = std::move(source); }

void set_steps_owed(int steps) {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    owed.steps = std::max(steps, 0);
    owed.wall = wall_steps();
    owed.at_step = loop_steps;
}

void count_loop_step() { ++loop_steps; }

void forget_steps_owed() { owed = COwedSteps{}; }

long long steps_owed() {
    // The loop told them before the step it is about to take (a network
    // turn between the telling and the step), or before the step it took
    // last: the wall clock's steps since it told add to them, as they do
    // while the steps it catches up on take long. A loop that told nothing
    // before its latest step owes what it told last.
    const long long since = std::clamp<long long>(wall_steps() - owed.wall, 0, trust::max_told_move);
    if (owed.at_step == loop_steps) return owed.steps + 1 + since;
    if (owed.at_step + 1 == loop_steps) return owed.steps + since;
    return owed.steps;
}

bool loop_tells_owed() { return owed.at_step + 1 >= loop_steps; }

long long wall_steps() {
    if (wall_source) return wall_source();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

int CSlotRecord::requests_missed(int trip) const {
    const CClockReckoning& r = reckoning;
    const int wait = trip + trust::take_in_steps;
    int due = 0;
    if (r.last_reply == INT_MIN) {
        due = heard.first + steps_between_requests + wait;
    } else {
        const int reply_heard = std::min(delivery.heard_at(r.last_reply), r.last_reply + trust::max_late);
        due = reply_heard + steps_between_requests + wait;
    }
    const int now = clock_value();
    if (now <= due) return 0;
    // Once a second, or at every turn of a second after its reply came.
    const int every = steps_between_requests * (1 + wait / steps_between_requests);
    return 1 + (now - due) / every;
}

void note_clock_told(int slot) {
    if (!valid_slot(slot)) return;
    // Whole while the player's game may still be setting its clock: before
    // its first stamped word (its level loading), and after it the first
    // few that a game which asks once a second would have had by now,
    // within a while of that word. A player that asked less often gets no
    // more whole than such a game would: what it asks later moves a set
    // clock.
    CSlotRecord& record = slot_records[slot];
    CClockReckoning& r = record.reckoning;
    const int first = record.heard.first;
    const bool setting = first == INT_MIN || clock_value() - first <= trust::setting_steps;
    if (first != INT_MIN) {
        r.replies = std::min(r.replies + record.requests_missed(round_trip_steps(slot)), whole_replies);
        r.last_reply = clock_value();
    }
    tell(slot, ++r.replies <= whole_replies && setting);
}

bool tell_own_move(int slot) {
    if (!valid_slot(slot)) return false;
    CClockReckoning& r = slot_records[slot].reckoning;
    // The player forgets its bounds after a while, and its replies then
    // follow what fall came before the last tell.
    if (host_step_count() - r.set_steps > trust::host_stamp_life) {
        r.set_steps = r.told_steps;
        r.set_wall = r.told_wall;
    }
    // The fall since the player's bounds were set, small ones between
    // replies too (no reply moves the clock below its bounds). What the
    // main loop still owes it catches up on at once: no move.
    const long long owed_now = steps_owed();
    const long long moved = r.behind_since_set() - owed_now;
    if (r.fresh || moved < trust::own_move_notice) return false;
    COwnMove& m = r.own;
    // Until the player heard the notice its clock runs ahead by the move.
    const long long lead = slot_records[slot].lead_in_all(round_trip_steps(slot));
    m.lead_before = m.held_lead = static_cast<int>(std::min<long long>(lead, INT_MAX / 2));
    m.told = static_cast<int>(std::min<long long>(moved, trust::max_told_move));
    m.noticed_at = clock_value();
    m.behind_at = behind_in_all();
    // The player's clock moves back by the move, and no further; the next
    // replies move it as they would. What the lead held of earlier falls
    // the move takes back too.
    const long long since = std::max<long long>(r.behind_since_tell() - owed_now, 0);
    r.base = static_cast<int>(std::clamp<long long>(r.base + since - m.told, natural_lead(round_trip_steps(slot)), trust::max_future));
    note_tell(slot, {clock_value(), false, 0, m.told}, true);
    if (tracing())
        trace("own move slot=" + std::to_string(slot) + " clock=" + std::to_string(clock_value()) +
              " told=" + std::to_string(m.told));
    // The heat the host's record built stands that much earlier on the
    // player's clock once it followed: the weapon cooled through the move.
    slot_records[slot].heat.shift(m.told);
    return true;
}

int own_move_told(int slot) { return valid_slot(slot) ? slot_records[slot].reckoning.own.told : 0; }

bool stamped_before_following(int slot, int lead) {
    return valid_slot(slot) && slot_records[slot].stamped_before_following(round_trip_steps(slot), lead);
}

bool CSlotRecord::stamped_before_following(int trip, int lead) const {
    if (!may_come_unfollowed()) return false;
    const COwnMove& m = reckoning.own;
    const long long fell = std::max<long long>(behind_in_all() - m.behind_at, 0);
    return lead > natural_lead(trip) + fell && lead <= m.lead_before + fell;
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
    return slot_records[slot].lead_cap(round_trip_steps(slot));
}

long own_moves_told(int slot) { return valid_slot(slot) ? slot_records[slot].reckoning.own_told : 0; }

CClockMoves CSlotRecord::moved_between(int trip, int from, int to, int came_by, int followed_at) const {
    // A word sent at the host's clock R takes effect on the player's clock
    // once the player heard it, and no later than the host had the
    // acknowledgement of it (a reply held back by a lost datagram takes
    // effect seconds late), by a clock that runs ahead of the host's by the
    // lead at most. One not acknowledged 300 steps on counts as heard then:
    // a player who holds back its acknowledgements gains no more than a
    // link that held the reply back that long.
    //
    // How soon it takes effect by the player's clock, the host's clock does
    // not bound: a game slowed to a few frames a second runs its clock far
    // behind the host's, and takes a word in at the start of a burst of
    // steps it catches up on, its clock reading a step it took long before.
    // What bounds it: a word the host sent after the later message came
    // moved neither of them (the player stamped it before it could hear
    // it), and the player's clock read at least the word's floor when it
    // took it in (see CClockTell::floor): less what the word and those the
    // player may have taken in after it moved it back, it read no less
    // after. Without `came_by`, the clock is taken to run behind the host's
    // by a round trip at most as well.
    const int lead = lead_cap(trip);
    std::vector<const CClockTell*> between;
    for (const CClockTell& t : reckoning.tells) {
        if (t.move + t.own == 0 || t.clock > came_by) continue;
        if (came_by == INT_MAX && t.clock - trip - t.move - t.own > to) continue;
        // Both stamped once the player had followed the notice sent at
        // `followed_at`: that notice and those before it lie between neither
        // (they come in order), nor a reply the player acknowledged before
        // that notice went out.
        if (followed_at != INT_MIN &&
            (t.own > 0 ? t.clock <= followed_at : delivery.heard_at(t.clock) < followed_at))
            continue;
        const int heard_by = std::min(delivery.heard_at(t.clock), t.clock + trust::max_late);
        if (std::max(heard_by, t.clock + trip) + lead < from) continue;
        between.push_back(&t);
    }
    //
    // Replies taken whole each set the clock somewhere between half a round
    // trip ahead and a round trip behind: however many came, together they
    // moved it back no further than the one that may move it most. Replies
    // to a set clock move it once a second at most, whatever the player
    // asked, and each toward the host's clock as the player estimates it,
    // which is off by half a round trip at most either way: together they
    // move it back no further than a round trip and a move. (Where the host
    // itself fell behind, the replies that followed it count apart.) The
    // moves of the host's own clock that replies followed add up.
    const int asked = (std::max(to - from, 0) / steps_between_requests + 2) * trust::clock_move;
    const int range = trip + trust::clock_move;
    // What the words that may lie between moved the clock back by from the
    // player's taking in of the word `t` on: `t` itself, and every other but
    // those it had heard before `t` went out (it takes the host's packets in
    // the order they went out once it heard them and all before them).
    const int cap = std::min(asked, range);
    const auto after = [&](const CClockTell* t) {
        CMoveSum sum;
        for (const CClockTell* w : between)
            if (w == t || delivery.heard_at(w->clock) >= t->clock) sum.add(*w);
        return static_cast<long long>(sum.replies(cap)) + sum.own;
    };
    // Of the words that may lie between, those the player took in with its
    // clock past the later stamp by more than they moved it back from then
    // on (the word's floor, less `after` of it) lie after it.
    CClockMoves m;
    CMoveSum sum;
    for (const CClockTell* t : between) {
        if (t->floor != INT_MIN && static_cast<long long>(t->floor) - after(t) > to) continue;
        sum.add(*t);
        if (t->own > 0 && t->clock == reckoning.own.noticed_at) m.latest_own = t->own;
    }
    m.replies = sum.replies(cap);
    m.own = sum.own;
    return m;
}

int CSlotRecord::lag_cap(int trip, int stamp) const {
    const CClockMoves m = moved_between(trip, stamp - trust::max_reach, stamp, INT_MAX, INT_MIN);
    return std::min(trip + (m.replies + m.own), trust::max_future);
}

int clock_moved_between(int slot, int from, int to, int came_by) {
    const CClockMoves m = clock_moves_between(slot, from, to, came_by);
    return m.replies + m.own;
}

CClockMoves clock_moves_between(int slot, int from, int to, int came_by, int followed) {
    return valid_slot(slot) ? slot_records[slot].moved_between(round_trip_steps(slot), from, to, came_by, followed) : CClockMoves{};
}

int replies_moved_between(int slot, int from, int to, int came_by) {
    return valid_slot(slot) ? slot_records[slot].moved_between(round_trip_steps(slot), from, to, came_by, INT_MIN).replies : 0;
}

}  // namespace CNetplay
