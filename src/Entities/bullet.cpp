// Projectiles in flight: construction, ownership, the ship and wall tests,
// and one behaviour per kind.
#include "Entities/bullet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Basic/random.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

using namespace weapon_fx;

namespace {

// Projectiles this far outside the level's rectangle are removed.
constexpr float level_margin = 50.0f;

// d.len() < r. A vector longer than r along one axis is told without the
// square root: the margin covers the rounding of the length.
bool shorter_than(CVector d, float r) {
    // With r = 3 the limit is 3.0004: an offset of 3.2 along x is rejected here, while (2.9, 2.9)
    // passes and is turned down by its length of about 4.1.
    const float clear = r * 1.0001f + 0.0001f;
    if (std::fabs(d.x) > clear || std::fabs(d.y) > clear) return false;
    return d.len() < r;
}

// The sling charges in `particles`, in the order they entered it.
std::vector<CBullet*> sling_charges;

}  // namespace

CBullet::CBullet() : sound_src(global::mixer.create_source("", 0, 0, 0)) {
    gfx.animation = NO_ANIM;
    gfx.ratio = 1.0f;
    gfx.layer = 5;
    ang_from_dir = true;
    // free_projectiles_of relies on this tag before it casts a CParticle to CBullet, so a particle
    // that is not a CBullet must not carry it.
    body = body_kind::projectile;
}

CBullet::~CBullet() {
    if (!listed_) return;
    // The list holds bare pointers, so a charge must leave it before its memory goes. Erasing in
    // place keeps the others in order, which decides the partner that sling finds first.
    const auto i = std::find(sling_charges.begin(), sling_charges.end(), this);
    if (i != sling_charges.end()) sling_charges.erase(i);
}

void CBullet::enlist() {
    // A second entry would outlive the charge, because the destructor erases just one.
    if (listed_) return;
    listed_ = true;
    sling_charges.push_back(this);
}

CVector past_position(CPlayer* ship, int time) {
    if (time <= 0) return ship->pos;
    const CPlayerWrap* slot = holding_slot(ship);
    if (slot != nullptr) {
        // Entry 0 is the position one step ago: time 3 reads history[2], so the history must hold
        // at least three entries.
        const auto& history = slot->past_positions;
        if (history.size() > static_cast<size_t>(time - 1)) return history[time - 1].pos;
    }
    return ship->pos;
}

void free_projectiles_of(CPlayer* owner) {
    // Without this test a null argument would match, and remove, every projectile that has no
    // owner.
    if (owner == nullptr) return;
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
        CParticle* p = *c;
        if (p != nullptr && p->body == CParticle::body_kind::projectile && static_cast<CBullet*>(p)->owner == owner)
            erase_particle(&c);
    }
}

bool CBullet::left_level() const {
    const CLevel& l = global::level;
    if (l.width <= 0.0f || l.height <= 0.0f) return false;  // no level loaded
    return pos.x < -level_margin || pos.y < -level_margin || pos.x > l.width + level_margin ||
           pos.y > l.height + level_margin;
}

int CBullet::finish() {
    destroyed = true;
    return 1;
}

// Returns the first match in the order of `figures`, not the nearest. Ships are judged by the
// distance to their rewound centre, solids by where they are now, so a non-null result with *ship
// null means a solid was hit.
CFigure* CBullet::hit_scan(float ship_radius, int time, CPlayer** ship) {
    *ship = nullptr;
    for (CFigure* f : figures) {
        if (f->type == global::DEBRIS) continue;
        if (f->type == global::PLAYER && f != owner) {
            CPlayer* p = as_ship(f);
            if (p != nullptr && !p->destroyed && shorter_than(past_position(p, time) - pos, ship_radius)) {
                *ship = p;
                return f;
            }
            continue;
        }
        // The owner gets this far because the ship branch leaves it out. The circle test discards
        // distant solids before the exact one.
        if (f == owner || CPhysics::circles_apart(pos, props.radius, f->pos, f->props.radius)) continue;
        if (CPhysics::check_col_now(this, f)) return f;
    }
    return nullptr;
}

int CBullet::rocket(int time) {
    if (destroyed) return 1;
    if (left_level()) {
        sound_src.stop();
        return finish();
    }
    CPlayer* ship = nullptr;
    if (hit_scan(3.0f, time, &ship) != nullptr) {
        explosion(6.0f, time);
        return finish();
    }
    sound_src.set_loudness(3.0f);
    sound_src.set_loop(true);
    sound_src.set_sample("rocket_fly");
    sound_src.start();
    update(1.0f);
    sound_src.set_pos(pos.x, pos.y, 0.0f);
    sound_src.set_vel(vel.x, vel.y, 0.0f);

    const int tex = CDisplay::set_texture("rocket_flame");
    for (int k = 1; k <= 3; ++k) {
        // The three flames sit 0.5, 1.0 and 1.5 units down the rocket's own y axis, turned with it
        // by ang_pos.
        const CVector at = pos + CVector(0, -0.5f * static_cast<float>(k)).rotate(ang_pos);
        effect_particle(at, 0.3f, tex, s_color::white, ADD, global::ROCKET_NEW)->set_layer(4);
    }
    return 0;
}

int CBullet::plasma(int time) {
    if (destroyed) return 1;
    if (left_level()) return finish();
    // Two half steps with a test before each halve the distance covered between tests, so a fast
    // bolt is less likely to pass over a thin target.
    for (int half = 0; half < 2; ++half) {
        CPlayer* ship = nullptr;
        if (hit_scan(3.0f, time, &ship) != nullptr) {
            plasma_explosion(3.0f, time);
            return finish();
        }
        update(0.5f);
    }
    const float a = rng::whole_turn();
    const CVector off = CVector(0, 0.5f).rotate(a);
    CParticle* spark = effect_particle(pos + off, 0.3f, "plasma", s_color::white, ADD, global::MINI_PLASMA);
    spark->vel = vel / 5.0f + off / 5.0f;
    spark->ang_pos = a;
    effect_particle(pos, 7.0f, "light", s_color{0.13f, 0.4f, 0.5f, 1.0f}, ADD, global::PLASMA_LIGHT);
    return 0;
}

int CBullet::laser(int time) {
    if (destroyed) return 1;
    if (left_level()) return finish();
    for (int half = 0; half < 2; ++half) {
        CPlayer* ship = nullptr;
        if (hit_scan(3.0f, time, &ship) != nullptr) {
            if (ship != nullptr) ship->damage(damage, type, weapon_type, owner);
            laser_hit();
            return finish();
        }
        update(0.5f);
    }
    return 0;
}

int CBullet::goo(int time) {
    if (destroyed) return 1;
    // A pellet whose counter starts at 0 flies 30 steps and splashes in the open on the 31st call.
    if (counter > 29) {
        goo_explosion(time, false, nullptr);
        return finish();
    }
    CPlayer* ship = nullptr;
    if (hit_scan(2.5f, time, &ship) != nullptr) {
        goo_explosion(time, true, ship);
        return finish();
    }
    update(1.0f);
    ++counter;
    return 0;
}

// The counter sets the phase: below 20 the mine ignores ships, from 20 it reacts to others, from
// 50 to its owner too, and at 500 it goes off by itself.
int CBullet::mine(int time) {
    if (destroyed) return 1;
    if (counter > 499) {
        mine_explosion(6.0f, time);
        return finish();
    }
    if (counter == 20) global::mixer.play_sound("arm", pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    if (counter >= 20) {
        for (const CPlayerWrap& slot : global::players) {
            CPlayer* p = slot.player;
            if (!slot.active || p == nullptr || p->waiting_for_spawn || p->destroyed) continue;
            if (p == owner && counter < 50) continue;
            if ((past_position(p, time) - pos).len() < 4.0f) {
                mine_explosion(6.0f, time);
                return finish();
            }
        }
    }
    update(1.0f);
    ang_vel = static_cast<float>(500 - counter) / 5000.0f;
    ++counter;
    return 0;
}

// The counter holds two things: its tens count the bounces and its units the steps flown, stopping
// at 9. Ships, the owner included, can be hit only while the units are at 9. A bounce adds 10 and
// keeps the units, so 9 becomes 19, then 29; the next solid contact then sets off a blast of size
// (29 - 9) * 2 = 40.
int CBullet::disc(int time) {
    if (destroyed) return 1;
    if (left_level()) {
        sound_src.stop();
        return finish();
    }
    for (CFigure* f : figures) {
        if (f->type == global::DEBRIS) continue;
        if (f->type == global::PLAYER) {
            CPlayer* p = as_ship(f);
            if (p != nullptr && counter % 10 == 9 && (past_position(p, time) - pos).len() < 5.0f && !p->destroyed) {
                disc_explosion(static_cast<float>((counter - 9) * 2), time);
                return finish();
            }
            continue;
        }
        if (!CPhysics::check_col(this, f)) continue;
        if (counter > 19) {
            disc_explosion(static_cast<float>((counter - 9) * 2), time);
            return finish();
        }
        const CVector n = CPhysics::bounce_off(this, f);
        CParticle* flash = effect_particle(pos, 4.0f, "bounceanim", s_color::white, ADD, global::BOUNCE_ANIM);
        flash->gfx.anim_counter = 0;
        flash->set_anim(1, 16, 2, ONCE);
        flash->ang_pos = CPhysics::ang_from_vector(n) + quarter_turn;
        global::mixer.play_sound("disc_bounce", pos.x, pos.y, 1.0f, static_cast<float>((counter - 9) / 2), 1.0f,
                                 1.0f);
        counter += 10;
        damage *= 3;
        return 0;
    }
    // Integer division makes the pitch 0.5, 1.0 and 1.5 after no, one and two bounces.
    sound_src.set_pitch(static_cast<float>(counter / 10 + 1) / 2.0f);
    sound_src.set_loop(true);
    sound_src.set_sample("disc_fly");
    sound_src.start();
    update(1.0f);
    sound_src.set_pos(pos.x, pos.y, 0.0f);
    sound_src.set_vel(vel.x, vel.y, 0.0f);
    if (counter % 10 <= 8) ++counter;
    return 0;
}

int CBullet::positron(int time) { return sling(time, global::NEGATRON, 1.0f); }

int CBullet::negatron(int time) { return sling(time, global::POSITRON, -1.0f); }

int CBullet::sling(int time, int partner_kind, float turn_sign) {
    if (destroyed) return 1;
    if (left_level()) return finish();
    CPlayer* ship = nullptr;
    if (hit_scan(1.0f, time, &ship) != nullptr) {
        sling_exp_small(4.0f, time);
        return finish();
    }
    enlist();
    // No pairing until the counter is 11, which gives two charges that start close together time
    // to part.
    if (counter > 10) {
        for (CBullet* partner : sling_charges) {
            if (partner->type != partner_kind || (partner->pos - pos).len() >= 4.0f) continue;
            damage *= 3;
            // This charge moves to the midpoint and sets off one blast for both; marking the
            // partner destroyed makes its next step return 1 without another.
            pos += (partner->pos - pos) / 2.0f;
            sling_explosion(time);
            global::mixer.play_sound("exp_sling", pos.x, pos.y, 1.0f, 1.0f, 1.0f, 1.0f);
            partner->destroyed = true;
            return finish();
        }
    }
    // The inner division is between integers: the turn is 0.5 at counters 0 and 1, 0.25 at 2 and
    // 3, and about 0.083 at 10, so the path straightens with age.
    const float change = 0.5f / static_cast<float>(counter / 2 + 1);
    vel = vel.rotate(turn_sign * change);
    update(1.0f);
    ++counter;
    return 0;
}
