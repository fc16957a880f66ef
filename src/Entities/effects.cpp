/*
 * Builds the short-lived particles used for flames, sparks, lights and flashes. The
 * single-particle makers all end in the effect_particle overload that takes a texture number, and
 * they return the particle so the caller can adjust it. The bursts look their texture up once,
 * then give each particle a random direction and speed.
 */
#include "Entities/effects.hpp"

#include "Basic/random.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

CParticle* effect_particle(CVector at, float r, int tex, s_color col, int blend, int kind) {
    auto* p = new CParticle(at.x, at.y, r);
    p->set_gfx(tex, col, blend);
    p->type = kind;
    return p;
}

CParticle* effect_particle(CVector at, float r, const char* tex, s_color col, int blend, int kind) {
    return effect_particle(at, r, CDisplay::set_texture(tex), col, blend, kind);
}

CParticle* flying_spark(CVector at, float r, float ratio, int tex, int kind, CVector vel) {
    CParticle* p = effect_particle(at, r, tex, s_color::white, ADD, kind);
    p->gfx.ratio = ratio;
    p->vel = vel;
    p->ang_from_dir = true;
    return p;
}

void flame_burst(CVector at, int count, float r, int n, float d) {
    const int tex = CDisplay::set_texture("flame");
    for (int i = 0; i < count; ++i) {
        CParticle* p = effect_particle(at, r, tex, s_color::white, ADD, global::FLAME);
        const float speed = rng::fraction(n, d);
        const float dir = rng::whole_turn();
        p->vel = CVector(speed, 0).rotate(dir);
        p->ang_pos = rng::whole_turn_short();
    }
}

void spark_burst(CVector at, int count, int kind, float d) {
    const int tex = CDisplay::set_texture("spark");
    for (int i = 0; i < count; ++i) {
        // The draw gives 10 to 19, so a larger d means slower sparks: d = 30 yields speeds from
        // 0.33 to 0.63.
        const float speed = static_cast<float>(rng::draw() % 10 + 10) / d;
        flying_spark(at, 2.0f, 0.1f, tex, kind, CVector(speed, 0).rotate(rng::whole_turn()));
    }
}
