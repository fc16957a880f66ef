// The Rebounder's sight: a dotted line along the path a disc fired now would
// take, bounces included, redrawn every logic step for each local view.
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

using namespace weapon_fx;

void CWeapon::rebounder_sights(int player) {
    if (player < 0 || player > 1) return;
    const CPlayer* ship = global::local_players[player];
    if (ship == nullptr || ammo <= 0 || name != "Rebounder") return;

    // An invisible disc flown through the present world; never in `particles`.
    CParticle probe_disc;
    probe_disc.pos = ship->pos;
    probe_disc.vel = CVector(0, 1.5f).rotate(ship->get_ang_pos());
    probe_disc.props.radius = 1.5f;
    probe_disc.counter = 0;

    const int dim = CDisplay::set_texture("particle");
    const int bright = CDisplay::set_texture("exhaust");
    const int kind = player == 0 ? global::INDICATOR_0 : global::INDICATOR_1;
    for (int j = 0; j < 50; ++j) {
        for (CFigure* f : figures) {
            if (f->type == global::DEBRIS || f->type == global::PLAYER) continue;
            if (!CPhysics::check_col(&probe_disc, f)) continue;
            if (probe_disc.counter > 11) break;
            CPhysics::bounce_off(&probe_disc, f);
            ++probe_disc.counter;
        }
        if (probe_disc.counter > 11) return;
        probe_disc.update(1.0f);

        const float mult = j <= 24 ? 1.0f : 1.0f - static_cast<float>(j - 25) / 25.0f;
        if (global::level.time_ticks == j)
            effect_particle(probe_disc.pos, 0.3f, bright, s_color::white, ADD, kind);
        else
            effect_particle(probe_disc.pos, 0.3f, dim, s_color{1.0f, 1.0f, 1.0f, 0.4f * mult}, ALPHA, kind);
        if (probe_disc.counter <= 9) ++probe_disc.counter;
    }
}
