// Impacts of the projectiles: hit sounds, explosion sprites, lights and
// fragments, camera shake, and the damage and push of the blasts.
#include <algorithm>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/bullet.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

// Shakes every local view looking within 10 x size of the blast.
void shake_views(CVector at, float size) {
    // The camera holds its position negated, so it is turned back to world coordinates before the
    // distance is taken.
    for (global::CLocalPlayerData& view : global::local_pdata) {
        const float d = (CVector(-view.camera.x, -view.camera.y) - CVector(at.x, at.y)).len();
        // Starts at 1.5 x size and falls with distance: size 6 gives 9 at the centre and 4 at
        // distance 35. The cut-off at 10 x size comes just before the formula would go negative,
        // so the shake fades out to 0. It replaces the value the view had, it does not add to it.
        if (d < 10.0f * size) view.camera_shake = static_cast<int>(1.5f * size - d / 7.0f);
    }
}

// A sprite sheet played once.
CParticle* sheet(CVector at, float r, const char* tex, int kind, int rows, int cols, int steps) {
    CParticle* p = effect_particle(at, r, tex, s_color::white, ADD, kind);
    p->gfx.anim_counter = 0;
    p->set_anim(rows, cols, steps, ONCE);
    return p;
}

// Six fragments flying off at up to 0.3 per step, plus `carried`.
void fragments(CVector at, const char* tex, int blend, int kind, CVector carried) {
    const int t = CDisplay::set_texture(tex);
    for (int i = 0; i < 6; ++i) {
        CParticle* f = effect_particle(at, 0.5f, t, s_color::white, blend, kind);
        // Speed and heading are drawn in statements of their own, because C++ leaves the order of
        // calls within one argument list open and the order of draws would then vary.
        const float speed = rng::fraction(30, 100.0f);
        const float dir = rng::whole_turn();
        // `carried` is added after the turn, so it keeps its world direction while the six
        // fragments spread around it.
        f->vel = CVector(speed, 0).rotate(dir) + carried;
        f->ang_pos = rng::whole_turn_short();
    }
}

// Every ship in play within `radius` (where it stood `time` steps ago) is
// pushed away from the centre and damaged, the firing ship included.
void blast(CBullet* b, float radius, int time) {
    for (const CPlayerWrap& slot : global::players) {
        CPlayer* ship = slot.player;
        // The null test must come before the ship's own flag is read. A ship waiting to respawn is
        // not in play and takes nothing.
        if (!slot.active || ship == nullptr || ship->waiting_for_spawn) continue;
        const CVector p = past_position(ship, time);
        if ((p - b->pos).len() >= radius) continue;
        // The length of the push is the damage itself and does not fall off: a ship near the
        // centre and one just inside the radius get the same push and the same damage.
        const CVector force = (p - b->pos).norm() * static_cast<float>(b->damage);
        in_past(ship, time, [&] { push_ship(ship, CVector(0, 0), force); });
        ship->damage(b->damage, b->type, b->weapon_type, b->owner);
    }
}

// Every ship figure within `radius` is damaged; no push.
void blast_damage_only(CBullet* b, float radius, int time) {
    // Walks the figures instead of the player slots; as_ship gives null for a figure that is not a
    // ship.
    for (CFigure* f : figures) {
        CPlayer* ship = as_ship(f);
        if (ship == nullptr) continue;
        if ((past_position(ship, time) - b->pos).len() < radius)
            ship->damage(b->damage, b->type, b->weapon_type, b->owner);
    }
}

}  // namespace

// One size sets every reach: with size 6 the sheet has radius 3, the light 30, and ships within 6
// are hit. Flames leave at 0 to 0.145 per step and sparks at 0.25 to 0.475, so the sparks run
// ahead of the flames.
void CBullet::explosion(float size, int time) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sound_src.stop();
    shake_views(pos, size);
    sheet(pos, size / 2.0f, "explode", global::EXPLOSION, 4, 4, 10);
    flame_burst(pos, 30, 1.0f, 30, 200.0f);
    spark_burst(pos, 15, global::SMALL_SPARK, 40.0f);
    effect_particle(pos, size * 5.0f, "light", s_color::white, ALPHA, global::EXP_LIGHT);
    blast(this, size, time);
}

// Ships in reach lose health without being pushed, and the cameras stay still.
void CBullet::plasma_explosion(float size, int time) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sheet(pos, size / 2.0f, "plasmablast", global::PLASMA_EXPLOSION, 1, 11, 4);
    effect_particle(pos, size * 3.0f, "light", s_color{0.26f, 0.8f, 1.0f, 1.0f}, ADD, global::PLASMA_EXP_LIGHT);
    blast_damage_only(this, size, time);
}

void CBullet::mine_explosion(float size, int time) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sound_src.stop();
    shake_views(pos, size);
    // The shock sheet has a fixed radius of 5; light, shake and blast follow `size`.
    sheet(pos, 5.0f, "shock", global::MINE_EXPLOSION, 1, 12, 5);
    effect_particle(pos, size * 5.0f, "light", s_color::white, ALPHA, global::MINE_LIGHT);
    blast(this, size, time);
}

void CBullet::disc_explosion(float size, int time) {
    // The capped size feeds the camera shake alone; sheets and blast below use fixed radii.
    size = std::min(size, 6.0f);
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sound_src.stop();
    shake_views(pos, size);
    // The longer the counter has run, the more sheets are stacked: 0 to 9 gives one, 25 gives
    // three. Each is turned a third of a half turn further than the last, so from the seventh on
    // the headings repeat.
    const int sprites = counter / 10 + 1;
    for (int j = 0; j < sprites; ++j) {
        CParticle* s = sheet(pos, 4.0f, "disc_blast", global::DISC_EXPLOSION, 1, 11, 8);
        s->ang_pos = static_cast<float>(j) * half_turn / 3.0f;
    }
    blast(this, 5.0f, time);
}

// Takes no size: light and blast have fixed radii, and ships are hit within 6.
void CBullet::sling_explosion(int time) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sheet(pos, 4.0f, "exp_sling", global::SLING_EXPLOSION, 4, 4, 4);
    effect_particle(pos, 12.0f, "light", s_color{0.26f, 0.8f, 1.0f, 1.0f}, ADD, global::POSITRON_LIGHT);
    blast(this, 6.0f, time);
}

void CBullet::sling_exp_small(float size, int time) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    sound_src.stop();
    sheet(pos, size / 2.0f, "explode_pos", global::EXPLOSION, 4, 4, 10);
    effect_particle(pos, size * 5.0f, "light", CDisplay::color(82, 34, 179, 1), ALPHA, global::POSITRON_LIGHT);
    blast(this, size, time);
}

void CBullet::goo_explosion(int time, bool hit, CPlayer* player) {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    // On a hit the fragments bounce back with a tenth of the flight velocity; otherwise they carry
    // on with 0.8 of it.
    fragments(pos, "blob", ALPHA, global::GOO_FRAGS, vel * (hit ? -0.1f : 0.8f));
    // Without a player the goo leaves just its sound and fragments.
    if (player == nullptr) return;
    // The push follows the flight of the goo, not the line between it and the ship, and is as
    // strong as the damage.
    const CVector force = vel.norm() * static_cast<float>(damage);
    in_past(player, time, [&] { push_ship(player, CVector(0, 0), force); });
    player->damage(damage, type, weapon_type, owner);
}

// Sound and fragments only; no damage is dealt here.
void CBullet::laser_hit() {
    global::mixer.play_sound(hit_sound, pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    fragments(pos, "laserfrag", ADD, global::LASER_FRAGS, CVector());
}
