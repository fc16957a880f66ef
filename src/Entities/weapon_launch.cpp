// Projectile launch: the projectiles of one shot with their looks and launch
// effects, and the replay of a late shot, advanced to the present.
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/bullet.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

// A projectile of this shot with the launch fields and its sprite; the
// sprite is built at `sprite_r`, the collision radius is 0.5.
CBullet* launch(const CWeapon& w, CPlayer* player, int kind, float heading, CVector at, CVector vel,
                float sprite_r, const char* tex, int blend, float ratio) {
    auto* b = new CBullet();
    b->owner = player;
    b->damage = w.damage;
    b->hit_sound = w.hit_sound;
    b->weapon_type = w.weapon_type;
    b->type = kind;
    b->ang_pos = heading;
    b->pos = at;
    b->vel = vel;
    b->props.radius = sprite_r;
    b->set_gfx(CDisplay::set_texture(tex), s_color::white, blend);
    b->gfx.ratio = ratio;
    b->props.radius = 0.5f;
    b->counter = 0;
    particles.insert(b);
    if (kind == global::POSITRON || kind == global::NEGATRON) b->enlist();
    return b;
}

// A launch effect sprite sheet of one row of 16 frames, 2 steps each.
CParticle* muzzle_anim(CVector at, const char* tex, float heading, CVector vel) {
    CParticle* p = effect_particle(at, 4.0f, tex, s_color::white, ADD, global::PLASMA_ANIM);
    p->gfx.anim_counter = 0;
    p->set_anim(1, 16, 2, ONCE);
    p->ang_pos = heading;
    p->vel = vel;
    return p;
}

// The shot's sound, its pitch a little off at random (not the lasers'),
// higher with a hot primary's heat.
void play_fire_sound(const CWeapon& w, CVector pos) {
    float pv = static_cast<float>(rng::draw() % 20 - 10) / 100.0f;
    if (w.bullet_type == global::LASER) pv = 0.0f;
    const float pitch = w.primary && w.overheat > 500 ? static_cast<float>(w.overheat) / 500.0f + pv : 1.0f + pv;
    global::mixer.play_sound(w.fire_sound, pos.x, pos.y, 0, 1.0f, pitch, 1.0f);
}

// The Acid shotgun: a blob ahead with eight fragments at the muzzle, then
// four side pellets in a fan, each with a puff of two small blobs.
void goo_shot(const CWeapon& w, CPlayer* player, float a, CVector ahead, CVector muzzle_pt,
              std::vector<CBullet*>& shot) {
    const CVector vel = CVector(0, w.bullet_speed).rotate(a);
    shot.push_back(launch(w, player, w.bullet_type, a, ahead, vel, 1.0f, "blob", ALPHA, 1.0f));
    const int blob = CDisplay::set_texture("blob");
    for (int k = 0; k < 8; ++k) {
        CParticle* f = effect_particle(muzzle_pt, 0.7f, blob, s_color::white, ALPHA, global::GOO_FRAGS);
        const float speed = rng::fraction(30, 100.0f);
        const float dir = rng::whole_turn();
        f->vel = CVector(0, w.bullet_speed / 2.0f).rotate(a) + CVector(speed, 0).rotate(dir);
        f->ang_pos = rng::whole_turn_short();
    }
    for (int i : {0, 1, 3, 4}) {
        const CVector v = CVector(0, w.bullet_speed).rotate(a + static_cast<float>(i - 2) / 12.0f);
        shot.push_back(launch(w, player, global::GOO, a, muzzle_pt, v, 1.0f, "blob", ALPHA, 1.0f));
        // A puff of small blobs behind each side pellet.
        for (int k = 0; k < 2; ++k) {
            CParticle* s = effect_particle(muzzle_pt, 0.7f, blob, s_color::white, ALPHA, global::GOO_SMALL);
            const float rot = rng::whole_turn();
            s->ang_pos = rot;
            s->vel = v + CVector(0, 0.1f).rotate(rot);
        }
    }
}

// The Rebounder: the disc ahead, its launch animation at the muzzle and the
// two halves of its casing thrown off to the sides.
void disc_shot(const CWeapon& w, CPlayer* player, float a, CVector ahead, std::vector<CBullet*>& shot) {
    const CVector vel = CVector(0, w.bullet_speed).rotate(a);
    CBullet* d = launch(w, player, w.bullet_type, a, ahead, vel, 1.2f, "disc", ALPHA, 1.0f);
    shot.push_back(d);
    const float h = player->get_ang_pos();
    const CVector at = muzzle(player, h);
    muzzle_anim(at, "disc_shot", h + quarter_turn, player->vel);
    const char* parts[2] = {"disc_part1", "disc_part2"};
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? quarter_turn : -quarter_turn;
        CParticle* p = effect_particle(at, 1.0f, parts[k], s_color::white, ALPHA, global::DISC_PART);
        p->ang_pos = h;
        p->counter = 0;
        p->ang_vel = k == 0 ? 0.3f : -0.3f;
        p->vel = d->vel / 2.0f + CVector(0, 0.5f).rotate(a + side);
    }
}

}  // namespace

void plasma_effect(CPlayer* player) {
    const float h = player->get_ang_pos();
    muzzle_anim(player->pos - CVector(0, -2).rotate(h), "plasmaanim", h + quarter_turn, player->vel);
    const CVector at = player->pos - CVector(0, -2.5f).rotate(h);
    CParticle* light = effect_particle(at, 6.0f, "light", s_color{0.26f, 0.8f, 1.0f, 1.0f}, ADD,
                              global::PLASMA_EXP_LIGHT);
    light->vel = player->vel;
}

std::vector<CBullet*> CWeapon::regular_bullet(CPlayer* player, CVector pos, float a) {
    play_fire_sound(*this, pos);

    const CVector muzzle_pt = pos - player->shoot_point.rotate(a);
    const CVector vel = CVector(0, bullet_speed).rotate(a);
    const CVector ahead = pos - CVector(0, -2).rotate(a);
    std::vector<CBullet*> shot;

    switch (bullet_type) {
        case global::ROCKET:
            shot.push_back(launch(*this, player, bullet_type, a, ahead, vel, 1.2f, "missile", ALPHA, 1.0f));
            break;
        case global::PLASMA:
            shot.push_back(launch(*this, player, bullet_type, a, ahead, vel, 1.0f, "plasma", ADD, 0.5f));
            plasma_effect(player);
            break;
        case global::LASER:
            shot.push_back(launch(*this, player, bullet_type, a, pos - CVector(1.3f, -2).rotate(a), vel, 5.0f,
                                  "laser", ADD, 0.1f));
            shot.push_back(launch(*this, player, global::LASER, player->get_ang_pos(),
                                  pos - CVector(-1.3f, -2).rotate(a), vel, 5.0f, "laser", ADD, 0.1f));
            break;
        case global::MINE: {
            CBullet* m = launch(*this, player, bullet_type, a, pos, CVector(0, 0).rotate(a), 1.2f, "mine",
                                ALPHA, 1.0f);
            m->ang_from_dir = false;
            m->ang_vel = 0.1f;
            shot.push_back(m);
            break;
        }
        case global::GOO:
            goo_shot(*this, player, a, ahead, muzzle_pt, shot);
            break;
        case global::DISC:
            disc_shot(*this, player, a, ahead, shot);
            break;
        case global::POSITRON: {
            shot.push_back(launch(*this, player, bullet_type, a, ahead,
                                  CVector(0, bullet_speed).rotate(a - 2.2f), 1.0f, "sling", ADD, 1.0f));
            shot.push_back(launch(*this, player, global::NEGATRON, a, muzzle_pt,
                                  CVector(0, bullet_speed).rotate(a + 2.2f), 1.0f, "sling", ADD, 1.0f));
            break;
        }
        default:
            // A ray weapon or an unknown kind: no projectile.
            break;
    }
    return shot;
}

int bullet_update(int type, int time, CBullet* bullet) {
    switch (type) {
        case global::ROCKET: return bullet->rocket(time);
        case global::PLASMA: return bullet->plasma(time);
        case global::MINE: return bullet->mine(time);
        case global::GOO: return bullet->goo(time);
        case global::LASER: return bullet->laser(time);
        case global::DISC: return bullet->disc(time);
        default: return 0;
    }
}

void CWeapon::past_shot(CPlayer* player, CVector pos, float ang, int when) {
    // A ray weapon's shot comes as a ray, never as a projectile shot.
    if (bullet_type == global::HITSCAN) return;
    const std::vector<CBullet*> shot = regular_bullet(player, pos, ang);

    if (!primary && weapon_type == global::SHOTGUN) {
        // The recoil acts where the shooter stood when it fired.
        in_past(player, when, [player] {
            const float h = player->get_ang_pos();
            push_ship(player, CVector(0, 2).rotate(h), CVector(0, -30).rotate(h));
        });
    }

    for (CBullet* b : shot) {
        for (int k = 0; k < when; ++k) {
            if (bullet_update(bullet_type, when - k, b) == 1) {
                b->destroyed = true;
                break;
            }
        }
    }

    counter = firerate;
    if (!primary && ammo > 0)
        --ammo;
    else if (primary)
        overheat += max_ammo > 0 ? 1000 / max_ammo : 0;
}
