// Firing and the per-step weapon update: the fire rules (reload lock, fire
// rate, ammunition, the Ion converger's charge), heat and cooling, the ready
// sound, the converger's discharge on release, and the muzzle effects that
// linger after a shot.
#include <cmath>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

bool is_charger(const CWeapon& w) { return w.primary && w.weapon_type == global::CHARGER; }

// Heat a primary takes per shot (per held step for the Ion converger).
int heat_per_shot(const CWeapon& w) { return w.max_ammo > 0 ? 1000 / w.max_ammo : 0; }

void follow(AUDX_Source& src, const CPlayer* ship) {
    src.set_pos(ship->pos.x, ship->pos.y, 0.0f);
    src.set_vel(ship->vel.x, ship->vel.y, 0.0f);
}

// The jitter of the outer cone rays from muzzle_random.
float cone_jitter(int i, int r) {
    switch (i) {
        case 0: return static_cast<float>(150 - r % 300) / 300.0f;
        case 1: return static_cast<float>(100 - r % 200) / 200.0f;
        case 3: return static_cast<float>(50 - r % 100) / 100.0f;
        case 4: return static_cast<float>(25 - r % 50) / 50.0f;
        default: return 0.0f;
    }
}

// Ray i (0 to 4) of the muzzle cone: from the muzzle, offset across the
// ship, fanning from -60 to +60 degrees around the heading.
probe cone_ray(const CPlayer* ship, int i, int jitter) {
    const float h = ship->get_ang_pos();
    probe p;
    p.pos = muzzle(ship, h) + CVector(static_cast<float>(2 - i) / 3.0f, 0).rotate(h);
    p.vel = CVector(0, 0.2f).rotate(h - 1.0471667f).rotate(static_cast<float>(i) * half_turn / 6.0f +
                                                           cone_jitter(i, jitter));
    return p;
}

// The Ion converger let go: the charging sound stops, and a charge of 100
// or more goes off as a ray where the ship is flown.
void discharge(CWeapon& w, CPlayer* owner) {
    w.sound_src.stop();
    if (w.reloading || w.overheat <= 99 || !runs_here(owner)) return;
    int target = -1;
    const CVector dest = w.hitscan(owner, &target);
    CNetplay::hitscanSend(owner->network_id, 1, dest, target, w.overheat);
    w.hitscan_effect(owner, dest, slot_ship(target), 0);
    w.overheat = 0;
}

// One spark of the converger's charge, drawn in from around the muzzle
// (the farther, the more heat) towards the ship. h is the ship's heading.
void charge_spark(const CPlayer* owner, int heat, float h) {
    const float rot = rng::whole_turn();
    const int m = heat / 100 + 1;
    const CVector spawn = owner->pos + CVector(0, static_cast<float>(m / 2)).rotate(h) +
                          CVector(0, static_cast<float>(rng::draw() % m)).rotate(rot);
    CParticle* spark = effect_particle(spawn, 0.8f, "charger", s_color::white, ADD, global::CHARGE_SPARK);
    spark->gfx.ratio = 0.2f;
    spark->vel = (owner->pos - spawn) * 0.066f;
    spark->ang_pos = CPhysics::ang_from_vector(spark->vel);
    spark->vel += owner->vel;
}

// One muzzle cone's particles, the texture's in colour col: along each of
// the five cone rays a particle at each probe step j, the centre ray's
// from step 0 and the side rays' from `side_from`, up to `last`, of radius
// (r0 - j) * 0.02. With `scatter` each lies a random bit off its ray.
void muzzle_cone(const CPlayer* owner, int jitter, int side_from, int last, int r0, const char* tex, s_color col,
                 bool scatter) {
    const int t = CDisplay::set_texture(tex);
    for (int i = 0; i < 5; ++i) {
        probe p = cone_ray(owner, i, jitter);
        for (int j = i == 2 ? 0 : side_from; j <= last; ++j) {
            CVector at(p.pos.x, p.pos.y);
            if (scatter) {
                const float dist = rng::fraction(10, 60.0f);
                at += CVector(dist, 0).rotate(rng::half_turn());
            }
            effect_particle(at, static_cast<float>(r0 - j) * 0.02f, t, col, ADD, global::FIRECONE);
            p.advance();
        }
    }
}

// The Machinegun's fire cone after a shot, dimming as the fire-rate
// countdown runs out: flames along the five cone rays.
void machinegun_cones(const CPlayer* owner, int countdown, int jitter) {
    const float mul = static_cast<float>(countdown - 2) / 10.0f;
    muzzle_cone(owner, jitter, 10, 14, 20, "flame", s_color{mul, mul, mul, 1.0f}, true);
}

// The Bolt driver's muzzle glow after a shot, the same way with lights.
void railgun_cones(const CPlayer* owner, int countdown, int jitter) {
    const float mul = static_cast<float>(countdown - 20) / 30.0f;
    muzzle_cone(owner, jitter, 12, 19, 25, "light", s_color{mul, mul, mul / 2.0f, 1.0f}, false);
}

// A primary's heat: the reload lock ends at 0 and starts at 1000 with its
// sound; the heat falls by the reload rate, twice as fast while unlocked.
void cool_down(CWeapon& w, const CPlayer* owner) {
    if (w.reloading && w.overheat == 0) {
        w.reloading = false;
        w.reload_progress = 0;
        w.overheat = 0;
    }
    if (w.overheat > 999 && !w.reloading) {
        w.reloading = true;
        global::mixer.play_sound(w.reload_sound, owner->pos.x, owner->pos.y, 0, 1.0f, 1.0f, 1.0f);
    }
    if (w.overheat > 0) {
        w.overheat -= w.reloading ? w.reload_rate : 2 * w.reload_rate;
        if (w.overheat < 0) w.overheat = 0;
    }
}

}  // namespace

void CWeapon::shoot(CPlayer* player) {
    if (primary && reloading) return;
    if (counter >= 1 && !is_charger(*this)) return;
    if (!primary && ammo == 0) {
        follow(sound_src, player);
        sound_src.set_sample("noammo");
        sound_src.start();
        return;
    }

    counter = firerate;
    if (primary)
        overheat += heat_per_shot(*this);
    else
        --ammo;

    if (is_charger(*this)) {
        if (overheat < 1000) {
            follow(sound_src, player);
            sound_src.set_sample("discharger_charge");
            sound_src.start();
            return;
        }
        // Full charge: only a local player's converger goes off here; a bot
        // discharges by letting go, a remote copy hears it from the network.
        if (local_index(player) < 0) return;
    }

    const float heading = player->get_ang_pos();
    if (bullet_type == global::HITSCAN) {
        int target = -1;
        const CVector dest = hitscan(player, &target);
        CNetplay::hitscanSend(player->network_id, primary ? 1 : 0, dest, target,
                              is_charger(*this) ? overheat : 0);
        hitscan_effect(player, dest, slot_ship(target), 0);
        return;
    }

    CNetplay::shotSend(player->network_id, primary ? 1 : 0);
    regular_bullet(player, player->pos, heading);
    if (!primary && weapon_type == global::SHOTGUN)
        push_ship(player, CVector(0, 2).rotate(heading), CVector(0, -30).rotate(heading));
}

void CWeapon::update_weapon(CPlayer* owner) {
    follow(sound_src, owner);
    const float h = owner->get_ang_pos();
    if (is_charger(*this) && !owner->attacking_primary) discharge(*this, owner);
    if (is_charger(*this) && owner->attacking_primary && !reloading) charge_spark(owner, overheat, h);
    if (primary && weapon_type == global::MACHINEGUN && counter > 2)
        machinegun_cones(owner, counter, muzzle_random);
    if (!primary && weapon_type == global::RAILGUN && counter > 20)
        railgun_cones(owner, counter, muzzle_random);

    if (counter < 1)
        muzzle_random = 0;
    else
        --counter;

    if (primary)
        cool_down(*this, owner);
    else if (counter == 1 && ammo > 0)
        global::mixer.play_sound(reload_sound, owner->pos.x, owner->pos.y, 0, 1.0f, 1.0f, 1.0f);
}
