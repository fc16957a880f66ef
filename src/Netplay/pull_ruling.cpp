// The ruling of a client's trigger pull. The record of the pulls that acted,
// by which the next ones are ruled, is the slot record's (slot_record.cpp).
#include "Netplay/pull_ruling.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "Entities/player.hpp"
#include "Entities/player_wrap.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_trace.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/slot_record.hpp"

namespace CNetplay {

namespace {

using trust::shot_reach;
// The most a client's clock moves at once.
constexpr int clock_slack = trust::clock_move;

// Where the host had the slot's ship `age` steps ago (see CLife::position_at).
bool position_at(int slot, int age, CVector* at) {
    return slot_records[slot].life.position_at(*slot_ship(slot), global::players[slot].past_positions, age, at);
}

// How far, in radians, the heading `ang` lies outside what the host's copy
// of the slot's ship turned through from `at + clock_slack` to
// `at - clock_slack` steps back (the few steps the player's clock may have
// moved), compared modulo a whole turn: 0 within it. Every heading is
// folded into one turn first, as a turn by it points: a spawn heading keeps
// the level's number of degrees until the ship turns, and the difference of
// two large floats would round part of a heading away.
float turned_off(int slot, int at, float ang) {
    const CPlayer* ship = slot_ship(slot);
    const auto& history = global::players[slot].past_positions;
    const int n = static_cast<int>(history.size());
    auto heading = [&](int k) {
        return fold_turn(k <= 0 || n == 0 ? ship->get_ang_pos() : history[static_cast<std::size_t>(std::min(k, n) - 1)].ang);
    };
    ang = fold_turn(ang);
    // Headings unwrapped from the oldest step of the window on.
    const float first = heading(at + clock_slack);
    float prev = first, unwrapped = 0.0f, lo = 0.0f, hi = 0.0f;
    for (int k = at + clock_slack - 1; k >= std::max(at - clock_slack, 0); --k) {
        const float h = heading(k);
        unwrapped += std::remainder(h - prev, full_turn);
        prev = h;
        lo = std::min(lo, unwrapped);
        hi = std::max(hi, unwrapped);
    }
    if (hi - lo >= full_turn) return 0.0f;
    const float off = std::remainder(ang - first, full_turn);
    // The window's span may straddle the half turn: try the shot's heading a turn either way.
    float least = full_turn;
    for (const float d : {off, off + full_turn, off - full_turn})
        least = std::min(least, d < lo ? lo - d : d > hi ? d - hi : 0.0f);
    return least;
}

}  // namespace

CBelief believe(const CNetworkAction& a, int at, int age, const CWeapon& weapon) {
    const int slot = a.num;
    const int now = clock_value();
    CBelief b;
    b.stamp = now - age;
    b.at = at;
    b.cut = age > at;
    // The host's clock the stamp stands for at the earliest. A player's
    // clock may also run behind the host's: a pull stamped that little
    // before its ship came back is one of the ship back in play, fired as
    // soon as the player had the news, and acts at the return.
    const int earliest = b.stamp - lead_cap(slot);
    b.in_play = slot_records[slot].life.in_play_at(earliest);
    if (!b.in_play) {
        const int window = lead_cap(slot) + clock_slack + slot_records[slot].lag_cap(round_trip_steps(slot), b.stamp);
        for (int k = 1; k <= window && earliest + k <= now; ++k)
            if (slot_records[slot].life.in_play_at(earliest + k)) {
                b.in_play = true;
                b.at = std::min(b.at, now - (earliest + k));
                break;
            }
    }
    const int trip = round_trip_steps(slot);
    b.unheard = slot_records[slot].news_unheard(trip, b.stamp);
    b.newsless = slot_records[slot].without_news(trip, b.stamp);
    b.excused = slot_records[slot].excused_parting(age, b.at);
    b.parting = b.cut ? CDrop::cut : b.excused > 0.0f ? CDrop::late_controls : CDrop::parted;
    b.placed = position_at(slot, b.at, &b.where);
    b.unfollowed = slot_records[slot].unfollowed_move(b.stamp);
    // What the player's clock may have moved since the primary's heat, or
    // the converger's charge or lock, began to build (a lock cycle at most).
    // The heat record already stands moved back by the host's own moves
    // (the weapon cooled through them): they count there, and only there.
    if (weapon.primary) {
        const bool converger = weapon.weapon_type == global::CHARGER;
        const CSlotRecord& r = slot_records[slot];
        const int from = std::max(converger ? r.charge.charging_since() : r.heat.warm_since(), b.stamp - trust::lock_cycle);
        const int came = came_at(a);
        b.moved = clock_slack + (converger ? clock_moved_between(slot, from, b.stamp, came)
                                           : replies_moved_between(slot, from, b.stamp, came));
    }
    return b;
}

namespace {

constexpr CFinding fits{};
CFinding fails(CRefusal why) { return {CFinding::fails, why}; }
CFinding apart() { return {CFinding::apart}; }

// A failure the player could not have known better of (the host's word of
// its ship had not reached it) is dropped, as `unheard_end` where the ship
// was gone and under the belief's parting where the copies stood apart,
// or not excused.
enum class CExcuse { none, ship_gone, copies_apart };

struct CCheck {
    CExcuse excuse;
    CFinding (*find)(const CPullCase&);
};

}  // namespace

CFinding weapon_kind(const CPullCase& c) {
    if ((c.weapon.bullet_type == global::HITSCAN) == c.ray()) return fits;
    return fails(c.ray() ? CRefusal::foreign_ray : CRefusal::foreign_shot);
}

namespace {

// No converger holds more than a full charge, nor lets go of less than any
// release discharges, however its clock moved.
CFinding charge_claim(const CPullCase& c) {
    if (!c.converger() || (c.a.flags >= CChargeRecord::least_ray && c.a.flags <= trust::full_discharge)) return fits;
    return fails(CRefusal::charge_not_built);
}

CFinding ship_in_play(const CPullCase& c) { return c.belief.in_play ? fits : fails(CRefusal::out_of_play); }

// Around a move of the host's own clock the two copies of the ship stand a
// move's steps apart by their stamps: the player's clock moves back by it
// at once, its ship flies on, and the host's copy keeps the player's
// earlier stamps until the player took in the host's word on its ship. A
// pull from where the host's copy was (or will be) the move's steps away
// from its stamp came from the ship where the player had it: it would act
// out of its turn, and goes uncounted.
CFinding unfollowed() { return {CFinding::apart, CRefusal::foreign_shot, CDrop::host_moved}; }

// Whether `fits_at` holds at the steps back a move of the host's own clock
// puts either way of the pull's own.
template <class F>
bool fits_across_move(const CBelief& b, F fits_at) {
    return b.unfollowed > 0 && (fits_at(std::max(b.at - b.unfollowed, 0)) || fits_at(b.at + b.unfollowed));
}

CFinding near_ship(const CPullCase& c) {
    const CBelief& b = c.belief;
    if (!b.placed) return apart();
    const auto off_at = [&](const CVector& where) { return (CVector(c.a.pos.x, c.a.pos.y) - CVector(where.x, where.y)).len(); };
    const float off = off_at(b.where);
    if (off <= shot_reach) return fits;
    if (off <= shot_reach + b.excused || b.newsless) return apart();
    if (fits_across_move(b, [&](int at) {
            CVector where;
            return position_at(c.a.num, at, &where) && off_at(where) <= shot_reach;
        }))
        return unfollowed();
    if (tracing())
        trace("refused far slot=" + std::to_string(c.a.num) + " clock=" + std::to_string(clock_value()) +
              " stamp=" + std::to_string(b.stamp) + " at=" + std::to_string(b.at) + " off=" + std::to_string(off) +
              " shot=" + std::to_string(c.a.pos.x) + "," + std::to_string(c.a.pos.y) + " copy=" + std::to_string(b.where.x) +
              "," + std::to_string(b.where.y));
    return fails(CRefusal::far_from_ship);
}

// A heading a little off (the copies' spins parted in a collision the two
// took apart) never acts; one far off is held against the player.
CFinding headed_as_ship(const CPullCase& c) {
    const CBelief& b = c.belief;
    const float off = turned_off(c.a.num, b.at, c.a.ang_pos);
    if (off <= trust::aim_margin) return fits;
    if (b.excused > 0.0f || b.newsless || off <= trust::aim_parting) return apart();
    if (fits_across_move(b, [&](int at) { return turned_off(c.a.num, at, c.a.ang_pos) <= trust::aim_margin; }))
        return unfollowed();
    if (tracing())
        trace("refused headed slot=" + std::to_string(c.a.num) + " clock=" + std::to_string(clock_value()) +
              " stamp=" + std::to_string(b.stamp) + " at=" + std::to_string(b.at) + " ang=" + std::to_string(c.a.ang_pos) +
              " off=" + std::to_string(off) + " heads(" + std::to_string(std::max(b.at - 20, 0)) +
              "..)=" + traced_headings(c.a.num, b.at - 20, b.at + 20));
    return fails(CRefusal::headed_otherwise);
}

CFinding weapon_rate(const CPullCase& c) {
    const int slot = c.a.num;
    const std::optional<CRefusal> why = slot_records[slot].too_soon(round_trip_steps(slot), c.a, c.weapon);
    return why ? fails(*why) : fits;
}

// Rounds as the host's copy has them when it rules: what the spawn gave,
// what the copy picked up since, less the shots it took.
CFinding rounds_left(const CPullCase& c) {
    return c.weapon.primary || c.ship.secondary.ammo > 0 ? fits : fails(CRefusal::no_rounds);
}

// Heat and charge as the host's own record has them, by the stamps of the
// pulls it took and of the converger's trigger, allowing for what the
// player's clock may have moved meanwhile. (The converger's record took
// the ray in before this, whatever came of the other checks.)
CFinding heat_or_charge(const CPullCase& c) {
    if (!c.weapon.primary) return fits;
    if (c.converger()) return c.charge_taken ? fits : fails(CRefusal::charge_not_built);
    return slot_records[c.a.num].heat.allows(c.belief.stamp, c.belief.moved) ? fits : fails(CRefusal::locked);
}

// The checks in order, cheap ones first; the record of heat and charge last.
constexpr CCheck cheap_checks[] = {
    {CExcuse::none, weapon_kind},          {CExcuse::copies_apart, charge_claim},
    {CExcuse::ship_gone, ship_in_play},    {CExcuse::copies_apart, near_ship},
    {CExcuse::copies_apart, headed_as_ship}, {CExcuse::none, weapon_rate},
    {CExcuse::copies_apart, rounds_left},
};
constexpr CCheck record_check{CExcuse::copies_apart, heat_or_charge};

CRuling verdict(const CPullCase& c, const CCheck& check, const CFinding& f) {
    const CBelief& b = c.belief;
    if (f.kind == CFinding::apart) return CRuling::dropping(f.parting.value_or(b.parting));
    if (b.cut) return CRuling::dropping(CDrop::cut);
    if (b.unheard && check.excuse == CExcuse::ship_gone) return CRuling::dropping(CDrop::unheard_end);
    if (b.unheard && check.excuse == CExcuse::copies_apart) return CRuling::dropping(b.parting);
    return CRuling::refuse(f.why);
}

}  // namespace

CRuling cheap_ruling(const CPullCase& c) {
    for (const CCheck& check : cheap_checks) {
        const CFinding f = check.find(c);
        if (f.kind != CFinding::fits) return verdict(c, check, f);
    }
    return CRuling{};
}

CRuling record_ruling(const CPullCase& c) {
    if (const CFinding f = record_check.find(c); f.kind != CFinding::fits) return verdict(c, record_check, f);
    return CRuling{};
}

}  // namespace CNetplay
