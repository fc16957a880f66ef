/*
 * Constructs and assigns weapons, and builds the global templates from one table of rows.
 * make_weapons first gives each template its numbers and icon, then its name and sound keys, and
 * last copies the finished templates into the selection tables. Both constructors take a sound
 * source from global::mixer, so the mixer must be usable before any weapon is constructed.
 */
#include "Entities/weapon.hpp"

#include "Graphics/graphics.hpp"
#include "global.hpp"

CWeapon::CWeapon() : sound_src(global::mixer.create_source("", 0, 0, 0)) {}

// Heat, countdown and reload lock keep their member defaults, so a built weapon is ready to fire
// as far as these go.
CWeapon::CWeapon(bool b, int max, int re, int rate, float speed, int bullet, int type, float dist,
                 int dmg, int tex)
    : primary(b),
      ammo(b ? max : 0),
      reload_rate(re),
      max_ammo(max),
      firerate(rate),
      bullet_speed(speed),
      bullet_type(bullet),
      distribution(dist),
      weapon_type(type),
      damage(dmg),
      bullet_tex(tex),
      sound_src(global::mixer.create_source("", 0, 0, 0)) {}

// Live state travels with the definition: assigning a table entry to a carried weapon also
// replaces its ammunition, heat, countdown and reload lock. The fields are listed by hand, so a
// new one must be added here or it keeps the target's old value.
CWeapon& CWeapon::operator=(const CWeapon& wep) {
    primary = wep.primary;
    ammo = wep.ammo;
    overheat = wep.overheat;
    reload_rate = wep.reload_rate;
    reload_progress = wep.reload_progress;
    max_ammo = wep.max_ammo;
    firerate = wep.firerate;
    bullet_speed = wep.bullet_speed;
    bullet_type = wep.bullet_type;
    distribution = wep.distribution;
    weapon_type = wep.weapon_type;
    damage = wep.damage;
    counter = wep.counter;
    bullet_tex = wep.bullet_tex;
    reloading = wep.reloading;
    name = wep.name;
    fire_sound = wep.fire_sound;
    hit_sound = wep.hit_sound;
    reload_sound = wep.reload_sound;
    last_sound = wep.last_sound;
    muzzle_random = 0;
    return *this;
}

namespace {

// Rows are filled by position, so the field order must match the table below. Neighbouring ints
// such as reload_rate and firerate would swap without a compile error.
struct template_row {
    CWeapon* target;
    const char* name;
    bool primary;
    int max_ammo;
    int reload_rate;
    int firerate;
    float bullet_speed;
    int bullet_type;
    int weapon_type;
    float distribution;
    int damage;
    const char* icon;
    const char* fire_sound;
    const char* hit_sound;
    const char* reload_sound;
};

}  // namespace

// For a primary, max_ammo sets the heat per shot: the Machinegun's 8 gives 1000 / 8 = 125, the
// Plasma blaster's 5 gives 200.
void make_weapons() {
    using namespace global;
    // In build order; an empty sound key stays empty.
    const template_row rows[] = {
        {&machinegun, "Machinegun", true, 8, 3, 10, 8.0f, HITSCAN, MACHINEGUN, 5.0f, 6,
         "machinegun_icon", "ckm", "ric5", "overheat"},
        {&rocketlauncher, "Rocket launcher", false, 6, 400, 150, 0.9f, ROCKET, LAUNCHER, 0.0f, 60,
         "rocket_icon", "rocket", "exp_rocket", "load_rocket"},
        {&plasmablaster, "Plasma blaster", true, 5, 3, 20, 1.5f, PLASMA, BLASTER, 5.0f, 11,
         "plasma_icon", "plasma", "exp_plasma", "overheat"},
        {&railgun, "Bolt driver", false, 12, 400, 50, 20.0f, HITSCAN, RAILGUN, 0.0f, bolt_driver_damage,
         "bolt_icon", "bolt", "bolt_hit", ""},
        {&mines, "Shock mines", false, 8, 400, 100, 0.0f, MINE, MINES, 0.0f, 50, "mine_icon",
         "mine_plant", "mine_exp", ""},
        {&shotgun, "Acid shotgun", false, 8, 400, 50, 1.0f, GOO, SHOTGUN, 0.0f, 8, "bio_icon",
         "goofire", "", ""},
        {&lasers, "Dual lasers", true, 6, 2, 25, 2.0f, LASER, LASERS, 0.0f, 7, "laser_icon", "lasers",
         "hit_lasers", "overheat"},
        {&rebounder, "Rebounder", false, 8, 400, 100, 1.5f, DISC, REBOUNDER, 0.0f, 20,
         "rebounder_icon", "disc_shot", "disc_exp", ""},
        {&charger, "Ion converger", true, 60, 3, 20, 1.5f, HITSCAN, CHARGER, 0.0f, 20,
         "discharger_icon", "discharger", "", "discharger_over"},
        {&sling, "Positron sling", false, 6, 400, 150, 1.5f, POSITRON, SLING, 0.0f, 25, "sling_icon",
         "sling", "exp_sling_small", ""},
    };
    // The temporary's own sound source ends with each pass of the loop; the template keeps the one
    // it was constructed with.
    for (const template_row& r : rows) {
        const CWeapon made(r.primary, r.max_ammo, r.reload_rate, r.firerate, r.bullet_speed,
                           r.bullet_type, r.weapon_type, r.distribution, r.damage,
                           CDisplay::set_texture(r.icon));
        *r.target = made;
    }
    // This must follow the loop above, whose assignment copies the temporary's empty strings over
    // the name and sound keys.
    for (const template_row& r : rows) {
        r.target->name = r.name;
        r.target->fire_sound = r.fire_sound;
        r.target->hit_sound = r.hit_sound;
        r.target->reload_sound = r.reload_sound;
    }

    // The tables hold copies, so they are filled only once the templates are complete; a later
    // change to a template does not reach them. Each index equals the weapon_type in that weapon's
    // row, and primary decides which table it goes to.
    weapons_pri[MACHINEGUN] = machinegun;
    weapons_pri[BLASTER] = plasmablaster;
    weapons_pri[LASERS] = lasers;
    weapons_pri[CHARGER] = charger;
    weapons_sec[LAUNCHER] = rocketlauncher;
    weapons_sec[RAILGUN] = railgun;
    weapons_sec[MINES] = mines;
    weapons_sec[SHOTGUN] = shotgun;
    weapons_sec[REBOUNDER] = rebounder;
    weapons_sec[SLING] = sling;
}
