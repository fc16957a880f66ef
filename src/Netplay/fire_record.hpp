#pragma once
// What the host knows of a client's primary weapon from its own record, so
// that a client's word on its heat or its charge is never taken:
//
// - CHeatRecord: the heat of the Machinegun, the Plasma blaster or the Dual
//   lasers, built from the trigger pulls the host accepted. It runs the
//   weapon's own rules (heat per shot, cooling by twice the reload rate a
//   step, by the reload rate while locked, the lock from a heat above 999 to
//   the step it is back at 0) and refuses a pull while it is locked.
// - CChargeRecord: the Ion converger's charge, built from the ship's fire
//   presses and releases and the rays the host accepted: 16 a held step less
//   6 cooling, 6 a step cooling when let go, the lock after a held full
//   charge; it refuses a ray that claims more charge than the ship can have
//   had, or less than any release discharges.
//
// Both are plain logic, one per slot and weapon, fed only with what the host
// accepts. Times are stamps: match-clock values in logic steps
// (seconds * 100 + ticks), the client's own, as its messages carry them.
// Heat and charge are in the weapon's heat points (`CWeapon::overheat`).
//
// A player's clock may move while it plays (a clock reply moves it a few
// steps), so its stamps may lie a little closer together or further apart
// than the steps between the events. Each check takes how far it may have
// moved, in steps, and gives the player the benefit of it.

#include <climits>
#include <cstddef>
#include <vector>

#include "Netplay/trust_rules.hpp"

class CWeapon;

namespace CNetplay {

// The heat of one primary that heats by the shot: the Machinegun, the
// Plasma blaster or the Dual lasers (the Ion converger has CChargeRecord).
class CHeatRecord {
public:
    // A weapon that takes no heat: it never locks.
    CHeatRecord() = default;
    // `heat_per_pull` heat points a shot, `cooling` points a step while
    // locked (twice that unlocked), at most one shot in `firerate` steps.
    CHeatRecord(int heat_per_pull, int cooling, int firerate);
    // The rules of `w`'s kind: 1000 / max_ammo a shot, its reload_rate and
    // firerate.
    explicit CHeatRecord(const CWeapon& w);

    // Whether a pull stamped `stamp` may act, and if so takes it in: the
    // record cools from its last pull up to the stamp and adds the shot's
    // heat. A pull is refused while the record is locked; `tolerance` is the
    // most the player's clock may have moved, in steps (0 or more): a pull
    // stamped up to that much before the step the weapon could fire again
    // counts as fired at that step. A pull stamped before the record's last
    // one adds its heat without cooling backwards, and two pulls closer than
    // the fire rate count as that far apart when the tolerance allows it (the
    // weapon fires no sooner); a clock so found behind stays behind in the
    // record's reckoning until the weapon is cold again. A refused pull
    // changes nothing.
    bool pull(int stamp, int tolerance);
    // The same answer without taking the pull in.
    bool allows(int stamp, int tolerance) const;
    // A cold, unlocked weapon with no pull yet (a new life or a new weapon).
    void reset();
    // The player's clock moved back `steps` steps by the host's own move:
    // the pulls taken in stand that much earlier on the clock the next ones
    // are stamped by, and the weapon cooled meanwhile.
    void shift(int steps);

    // The heat right after the last accepted pull, before that step's
    // cooling (what the weapon's `overheat` is between its shot and its
    // update); 0 before any.
    int heat() const { return now_.heat; }
    // The step the last accepted pull acted at (the record's own reckoning;
    // its stamp or later), or 0 before any.
    int last_step() const { return step_; }
    // The stamp of the pull that found the weapon cold, from which its
    // present heat or lock was built (INT_MIN before any pull). The clock
    // moves a pull's check allows for are those since then.
    int warm_since() const { return started_ ? warm_since_ : INT_MIN; }

private:
    struct heat_state {
        int heat = 0;
        bool locked = false;
    };
    // Where a pull stamped `stamp` acts and the state it finds, or false.
    bool plan(int stamp, int tolerance, int* at, heat_state* found) const;
    // Runs `updates` of the weapon's per-step update on `s`.
    void cool(heat_state& s, int updates) const;

    int per_pull_ = 0;
    int cooling_ = 0;
    int firerate_ = 0;
    bool started_ = false;
    int step_ = 0;       // the step of the last accepted pull: its update is next
    heat_state now_;     // after that pull's heat, before its step's update
    int slip_ = 0;       // how far the player's clock has shown itself behind, in steps
    int warm_since_ = 0; // the stamp of the pull that found the weapon cold
};

// The charge of one Ion converger.
//
// After a return (came_back) the record cannot tell at which step the
// player's game took the return in: it keeps one reckoning of the weapon for
// each step that may have been, all fed with the trigger's events as they
// come, those in the same state kept as one. A ray acts when some reckoning
// gives its charge, and the reckonings that do not are let go: the rays of
// one life tell, one after the other, which steps they can all have come
// from, and once one reckoning is left the record is sure again.
class CChargeRecord {
public:
    // The least charge a release discharges: a weapon let go with 99 or less
    // lets it cool away.
    static constexpr int least_ray = 100;
    // The most charge a ray acts with: damage is the charge / 20, at most 50.
    static constexpr int most_acting = 1000;
    // The steps after a return at which the player's game may have taken it
    // in, the return's own among them.
    static constexpr int most_return_steps = trust::return_steps;

    // The Ion converger's rules: 16 a held step, cooling 3 a step while
    // locked, 6 unlocked.
    CChargeRecord() = default;
    // `per_step` heat points a held step, `cooling` a step while locked
    // (twice that unlocked).
    CChargeRecord(int per_step, int cooling);
    // The rules of `w`: 1000 / max_ammo a held step, its reload_rate.
    explicit CChargeRecord(const CWeapon& w);

    // The ship's fire bit, from an input stamped `stamp`: held from the next
    // step on (the step after its input is the first the weapon charges in).
    // Calling press while held or release while let go changes nothing but
    // brings the record up to the stamp. An input stamped before the
    // record's last event acts from that event on.
    void press(int stamp);
    void release(int stamp);
    bool held() const { return reckonings_.front().held; }

    // The most charge a ray stamped `stamp` can carry by the record: what
    // the weapon holds at that step's discharge (a release discharges what
    // the last step left, a held full charge what this step's charging
    // made), 0 while the weapon is locked; after a return, the most of any
    // step its player's game may have taken the return in.
    int charge_at(int stamp) const;
    // Whether a ray stamped `stamp` that claims `claimed` charge may act.
    // `clock_steps` is the most the player's clock may have moved between
    // the press and the ray (0 when it cannot have moved). The ray is
    // refused below `least_ray`, before any input, and above the most
    // charge the record gives at the ray's step and the `clock_steps` steps
    // before it (a clock that moved on stamps it late), or than the held
    // full charge the record let go off on its own while its lock runs
    // (once: the lock then runs from the ray), plus 10 (a held
    // step's net charge) for each of those steps when the fire was held
    // since the record last emptied (a clock that moved back hides held
    // steps). An accepted ray empties the record; after a full charge (a
    // claim of 1000 or more, or one the record has reached) the weapon is
    // locked, cooling from the claimed charge. A refused ray changes nothing.
    //
    // After a return (came_back), the ray acts when the weapon had that
    // charge by any step its player's game may have taken the return in at:
    // from the return up to `back_by` (a stamp; INT_MAX: up to the ray's),
    // with the trigger as the record's events had it from there on. The
    // record then keeps only those steps.
    bool ray(int stamp, int claimed, int clock_steps, int back_by = INT_MAX);
    // A cold, unlocked, let-go weapon with no event yet (a new weapon).
    void reset();
    // The ship came back into play at the stamp `from`, its trigger held
    // (`held`) or not. Its player's game takes the return in later, at a
    // step the record cannot tell (its weapon charges from there, by the
    // trigger as it then stands): up to `most_return_steps` after `from`.
    void came_back(int from, bool held);

    // The stamp from which the weapon's present charge or lock was built:
    // the last accepted ray, or a press on the cold weapon after it, or the
    // return while no ray told more (INT_MIN before any event). The clock
    // moves a ray's check allows for are those since then.
    int charging_since() const;

    // The charge an accepted ray acts with: what it claimed, at most
    // `most_acting`.
    static int acting(int claimed);

    // What the record did since it was made, in counts: the rays it ruled
    // on, the reckonings it tried them on, and the trigger events it took
    // into a reckoning. An event is taken into each reckoning once, as it
    // comes; no ray takes any.
    struct CWork {
        unsigned long long rays = 0;
        unsigned long long tried = 0;
        unsigned long long events = 0;
    };
    const CWork& work() const { return work_; }
    // The reckonings kept: 1 unless a return left the record unsure.
    std::size_t reckonings() const { return reckonings_.size(); }

private:
    struct charge_state {
        int heat = 0;
        bool locked = false;
        int went_off = INT_MIN;  // the step a held full charge last went off on its own
        int went_off_with = 0;   // and the charge it went off with
    };
    // The weapon as the record runs it, from the step its player's game
    // took the return in (any, before a return).
    struct reckoning {
        int back = INT_MIN;    // the earliest return step it stands for
        bool started = false;
        int done = 0;          // the last step it has run
        charge_state now;      // after that step
        bool held = false;     // the fire bit from step done + 1 on
        bool charged = false;  // held at some step since the last accepted ray
        int since = INT_MIN;   // see charging_since
    };
    // What a ray finds in a reckoning: whether it may act, at which step,
    // and the weapon before that step.
    struct finding {
        bool allows = false;
        int step = 0;
        charge_state before;
    };

    // Runs `steps` whole steps (charging when held, then the update), the
    // first of them step `first`; with `most`, raises it to the most charge
    // a ray could carry at any of those steps.
    void run(charge_state& s, bool held, int steps, int first, int* most = nullptr) const;
    // One step's update: the lock ends, begins, and the charge cools.
    void update(charge_state& s) const;
    // One step's charge available to a ray, from the state the step before
    // left.
    int available(const charge_state& s, bool held) const;
    // Brings `r` up to the end of step `stamp` (no earlier than its last).
    void settle(reckoning& r, int stamp) const;
    void take_event(reckoning& r, int stamp, bool held);
    void event(int stamp, bool held);
    // The first step a ray stamped `stamp` can act at in `r`.
    static int first_step(const reckoning& r, int stamp) { return r.started && stamp <= r.done ? r.done + 1 : stamp; }
    finding check(const reckoning& r, int stamp, int claimed, int moved) const;
    void take_ray(reckoning& r, const finding& f, int claimed) const;
    // Whether the two run the same from here on (their charge's clock
    // allowance aside).
    static bool same(const reckoning& a, const reckoning& b);
    // Reckonings side by side in the same state become one.
    void merge();

    int per_step_ = 16;
    int cooling_ = 3;
    // Since a return, until the rays leave one reckoning: its step.
    bool unsure_ = false;
    int back_from_ = 0;
    std::vector<reckoning> reckonings_ = std::vector<reckoning>(1);  // never empty; by their return steps
    std::vector<finding> found_;  // a ray's findings, one per reckoning
    CWork work_;
};

}  // namespace CNetplay
