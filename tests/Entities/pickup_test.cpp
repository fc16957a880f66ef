// Pickups acting on real ships: ammunition boxes and health stations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "global.hpp"
#include "player_fixture.hpp"

namespace {

class Pickup : public ShipWorld {
protected:
    void SetUp() override {
        ShipWorld::SetUp();
        global::level.time_ticks = 0;
        clear_slots();
    }
    void TearDown() override {
        clear_slots();
        global::level.time_ticks = 0;
        ShipWorld::TearDown();
    }
    static void clear_slots() {
        for (CPlayerWrap& w : global::players) {
            w.player = nullptr;
            w.active = false;
        }
    }
    // A living ship of model 0 (armour 180) in the slot, at (x, y).
    static CPlayer* ship_in(int slot, float x, float y) {
        CPlayer* p = flying(0, slot);
        p->pos = CVector(x, y);
        global::players[slot].player = p;
        global::players[slot].active = true;
        return p;
    }
    // Runs the station for n steps with the match clock going on.
    static void run(CPickup* pickup, int n) {
        for (int i = 0; i < n; ++i) {
            pickup->update_pickup();
            global::level.time_ticks = static_cast<uint8_t>((global::level.time_ticks + 1) % 100);
        }
    }
};

TEST_F(Pickup, BoxRefillsHalfALoadHidesAndComesBack) {
    CPlayer* p = ship_in(2, 10, 10);
    p->secondary.max_ammo = 8;
    p->secondary.ammo = 3;
    auto* box = new CPickup(12, 12, 20, global::AMMO);
    EXPECT_EQ(box->update_pickup(), 0);
    EXPECT_EQ(p->secondary.ammo, 7);
    EXPECT_FALSE(box->visible);
    EXPECT_EQ(box->spawn_timer, 0);
    EXPECT_EQ(p->ammo_indicate, 50.0f);
    // Drawn 5 x 5.
    EXPECT_EQ(box->props.radius, 2.5f);
    EXPECT_EQ(box->gfx.geometry[0], CVector(2.5f, 2.5f));

    // Hidden for 20 seconds, whoever waits by it.
    p->secondary.ammo = 0;
    run(box, 1999);
    EXPECT_FALSE(box->visible);
    EXPECT_EQ(p->secondary.ammo, 0);
    run(box, 1);
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(p->secondary.ammo, 0);
    run(box, 1);
    EXPECT_EQ(p->secondary.ammo, 4);

    // Nearly full: topped up to the load. Full: the box stays.
    box->visible = true;
    p->secondary.ammo = 6;
    box->update_pickup();
    EXPECT_EQ(p->secondary.ammo, 8);
    box->visible = true;
    box->update_pickup();
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(p->secondary.ammo, 8);
    p->secondary.max_ammo = 6;
    p->secondary.ammo = 0;
    box->update_pickup();
    EXPECT_EQ(p->secondary.ammo, 3);

    // Out of reach (4 units) or burning: nothing.
    box->visible = true;
    p->secondary.ammo = 0;
    p->pos = CVector(12, 16.01f);
    box->update_pickup();
    EXPECT_TRUE(box->visible);
    p->pos = CVector(12, 12);
    p->destroyed = true;
    box->update_pickup();
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(p->secondary.ammo, 0);

    // A match reset shows the box without touching its timer.
    box->visible = false;
    box->spawn_timer = 7;
    box->counter = 9;
    box->reset();
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(box->spawn_timer, 7);
    EXPECT_EQ(box->counter, 0);
}

TEST_F(Pickup, BoxGoesToTheFirstSlotThatNeedsIt) {
    CPlayer* a = ship_in(2, 0, 0);
    CPlayer* b = ship_in(5, 1, 0);
    a->secondary.max_ammo = b->secondary.max_ammo = 8;
    a->secondary.ammo = 8;
    b->secondary.ammo = 2;
    auto* box = new CPickup(0, 0, 1, global::AMMO);
    box->update_pickup();
    EXPECT_EQ(b->secondary.ammo, 6);
    EXPECT_EQ(a->secondary.ammo, 8);

    box->visible = true;
    a->secondary.ammo = 1;
    b->secondary.ammo = 1;
    box->update_pickup();
    EXPECT_EQ(a->secondary.ammo, 5);
    EXPECT_EQ(b->secondary.ammo, 1);
    EXPECT_EQ(b->ammo_indicate, 50.0f);  // from the first box
}

TEST_F(Pickup, StationHealsRunsDryAndRechargesOnlyWhenNobodyIsNear) {
    CPlayer* p = ship_in(0, 50, 50);
    p->health = 150;
    auto* station = new CPickup(55, 50, 10, global::HEALTH);
    ASSERT_EQ(station->spawn_timer, 1000);
    const int healers_before = count_particles(global::HEALER);
    run(station, 100);
    EXPECT_EQ(p->health, 160);
    EXPECT_EQ(station->spawn_timer, 0);
    EXPECT_EQ(count_particles(global::HEALER) - healers_before, 10);
    EXPECT_EQ(station->props.radius, 4.0f);
    EXPECT_EQ(station->gfx.geometry[0], CVector(4, 4));

    // Empty, with a ship in reach: no healing, no recharge.
    run(station, 100);
    EXPECT_EQ(p->health, 160);
    EXPECT_EQ(station->spawn_timer, 0);

    // A burning wreck in reach neither heals nor keeps the station from
    // recharging: 2 units per step, full after 500 steps.
    p->destroyed = true;
    p->health = 0;
    run(station, 250);
    EXPECT_EQ(station->spawn_timer, 500);
    EXPECT_EQ(p->health, 0);
    p->destroyed = false;
    p->pos = CVector(50, 70);  // 20 away: out of reach
    run(station, 250);
    EXPECT_EQ(station->spawn_timer, 1000);
    run(station, 10);
    EXPECT_EQ(station->spawn_timer, 1000);

    // A ship at full health in reach keeps the charge where it is.
    p->pos = CVector(50, 50);
    p->health = 180;
    station->spawn_timer = 500;
    run(station, 20);
    EXPECT_EQ(station->spawn_timer, 500);
    EXPECT_EQ(p->health, 180);

    // A match reset does not refill a station.
    station->reset();
    EXPECT_EQ(station->spawn_timer, 500);
}

TEST_F(Pickup, StationChargeGoesNegativeAndBothShipsAreHealed) {
    CPlayer* a = ship_in(1, 0, 0);
    CPlayer* b = ship_in(3, 0, 5);
    a->health = 100;
    b->health = 100;
    auto* station = new CPickup(0, 0, 10, global::HEALTH);
    global::level.time_ticks = 30;
    station->update_pickup();
    EXPECT_EQ(a->health, 101);
    EXPECT_EQ(b->health, 101);
    EXPECT_EQ(station->spawn_timer, 800);
    // Ticks that are not a multiple of 10 heal nobody.
    global::level.time_ticks = 31;
    station->update_pickup();
    EXPECT_EQ(a->health, 101);

    // Two units left still heal a full hit point, for the lower slot only.
    station->spawn_timer = 2;
    global::level.time_ticks = 40;
    station->update_pickup();
    EXPECT_EQ(a->health, 102);
    EXPECT_EQ(b->health, 101);
    EXPECT_EQ(station->spawn_timer, -98);
    // 50 steps without a living ship in reach bring it above 0 again.
    a->pos = b->pos = CVector(100, 100);
    global::level.time_ticks = 1;
    for (int i = 0; i < 49; ++i) station->update_pickup();
    EXPECT_EQ(station->spawn_timer, 0);
    station->update_pickup();
    EXPECT_EQ(station->spawn_timer, 2);
}

// Heard through the loopback device that this test program opens: the heal
// loop runs while a ship is being healed; "pickup" and "depleted" play once.
TEST_F(Pickup, HealLoopAndOneShotSounds) {
    for (const char* key : {"heal", "pickup", "depleted"})
        global::mixer.load_sound(std::string(ZENTROVA_GAME_DIR) + "/sfx/" + key + ".ogg", key);
    {
        AUDX_Source probe = global::mixer.create_source("heal", 0, 0, 0);
        probe.start();
        if (!probe.is_playing()) GTEST_SKIP() << "no loopback device";
    }
    CPlayer* p = ship_in(0, 0, 0);
    p->health = 170;
    auto* station = new CPickup(0, 0, 10, global::HEALTH);
    global::level.time_ticks = 1;
    station->update_pickup();
    EXPECT_TRUE(station->sound_src.is_playing());
    EXPECT_EQ(station->sound_src.sample(), "heal");
    p->health = 180;  // full: stopped, and started and stopped again in every later step
    station->update_pickup();
    EXPECT_FALSE(station->sound_src.is_playing());
    station->update_pickup();
    EXPECT_FALSE(station->sound_src.is_playing());
    p->health = 170;
    station->update_pickup();
    EXPECT_TRUE(station->sound_src.is_playing());
    p->pos = CVector(30, 0);  // nobody near: stopped
    station->update_pickup();
    EXPECT_FALSE(station->sound_src.is_playing());

    // The last units of a charge: one "depleted", and the loop stops.
    p->pos = CVector(0, 0);
    station->spawn_timer = 50;
    global::level.time_ticks = 0;
    int voices = global::mixer.test_voices_in_use();
    station->update_pickup();
    EXPECT_EQ(station->spawn_timer, -50);
    EXPECT_FALSE(station->sound_src.is_playing());
    EXPECT_EQ(global::mixer.test_voices_in_use(), voices + 1);
    voices = global::mixer.test_voices_in_use();
    station->update_pickup();  // still empty: nothing more
    EXPECT_EQ(global::mixer.test_voices_in_use(), voices);

    // A box taken: one "pickup".
    p->secondary.max_ammo = 4;
    p->secondary.ammo = 0;
    auto* box = new CPickup(1, 0, 5, global::AMMO);
    box->update_pickup();
    EXPECT_EQ(p->secondary.ammo, 2);
    EXPECT_EQ(global::mixer.test_voices_in_use(), voices + 1);
}

}  // namespace
