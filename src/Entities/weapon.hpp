#pragma once
// A weapon: at once the definition of one of the ten weapons (its numbers,
// projectile kind, icon and sound keys) and one ship's live state of it
// (ammunition, heat, fire-rate countdown, reload lock).
//
// Ten named templates live in `global`, with copies in the selection tables
// weapons_pri and weapons_sec; every weapon a ship carries is assigned from a
// table entry. Weapons are copied only by assignment: a copy constructor would
// have two weapons share one sound source.

#include <string>
#include <vector>

#include "Basic/primitives.hpp"

#include "Sound/sound.hpp"

class CBullet;
class CPlayer;

// The bolt driver's damage per hit: of the rays, only a hit this hard pushes
// its target.
inline constexpr int bolt_driver_damage = 25;

class CWeapon {
public:
    bool primary = false;     // heat-limited primary, else ammunition-limited secondary
    int ammo = 0;             // shots left of a secondary
    int overheat = 0;         // heat of a primary; 1000 or more starts the reload lock
    int reload_rate = 0;      // cooling of a primary per logic step
    int reload_progress = 0;
    int max_ammo = 0;         // capacity of a secondary; 1000 / max_ammo is a primary's heat per shot
    int firerate = 0;         // logic steps between two shots
    int muzzle_random = 0;    // jitter of the muzzle cones, 0 to 314
    float bullet_speed = 0.0f;  // world units per logic step
    int bullet_type = 0;      // global::enum_type of the projectile; HITSCAN for instant rays
    float distribution = 0.0f;
    int weapon_type = 0;      // index into weapons_pri (primary) or weapons_sec (secondary)
    int damage = 0;           // per hit
    int counter = 0;          // fire-rate countdown
    int bullet_tex = 0;       // texture id of the icon, -1 for none
    bool reloading = false;   // overheated: no shot until overheat is back at 0
    std::string name;
    std::string fire_sound;
    std::string hit_sound;
    std::string reload_sound;
    std::string last_sound;
    AUDX_Source sound_src;    // the weapon's own source (charging sound, empty click)

    // An empty weapon, to be assigned from a template before use.
    CWeapon();
    // The table constructor of the templates: a primary starts with ammo =
    // max, a secondary with none; cold, unlocked, names and sounds empty.
    CWeapon(bool b, int max, int re, int rate, float speed, int bullet, int type, float dist, int dmg,
            int tex);
    CWeapon(const CWeapon&) = delete;
    // Copies every field but the sound source, which keeps playing what it
    // plays, and zeroes muzzle_random.
    CWeapon& operator=(const CWeapon& wep);
    ~CWeapon() = default;

    // Firing and the per-step update of heat, reload and fire rate
    // (Entities/weapon_fire.cpp).
    void shoot(CPlayer* owner);
    void update_weapon(CPlayer* owner);

    // Projectile launch (Entities/weapon_launch.cpp). The projectiles of one
    // shot from ship position `pos` at heading `ang_pos`, in creation order;
    // `particles` owns them.
    std::vector<CBullet*> regular_bullet(CPlayer* player, CVector pos, float ang_pos);
    // Replays a shot fired `when` steps ago from `pos` at `ang`: launches it
    // and advances its projectiles to the present.
    void past_shot(CPlayer* player, CVector pos, float ang, int when);

    // Instant rays (Entities/weapon_hitscan.cpp). The hit point of a ray
    // from the ship along its heading, (0, 0, 0) when it meets nothing; a
    // ship hit writes its slot into *target.
    CVector hitscan(CPlayer* player, int* target);
    // The same ray from where the ship stood `time` steps ago, at `ang`; on
    // the host also its effects and damage on the rewound ships.
    CVector past_hitscan(CPlayer* player, float ang, int time, int* target);
    // Sounds, tracer, impact, damage and countdown of one ray ending at
    // `dest`; `target` is the ship hit or null.
    void hitscan_effect(CPlayer* player, CVector dest, CPlayer* target, int time);

    // Tracers and impacts of the three ray weapons.
    void machinegun_effect(CPlayer* player, CVector destination);
    void railgun_effect(CPlayer* player, CVector destination, CPlayer* target, int time);
    void charger_effect(CPlayer* player, CVector destination);

    // The Rebounder's dotted path for local view `player` (0 or 1).
    void rebounder_sights(int player);
};

// The Plasma blaster's muzzle flash at the ship's position and heading.
void plasma_effect(CPlayer* player);

// Builds the ten templates in their fixed order, each with its icon's
// texture id, names and sound keys, then fills weapons_pri and weapons_sec.
// Called once by start-up after the textures are loaded.
void make_weapons();
