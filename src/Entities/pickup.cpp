// Pickups: ammunition boxes and health stations.

#include <algorithm>
#include <climits>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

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
    particles.insert(this);

    respawn_max = static_cast<int>(std::clamp<long long>(respawn * 100LL, INT_MIN, INT_MAX));
    spawn_timer = respawn_max;
    const s_color white{1.0f, 1.0f, 1.0f, 1.0f};
    if (kind == global::HEALTH) {
        set_gfx(CDisplay::set_texture("health"), white, ALPHA);
        set_layer(0);  // beneath every other particle
    } else {
        set_gfx(CDisplay::set_texture("box"), white, ALPHA);
    }
    visible = true;
    pickup_type = kind;
    sound_src = global::mixer.create_source("", 0.0f, 0.0f, 0.0f);
    sound_src.set_sample("heal");
    sound_src.set_loop(true);
}

void CPickup::reset() {
    visible = true;
    counter = 0;
}
