// Instant rays of the Machinegun, the Bolt driver and the Ion converger: the
// ray test against ships and solids, its replay from the past on the host,
// and the ray's sounds, effects, damage and countdown.
#include <cmath>

#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Entities/weapon_effects.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

// Ships within this distance of the ray's line are hit.
constexpr float ship_hit_width = 3.0f;

// The point p lies within 120 degrees of the direction d seen from o.
bool in_front(CVector o, CVector p, CVector d) { return ((o - p).norm() - d).len() >= 1.0f; }

// The nearest ship or solid along the ray from o in the unit direction d.
// Ships are taken where they stood `time` steps ago; solids as they are.
// Returns the hit point ((0, 0, 0) for none) and the ship hit in *ship.
CVector cast_ray(const CPlayer* shooter, CVector o, CVector dir, int time, CPlayer** ship) {
    // The turn's fast cosine leaves the direction a hair short of unit
    // length; the distances below need it exact.
    const CVector d = dir.norm();
    const CPhysics::CLine line = CPhysics::line_along(o, d);
    CVector hit;
    float best = -1.0f;
    *ship = nullptr;
    for (CFigure* f : figures) {
        if (CPlayer* candidate = f != shooter ? as_ship(f) : nullptr) {
            const CVector p = past_position(candidate, time);
            const float dist = std::fabs(d.x * (p.y - o.y) - d.y * (p.x - o.x));
            if (dist < ship_hit_width) {
                const float far = (o - p).len();
                if ((best < 0.0f || far < best) && in_front(o, p, d)) {
                    best = far;
                    hit = p;
                    *ship = candidate;
                }
                continue;
            }
        }
        if (f->type != global::MAP) continue;
        const float dist = std::fabs(d.x * (f->pos.y - o.y) - d.y * (f->pos.x - o.x));
        if (dist >= f->props.radius) continue;
        const CVector q = CPhysics::line_figure_intersect(f, line.a, line.b, line.c, o);
        if (q.x == 0.0f && q.y == 0.0f) continue;
        const float far = (o - q).len();
        if ((best < 0.0f || far < best) && in_front(o, q, d)) {
            best = far;
            hit = q;
            *ship = nullptr;
        }
    }
    return hit;
}

}  // namespace

CVector CWeapon::hitscan(CPlayer* player, int* target) {
    const float h = player->get_ang_pos();
    const CVector d = CVector(0, 1).rotate(h);
    CPlayer* ship = nullptr;
    const CVector hit = cast_ray(player, player->pos, d, 0, &ship);
    if (ship != nullptr) {
        *target = ship->network_id;
        if (!primary && weapon_type == global::RAILGUN)
            push_ship(ship, ship->pos - hit, CVector(0, 20).rotate(h));
    }
    return hit;
}

CVector CWeapon::past_hitscan(CPlayer* player, float ang, int time, int* target) {
    const CVector d = CVector(0, 1).rotate(ang);
    CPlayer* ship = nullptr;
    const CVector hit = cast_ray(player, past_position(player, time), d, time, &ship);
    if (ship != nullptr) *target = ship->network_id;
    if (!CNetplay::is_server()) return hit;

    // The effects act on the ships where they stood when the ray was fired,
    // drawn along the heading the message names. That heading is the
    // player's game's, judged to lie within a few steps of the host's copy:
    // the copy keeps its own, or each ray would set its turn back.
    in_past(player, time, [&] {
        auto fire = [&] {
            const float own = player->get_ang_pos();
            player->set_ang_pos(ang);
            hitscan_effect(player, hit, ship, time);
            player->set_ang_pos(own);
        };
        if (ship != nullptr)
            in_past(ship, time, fire);
        else
            fire();
    });
    return hit;
}

void CWeapon::hitscan_effect(CPlayer* player, CVector dest, CPlayer* target, int time) {
    // Only a ray weapon has a ray; an action naming another weapon is ignored.
    if (bullet_type != global::HITSCAN) return;

    const bool charger = weapon_type == global::CHARGER;
    float pitch = 1.0f;
    if (charger)
        pitch = static_cast<float>(1000 - overheat / 3) / 1000.0f;
    else if (primary && overheat > 500)
        pitch = static_cast<float>(overheat) / 500.0f;
    global::mixer.play_sound(fire_sound, player->pos.x, player->pos.y, 0, 1.0f, pitch, 1.0f);
    global::mixer.play_sound(hit_sound, dest.x, dest.y, 0, 1.0f, 1.0f, 1.0f);

    switch (weapon_type) {
        case global::MACHINEGUN: machinegun_effect(player, dest); break;
        case global::RAILGUN: railgun_effect(player, dest, target, time); break;
        case global::CHARGER:
            charger_effect(player, dest);
            damage = overheat > 0 ? overheat / 20 : 0;
            break;
        default: break;
    }
    if (target != nullptr) target->damage(damage, global::HITSCAN, weapon_type, player);
    counter = firerate;
}
