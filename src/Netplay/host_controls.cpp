// The host's application and echoes of its clients' controls.
#include "Netplay/host_controls.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

// The most a client's clock moves at once.
constexpr int clock_slack = trust::clock_move;

}  // namespace

void note_parting(int slot, int stamp, const CPlayer& ship) {
    slot_records[slot].mark_parted(stamp);
    CLateControls& late = slot_records[slot].late;
    late.echo = true;
    CNetworkAction& e = late.last;
    e = CNetworkAction();
    e.action_type = global::INPUT_ACTION;
    e.num = slot;
    put_controls(e, ship);
    e.seconds = static_cast<int16_t>(global::level.time_seconds);
    e.ticks = static_cast<uint8_t>(global::level.time_ticks);
}

void echo(const CNetworkAction& a) { global::outgoing_actions.push_back(new CNetworkAction(a)); }

void apply_input(const CNetworkAction& a, int age, CPlayer* ship) {
    CPlayerWrap& slot = global::players[a.num];
    slot.last_input = static_cast<int16_t>(age);
    if (ship->destroyed && !ship->waiting_for_spawn) return;  // the burning wreck takes no controls
    // The echo tells the ship's state at the input's step with the host's
    // own counters, as the input found them.
    auto set_and_echo = [&] {
        apply_client_controls(*ship, a, clock_slack);
        CNetworkAction e = a;
        put_motion(e, *ship);
        put_counters(e, *ship);
        echo(e);
    };
    // A parked ship's history still holds the wreck's path: it is not rewound.
    if (ship->waiting_for_spawn)
        set_and_echo();
    else
        slot.at_past(age, set_and_echo);
}

void apply_late_input(const CNetworkAction& a, int age, int at, CPlayer* ship) {
    CPlayerWrap& slot = global::players[a.num];
    slot.last_input = static_cast<int16_t>(std::min(at, static_cast<int>(INT16_MAX)));
    if (ship->destroyed && !ship->waiting_for_spawn) return;
    // The echo carries the host's own counters at the step it acted at.
    CNetworkAction taken = a;
    auto set = [&] {
        apply_client_controls(*ship, a, clock_slack);
        put_counters(taken, *ship);
    };
    if (ship->waiting_for_spawn)
        set();
    else
        slot.at_past(at, set);
    slot_records[a.num].widen_reach(age, at);
    CLateControls& late = slot_records[a.num].late;
    late.echo = true;
    late.last = taken;
    // One the reach cut off left the host's copy flying without it for the
    // steps cut, and the player's game may no longer reach back to the step
    // it acted at with its own record of its controls: it would pass over
    // the echo, and its ship would fly on apart. The echo tells the ship's
    // present state, stamped now.
    int seconds = 0, ticks = 0;
    stamp_split(clock_value() - (age > at ? 0 : at), &seconds, &ticks);
    late.last.seconds = static_cast<int16_t>(seconds);
    late.last.ticks = static_cast<uint8_t>(ticks);
}

void answer_unchanged() {
    for (int s = 0; s < global::player_slots; ++s) {
        CUnchanged& u = slot_records[s].unchanged;
        if (!u.waiting) continue;
        u.waiting = false;
        const CPlayer* ship = active_slot_ship(s);
        if (ship == nullptr || !remote_slot(s) || !in_play(*ship)) continue;
        const auto& history = global::players[s].past_positions;
        const int age = clock_value() - u.stamp;
        if (age < 1 || age > static_cast<int>(history.size())) continue;
        auto* e = new CNetworkAction();
        e->action_type = owner_echo;
        e->num = s;
        put_controls(*e, *ship);
        int seconds = 0, ticks = 0;
        stamp_split(u.stamp, &seconds, &ticks);
        e->seconds = static_cast<int16_t>(seconds);
        e->ticks = static_cast<uint8_t>(ticks);
        put_motion(*e, history[static_cast<std::size_t>(age - 1)]);
        global::outgoing_actions.push_back(e);
    }
}

void echo_late_inputs() {
    for (int s = 0; s < global::player_slots; ++s) {
        CLateControls& late = slot_records[s].late;
        CPlayer* ship = slot_ship(s);
        if (!late.echo || ship == nullptr) continue;
        late.echo = false;
        CNetworkAction e = late.last;
        const auto& history = global::players[s].past_positions;
        const int age = stamp_age(e.seconds, e.ticks);
        if (!ship->waiting_for_spawn && age >= 1 && age <= static_cast<int>(history.size())) {
            // Where the ship stood at the input's step: every input before
            // it has come, so the host will not revise that.
            put_motion(e, history[static_cast<std::size_t>(age - 1)]);
        } else {
            e.ticks = global::level.time_ticks;
            e.seconds = static_cast<int16_t>(global::level.time_seconds);
            put_motion(e, *ship);
            put_counters(e, *ship);
        }
        echo(e);
    }
}

}  // namespace CNetplay
