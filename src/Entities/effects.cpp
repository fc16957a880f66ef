#include "Entities/effects.hpp"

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
