#include "Loops/particle_behaviour.hpp"

#include <cstdlib>
#include <iterator>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Basic/random.hpp"
#include "Entities/bullet.hpp"
#include "Entities/effects.hpp"
#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

namespace {

using namespace global;

float ratio(int num, int den) { return static_cast<float>(num) / static_cast<float>(den); }

void move(CParticle* p) { p->update(1.0f); }

// Texture kept, colour and blend new, quad rebuilt from the present radius.
void redraw(CParticle* p, float r, float g, float b, float a, int blend) {
    p->set_gfx(p->gfx.texture, CDisplay::color(r, g, b, a), blend);
}

void fade_add(CParticle* p, float f) { redraw(p, f, f, f, 1.0f, ADD); }

void set_colour(CParticle* p, float r, float g, float b, float a) { p->gfx.colour = s_color{r, g, b, a}; }

// A child effect, inserted into `particles`.

// The flight of the eight projectile kinds, each in the present step (time
// 0). Returns 1 when the projectile has finished and is to be removed.
int projectile_behaviour(CBullet* b) {
    switch (b->type) {
        case ROCKET: return b->rocket(0);
        case PLASMA: return b->plasma(0);
        case LASER: return b->laser(0);
        case GOO: return b->goo(0);
        case MINE: return b->mine(0);
        case DISC: return b->disc(0);
        case POSITRON: return b->positron(0);
        case NEGATRON: return b->negatron(0);
        default: return 0;
    }
}

// A Machinegun tracer flies to its end point and is removed in the step that
// would carry it past it. 1 when removed.
int tracer(CBullet* b) {
    if (b->vel.len() > (b->destination - b->pos).len()) return 1;
    move(b);
    return 0;
}

// Counted effects: while the counter is below the life, the changes, the
// move (unless still) and one more step; at the life it is removed.
struct counted {
    int life;
    bool still;
};

// Lights and sparks that dim over their life. False for another kind.
bool dim_light(CParticle* p, int c) {
    switch (p->type) {
    case EXP_LIGHT: {
        const float f = ratio(100 - c, 100);
        redraw(p, f, f / 2.0f, f / 4.0f, 1.0f, ADD);
        return true;
    }
    case PLASMA_EXP_LIGHT: {
        const float f = ratio(50 - c, 50);
        redraw(p, 0.26f * f / 2.0f, 0.8f * f / 2.0f, f / 2.0f, 1.0f, ADD);
        return true;
    }
    case SPARK: {
        const float f = ratio(30 - c, 30);
        redraw(p, f, f, f / 2.0f, 1.0f, ADD);
        return true;
    }
    case YELLOW_LIGHT: {
        const float f = ratio(50 - c, 50);
        redraw(p, f / 2.0f, f / 2.0f, f / 4.0f, 1.0f, ADD);
        return true;
    }
    case MACHINEGUN_LIGHT: {
        const float f = ratio(10 - c, 10);
        redraw(p, f / 2.0f, f / 2.0f, f / 4.0f, 1.0f, ADD);
        return true;
    }
    case MINE_LIGHT: {
        const float f = ratio(100 - c, 100);
        redraw(p, f, f / 3.0f, f / 3.0f, 1.0f, ADD);
        return true;
    }
    case SPAWN_LIGHT: {
        const float f = ratio(100 - c, 100);
        redraw(p, 0.26f * f, 0.8f * f, f, 1.0f, ADD);
        return true;
    }
    case SMALL_SPARK: {
        const float f = ratio(15 - c, 15);
        redraw(p, f, f, f / 2.0f, 1.0f, ADD);
        return true;
    }
    case POSITRON_LIGHT: {
        // Components above 1 are read on the 0..255 scale.
        const float f = ratio(100 - c, 100);
        redraw(p, 82.0f * f + 1.0f, 34.0f * f + 1.0f, 179.0f * f + 1.0f, 1.0f, ADD);
        return true;
    }
    default:
        return false;
    }
}

// Smoke, traces and fragments that slow down, shrink or thin out. False for
// another kind.
bool slow_and_fade(CParticle* p, int c) {
    switch (p->type) {
    case FUMES: {
        p->props.radius *= 0.5f + rng::fraction(40, 100.0f);
        const s_color k = p->gfx.colour;
        redraw(p, k.r / 2.0f, k.g / 2.0f, k.b / 2.0f, k.a, ADD);
        return true;
    }
    case MINI_PLASMA:
        p->vel = p->vel * 0.9f;
        p->props.radius *= 0.95f;
        fade_add(p, ratio(20 - c, 20));
        return true;
    case RAILGUN_TRACE: {
        p->vel = p->vel * 0.9f;
        p->props.radius *= 0.98f;
        const float f = ratio(70 - c, 70);
        redraw(p, f / 4.0f, f / 4.0f, f / 4.0f, 1.0f, ADD);
        return true;
    }
    case CONCRETE:
        p->vel = p->vel * 0.95f;
        p->gfx.colour.a = ratio(100 - c, 100);
        return true;
    case GOO_FRAGS:
        p->props.radius *= 0.95f;
        redraw(p, 1.0f, 1.0f, 1.0f, ratio(20 - c, 20), ALPHA);
        return true;
    case LASER_FRAGS: {
        p->vel = p->vel * 0.95f;
        const float f = ratio(50 - c, 50);
        redraw(p, f, f, f, f, ADD);
        return true;
    }
    case CHARGER_TRACE:
        p->vel = p->vel * 0.9f;
        p->props.radius *= 0.98f;
        fade_add(p, ratio(100 - c, 100));
        return true;
    case CHARGER_TRACE_SHORT:
        p->vel = p->vel * 0.9f;
        p->props.radius *= 0.98f;
        fade_add(p, ratio(10 - c, 30));  // a third as bright as the long trace
        return true;
    default:
        return false;
    }
}

// Flashes and sheet animations that fade in place.
void fade_flash(CParticle* p, int c) {
    switch (p->type) {
    case PLASMA_ANIM:
    case BOUNCE_ANIM:
        fade_add(p, ratio(32 - c, 32));
        break;
    case MUZZLE_FLASH:
        fade_add(p, ratio(20 - c, 20));
        break;
    case HEALER:
        if (c < 10)
            fade_add(p, ratio(c, 10));  // fading in
        else if (c > 20)
            fade_add(p, ratio(30 - c, 10));  // fading out
        break;
    case CHARGE_SPARK:
        fade_add(p, ratio(15 - c, 15));
        break;
    case SLING_EXPLOSION:
        fade_add(p, ratio(64 - c, 64));
        break;
    default:  // FIRECONE, PLASMA_LIGHT, INDICATOR_0/1, BOOST_ANIM: only shown
        break;
    }
}

// Changes of one counted step, before the move. c is the counter.
void counted_changes(CParticle* p, int c) {
    if (dim_light(p, c) || slow_and_fade(p, c)) return;
    fade_flash(p, c);
}

bool counted_kind(int kind, counted* out) {
    switch (kind) {
    case FUMES: *out = {3, false}; return true;
    case FIRECONE: *out = {1, true}; return true;
    case PLASMA_LIGHT:
    case INDICATOR_0:
    case INDICATOR_1: *out = {1, false}; return true;
    case BOOST_ANIM: *out = {1, true}; return true;
    case EXP_LIGHT: *out = {100, false}; return true;
    case MINI_PLASMA: *out = {20, false}; return true;
    case PLASMA_EXP_LIGHT: *out = {50, false}; return true;
    case RAILGUN_TRACE: *out = {70, false}; return true;
    case SPARK: *out = {30, false}; return true;
    case YELLOW_LIGHT: *out = {50, false}; return true;
    case CONCRETE: *out = {100, false}; return true;
    case MACHINEGUN_LIGHT: *out = {10, false}; return true;
    case PLASMA_ANIM: *out = {32, false}; return true;
    case MUZZLE_FLASH: *out = {20, false}; return true;
    case MINE_LIGHT: *out = {100, false}; return true;
    case GOO_FRAGS: *out = {20, false}; return true;
    case LASER_FRAGS: *out = {50, false}; return true;
    case SPAWN_LIGHT: *out = {100, false}; return true;
    case BOUNCE_ANIM: *out = {32, false}; return true;
    case HEALER: *out = {30, false}; return true;
    case SMALL_SPARK: *out = {15, false}; return true;
    case CHARGER_TRACE: *out = {100, false}; return true;
    case CHARGE_SPARK: *out = {15, false}; return true;
    case CHARGER_TRACE_SHORT: *out = {10, false}; return true;
    case SLING_EXPLOSION: *out = {64, false}; return true;
    case POSITRON_LIGHT: *out = {100, false}; return true;
    default: return false;
    }
}

// Fading blasts (no motion): their life, or 0 for another kind.
int blast_life(int kind) {
    switch (kind) {
    case EXPLOSION: return 160;
    case PLASMA_EXPLOSION: return 50;
    case MINE_EXPLOSION: return 60;
    case SPAWN: return 50;
    case DISC_EXPLOSION: return 100;
    default: return 0;
    }
}

// Flames leave one smoke child at a given age. 1 when removed.
int flame(CParticle* p) {
    int life = 0;
    int spawn_age = 0;
    switch (p->type) {
    case FLAME: life = 120; spawn_age = 30; break;
    case DEBRIS_FLAME: life = 100; spawn_age = 30; break;
    case ROCKET_FLAME: life = 10; spawn_age = 4; break;
    default: life = 7; spawn_age = 7; break;  // ROCKET_NEW
    }
    int& c = p->counter;
    if (c < life) {
        if (p->type == ROCKET_NEW) {
            p->props.radius *= 1.2f;
            fade_add(p, ratio(7 - c, 7));
        } else {
            p->vel = p->vel * 0.95f;
            p->props.radius *= 1.005f;
            const float f = ratio(life - c, life);
            if (p->type == FLAME)
                p->set_gfx(CDisplay::set_texture("flame"), CDisplay::color(f, f, f, f), ADD);
            else
                redraw(p, f, f, f, f, ADD);
        }
        move(p);
        ++c;
    }
    if (c == spawn_age) {
        switch (p->type) {
        case FLAME: {
            CParticle* s = effect_particle(p->pos + p->vel, p->props.radius, "smoke", s_color::white, ALPHA, EXP_SMOKE);
            s->vel = p->vel;
            s->ang_pos = rng::whole_turn();
            break;
        }
        case DEBRIS_FLAME: {
            CParticle* s = effect_particle(p->pos, p->props.radius + 0.5f, "smoke", s_color{1.0f, 1.0f, 0.5f, 1.0f},
                                      ALPHA, DEBRIS_SMOKE);
            s->vel = p->vel;
            s->ang_pos = rng::whole_turn();
            break;
        }
        case ROCKET_FLAME: {
            CParticle* s = effect_particle(p->pos + p->vel, p->props.radius, "smoke", s_color::white, ALPHA, SMOKE);
            s->vel = p->vel;
            break;
        }
        default: {  // ROCKET_NEW
            CParticle* s =
                effect_particle(p->pos, p->props.radius * 0.75f, "white_smoke", s_color::white, ALPHA, ROCKET_SMOKE);
            s->set_layer(4);
            s->vel = CVector(0.02f, 0.0f).rotate(rng::whole_turn());  // the direction is drawn first
            s->ang_pos = rng::whole_turn();
            break;
        }
        }
    }
    return c >= life ? 1 : 0;
}

// Smoke that ages by a random 0..2 per step. 1 when removed.
int smoke(CParticle* p) {
    int& c = p->counter;
    switch (p->type) {
    case SMOKE:
        c += rng::draw() % 3;
        if (c >= 50) return 1;
        p->props.radius *= 1.01f;
        redraw(p, 1.0f, 1.0f, 1.0f, ratio(50 - c, 50), ALPHA);
        move(p);
        return 0;
    case ROCKET_SMOKE:
        if (c >= 50) return 1;
        p->props.radius *= 1.01f;
        redraw(p, 1.0f, 1.0f, 1.0f, ratio(50 - c, 50), ALPHA);
        move(p);
        c += rng::draw() % 3;
        return 0;
    case EXP_SMOKE:
    case DEBRIS_SMOKE: {
        // Debris smoke stays thinner: never more opaque than 80/260.
        const bool exp = p->type == EXP_SMOKE;
        const int peak = exp ? 100 : 80;
        const int den = exp ? 100 : 260;
        c += rng::draw() % 3;
        p->vel = p->vel * 0.99f;
        redraw(p, 1.0f, 1.0f, 1.0f, 1.0f, ALPHA);
        move(p);
        if (c < peak) {
            p->props.radius *= (exp ? 1.003f : 1.002f) + rng::fraction(5, 1000.0f);
            set_colour(p, 1.0f, 1.0f, 1.0f, ratio(c, den));  // fading in
        } else if (c < 2 * peak) {
            set_colour(p, 1.0f, 1.0f, 1.0f, ratio(2 * peak - c, den));  // fading out
        } else {
            return 1;
        }
        return 0;
    }
    default:  // GOO_SMALL
        if (c < 25) {
            p->props.radius *= 0.99f;
            move(p);
            c += rng::draw() % 3;
            return 0;
        }
        // It bursts into four fragments.
        for (int i = 0; i < 4; ++i) {
            const float s = rng::fraction(30, 100.0f);
            const float dir = rng::whole_turn();
            const float heading = rng::whole_turn_short();
            CParticle* f = effect_particle(p->pos, 0.5f, "blob", s_color::white, ALPHA, GOO_FRAGS);
            f->vel = CVector(s, 0.0f).rotate(dir) + p->vel * 0.8f;
            f->ang_pos = heading;
        }
        return 1;
    }
}

// The rule of one particle's kind. 1 when the particle is to be removed.
int particle_rule(CParticle* p) {
    int& c = p->counter;
    switch (p->type) {
    case ROCKET:
    case PLASMA:
    case MINE:
    case GOO:
    case LASER:
    case DISC:
    case POSITRON:
    case NEGATRON:
        if (p->body == CParticle::body_kind::projectile) return projectile_behaviour(static_cast<CBullet*>(p));
        break;
    case MACHINEGUN_TRACE:
        if (p->body == CParticle::body_kind::projectile) return tracer(static_cast<CBullet*>(p));
        break;
    case PICKUP:
        // Pickups are never removed here.
        if (p->body == CParticle::body_kind::pickup) {
            static_cast<CPickup*>(p)->update_pickup();
            return 0;
        }
        break;
    case SMOKE:
    case ROCKET_SMOKE:
    case EXP_SMOKE:
    case DEBRIS_SMOKE:
    case GOO_SMALL:
        return smoke(p);
    case FLAME:
    case DEBRIS_FLAME:
    case ROCKET_FLAME:
    case ROCKET_NEW:
        return flame(p);
    case NAIL:
        // Ten seconds in place, then two of fading.
        ++c;
        if (c >= 1001 && c <= 1199) p->gfx.colour.a = ratio(1200 - c, 200);
        return c >= 1200 ? 1 : 0;
    case DISC_PART:
        move(p);
        p->vel = p->vel * 0.95f;
        p->ang_vel *= 0.95f;
        ++c;
        if (c > 99) p->gfx.colour.a = ratio(200 - c, 100);
        return c > 199 ? 1 : 0;
    default:
        break;
    }
    // A projectile or pickup kind on a particle that is not one falls through
    // to the plain move below.
    if (const int life = blast_life(p->type)) {
        ++c;
        const float f = ratio(life - c, life);
        set_colour(p, f, f, f, f);
        return c >= life ? 1 : 0;
    }
    counted k{};
    if (counted_kind(p->type, &k)) {
        if (c >= k.life) return 1;
        counted_changes(p, c);
        if (!k.still) move(p);
        ++c;
        return 0;
    }
    // Ship sprites, shadows, outlines and every kind without a rule of its own.
    move(p);
    return 0;
}

}  // namespace

// How far ahead the pass fetches particles, and how many lines of each (the
// two that a step touches).
constexpr std::size_t prefetch_distance = 6;
constexpr std::size_t prefetch_lines = 2;

void particle_pass() {
    // No walk is under way between passes: the place to close the holes.
    particles.compact();
    particles.walk(
        [](CParticle* p) {
            if (p->gfx.animation != NO_ANIM) p->update_counter();
            return particle_rule(p) == 1;
        },
        prefetch_distance, prefetch_lines, global::it2);
}

int debris(CFigure* piece) {
    int& c = piece->counter;
    if (c >= 1 && c <= 24) {
        CParticle* f = effect_particle(piece->pos, static_cast<float>(35 - c) * 0.03f, "flame", s_color::white, ADD,
                                       global::DEBRIS_FLAME);
        f->ang_pos = rng::whole_turn_short();  // the heading is drawn first
        f->vel = CVector(0.01f, 0.0f).rotate(rng::whole_turn());
    }
    if (c > 299) {
        const float a = ratio(600 - c, 300);
        piece->gfx.colour.a = a;
        piece->gfx.o_colour.a = a;
    }
    ++c;
    return c > 599 ? 1 : 0;
}
