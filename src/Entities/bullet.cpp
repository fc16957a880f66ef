// Projectiles: construction, ownership and the positions their ship tests
// read. The flight behaviours follow the kinds below.
#include "Entities/bullet.hpp"

#include "Entities/player.hpp"
#include "global.hpp"

CBullet::CBullet() : sound_src(global::mixer.create_source("", 0, 0, 0)) {
    gfx.animation = NO_ANIM;
    gfx.ratio = 1.0f;
    gfx.layer = 5;
    ang_from_dir = true;
}

CVector past_position(CPlayer* ship, int time) {
    if (time > 0 && ship->network_id >= 0 && ship->network_id < global::player_slots) {
        const auto& history = global::players[ship->network_id].past_positions;
        if (history.size() > static_cast<size_t>(time - 1)) return history[time - 1].pos;
    }
    return ship->pos;
}

void free_projectiles_of(CPlayer* owner) {
    if (owner == nullptr) return;
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
        auto* b = dynamic_cast<CBullet*>(*c);
        if (b != nullptr && b->owner == owner) erase_particle(&c);
    }
}
