// The mind of a bot: one decision per logic step, in order of priority
// evading a mine on its path, fighting the nearest visible ship, flying to a
// useful pickup, and patrolling the level's waypoints.
#include <cmath>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/bot.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace {

// Leaves z out because it is not always a height: a waypoint keeps its patrol order there.
float planar_distance(CVector a, CVector b) { return CVector(a.x - b.x, a.y - b.y).len(); }

struct Inputs {
    bool left, right, handbrake, attacking_primary, attacking_secondary, forward;
    bool operator==(const Inputs&) const = default;
};

Inputs inputs_of(const CPlayer& p) {
    return {p.left, p.right, p.handbrake, p.attacking_primary, p.attacking_secondary, p.forward};
}

}  // namespace

float CBot::error_angle(CVector p, float heading) const {
    // Points from p back to the bot, which puts "dead ahead" at a half turn, far from the jump
    // between 0 and a full turn. With heading 0, a point due left gives about 4.71 and one due
    // right about 1.57.
    const CVector d = pos - p;
    float a = CPhysics::ang_from_vector(d);
    if (a < 0.0f) a += full_turn;
    a -= heading;
    if (a < 0.0f) a += full_turn;
    return a;
}

void CBot::steer_to(CVector p, float heading) {
    // With a tolerance of 0.1, an error of 0.3 turns the ship without braking and one of 0.5 also
    // pulls the handbrake. The brake is only ever set here; bot_update has released it beforehand.
    const float f = flying_accuracy;
    const float a = error_angle(p, heading);
    if (a > half_turn + f) {
        // A second press inside the tap window would dash sideways.
        if (left_tap >= 0) left = true;
        right = false;
        if (a > half_turn + 4.0f * f) handbrake = true;
    } else if (a < half_turn - f) {
        left = false;
        if (right_tap >= 0) right = true;
        if (a < half_turn - 4.0f * f) handbrake = true;
    } else {
        left = false;
        right = false;
        if (planar_distance(pos, p) >= 50.0f && booster) forward = true;
    }
    attacking_primary = false;
    attacking_secondary = false;
}

void CBot::bot_update() {
    const Inputs before = inputs_of(*this);
    // While inputs are held, the other counters stand still too, which is why they count decisions
    // and not logic steps. After a change with cooldown_add 15, the next 15 calls return here and
    // the 16th decides.
    if (input_cooldown > 0) {
        --input_cooldown;
        return;
    }
    if (fire_cooldown > 0) --fire_cooldown;

    if (waiting_for_spawn && global::level.time_seconds > 4) {
        ask_to_spawn();
        return;
    }

    // Must come before mine_danger, whose motion model thrusts only with the handbrake off. Left
    // and right are not cleared, so that model flies on with the turn last chosen.
    handbrake = false;
    forward = false;
    float target_distance = 50.0f;
    CPlayer* target = nearest_foe(target_distance);
    // Pickups are searched only when no ship is in view, which spares their sight tests during a
    // fight.
    CPickup* goal = target == nullptr ? wanted_pickup() : nullptr;

    if (avoid_mines && mine_danger(100)) {
        attacking_primary = false;
        attacking_secondary = false;
    } else if (target != nullptr) {
        engage(target, target_distance);
    } else if (goal != nullptr) {
        // Awareness fades by one per decision instead of dropping to zero. With a lag of 50, ten
        // decisions without a target cost only ten more before the bot aims again.
        if (awareness > 0) --awareness;
        steer_to(goal->pos, get_ang_pos());
    } else {
        if (awareness > 0) --awareness;
        patrol();
    }

    // Comes after the branches so that it overrules the trigger engage may just have pulled, and
    // before the comparison so that the final state is what counts as a change.
    if (heat_control && primary.overheat > 749) attacking_primary = false;
    if (!(inputs_of(*this) == before)) {
        input_cooldown = cooldown_add;
        CNetplay::inputSend(network_id);
    }
    if (global::level.time_ticks == 0) CNetplay::inputSend(network_id);
}

void CBot::ask_to_spawn() {
    // The loadout of the respawn is the last one drawn.
    draw_loadout();
    // Each decision of the wait draws a new loadout, so it is sent each time, but only by the
    // server.
    if (CNetplay::is_server()) CNetplay::loadoutSend(network_id);
    attacking_primary = true;
}

CPlayer* CBot::nearest_foe(float& distance) {
    CPlayer* target = nullptr;
    for (int i = 0; i < global::player_slots; ++i) {
        const CPlayerWrap& slot = global::players[i];
        if (!slot.active || i == network_id || slot.player == nullptr) continue;
        CPlayer* other = slot.player;
        if (other->destroyed) continue;
        const float d = planar_distance(other->pos, pos);
        // The cheap distance test goes first, so sight lines are traced only for ships that could
        // win. At equal distance the lower slot stays chosen.
        if (d < distance && los_clear(other->pos)) {
            target = other;
            distance = d;
        }
    }
    return target;
}

CPickup* CBot::wanted_pickup() {
    CPickup* goal = nullptr;
    float best = 100.0f;
    for (CPickup* p : global::level.pickups) {
        if (!p->visible) continue;
        const float d = planar_distance(p->pos, pos);
        if (d >= best || !los_clear(p->pos)) continue;
        bool wanted = false;
        // A nearly empty station is not worth a flight, but a bot already beside it stays to use
        // it up: with spawn_timer at 8 it is wanted from 4 units away, not from 20.
        if (p->pickup_type == global::HEALTH)
            wanted = heal && health < 100 && (p->spawn_timer > 10 || (p->spawn_timer > 1 && d <= 6.0f));
        else if (p->pickup_type == global::AMMO)
            wanted = secondary.ammo < secondary.max_ammo;
        if (wanted) {
            goal = p;
            best = d;
        }
    }
    return goal;
}

void CBot::engage(CPlayer* target, float distance) {
    // Until the lag has passed, turn and trigger flags keep their earlier values.
    if (awareness < awareness_lag) {
        ++awareness;
        return;
    }
    const CVector q = lead(target);
    const CVector d = pos - q;
    // Only the angle carries the random miss; the range given to pull_triggers is measured to the
    // true aim point.
    const float a = error_angle(aim_point(q, distance), get_ang_pos());
    if (a > half_turn + accuracy) {
        // With missdirections 3, one draw in three gives remainder 0 and leaves the ship not
        // turning for this decision.
        left = rng::draw() % missdirections != 0;
        right = false;
        attacking_primary = false;
        attacking_secondary = false;
    } else if (a < half_turn - accuracy) {
        left = false;
        right = rng::draw() % missdirections != 0;
        attacking_primary = false;
        attacking_secondary = false;
    } else {
        left = false;
        right = false;
        pull_triggers(d.len());
    }
}

CVector CBot::lead(CPlayer* target) {
    CVector q = target->pos;
    if (!predict) return q;
    CVector d = pos - q;
    // Flight time depends on the aim point and the aim point on flight time, so the two are
    // refined in turn. At speed 2 and distance 30 the target is flown 15 steps ahead; if that puts
    // it at 34, the next round uses 17. Each round starts from the target's real position, as
    // pos_pred restores it, and picks the weapon again by the new distance.
    for (int round = 0; round < 5; ++round) {
        const bool use_secondary = secondary.ammo > 0 && d.len() < 40.0f;
        const float speed = use_secondary ? secondary.bullet_speed : primary.bullet_speed;
        // A weapon that does not fly (speed 0) is aimed at where the target is.
        const int t = speed > 0.0f ? static_cast<int>(d.len() / speed) : 0;
        q = pos_pred(target, t);
        d = pos - q;
    }
    return q;
}

CVector CBot::aim_point(CVector q, float distance) const {
    // Base 6 and factor 0.5 at distance 20 give m = 16, so each axis is off by -8 to 7. Below 1
    // nothing is drawn, which also avoids a remainder by zero.
    const int m = static_cast<int>(static_cast<float>(missmeasure_base) + missmeasure_mult * distance);
    if (m < 1) return q;
    const int dx = rng::draw() % m - m / 2;
    const int dy = rng::draw() % m - m / 2;
    return q + CVector(static_cast<float>(dx), static_cast<float>(dy));
}

void CBot::pull_triggers(float range) {
    attacking_primary = true;
    if (primary.weapon_type == global::CHARGER) {
        // A new limit from 200 to 999 at each decision, so the heat at which the trigger is let go
        // varies.
        const int k = rng::draw() % 800 + 200;
        if (primary.overheat >= k) attacking_primary = false;
    }
    if (secondary.ammo > 0 && range < static_cast<float>(secondary_range) && fire_cooldown == 0) {
        attacking_secondary = true;
        fire_cooldown = secondary.firerate * secondary_retardation;
    } else {
        attacking_secondary = false;
    }
}

void CBot::patrol() {
    // The huge order loses to any ordinary waypoint, so the loop ends with the lowest visible
    // order above the last one reached.
    CVector next(0.0f, 0.0f, 1000000.0f);
    bool found = false;
    for (const CVector& w : global::level.waypoints) {
        const CVector spot(w.x, w.y);
        if (w.z < next.z && w.z > last_waypoint.z && los_clear(spot)) {
            next = w;
            found = true;
        } else if (last_waypoint.z == 100.0f && w.z == 0.0f && los_clear(spot)) {
            // Reached order 100: the round starts again at the first visible waypoint of order 0.
            next = w;
            found = true;
            break;
        }
    }
    if (found && planar_distance(next, pos) < 8.0f) last_waypoint = next;
    // Adding the turn still left in the spin makes the bot stop turning early instead of swinging
    // past. With no waypoint found, next is still (0, 0) and the bot heads for the origin.
    steer_to(CVector(next.x, next.y), get_ang_pos() + ang_pred());
}
