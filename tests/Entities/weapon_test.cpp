// Weapon records, their assignment and the ten templates.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "Entities/weapon.hpp"
#include "global.hpp"

namespace {

// Built before main(), like the program's own templates: it asks the sound
// manager for a source during static construction.
CWeapon early_weapon;

// The sound source must take a sample name and give it back even when it was built during static
// construction. The name is held whether or not a sample is loaded under it.
TEST(Weapon, BuiltBeforeMainIsUsable) {
    early_weapon.sound_src.set_sample("noammo");
    EXPECT_EQ(early_weapon.sound_src.sample(), "noammo");
    early_weapon.sound_src.start();  // no such sample loaded: silently nothing
    EXPECT_FALSE(early_weapon.sound_src.is_playing());
}

// An empty weapon is empty whatever the memory under it held before.
TEST(Weapon, AnEmptyWeaponHasEveryFieldZeroOverDirtyMemory) {
    // Raw bytes carry no alignment of their own, so alignas is needed before placement new may
    // build a CWeapon here.
    alignas(CWeapon) unsigned char store[sizeof(CWeapon)];
    // The pattern is non-zero in each byte, so an int that the constructor forgets reads
    // 0xA5A5A5A5 instead of passing as 0 by luck.
    std::memset(store, 0xA5, sizeof store);
    CWeapon* w = new (store) CWeapon();
    EXPECT_FALSE(w->primary);
    EXPECT_FALSE(w->reloading);
    // The failure message gives only the index into this list, so keep the order in mind: "field
    // 3" is reload_progress and "field 11" is bullet_tex.
    const int fields[] = {w->ammo,        w->overheat,     w->reload_rate, w->reload_progress,
                          w->max_ammo,    w->firerate,     w->muzzle_random, w->bullet_type,
                          w->weapon_type, w->damage,       w->counter,     w->bullet_tex};
    for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i], 0) << "field " << i;
    EXPECT_EQ(w->bullet_speed, 0.0f);
    EXPECT_EQ(w->distribution, 0.0f);
    EXPECT_TRUE(w->name.empty());
    EXPECT_TRUE(w->fire_sound.empty() && w->hit_sound.empty() && w->reload_sound.empty() && w->last_sound.empty());
    // Placement new has no matching delete. The destructor is called by hand to release the
    // members, while the bytes themselves belong to the stack.
    w->~CWeapon();
}

// The second argument is max_ammo, and the first decides the starting load: a primary with 8
// starts at ammo 8, a secondary with 6 starts at 0.
TEST(Weapon, TableConstructorFillsAmmunitionByClass) {
    const CWeapon pri(true, 8, 3, 10, 8.0f, global::HITSCAN, global::MACHINEGUN, 5.0f, 6, 42);
    EXPECT_EQ(pri.ammo, 8);
    EXPECT_EQ(pri.max_ammo, 8);
    EXPECT_EQ(pri.reload_rate, 3);
    EXPECT_EQ(pri.firerate, 10);
    EXPECT_EQ(pri.bullet_tex, 42);
    EXPECT_EQ(pri.distribution, 5.0f);
    const CWeapon sec(false, 6, 400, 150, 0.9f, global::ROCKET, global::LAUNCHER, 0.0f, 60, -1);
    EXPECT_EQ(sec.ammo, 0);
    EXPECT_EQ(sec.max_ammo, 6);
    EXPECT_EQ(sec.damage, 60);
    EXPECT_FALSE(sec.reloading);
}

// The target gets its own values first, different from the source's, so each check shows whether a
// field was copied, kept or reset. The sound source stays with the weapon that owns it: after the
// assignment dst still holds "mine".
TEST(Weapon, AssignmentCopiesAllButTheSoundSource) {
    CWeapon src(false, 6, 400, 150, 0.9f, global::ROCKET, global::LAUNCHER, 0.0f, 60, 3);
    src.name = "Rocket launcher";
    src.fire_sound = "rocket";
    src.last_sound = "echo";
    src.counter = 7;
    src.overheat = 11;
    src.reloading = true;
    src.muzzle_random = 200;
    src.sound_src.set_sample("from_template");

    CWeapon dst;
    dst.ammo = 4;
    dst.muzzle_random = 99;
    dst.sound_src.set_sample("mine");
    CWeapon& r = (dst = src);
    EXPECT_EQ(&r, &dst);
    // This 0 comes from the source, a secondary that was built without ammunition; the 4 that dst
    // held is overwritten.
    EXPECT_EQ(dst.ammo, 0);
    EXPECT_EQ(dst.counter, 7);
    EXPECT_EQ(dst.overheat, 11);
    EXPECT_TRUE(dst.reloading);
    // Neither the source's 200 nor the old 99 survives, because assignment sets muzzle_random back
    // to 0.
    EXPECT_EQ(dst.muzzle_random, 0);
    EXPECT_EQ(dst.name, "Rocket launcher");
    EXPECT_EQ(dst.fire_sound, "rocket");
    EXPECT_EQ(dst.last_sound, "echo");
    EXPECT_EQ(dst.bullet_tex, 3);
    EXPECT_EQ(dst.sound_src.sample(), "mine");
}

// One expected row per template. `w` points at the named global, and `type` doubles as the index
// into weapons_pri or weapons_sec, as `primary` selects. The rows are filled by position, so a new
// member needs a value at the same place in each of them.
struct template_values {
    const CWeapon* w;
    const char* name;
    bool primary;
    int max_ammo, reload_rate, firerate;
    float speed;
    int bullet, type;
    float dist;
    int damage;
    const char *fire, *hit, *reload;
};

TEST(Weapon, TheTenTemplatesAndTheSelectionTables) {
    make_weapons();
    using namespace global;
    // Bullet and weapon types are written as plain numbers, not as the constants from global, so
    // renumbering a constant makes a row fail.
    const template_values rows[] = {
        {&machinegun, "Machinegun", true, 8, 3, 10, 8.0f, 17, 0, 5.0f, 6, "ckm", "ric5", "overheat"},
        {&plasmablaster, "Plasma blaster", true, 5, 3, 20, 1.5f, 24, 1, 5.0f, 11, "plasma", "exp_plasma", "overheat"},
        {&lasers, "Dual lasers", true, 6, 2, 25, 2.0f, 44, 2, 0.0f, 7, "lasers", "hit_lasers", "overheat"},
        {&charger, "Ion converger", true, 60, 3, 20, 1.5f, 17, 3, 0.0f, 20, "discharger", "", "discharger_over"},
        {&rocketlauncher, "Rocket launcher", false, 6, 400, 150, 0.9f, 14, 0, 0.0f, 60, "rocket", "exp_rocket", "load_rocket"},
        {&railgun, "Bolt driver", false, 12, 400, 50, 20.0f, 17, 1, 0.0f, 25, "bolt", "bolt_hit", ""},
        {&mines, "Shock mines", false, 8, 400, 100, 0.0f, 37, 2, 0.0f, 50, "mine_plant", "mine_exp", ""},
        {&shotgun, "Acid shotgun", false, 8, 400, 50, 1.0f, 40, 3, 0.0f, 8, "goofire", "", ""},
        {&rebounder, "Rebounder", false, 8, 400, 100, 1.5f, 51, 4, 0.0f, 20, "disc_shot", "disc_exp", ""},
        {&sling, "Positron sling", false, 6, 400, 150, 1.5f, 63, 5, 0.0f, 25, "sling", "exp_sling_small", ""},
    };
    for (const template_values& v : rows) {
        SCOPED_TRACE(v.name);
        const CWeapon& w = *v.w;
        EXPECT_EQ(w.name, v.name);
        EXPECT_EQ(w.primary, v.primary);
        EXPECT_EQ(w.max_ammo, v.max_ammo);
        // A template follows the constructor's rule: the machinegun holds 8 of 8, the rocket
        // launcher 0 of 6.
        EXPECT_EQ(w.ammo, v.primary ? v.max_ammo : 0);
        EXPECT_EQ(w.reload_rate, v.reload_rate);
        EXPECT_EQ(w.firerate, v.firerate);
        EXPECT_EQ(w.bullet_speed, v.speed);
        EXPECT_EQ(w.bullet_type, v.bullet);
        EXPECT_EQ(w.weapon_type, v.type);
        EXPECT_EQ(w.distribution, v.dist);
        EXPECT_EQ(w.damage, v.damage);
        EXPECT_EQ(w.fire_sound, v.fire);
        EXPECT_EQ(w.hit_sound, v.hit);
        EXPECT_EQ(w.reload_sound, v.reload);
        EXPECT_EQ(w.bullet_tex, -1);  // no window, no textures
        EXPECT_EQ(w.overheat, 0);
        EXPECT_EQ(w.counter, 0);
        // The selection table is only checked for holding the right weapon in the right slot; the
        // remaining fields are compared on the named template above.
        const CWeapon& table = v.primary ? weapons_pri[v.type] : weapons_sec[v.type];
        EXPECT_EQ(table.name, v.name);
        EXPECT_EQ(table.weapon_type, v.type);
        EXPECT_EQ(table.primary, v.primary);
    }
    // One number, two weapons: only `primary` tells them apart.
    EXPECT_EQ(weapons_pri[3].name, "Ion converger");
    EXPECT_EQ(weapons_sec[3].name, "Acid shotgun");
    // Integer division drops the remainder: 1000 / 6 is 166. A different max_ammo for the lasers
    // would change this quotient.
    EXPECT_EQ(1000 / weapons_pri[LASERS].max_ammo, 166);
}

// Assigning a template over a weapon in use must leave nothing of the old one's state behind. Ammo
// 5, counter 30 and muzzle_random 12 all end at 0, while the sound source keeps its sample.
TEST(Weapon, ATemplateGivesAFreshSecondary) {
    // The templates are built again here because the test runner may run this test alone or in
    // another order.
    make_weapons();
    CWeapon carried;
    carried = global::weapons_sec[global::MINES];
    carried.ammo = 5;
    carried.counter = 30;
    carried.muzzle_random = 12;
    carried.sound_src.set_sample("charging");
    carried = global::weapons_sec[global::LAUNCHER];
    EXPECT_EQ(carried.name, "Rocket launcher");
    EXPECT_EQ(carried.ammo, 0);
    EXPECT_EQ(carried.counter, 0);
    EXPECT_EQ(carried.muzzle_random, 0);
    EXPECT_EQ(carried.sound_src.sample(), "charging");
}

}  // namespace
