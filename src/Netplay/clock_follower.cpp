// A joined game's following of the host's match clock.
#include "Netplay/clock_follower.hpp"

#include <algorithm>
#include <cstdlib>

#include "Netplay/trust_rules.hpp"

namespace CNetplay {

namespace {

constexpr int max_clock_move = trust::clock_move;
// Replies timed in the match, taken whole, before the clock counts as set.
constexpr int replies_to_set = trust::replies_to_set;

}  // namespace

void CClockFollower::start(long long wall) {
    restart();
    own_steps_ = 0;
    own_step_wall_ = wall;
}

void CClockFollower::restart() {
    stamps_.clear();
    round_trips_.clear();
    set_ = false;
    replies_counted_ = 0;
    unbroken_since_ = INT_MIN;
}

// A bound's place in the order of the stamps: the bound less the drift of
// its age, in parts of a step, and the own steps.
long CClockFollower::drift_rank(const CHostStamp& h) {
    return static_cast<long>(h.bound) * trust::stamp_drift_steps + h.steps;
}

// A bound as it stands at the own step `now`, less the drift of its age.
int CClockFollower::aged_bound(const CHostStamp& h, int now) {
    return h.bound - (now - h.steps) / trust::stamp_drift_steps;
}

// The own steps the main loop owes now: those it told before its step,
// counted on by the wall clock since (steps it takes long over as it
// catches up count too), and at least the wall clock's steps since its last
// own step (steps outside the match, as a level loads, are no own steps; a
// loop that tells nothing owes those).
int CClockFollower::own_steps_owed(const CClockReadings& r) const {
    long long ahead = std::max<long long>(r.wall - own_step_wall_, 0);
    if (r.loop_tells) ahead = std::max(ahead, r.owed);
    return static_cast<int>(std::min<long long>(ahead, trust::host_stamp_life));
}

// The own step a message that comes now came at, as the main loop will
// have counted it once it caught up.
int CClockFollower::own_steps_now(const CClockReadings& r) const { return own_steps_ + own_steps_owed(r); }

// Every count of the own steps and every new stamp forgets the stamps that
// aged out: those left are all of the last `host_stamp_life` own steps.
void CClockFollower::forget_old_stamps() {
    while (!stamps_.empty() && own_steps_ - stamps_.front().steps > trust::host_stamp_life) stamps_.pop_front();
}

void CClockFollower::note_stamp(int stamp, const CClockReadings& r) {
    const int at = own_steps_now(r);
    const CHostStamp fresh{at, stamp - at};
    while (!stamps_.empty() && drift_rank(stamps_.back()) <= drift_rank(fresh)) stamps_.pop_back();
    stamps_.push_back(fresh);
    forget_old_stamps();
}

// Steps a message of the host takes on its way at the least, as far as this
// side can tell: half the round trip.
int CClockFollower::one_way_steps(int ping_ms) const {
    int trip = trust::ping_steps(ping_ms);
    for (const int t : round_trips_) trip = std::min(trip, t);
    return trip / 2;
}

std::optional<int> CClockFollower::estimate(int ping_ms) const {
    if (stamps_.empty()) return std::nullopt;
    return aged_bound(stamps_.front(), own_steps_) + own_steps_ + one_way_steps(ping_ms);
}

bool CClockFollower::count_own_step(const CClockReadings& r) {
    ++own_steps_;
    own_step_wall_ = r.wall;
    forget_old_stamps();
    const std::optional<int> e = estimate(r.ping_ms);
    return set_ && e && std::abs(*e - r.clock) > trust::clock_tolerance;
}

void CClockFollower::note_request(bool in_match, const CClockReadings& r) {
    request_owed_ = own_steps_owed(r);
    request_in_game_ = in_match;
}

CReplyMove CClockFollower::take_reply(int stamp, int send_time, const CClockReadings& r) {
    const bool counted = send_time >= 0 && request_in_game_;
    if (counted) {
        // Counted in own steps, with those the loop owes by now beyond what
        // it owed as the request went out: they passed too, though the loop
        // has yet to take them. (A reply that comes while the loop is held
        // up would otherwise count its round trip short by the hold-up, and
        // leave the clock behind the host's.)
        round_trips_.push_front(std::max(send_time + own_steps_owed(r) - request_owed_, 0));
        if (round_trips_.size() > round_trips_kept) round_trips_.pop_back();
    }
    const int now = r.clock;
    // The reply is a stamp itself: an estimate there is.
    const int target = estimate(r.ping_ms).value_or(stamp);
    int move = target - now;
    if (set_) move = std::clamp(move, -max_clock_move, max_clock_move);
    const int v = std::max(now + move, 0);
    // A reply timed outside the match (awaiting the level) does not set the
    // clock for good: another request follows once the match runs.
    if (counted && ++replies_counted_ >= replies_to_set) set_ = true;
    return {{now, v}, !set_ || std::abs(target - v) > trust::reply_tolerance};
}

std::optional<CClockMove> CClockFollower::take_notice(int moved, int now) {
    if (moved <= 0) return std::nullopt;
    const int v = std::max(now - moved, 0);
    unbroken_since_ = v;
    for (CHostStamp& h : stamps_) h.bound -= moved;
    return CClockMove{now, v};
}

}  // namespace CNetplay
