#pragma once
// Weapon tests: ships in player slots, walls, a step of the fire rules and
// counts of what the shots leave behind.

#include <cmath>

#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "player_fixture.hpp"

class Armed : public ShipWorld {
protected:
    void SetUp() override {
        ShipWorld::SetUp();
        clear_slots();
    }
    void TearDown() override {
        clear_slots();
        ShipWorld::TearDown();
    }

public:
    static void clear_slots() {
        for (CPlayerWrap& w : global::players) w = CPlayerWrap();
        global::level.width = global::level.height = 0.0f;
        global::level.time_ticks = 0;
    }

    // A flying ship of model 0 in `slot`, active, at (x, y) with heading h.
    static CPlayer* ship(int slot, float x, float y, float h = 0.0f) {
        CPlayer* p = flying(0, slot);
        p->pos = CVector(x, y);
        p->set_ang_pos(h);
        global::players[slot].player = p;
        global::players[slot].active = true;
        return p;
    }

    // An immovable rectangular solid of the level, half-sizes hw x hh.
    static CFigure* wall(float x, float y, float hw, float hh) {
        const float pts[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        auto* f = new CFigure(x, y, 4, pts);
        f->set_phy(true, 0, 0.5f, 0, 0, 0.5f, 0);
        f->type = global::MAP;
        f->props.radius = std::sqrt(hw * hw + hh * hh);
        figures.push_back(f);
        return f;
    }
    // Four walls closing the square |x|, |y| < inner around (0, 0).
    static void box(float inner, float thick = 4.0f) {
        const float c = inner + thick / 2.0f;
        const float half = inner + thick;
        wall(0, c, half, thick / 2.0f);
        wall(0, -c, half, thick / 2.0f);
        wall(c, 0, thick / 2.0f, half);
        wall(-c, 0, thick / 2.0f, half);
    }

    static CWeapon& arm_primary(CPlayer* p, int type) {
        p->primary = global::weapons_pri[type];
        return p->primary;
    }
    static CWeapon& arm_secondary(CPlayer* p, int type, int ammo) {
        p->secondary = global::weapons_sec[type];
        p->secondary.ammo = ammo;
        return p->secondary;
    }

    // One logic step of the ship's weapons with the triggers as given, in
    // the order of the ship's update.
    static void trigger(CPlayer* p, bool pri, bool sec) {
        p->attacking_primary = pri;
        p->attacking_secondary = sec;
        if (pri) p->attack(0);
        if (sec) p->attack(1);
        p->primary.update_weapon(p);
        p->secondary.update_weapon(p);
    }

    static std::vector<CBullet*> projectiles(int kind) {
        std::vector<CBullet*> out;
        for (CParticle* p : particles)
            if (p->type == kind)
                if (auto* b = dynamic_cast<CBullet*>(p)) out.push_back(b);
        return out;
    }

    // Removes every effect particle, keeping ship sprites and projectiles.
    static void sweep_effects() {
        for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
            const int t = (*c)->type;
            if (t == global::PLAYER || t == global::OUTLINE || t == global::SHADOW) continue;
            if (dynamic_cast<CBullet*>(*c) != nullptr) continue;
            erase_particle(&c);
        }
    }

    // Runs every projectile's behaviour once, as the logic step does, and
    // erases the finished ones. Returns how many finished.
    static int fly_all() {
        int finished = 0;
        for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
            auto* b = dynamic_cast<CBullet*>(*c);
            if (b == nullptr) continue;
            int r = 0;
            switch (b->type) {
                case global::ROCKET: r = b->rocket(0); break;
                case global::PLASMA: r = b->plasma(0); break;
                case global::LASER: r = b->laser(0); break;
                case global::GOO: r = b->goo(0); break;
                case global::MINE: r = b->mine(0); break;
                case global::DISC: r = b->disc(0); break;
                case global::POSITRON: r = b->positron(0); break;
                case global::NEGATRON: r = b->negatron(0); break;
                default: continue;
            }
            if (r == 1) {
                ++finished;
                erase_particle(&c);
            }
        }
        return finished;
    }
};
