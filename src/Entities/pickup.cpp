// Pickups: ammunition boxes and health stations.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/effects.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

namespace {

// Hit points of a full ship of model m; 0 for a model outside the table.
int armor_of(int m) { return m >= 0 && m < global::ship_models ? global::ships[m].armor : 0; }

// A spark from a random point near the station drifting towards the healed ship.
void healing_spark(const CVector& station, const CVector& ship) {
    const float a = rng::whole_turn();
    const float d = rng::fraction(10, 3.0f);
    const CVector at = station + CVector(0.0f, d).rotate(a);
    CParticle* spark = effect_particle(at, 1.5f, "healer", s_color::white, ADD, global::HEALER);
    // The speed grows with the gap: a spark 9 units from the ship gets about 0.3, one 3 units away
    // about 0.1.
    spark->vel = (ship - at) * 0.033f;
}

}  // namespace

// The object hands itself to the particle set, which owns it from then on, so it must be created
// with new and not deleted by its creator.
CPickup::CPickup(float x, float y, int respawn, int kind) {
    vel = CVector(0.0f, 0.0f);
    pos = CVector(x, y, 0.0f);
    props.radius = 4.0f;
    ang_pos = 0.0f;
    ang_vel = 0.0f;
    gfx.ratio = 1.0f;
    gfx.animation = NO_ANIM;
    gfx.layer = 5;
    counter = 0;
    ang_from_dir = false;
    type = global::PICKUP;
    body = body_kind::pickup;
    particles.insert(this);

    // The product is formed in long long because it can exceed int: 30 gives 3000, but 30000000
    // would give 3000000000 and is cut to INT_MAX.
    respawn_max = static_cast<int>(std::clamp<long long>(respawn * 100LL, INT_MIN, INT_MAX));
    // A station therefore starts fully charged. For a box the value has no effect until it is
    // taken, which sets the timer to 0.
    spawn_timer = respawn_max;
    if (kind == global::HEALTH) {
        set_gfx(CDisplay::set_texture("health"), s_color::white, ALPHA);
        set_layer(0);  // beneath every other particle
    } else {
        set_gfx(CDisplay::set_texture("box"), s_color::white, ALPHA);
    }
    visible = true;
    pickup_type = kind;
    // Boxes get a source as well, but only the station path of update_pickup starts it.
    sound_src = global::mixer.create_source("", 0.0f, 0.0f, 0.0f);
    sound_src.set_sample("heal");
    sound_src.set_loop(true);
}

void CPickup::reset() {
    visible = true;
    counter = 0;
}

int CPickup::update_pickup() {
    counter = (counter + 1) % 200;
    sound_src.set_pos(pos.x, pos.y, pos.z);
    sound_src.set_vel(vel.x, vel.y, vel.z);
    const bool box = pickup_type != global::HEALTH;
    if (box) {
        props.radius = 2.5f;
        set_gfx(CDisplay::set_texture("box"), s_color::white, ALPHA);
    } else {
        set_gfx(CDisplay::set_texture("health"), s_color::white, ALPHA);
    }
    // A box with a respawn value of 30 stays hidden for 3000 steps. It returns even in the step
    // that shows it again, so it can be taken from the next step on.
    if (box && !visible) {
        ++spawn_timer;
        if (spawn_timer >= respawn_max) visible = true;
        return 0;
    }

    const float reach = box ? 4.0f : 10.0f;
    bool someone_near = false;
    for (const CPlayerWrap& slot : global::players) {
        CPlayer* p = slot.player;
        if (!slot.active || p == nullptr || p->destroyed) continue;
        if ((p->pos - pos).len() >= reach) continue;
        someone_near = true;
        if (box) {
            CWeapon& w = p->secondary;
            if (w.ammo >= w.max_ammo) continue;  // full: left to the next slot
            visible = false;
            global::mixer.play_sound("pickup", pos.x, pos.y, 0.0f, 1.0f, 1.0f, 1.0f);
            spawn_timer = 0;
            // Half a load in whole numbers, capped: with max_ammo 5 and ammo 4, 4 + 2 is cut to 5.
            w.ammo = std::min(w.ammo + w.max_ammo / 2, w.max_ammo);
            p->ammo_indicate = 50.0f;
            // One box serves one ship; of several in reach, the lowest slot with room for
            // ammunition gets it.
            break;
        }
        // Kept from before this ship's healing, so that "depleted" sounds just once, in the step
        // where the charge drops from above 0 to 0 or below.
        const int charge = spawn_timer;
        const int armor = armor_of(p->model);
        // Heals on every tenth tick, thus 10 points per second for each ship in reach, all drawing
        // on the same charge. Any positive charge buys a full point: 50 left becomes -50.
        if (spawn_timer > 0 && global::level.time_ticks % 10 == 0 && p->health < armor) {
            spawn_timer -= 100;
            p->health += 1;
            healing_spark(pos, p->pos);
        }
        if (!sound_src.is_playing()) {
            // The used fraction of the charge; the charge may be negative.
            float used = respawn_max > 0 ? static_cast<float>(respawn_max - spawn_timer) / respawn_max : 0.0f;
            // Starts the sound at the point matching the charge: with respawn_max 3000 and 2250
            // left, the offset is 0.25.
            sound_src.set_offset(std::clamp(used, 0.0f, 1.0f));
            sound_src.start();
        }
        if (p->health >= armor || spawn_timer < 1) sound_src.stop();
        if (charge > 0 && spawn_timer < 1)
            global::mixer.play_sound("depleted", pos.x, pos.y, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    if (!box) {
        // Recharges only while no living ship is in reach. At 2 units per step a hit point takes
        // 50 steps to regain, and an empty station of 3000 needs 1500.
        if (!someone_near && spawn_timer < respawn_max) spawn_timer += 2;
        if (!someone_near || spawn_timer == 0) sound_src.stop();
    }
    return 0;
}
