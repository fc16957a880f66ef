// Weapons in a running headless match: late shots and rays replayed against
// the ships' histories, and the sends a hit holds back while ships stand in
// the past.
#include <gtest/gtest.h>

#include <cmath>

#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

// Two ships: slot 0 at rest, slot 1 flying across its bow along +x; after
// 60 steps the history of slot 1 tells where it crossed.
struct Crossing {
    matchkit::MatchRunner m;
    CPlayer* shooter = nullptr;
    CPlayer* target = nullptr;

    Crossing() : m(config()) {}
    static matchkit::Config config() {
        matchkit::Config c;
        c.ships = 2;
        return c;
    }
    bool start() {
        if (m.start() != 0) return false;
        // In open space: the level's solids are taken away.
        for (figure_cursor f = figures.begin(); f != figures.end(); ++f)
            if ((*f)->type == global::MAP) erase_figure(&f);
        const matchkit::Script idle = matchkit::idle();
        m.set_script([idle](CPlayer& ship, int slot, int step) {
            idle(ship, slot, step);
            if (slot == 1) ship.vel = CVector(0.4f, 0);  // crossing at a steady pace
        });
        m.spawn_all();
        shooter = m.ship(0);
        target = m.ship(1);
        shooter->pos = CVector(80, 30);
        shooter->vel = CVector();
        shooter->set_ang_pos(0.0f);
        target->pos = CVector(72, 60);
        target->vel = CVector(0.5f, 0);
        target->set_ang_pos(-1.57075f);
        global::players[0].past_positions.clear();
        global::players[1].past_positions.clear();
        m.run(40);
        return true;
    }
};

TEST(WeaponsInAMatch, LateRaysAndShotsMeetTheShipsWhereTheyWere) {
    Crossing c;
    ASSERT_TRUE(c.start());
    auto& hist = global::players[1].past_positions;
    ASSERT_EQ(hist.size(), 40u);
    CWeapon gun;
    gun = global::weapons_pri[global::MACHINEGUN];

    // Find the age at which the target stood straight ahead of the shooter.
    int age = -1;
    for (int t = 1; t <= 40; ++t)
        if (std::fabs(hist[t - 1].pos.x - c.shooter->pos.x) < 0.5f) age = t;
    ASSERT_GT(age, 1) << hist.front().pos.x << "," << hist.front().pos.y << " .. " << hist.back().pos.x << "," << hist.back().pos.y << " shooter " << c.shooter->pos.x << "," << c.shooter->pos.y;
    const CVector now = c.target->pos;
    const int health = c.target->health;

    struct Case {
        int time;
        bool hit;
    } cases[] = {{age, true}, {0, false}, {1, false}, {500, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.time);
        int target = -1;
        const CVector before = c.target->pos;
        const CVector hit = gun.past_hitscan(c.shooter, 0.0f, k.time, &target);
        EXPECT_EQ(target, k.hit ? 1 : -1);
        if (k.hit) {
            EXPECT_LT((hit - hist[k.time - 1].pos).len(), 1e-4f);
        }
        // Rewound and simulated forward again: near where it was, its
        // history as long as before.
        EXPECT_LT((c.target->pos - before).len(), 1.0f);
        EXPECT_EQ(hist.size(), 40u);
        EXPECT_EQ(rewind_depth(), 0);
    }
    EXPECT_EQ(health - c.target->health, 6);
    (void)now;

    // A late rocket fired from where the shooter stands meets the target at
    // the place it had `age` steps ago only if it was there: advanced 20
    // steps, it is where 20 steps of flight take it.
    CWeapon rockets;
    rockets = global::weapons_sec[global::LAUNCHER];
    rockets.ammo = 2;
    rockets.past_shot(c.shooter, CVector(0, 0), 0.0f, 20);
    std::vector<CBullet*> flying;
    for (CParticle* p : particles)
        if (p->type == global::ROCKET) flying.push_back(static_cast<CBullet*>(p));
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_NEAR(flying[0]->pos.y, 2.0f + 20 * 0.9f, 1e-3f);
    EXPECT_EQ(rockets.ammo, 1);
}

TEST(WeaponsInAMatch, RewindsAreCountedUntilTheOutermostEnds) {
    Crossing c;
    ASSERT_TRUE(c.start());
    CPlayerWrap& a = global::players[0];
    CPlayerWrap& b = global::players[1];
    // The network marked up on the host, with no connection: a sent input
    // goes nowhere but is recorded in the ship's input history.
    struct NetworkMarkedUp {
        NetworkMarkedUp() { CNetplay::net_up = true; }
        ~NetworkMarkedUp() { CNetplay::net_up = false; }
    } marked_up;
    ASSERT_TRUE(CNetplay::is_server());
    ASSERT_TRUE(c.target->past_states.empty());
    EXPECT_EQ(rewind_depth(), 0);
    a.at_past(5, [&] {
        EXPECT_EQ(rewind_depth(), 1);
        b.at_past(3, [&] {
            EXPECT_EQ(rewind_depth(), 2);
            // A pushing hit while rewound: its sends wait for the present.
            c.target->damage(25, global::HITSCAN, global::RAILGUN, c.shooter);
            EXPECT_TRUE(c.target->past_states.empty());
        });
        EXPECT_EQ(rewind_depth(), 1);
        EXPECT_TRUE(c.target->past_states.empty());
    });
    EXPECT_EQ(rewind_depth(), 0);
    ASSERT_EQ(c.target->past_states.size(), 1u);
    EXPECT_EQ(c.target->past_states.front()->seconds, global::level.time_seconds);
    EXPECT_EQ(c.target->past_states.front()->ticks, global::level.time_ticks);
    // Not rewound, the same hit sends at once.
    c.target->damage(25, global::HITSCAN, global::RAILGUN, c.shooter);
    EXPECT_EQ(c.target->past_states.size(), 2u);
    // Calls that rewind nothing leave the count alone.
    EXPECT_EQ(a.server_reverse(-1), 0);
    a.server_advance(-1);
    EXPECT_EQ(rewind_depth(), 0);
    a.at_past(0, [] { EXPECT_EQ(rewind_depth(), 0); });
}

}  // namespace
