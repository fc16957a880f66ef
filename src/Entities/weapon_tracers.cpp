// Tracers and impacts of the three ray weapons: muzzle lights, the
// Machinegun's tracer, the Bolt driver's trace, nail and push, the Ion
// converger's beam, sparks and debris.
#include <cmath>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/bullet.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

constexpr s_color yellow_light{0.5f, 0.5f, 0.25f, 1.0f};
constexpr s_color spark_colour{1.0f, 1.0f, 0.5f, 1.0f};

// The heading of the ray from the shooter towards dest.
float shot_angle(const CPlayer* player, CVector dest) {
    // Effects follow this heading, not the ship's, so they end on dest even when cast_ray took a
    // ship's centre up to 3 units beside the ray.
    const CVector n = (dest - player->pos).norm();
    return CPhysics::ang_from_vector(n);
}

// A ship that is not a local player gives -1 and shakes no camera; repeated shots add up.
void shake(const CPlayer* player, int amount) {
    const int i = local_index(player);
    if (i >= 0) global::local_pdata[i].camera_shake += amount;
}

// A light of radius r made at the shooter and moved to `at`.
void light_at(const CPlayer* player, CVector at, float r, int kind) {
    CParticle* p = effect_particle(player->pos, r, "light", yellow_light, ADD, kind);
    p->pos = at;
}

// Five bursts of sparks flying back from the impact towards the shooter.
void impact_sparks(CVector dest, float s, float speed, int count, float r0, float dr) {
    const int tex = CDisplay::set_texture("light");
    for (int burst = 0; burst < 5; ++burst) {
        // The quarter turn plus a random half turn spreads the bursts over the side facing the
        // shooter.
        probe p{dest, CVector(0, speed).rotate(s + quarter_turn).rotate(rng::half_turn())};
        for (int j = 0; j < count; ++j) {
            // A burst is laid out at once, shrinking with distance: the Machinegun's 25 and 0.01
            // give radii 0.25 down to 0.06 over 20 steps. Keep count below r0, or the radius
            // reaches zero.
            effect_particle(p.pos, (r0 - static_cast<float>(j)) * dr, tex, spark_colour, ADD, global::SPARK);
            p.advance();
        }
    }
}

// Pieces of wall knocked off at the impact, speed k * step + step, k 0 to 4.
void impact_debris(CVector dest, float s, int count, float r, float step) {
    for (int i = 0; i < count; ++i) {
        CParticle* d = effect_particle(dest, r, "block", s_color{0.2f, 0.2f, 0.2f, 1.0f}, ALPHA,
                              global::CONCRETE);
        d->ang_pos = rng::half_turn();
        d->ang_vel = 0.1f;
        const int k = rng::draw() % 5;
        const float turn = rng::half_turn();
        d->vel = CVector(0, static_cast<float>(k) * step + step).rotate(s + quarter_turn).rotate(turn);
    }
}

}  // namespace

void CWeapon::machinegun_effect(CPlayer* player, CVector dest) {
    const float s = shot_angle(player, dest);
    const CVector m = muzzle(player, s);
    shake(player, 1);
    light_at(player, m, 9.0f, global::MACHINEGUN_LIGHT);

    auto* tracer = new CBullet();
    tracer->owner = player;
    // The tracer is only for show; hitscan_effect deals the ray's damage to the target itself.
    tracer->damage = 0;
    // The sprite is built at radius 5, so set_gfx must run before the radius drops to 2.
    tracer->props.radius = 5.0f;
    tracer->set_gfx(CDisplay::set_texture("bullet"), s_color::white, ALPHA);
    tracer->props.radius = 2.0f;
    tracer->ang_pos = s;
    tracer->ang_vel = 0.0f;
    tracer->gfx.ratio = 0.4f;
    tracer->type = global::MACHINEGUN_TRACE;
    tracer->weapon_type = weapon_type;
    tracer->destination = dest;
    tracer->pos = m;
    tracer->vel = CVector(0, bullet_speed).rotate(s);
    particles.insert(tracer);

    impact_sparks(dest, s, 0.1f, 20, 25.0f, 0.01f);
    impact_debris(dest, s, 3, 0.25f, 0.05f);
    // Kept until the fire-rate countdown ends, so update_weapon draws the cone with the same ray
    // jitter on each step of one shot.
    muzzle_random = rng::draw() % 315;
}

void CWeapon::railgun_effect(CPlayer* player, CVector dest, CPlayer* target, int /*time*/) {
    const float s = shot_angle(player, dest);
    const float h = player->get_ang_pos();
    shake(player, 3);

    // Recoil and push use the ship's heading h, not s. For a replayed ray past_hitscan has set
    // that heading to the message's for the length of this call.
    if (CNetplay::is_server()) {
        push_ship(player, CVector(0, 2).rotate(h), CVector(0, -20).rotate(h));
        if (target != nullptr) push_ship(target, target->pos - dest, CVector(0, 20).rotate(h));
        send_input_at_present(player->network_id);
        if (target != nullptr) send_input_at_present(target->network_id);
    }

    light_at(player, muzzle(player, s), 12.0f, global::YELLOW_LIGHT);

    const int tex = CDisplay::set_texture("light");
    probe p{player->pos - CVector(0, -2).rotate(s), CVector(0, 1).rotate(s)};
    // The trace stops within 1 unit of dest; the cap of 300 ends it when the steps pass dest
    // without landing that close.
    for (int n = 0; n < 300 && (p.pos - dest).len() > 1.0f; ++n) {
        const CVector off = CVector(0, 0.15f).rotate(rng::whole_turn());
        CParticle* t = effect_particle(p.pos + off, 0.6f, tex, s_color::white, ADD, global::RAILGUN_TRACE);
        t->ang_pos = s + quarter_turn;
        t->gfx.ratio = 4.0f;
        p.advance();
    }

    impact_sparks(dest, s, 0.2f, 25, 30.0f, 0.02f);
    // The nail sticks only where no ship was hit.
    if (target == nullptr) {
        CParticle* nail = effect_particle(dest, 2.5f, "nail", s_color::white, ALPHA, global::NAIL);
        nail->gfx.ratio = 0.4f;
        nail->ang_pos = s;
    }
    impact_debris(dest, s, 10, 0.3f, 0.1f);
    effect_particle(dest, 12.0f, "light", yellow_light, ADD, global::YELLOW_LIGHT);
    muzzle_random = rng::draw() % 315;
}

// Reads the charge from overheat but leaves it unchanged: hitscan_effect derives the damage from
// it afterwards, and discharge clears it last.
void CWeapon::charger_effect(CPlayer* player, CVector dest) {
    const int o = overheat;
    // A full charge fired from shoot arrives here with the charging sound possibly still playing;
    // discharge has already stopped it.
    sound_src.stop();
    if (o > 999) shake(player, 10);

    const float s = shot_angle(player, dest);
    probe p{muzzle(player, s), CVector(0, 1).rotate(s)};
    // Falls from 0.95 at a charge of 100 to 0.5 at 1000. The beam radius below is negative and its
    // size grows with the charge, from -0.44 to -0.8, while the ratio drops from 9.5 to 5.
    const float mul = 1.0f - static_cast<float>(o) / 2000.0f;
    // Side sparks every `divider` steps; a charge that has cooled to nothing
    // (a late replay) gets none past the first.
    int divider = o > 0 ? 1000 / o : 1000;
    // A charge above 1000 divides to 0, which would make the modulo below divide by zero. A charge
    // of 250 gives a spark every 4 steps, 1000 one at each step.
    if (divider == 0) divider = 1;
    // A stronger charge starts its particles at a lower count: 90 for a charge of 100, 0 for 1000.
    // The core starts at 0 whatever the charge.
    const int start = 100 - o / 10;
    const int tex = CDisplay::set_texture("charger");

    for (int i = 0; i < 500 && (p.pos - dest).len() > 1.0f; ++i) {
        const float rot = rng::whole_turn();
        const CVector at = p.pos + CVector(0, 0.05f).rotate(rot);
        CParticle* beam = effect_particle(at, (mul - 1.5f) * 0.8f, tex, s_color::white, ADD, global::CHARGER_TRACE);
        beam->ang_pos = s + quarter_turn;
        beam->gfx.ratio = mul * 10.0f;
        beam->counter = start;
        CParticle* core =
            effect_particle(at, (mul - 1.5f) * 0.4f, tex, s_color::white, ADD, global::CHARGER_TRACE_SHORT);
        core->ang_pos = s + quarter_turn;
        core->gfx.ratio = mul * 10.0f;
        core->counter = 0;
        if (i % divider == 0) {
            // Uses the same random turn as the beam particle, so the spark sits 1 unit out on the
            // side where the beam is offset by 0.05.
            const CVector side = p.pos + CVector(0, 1).rotate(rot);
            CParticle* spark = effect_particle(side, 0.6f, tex, s_color::white, ADD, global::CHARGER_TRACE);
            spark->ang_pos = rot;
            spark->gfx.ratio = 1.0f;
            spark->counter = start;
        }
        p.advance();
    }
}
