// The host's processing of its clients' timed actions: late inputs, shots
// and rays are applied where the ship stood when they happened, and echoed
// to every client; the periodic state and the host's keepalives go out once
// per step of the match clock.
#include <cstdio>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace CNetplay {

namespace {

// The clock value of the last step that ran the periodic work; the match
// clock stands still on the winner screen, and nothing periodic runs then.
int last_periodic_clock = -1;

// Actions further in the future than this are dropped after one notice.
constexpr int max_future = 100;
// Actions older than this are dropped unapplied.
constexpr int max_age = 100;
// Steps without an input after which the host resends its own players'.
constexpr int keepalive_steps = 20;

void notice(int slot) {
    auto* n = new CNetworkAction();
    n->action_type = NET_CLOCK_OUT_OF_SYNC;
    n->num = slot;
    global::outgoing_actions.push_back(n);
}

void echo(const CNetworkAction& a) { global::outgoing_actions.push_back(new CNetworkAction(a)); }

void apply_input(const CNetworkAction& a, int age, CPlayer* ship) {
    CPlayerWrap& slot = global::players[a.num];
    slot.last_input = static_cast<int16_t>(age);
    if (ship->destroyed && !ship->waiting_for_spawn) return;  // the burning wreck takes no controls
    if (ship->waiting_for_spawn && (a.flags & BIT_PRIMARY) != 0) {
        global::level.respawn_player(ship);
        ship->waiting_for_spawn = false;
        slot.past_positions.clear();
    }
    auto set_and_echo = [&] {
        apply_controls(*ship, a);
        CNetworkAction e = a;
        e.pos = ship->pos;
        e.vel = ship->vel;
        e.ang_pos = ship->ang_pos;
        e.ang_vel = ship->ang_vel;
        echo(e);
    };
    // A parked ship's history still holds the wreck's path: it is not rewound.
    if (ship->waiting_for_spawn)
        set_and_echo();
    else
        slot.at_past(age, set_and_echo);
}

void apply_shot(const CNetworkAction& a, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (weapon.bullet_type == global::HITSCAN) {
        std::printf("Dropped a shot of slot %d: its weapon fires rays.\n", a.num);
        return;
    }
    weapon.past_shot(ship, a.pos, a.ang_pos, age);
    echo(a);
}

void apply_hitscan(const CNetworkAction& a, int age, CPlayer* ship) {
    CWeapon& weapon = a.primary == 1 ? ship->primary : ship->secondary;
    if (weapon.bullet_type != global::HITSCAN) {
        std::printf("Dropped a ray of slot %d: its weapon fires no rays.\n", a.num);
        return;
    }
    if (a.flags != 0) ship->primary.overheat = a.flags;
    int target = -1;
    const CVector point = weapon.past_hitscan(ship, a.ang_pos, age, &target);
    CNetworkAction e = a;
    e.action_type = target == -1 ? global::HITSCAN_SHOT_POSITION : global::HITSCAN_SHOT_PLAYER;
    e.pos = CVector(point.x, point.y);
    e.pos_alt = ship->pos;
    e.ang_pos = ship->ang_pos;
    e.target = target;
    echo(e);
}

// Once per step of the match clock: one slot's state (slots 0..15 at ticks
// 0..15), its pickups for a remote slot, and the host's own players'
// controls when they have not been sent for a while.
void periodic_sends() {
    const int t = global::level.time_ticks;
    if (t < global::player_slots && global::players[t].active) {
        syncOneForAll(t, global::players[t].last_input);
        if (remote_slot(t)) serverSend(t, NET_PICKUPS);
    }
    if (global::players[0].active && global::players[0].last_input > keepalive_steps) inputSend(0);
    if (global::splitscreen && global::players[1].active && global::players[1].last_input > keepalive_steps)
        inputSend(1);
}

}  // namespace

void restart_periodic_clock() { last_periodic_clock = -1; }

void processIncomingActions() {
    std::lock_guard<std::recursive_mutex> lock(net_lock);
    if (!net_up) return;
    const int now = clock_now();
    const bool advanced = now != last_periodic_clock;
    last_periodic_clock = now;

    for (int s = 1; s < global::player_slots; ++s)
        if (remote_slot(s) && global::players[s].peer != nullptr)
            global::players[s].ping = static_cast<int16_t>(global::players[s].peer->roundTripTime);

    while (!global::incoming_actions.empty()) {
        CNetworkAction* a = global::incoming_actions.top();
        const int age = stamp_age(a->seconds, a->ticks);
        if (age < -max_future) {
            // A clock this far ahead is no lag: one notice, and the action goes.
            notice(a->num);
            global::incoming_actions.pop();
            delete a;
            continue;
        }
        if (age < 0) {
            if (advanced) notice(a->num);
            break;
        }
        global::incoming_actions.pop();
        CPlayer* ship = ship_of(a->num);
        if (age <= max_age && ship != nullptr && global::players[a->num].active) {
            switch (a->action_type) {
            case global::INPUT_ACTION: apply_input(*a, age, ship); break;
            case global::REGULAR_SHOT: apply_shot(*a, age, ship); break;
            case global::HITSCAN_SHOT: apply_hitscan(*a, age, ship); break;
            default: break;
            }
        }
        delete a;
    }

    if (advanced) periodic_sends();
    // The echoes leave now rather than when the server thread next wakes
    // (up to 50 ms later when no traffic comes in).
    processOutgoingActions();
}

}  // namespace CNetplay
