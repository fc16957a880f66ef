#include "Netplay/fire_record.hpp"

#include <algorithm>

#include "Entities/weapon.hpp"

namespace CNetplay {

namespace {

// A heat above this locks the weapon at the step's update.
constexpr int lock_above = 999;
// Heat is kept below this: pulls that add heat without cooling cannot
// overflow it.
constexpr int heat_cap = 1000000;
// The most steps of clock movement a check takes into account.
constexpr int most_clock_steps = 1000;

int heat_per_shot(const CWeapon& w) { return w.max_ammo > 0 ? 1000 / w.max_ammo : 0; }

// a / b rounded up, for a >= 0 and b > 0.
int ceil_div(int a, int b) { return (a + b - 1) / b; }

int clock_steps(int steps) { return std::clamp(steps, 0, most_clock_steps); }

}  // namespace

// -- The heat of a primary ---------------------------------------------------

CHeatRecord::CHeatRecord(int heat_per_pull, int cooling, int firerate)
    : per_pull_(std::max(heat_per_pull, 0)), cooling_(std::max(cooling, 0)), firerate_(std::max(firerate, 0)) {}

CHeatRecord::CHeatRecord(const CWeapon& w) : CHeatRecord(heat_per_shot(w), w.reload_rate, w.firerate) {}

void CHeatRecord::reset() {
    started_ = false;
    step_ = 0;
    now_ = heat_state{};
    slip_ = 0;
}

// The weapon's update, `updates` times: the lock ends at the update that
// finds the heat at 0, begins at one that finds it above 999, and the heat
// falls by the cooling while locked, by twice that otherwise.
void CHeatRecord::cool(heat_state& s, int updates) const {
    while (updates > 0) {
        if (s.locked && s.heat == 0) {
            s.locked = false;
            --updates;
            continue;
        }
        if (!s.locked && s.heat > lock_above) {
            s.locked = true;
            s.heat = std::max(s.heat - cooling_, 0);
            --updates;
            continue;
        }
        const int rate = s.locked ? cooling_ : 2 * cooling_;
        if (s.heat == 0 || rate == 0) return;  // nothing changes any more
        const int d = std::min(updates, ceil_div(s.heat, rate));
        s.heat = std::max(s.heat - d * rate, 0);
        updates -= d;
    }
}

bool CHeatRecord::plan(int stamp, int tolerance, int* at, heat_state* found) const {
    tolerance = clock_steps(tolerance);
    if (!started_) {
        *at = stamp;
        *found = heat_state{};
        return true;
    }
    // The step the pull acts at on the record's reckoning: the player's
    // clock has run behind by the slip seen so far; a pull closer to the
    // last than the weapon fires came later than its stamp says, as far as
    // the tolerance allows; and none acts before the last.
    int t = stamp + std::min(slip_, tolerance);
    const int earliest = step_ + firerate_;
    if (t < earliest) t = std::max(t, std::min(earliest, stamp + tolerance));
    t = std::max(t, step_);
    heat_state s = now_;
    cool(s, t - step_);
    // Locked, or locking at the update of the last pull's own step.
    if (s.locked || s.heat > lock_above) {
        if (s.heat > 0 && cooling_ == 0) return false;  // it never cools
        // The lock ends at the update that finds the heat at 0; the step
        // after it is the first that fires.
        const int wait = (s.heat == 0 ? 0 : ceil_div(s.heat, cooling_)) + 1;
        if (t + wait > stamp + tolerance) return false;
        cool(s, wait);
        t += wait;
    }
    *at = t;
    *found = s;
    return true;
}

bool CHeatRecord::allows(int stamp, int tolerance) const {
    int at = 0;
    heat_state s;
    return plan(stamp, tolerance, &at, &s);
}

bool CHeatRecord::pull(int stamp, int tolerance) {
    int at = 0;
    heat_state s;
    if (!plan(stamp, tolerance, &at, &s)) return false;
    const bool cold = !s.locked && s.heat == 0;
    now_ = s;
    now_.heat = std::min(now_.heat + per_pull_, heat_cap);
    if (cold) {
        // A cold weapon is the same at any step: the pull is the player's
        // at its own stamp, and the record reckons from it afresh.
        step_ = stamp;
        slip_ = 0;
    } else {
        step_ = at;
        slip_ = std::min(at - stamp, clock_steps(tolerance));
    }
    started_ = true;
    return true;
}

// -- The Ion converger's charge ---------------------------------------------

CChargeRecord::CChargeRecord(int per_step, int cooling)
    : per_step_(std::max(per_step, 0)), cooling_(std::max(cooling, 0)) {}

CChargeRecord::CChargeRecord(const CWeapon& w) : CChargeRecord(heat_per_shot(w), w.reload_rate) {}

void CChargeRecord::reset() {
    started_ = false;
    done_ = 0;
    now_ = charge_state{};
    held_ = false;
    charged_ = false;
    since_ = INT_MIN;
    unsure_ = false;
    events_.clear();
}

void CChargeRecord::came_back(int from, bool held) {
    reset();
    settle(from);
    if (held) press(from);
    unsure_ = true;
    back_from_ = from;
    held_back_ = held;
}

void CChargeRecord::note_event(int stamp, bool held) {
    if (!unsure_) return;
    if (events_.size() >= most_events) events_.erase(events_.begin());
    events_.emplace_back(stamp, held);
}

int CChargeRecord::acting(int claimed) { return std::clamp(claimed, 0, most_acting); }

// Whole steps of the weapon: a held step charges unless locked; the update
// then takes and ends the lock and cools, as for every primary.
void CChargeRecord::run(charge_state& s, bool held, int steps, int first) const {
    const int gain = per_step_ - 2 * cooling_;  // a held step's net charge
    const int end = first + std::max(steps, 0);
    while (steps > 0) {
        if (s.locked) {
            if (s.heat == 0) {
                s.locked = false;
                --steps;
            } else {
                if (cooling_ == 0) return;
                const int d = std::min(steps, ceil_div(s.heat, cooling_));
                s.heat = std::max(s.heat - d * cooling_, 0);
                steps -= d;
            }
        } else if (held && s.heat + per_step_ > lock_above) {
            // A held full charge: it goes off, locked at this step's update.
            s.went_off = end - steps;
            s.went_off_with = s.heat + per_step_;
            s.heat = std::max(s.heat + per_step_ - cooling_, 0);
            s.locked = true;
            --steps;
        } else if (held && gain > 0) {
            const int d = std::min(steps, (lock_above - per_step_ - s.heat) / gain + 1);
            s.heat += d * gain;
            steps -= d;
        } else if (held) {
            const int before = s.heat;
            s.heat = std::max(s.heat + gain, 0);
            --steps;
            if (s.heat == before) return;
        } else {
            if (s.heat == 0 || cooling_ == 0) return;
            const int d = std::min(steps, ceil_div(s.heat, 2 * cooling_));
            s.heat = std::max(s.heat - d * 2 * cooling_, 0);
            steps -= d;
        }
    }
}

void CChargeRecord::update(charge_state& s) const {
    if (s.locked && s.heat == 0) s.locked = false;
    if (!s.locked && s.heat > lock_above) s.locked = true;
    if (s.heat > 0) s.heat = std::max(s.heat - (s.locked ? cooling_ : 2 * cooling_), 0);
}

int CChargeRecord::available(const charge_state& s, bool held) const {
    if (s.locked) return 0;
    return held ? s.heat + per_step_ : s.heat;
}

void CChargeRecord::settle(int stamp) {
    if (!started_) {
        started_ = true;
        done_ = stamp;
        return;
    }
    if (stamp <= done_) return;
    run(now_, held_, stamp - done_, done_ + 1);
    done_ = stamp;
}

void CChargeRecord::press(int stamp) {
    note_event(stamp, true);
    settle(stamp);
    // A press on a cold weapon starts the charge afresh; one on a weapon
    // still warm or locked builds on what the steps since then left.
    if (!held_ && now_.heat == 0 && !now_.locked) since_ = std::max(since_, std::min(stamp, done_));
    held_ = true;
    charged_ = true;
}

void CChargeRecord::release(int stamp) {
    note_event(stamp, false);
    settle(stamp);
    held_ = false;
}

int CChargeRecord::most_over(int from, int to) const {
    charge_state s = now_;
    run(s, held_, from - 1 - done_, done_ + 1);
    int most = 0;
    for (int k = from; k <= to; ++k) {
        most = std::max(most, available(s, held_));
        run(s, held_, 1, k);
    }
    return most;
}

int CChargeRecord::charge_at(int stamp) const {
    if (!started_) return 0;
    const int t = first_step(stamp);
    return most_over(t, t);
}

bool CChargeRecord::ray_from_later_return(int stamp, int claimed, int steps_moved, int back_by) {
    const int last = std::min({back_by, stamp, back_from_ + most_return_steps});
    for (int from = back_from_ + 1; from <= last; ++from) {
        // The weapon as the player's game ran it from that step on: cold,
        // with the trigger as the events before it left it.
        CChargeRecord tried(per_step_, cooling_);
        bool held = held_back_;
        for (const auto& [at, h] : events_)
            if (at <= from) held = h;
        tried.settle(from);
        if (held) tried.press(from);
        for (const auto& [at, h] : events_) {
            if (at <= from) continue;
            if (h)
                tried.press(at);
            else
                tried.release(at);
        }
        if (tried.ray(stamp, claimed, steps_moved)) {
            *this = tried;
            return true;
        }
    }
    return false;
}

bool CChargeRecord::ray(int stamp, int claimed, int steps_moved, int back_by) {
    if (!started_ || claimed < least_ray) return false;
    if (unsure_) {
        // The return as the record has it first, then later ones.
        CChargeRecord kept = *this;
        kept.unsure_ = false;
        if (kept.ray(stamp, claimed, steps_moved)) {
            *this = kept;
            events_.clear();
            return true;
        }
        return ray_from_later_return(stamp, claimed, steps_moved, back_by);
    }
    const int moved = clock_steps(steps_moved);
    const int t = first_step(stamp);
    // A clock that moved on may stamp a ray later than the record's step
    // of it (look back), one that moved back may hide held steps (add their
    // charge), but only when the fire was held since the record last
    // emptied.
    const int allowance = charged_ ? moved * std::max(per_step_ - 2 * cooling_, 0) : 0;
    int most = most_over(std::max(t - moved, done_ + 1), t) + allowance;
    // The weapon before the ray's step. A held full charge the record let
    // go off on its own, and whose lock still runs, is the ray's, however
    // long ago the record last ran: the player's weapon went off by its own
    // steps, which the moves of its clock may have stamped later than the
    // record can tell, and its lock runs from there. (A full charge held
    // back so gains nothing: a release just short of it locks nothing.)
    charge_state before = now_;
    run(before, held_, t - 1 - done_, done_ + 1);
    if (before.locked && before.went_off != INT_MIN) most = std::max(most, before.went_off_with + allowance);
    if (claimed > most) return false;

    // The discharge at step t, then that step's update.
    now_ = before;
    charge_state& s = now_;
    s.went_off = INT_MIN;
    if (held_ && !s.locked) s.heat += per_step_;
    if (claimed > lock_above)
        s.heat = std::min(std::max(s.heat, claimed), heat_cap);  // a full charge: it locks
    else if (!s.locked && s.heat <= lock_above)
        s.heat = 0;  // a release
    // (A weapon the record has locked, or locking at this step, stays so.)
    update(s);
    done_ = t;
    charged_ = held_;
    since_ = t;
    return true;
}

}  // namespace CNetplay
