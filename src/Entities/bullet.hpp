#pragma once
// Projectiles: every shot of a projectile weapon (rocket, plasma bolt, laser
// beam, acid pellet, mine, disc, positron and negatron) and the Machinegun's
// tracer. A CBullet is a particle of `particles`, which owns it; its `type`
// names its kind and is also the damage kind handed to CPlayer::damage.
//
// Flight, one behaviour per kind: bullet.cpp. Impacts and explosions:
// explosions.cpp.

#include <string>

#include "Basic/particle.hpp"
#include "Basic/primitives.hpp"
#include "Sound/sound.hpp"

class CFigure;
class CPlayer;

class CBullet : public CParticle {
public:
    CPlayer* owner = nullptr;  // the ship that fired it; not owned
    int damage = 0;            // per hit; tripled by disc bounces and by sling pairing
    int weapon_type = 0;       // the firing weapon's weapon_type, handed to CPlayer::damage
    bool destroyed = false;    // finished: the next behaviour call returns 1 at once
    CVector destination;       // end point of a Machinegun tracer
    std::string hit_sound;     // sound key of the impact
    AUDX_Source sound_src;     // flight sound of the rocket and the disc

    // An empty projectile at the origin, heading along its velocity, on draw
    // layer 5; not inserted into `particles`. The launcher fills in the rest.
    CBullet();
    ~CBullet() override;

    // One logic step of each kind. `time` is how many steps in the past the
    // step lies (0 now, above 0 while a late shot catches up): the ship tests
    // and the impacts then use where the ships stood that long ago. Each
    // returns 1 when the projectile has finished (and sets `destroyed`), 0
    // while it flies on. A projectile leaving the level's rectangle by more
    // than 50 units also finishes.
    int rocket(int time);
    int plasma(int time);
    int laser(int time);
    int goo(int time);
    int mine(int time);
    int disc(int time);
    int positron(int time);
    int negatron(int time);

    // Impacts. Each plays the hit sound and puts up its effect; the blasts
    // also damage and push the ships in range (rewinding them when `time`
    // is above 0) and shake the local cameras near them.
    void explosion(float size, int time);
    void plasma_explosion(float size, int time);
    void mine_explosion(float size, int time);
    void disc_explosion(float size, int time);
    void sling_explosion(int time);
    void sling_exp_small(float size, int time);
    // An acid pellet's splash: `hit` when it struck a wall or `player` (may
    // be null), false when its life ran out in the open.
    void goo_explosion(int time, bool hit, CPlayer* player);
    void laser_hit();

    // The projectile is more than 50 units outside the level's rectangle.
    bool left_level() const;

    // Positrons and negatrons look for their partners in a list of their
    // own, kept in the order they entered `particles` (the order a walk of
    // the set meets them), instead of walking every particle. The launcher
    // enlists a charge as it inserts it; a charge not yet listed enlists at
    // its first step. Leaving the list is the destructor's.
    void enlist();

private:
    // The shared flight of the positron (turning left, pairing with a
    // NEGATRON) and the negatron (turning right, pairing with a POSITRON).
    int sling(int time, int partner_kind, float turn_sign);
    // The first figure the projectile hits now: a ship other than the owner
    // within `ship_radius` (where it stood `time` steps ago) that is not
    // destroyed, or a solid it touches; null for none. *ship tells which.
    CFigure* hit_scan(float ship_radius, int time, CPlayer** ship);
    // Finishes the projectile: sets `destroyed`, returns 1.
    int finish();

    bool listed_ = false;  // in the list of sling charges
};

// One catch-up step of a late shot's projectile treated as kind `type`
// (ROCKET, PLASMA, MINE, GOO, LASER or DISC; anything else does nothing and
// yields 0). 1 when the projectile has finished.
int bullet_update(int type, int time, CBullet* bullet);

// Where a ship stood `time` steps ago by its slot's position history, or its
// present position when the history is shorter or time is 0.
CVector past_position(CPlayer* ship, int time);

// Removes every projectile in `particles` whose owner is `owner`. Called
// just before the ship is freed, so that no projectile keeps a dangling
// owner.
void free_projectiles_of(CPlayer* owner);
