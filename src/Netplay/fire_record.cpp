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
using trust::most_clock_steps;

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

void CHeatRecord::shift(int steps) {
    if (!started_ || steps <= 0) return;
    steps = std::min(steps, trust::lock_cycle);
    step_ -= steps;
    warm_since_ -= steps;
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
        warm_since_ = stamp;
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
    reckonings_.assign(1, reckoning{});
    unsure_ = false;
}

void CChargeRecord::came_back(int from, bool held) {
    reset();
    reckonings_.clear();
    // The player's game may take the return in at any of these steps; its
    // weapon is cold there, with the trigger as it then stands.
    for (int back = from; back <= from + most_return_steps; ++back) {
        reckoning r;
        r.back = back;
        settle(r, back);
        r.held = r.charged = held;
        if (held) r.since = back;
        reckonings_.push_back(r);
    }
    unsure_ = reckonings_.size() > 1;
    back_from_ = from;
}

int CChargeRecord::charging_since() const {
    if (!unsure_) return reckonings_.front().since;
    int since = INT_MAX;
    for (const reckoning& r : reckonings_) since = std::min(since, r.since);
    return std::max(back_from_, since);
}

int CChargeRecord::acting(int claimed) { return std::clamp(claimed, 0, most_acting); }

// Whole steps of the weapon: a held step charges unless locked; the update
// then takes and ends the lock and cools, as for every primary. The steps
// go by in stretches over which the charge a ray could carry only rises,
// only falls or stays (0 while locked): its most over a stretch is at one
// of its ends.
void CChargeRecord::run(charge_state& s, bool held, int steps, int first, int* most) const {
    const int gain = per_step_ - 2 * cooling_;  // a held step's net charge
    const int end = first + std::max(steps, 0);
    auto seen = [most](int charge) {
        if (most != nullptr) *most = std::max(*most, charge);
    };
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
            seen(s.heat + per_step_);
            s.went_off = end - steps;
            s.went_off_with = s.heat + per_step_;
            s.heat = std::max(s.heat + per_step_ - cooling_, 0);
            s.locked = true;
            --steps;
        } else if (held && gain > 0) {
            // Rising, short of a full charge in each of these steps.
            const int d = std::min(steps, (lock_above - per_step_ - s.heat) / gain + 1);
            seen(s.heat + (d - 1) * gain + per_step_);
            s.heat += d * gain;
            steps -= d;
        } else if (held) {
            seen(s.heat + per_step_);
            const int before = s.heat;
            s.heat = std::max(s.heat + gain, 0);
            --steps;
            if (s.heat == before) return;
        } else {
            // Falling, or staying.
            seen(s.heat);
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

void CChargeRecord::settle(reckoning& r, int stamp) const {
    if (!r.started) {
        r.started = true;
        r.done = stamp;
        return;
    }
    if (stamp <= r.done) return;
    run(r.now, r.held, stamp - r.done, r.done + 1);
    r.done = stamp;
}

void CChargeRecord::take_event(reckoning& r, int stamp, bool held) {
    ++work_.events;
    settle(r, stamp);
    if (held) {
        // A press on a cold weapon starts the charge afresh; one on a
        // weapon still warm or locked builds on what the steps since then
        // left.
        if (!r.held && r.now.heat == 0 && !r.now.locked) r.since = std::max(r.since, std::min(stamp, r.done));
        r.charged = true;
    }
    r.held = held;
}

void CChargeRecord::event(int stamp, bool held) {
    for (reckoning& r : reckonings_) take_event(r, stamp, held);
    if (unsure_) merge();
}

void CChargeRecord::press(int stamp) { event(stamp, true); }

void CChargeRecord::release(int stamp) { event(stamp, false); }

bool CChargeRecord::same(const reckoning& a, const reckoning& b) {
    const bool a_off = a.now.went_off != INT_MIN, b_off = b.now.went_off != INT_MIN;
    return a.started == b.started && a.done == b.done && a.held == b.held && a.charged == b.charged &&
           a.now.heat == b.now.heat && a.now.locked == b.now.locked && a_off == b_off &&
           (!a_off || a.now.went_off_with == b.now.went_off_with);
}

void CChargeRecord::merge() {
    std::size_t kept = 0;
    for (std::size_t i = 1; i < reckonings_.size(); ++i) {
        reckoning& a = reckonings_[kept];
        const reckoning& b = reckonings_[i];
        if (same(a, b)) {
            // One state from here on, whichever step the return was taken in at.
            a.since = std::min(a.since, b.since);
            continue;
        }
        reckonings_[++kept] = b;
    }
    reckonings_.resize(kept + 1);
    if (reckonings_.size() == 1) unsure_ = false;
}

int CChargeRecord::charge_at(int stamp) const {
    int most = 0;
    for (const reckoning& r : reckonings_) {
        if (!r.started) continue;
        const int t = first_step(r, stamp);
        charge_state s = r.now;
        run(s, r.held, t - 1 - r.done, r.done + 1);
        most = std::max(most, available(s, r.held));
    }
    return most;
}

CChargeRecord::finding CChargeRecord::check(const reckoning& r, int stamp, int claimed, int steps_moved) const {
    finding f;
    if (!r.started) return f;
    const int moved = clock_steps(steps_moved);
    f.step = first_step(r, stamp);
    // A clock that moved on may stamp a ray later than the record's step
    // of it (look back), one that moved back may hide held steps (add their
    // charge), but only when the fire was held since the record last
    // emptied.
    const int allowance = r.charged ? moved * std::max(per_step_ - 2 * cooling_, 0) : 0;
    const int from = std::max(f.step - moved, r.done + 1);
    charge_state s = r.now;
    run(s, r.held, from - 1 - r.done, r.done + 1);
    int most = 0;
    run(s, r.held, f.step - from, from, &most);
    most = std::max(most, available(s, r.held)) + allowance;
    // The weapon before the ray's step. A held full charge the record let
    // go off on its own, and whose lock still runs, is the ray's, however
    // long ago the record last ran: the player's weapon went off by its own
    // steps, which the moves of its clock may have stamped later than the
    // record can tell, and its lock runs from there. (A full charge held
    // back so gains nothing: a release just short of it locks nothing.)
    f.before = s;
    if (s.locked && s.went_off != INT_MIN) most = std::max(most, s.went_off_with + allowance);
    f.allows = claimed <= most;
    return f;
}

void CChargeRecord::take_ray(reckoning& r, const finding& f, int claimed) const {
    // The discharge at the ray's step, then that step's update.
    r.now = f.before;
    charge_state& s = r.now;
    s.went_off = INT_MIN;
    if (r.held && !s.locked) s.heat += per_step_;
    if (claimed > lock_above)
        s.heat = std::min(std::max(s.heat, claimed), heat_cap);  // a full charge: it locks
    else if (!s.locked && s.heat <= lock_above)
        s.heat = 0;  // a release
    // (A weapon the record has locked, or locking at this step, stays so.)
    update(s);
    r.done = f.step;
    r.charged = r.held;
    r.since = f.step;
}

bool CChargeRecord::ray(int stamp, int claimed, int steps_moved, int back_by) {
    ++work_.rays;
    if (claimed < least_ray) return false;
    if (!unsure_) {
        ++work_.tried;
        const finding f = check(reckonings_.front(), stamp, claimed, steps_moved);
        if (f.allows) take_ray(reckonings_.front(), f, claimed);
        return f.allows;
    }
    // The steps the player's game may have taken the return in at by the
    // ray's: the return's own whatever the ray's stamp (a clock behind the
    // host's stamps early), and the later ones up to the ray's and no later
    // than `back_by`.
    const int last = std::max(back_from_, std::min(back_by, stamp));
    found_.assign(reckonings_.size(), finding{});
    bool any = false;
    for (std::size_t i = 0; i < reckonings_.size(); ++i) {
        if (reckonings_[i].back > last) break;
        ++work_.tried;
        found_[i] = check(reckonings_[i], stamp, claimed, steps_moved);
        any = any || found_[i].allows;
    }
    if (!any) return false;
    // The player's weapon fired it: only the steps that give it are left.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reckonings_.size(); ++i) {
        if (!found_[i].allows) continue;
        reckoning r = reckonings_[i];
        take_ray(r, found_[i], claimed);
        reckonings_[kept++] = r;
    }
    reckonings_.resize(kept);
    merge();
    return true;
}

}  // namespace CNetplay
