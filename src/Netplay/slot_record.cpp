// The host's record of each slot, what it answers and its two resets.
#include "Netplay/slot_record.hpp"

#include <algorithm>
#include <cstddef>

#include "Entities/player.hpp"
#include "Entities/player_wrap.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/refusals.hpp"

namespace CNetplay {

CSlotRecord slot_records[global::player_slots];

namespace {

// An input older than this is a late one: a link held it back, and others
// came with it (see apply_late_input in host_controls.cpp).
constexpr int max_age = trust::base_reach;

constexpr std::size_t pulls_kept = 64;

// The steps a pull of the weapon needs after the one before it: its fire
// rate, less the most a client's clock moves. The Ion converger's release
// needs the steps its charge took to build (10 a held step: a charge of
// 100 builds in 10, a full one in 100), whatever its rate.
int pull_spacing(const CWeapon& w, const CNetworkAction& a) {
    if (w.primary && w.weapon_type == global::CHARGER) {
        constexpr int per_step = trust::charge_per_step;
        return std::max((a.flags + per_step - 1) / per_step - trust::clock_move, 0);
    }
    return w.firerate - trust::clock_move;
}

}  // namespace

void CHeard::note(int stamp) {
    const int now = clock_value();
    // A new match starts its clock again.
    if (now < last) *this = CHeard{};
    if (stamp != unstamped) {
        if (first == INT_MIN) first = now;
        // (A stamp further ahead than any clock of the match runs, one of
        // an earlier match, say, tells nothing of the player's clock.)
        if (stamp <= now + trust::max_future) newest = std::max(newest, stamp);
        // A lead no greater than a newer one is never the most again.
        const int lead = stamp - now;
        while (!leads.empty() && leads.back().second <= lead) leads.pop_back();
        if (leads.empty() || leads.back().first != now) leads.emplace_back(now, lead);
        while (leads.front().first < now - trust::offset_window) leads.pop_front();
    }
    if (now == last) {
        marks.back().newest = std::max(marks.back().newest, stamp);
        return;
    }
    if (last != INT_MIN) quiet += now - last - 1;
    last = now;
    marks.push_back({now, quiet, stamp});
    while (marks.size() > 1 && marks[1].clock <= now - trust::heard_window) marks.pop_front();
}

std::optional<int> CHeard::stamp_lead() const {
    if (leads.empty()) return std::nullopt;
    return leads.front().second;
}

int CHeard::excused_lateness(int age, int cut) const {
    const int sent = clock_value() - age;
    long before = 0;
    for (const CHeardMark& m : marks) {
        if (m.clock > sent) break;
        before = m.quiet;
    }
    if (!marks.empty() && marks.front().clock > sent) before = marks.front().quiet;
    return std::clamp(age - std::max(cut, 1), 0, static_cast<int>(std::min<long>(quiet - before, INT_MAX)));
}

bool in_play(const CPlayer& ship) { return !ship.destroyed && !ship.waiting_for_spawn; }

void CLife::note(const CPlayer& seen) {
    if (ship != &seen) {
        *this = CLife{};
        ship = &seen;
    }
    const int now = clock_value();
    const bool alive = in_play(seen);
    if (changes.empty()) {
        // As first seen, so since ever.
        changes.push_front({INT_MIN / 2, alive});
    } else if (changes.front().in_play != alive) {
        changes.push_front({now, alive});
        if (changes.size() > 8) changes.pop_back();
    }
    if (seen.waiting_for_spawn && !parked) parked_since = now;
    parked = seen.waiting_for_spawn;
}

bool CLife::in_play_at(int t) const {
    for (const CLifeChange& c : changes)
        if (c.clock <= t) return c.in_play;
    // Before every change seen: the opposite of the oldest one.
    return !changes.empty() && !changes.back().in_play;
}

bool CLife::position_at(const CPlayer& seen, const std::deque<CPlayerPos>& history, int age, CVector* at) const {
    if (age <= 0 || (history.empty() && !seen.waiting_for_spawn)) {
        *at = seen.pos;
        return true;
    }
    // A parked ship records nothing: its history ends where it went out of play.
    int i = age - 1;
    if (seen.waiting_for_spawn) i = std::max(0, i - (clock_value() - parked_since));
    if (history.empty() || (i >= static_cast<int>(history.size()) && age <= max_age)) return false;
    i = std::min(i, static_cast<int>(history.size()) - 1);
    *at = history[static_cast<std::size_t>(i)].pos;
    return true;
}

CSlotRecord& CSlotRecord::fire_records(const CWeapon& primary) {
    if (fire_weapon != primary.weapon_type) {
        fire_weapon = primary.weapon_type;
        heat = primary.weapon_type == global::CHARGER ? CHeatRecord{} : CHeatRecord(primary);
        charge = CChargeRecord(primary);
    }
    return *this;
}

bool CSlotRecord::sent_after_following(uint64_t seq) const {
    return followed.notice != INT_MIN && followed.notice == reckoning.own.noticed_at && seq >= followed.from;
}

bool CSlotRecord::may_come_unfollowed() const {
    const COwnMove& m = reckoning.own;
    if (m.noticed_at == INT_MIN) return false;
    const int until = std::min(delivery.heard_at(m.noticed_at), m.noticed_at + trust::max_late) + trust::max_late;
    return clock_value() <= until;
}

int CSlotRecord::unfollowed_move(int stamp) const {
    if (!may_come_unfollowed()) return 0;
    const COwnMove& m = reckoning.own;
    return stamp < m.noticed_at - m.told ? 0 : m.told;
}

void CSlotRecord::widen_reach(int age, int cut) {
    late.reach = std::max(late.reach, trust::late_parting * static_cast<float>(heard.excused_lateness(age, cut)));
    late.until = clock_value() + trust::late_excuse_steps;
}

float CSlotRecord::excused_parting(int age, int at) const {
    return std::max(clock_value() - at <= late.until ? late.reach : 0.0f,
                    trust::late_parting * static_cast<float>(heard.excused_lateness(age, at)));
}

int CSlotRecord::clock_lead(int trip) const {
    return std::clamp(heard.stamp_lead().value_or(0) + trip / 2, 0, lead_cap(trip));
}

int CSlotRecord::latest_host_clock(int trip, int t) const { return t - clock_lead(trip); }

bool CSlotRecord::heard_of(int trip, int c, int t, int margin) const {
    return delivery.newest_heard_by(latest_host_clock(trip, t) - margin) > c;
}

bool CSlotRecord::without_news(int trip, int t) const {
    const int host_t = latest_host_clock(trip, t);
    return host_t - delivery.newest_heard_by(host_t) > trip + trust::news_slack;
}

bool CSlotRecord::news_unheard(int trip, int t) const {
    const int margin = trust::clock_move + trust::take_in_steps;
    if (t >= late.parted_from && !heard_of(trip, late.told - 1, t, margin)) return true;
    for (const CLifeChange& c : life.changes) {
        if (c.clock > t) continue;
        return c.clock > INT_MIN / 2 && !heard_of(trip, c.clock, t, margin);
    }
    return false;
}

int CSlotRecord::back_by(int trip) const {
    const std::deque<CLifeChange>& changes = life.changes;
    if (changes.empty() || !changes.front().in_play || changes.front().clock <= INT_MIN / 2) return INT_MAX;
    const int heard_at = delivery.heard_at(changes.front().clock);
    return heard_at == INT_MAX ? INT_MAX : heard_at + lead_cap(trip) + trust::take_in_steps;
}

bool CSlotRecord::of_last_life(int stamp) const {
    const std::deque<CLifeChange>& changes = life.changes;
    return !changes.empty() && !changes.front().in_play &&
           delivery.newest_heard_by(stamp - trust::news_taken_in) < changes.front().clock;
}

void CSlotRecord::mark_parted(int stamp) {
    // A parting the player has heard of is over.
    if (delivery.newest_heard_by(clock_value()) >= late.told) late.parted_from = INT_MAX;
    late.parted_from = std::min(late.parted_from, stamp);
    late.told = clock_value();
}

CRateFinding CSlotRecord::rate_against(int trip, const CNetworkAction& a, const CWeapon& w, const CPulls& p,
                                       const CPull& q, bool own) const {
    const int stamp = stamp_value(a.seconds, a.ticks);
    const int lo = std::min(q.stamp, stamp);
    const int hi = std::max(q.stamp, stamp);
    CRateFinding f{std::nullopt, std::max(a.seq, q.seq)};
    if (hi - lo > trust::max_reach) return f;
    const int came_by = std::max(q.arrived, came_at(a));
    const int notice = followed.notice;
    const auto moved = [&](bool after) {
        const CClockMoves m = moved_between(trip, lo, hi, came_by, after ? notice : INT_MIN);
        return m.replies + m.own - (own ? 0 : m.latest_own);
    };
    const bool after = sent_after_following(a.seq) && sent_after_following(q.seq);
    const int between = moved(after);
    if (hi - lo + between < (q.stamp <= stamp ? pull_spacing(w, a) : q.needs)) {
        f.why = CRefusal::faster_than_fires;
        return f;
    }
    if (w.primary && w.weapon_type == global::CHARGER) return f;
    int inside = 1;
    bool all_after = after;
    for (const CPull& r : p.recent) {
        if (r.stamp < lo || r.stamp > hi) continue;
        ++inside;
        all_after = all_after && sent_after_following(r.seq);
        f.latest = std::max(f.latest, r.seq);
    }
    const int around = all_after == after ? between : moved(all_after);
    if (inside > (hi - lo + around) / std::max(w.firerate, 1) + 1) f.why = CRefusal::more_than_fires;
    return f;
}

std::optional<CRefusal> CSlotRecord::too_soon(int trip, const CNetworkAction& a, const CWeapon& w) const {
    const CPulls& p = pulls_of(a.primary);
    // (The pulls of another weapon say nothing of this one's.)
    if (p.weapon_type != w.weapon_type) return std::nullopt;
    for (const CPull& q : p.recent)
        if (const CRateFinding f = rate_against(trip, a, w, p, q, true); f.why) return f.why;
    return std::nullopt;
}

void CSlotRecord::note_pull(int trip, const CNetworkAction& a, const CWeapon& w) {
    CPulls& p = pulls_of(a.primary);
    if (p.weapon_type != w.weapon_type) p = CPulls{w.weapon_type, {}};
    const int notice = reckoning.own.noticed_at;
    for (const CPull& q : p.recent) {
        const CRateFinding f = rate_against(trip, a, w, p, q, false);
        if (!f.why || notice == INT_MIN) continue;
        if (followed.notice != notice) followed = CFollowed{notice, UINT64_MAX};
        followed.from = std::min(followed.from, f.latest);
    }
    p.recent.push_back({stamp_value(a.seconds, a.ticks), pull_spacing(w, a), came_at(a), a.seq});
    if (p.recent.size() > pulls_kept) p.recent.pop_front();
}

bool CSlotRecord::within_share(const CNetworkAction& a, int age, CRefusals& counter) {
    if (action_budget > 0) return true;
    counter.note(a.num, "more actions than a client sends in a step");
    // (One older than the host's records would never have acted.)
    if (is_pull(a)) book(a, CRuling::dropping(age > trust::max_late ? CDrop::cut : CDrop::crowded), counter);
    return false;
}

void CSlotRecord::book(const CNetworkAction& a, const CRuling& ruling, CRefusals& counter) {
    pulls_book.book(ruling);
    if (ruling.kind == CRuling::refused) counter.note(a.num, refusal_text(ruling.refusal));
}

void CSlotRecord::note_unreplayed(int stamp, const CPlayer& ship) {
    if (!in_play(ship) && life.in_play_at(stamp)) mark_parted(stamp);
}

void CSlotRecord::new_match() {
    heard = CHeard{};
    reckoning = CClockReckoning{};
    // The delivery record counts its resets: a packet of the old match let
    // go of later is not taken for one of the new.
    delivery.reset();
    life = CLife{};
    late = CLateControls{};
    unchanged = CUnchanged{};
    pulls[0] = pulls[1] = CPulls{};
    followed = CFollowed{};
    heat = CHeatRecord{};
    charge = CChargeRecord{};
    fire_weapon = -1;
    respawn_asked = false;
    action_budget = trust::action_burst;
    lane.clear();
}

void CSlotRecord::new_occupant() {
    new_match();
    pulls_book = CPullBook{};
    talk = CTalk{};
}

}  // namespace CNetplay
