// Damage, frags and suicides, the wreck, its explosion, resets and respawns.
#include <gtest/gtest.h>

#include <string>

#include "player_fixture.hpp"

namespace {

using Damage = ShipWorld;

// Each row sets up one hit on bob and checks his health and fate, the scores, the log line and
// both private messages. The rows run in one body, so world, log and host flag are set again for
// each, and the two ships are made anew.
TEST_F(Damage, FragsSuicidesAndFragLines) {
    struct frag_case {
        const char* what;
        bool host;
        bool suicide;
        int health, amount, bullet;
        // The timer tells how a kill plays out: 0 leaves a wreck that still has to burn, 200 makes
        // it explode on its next update.
        int want_health, want_timer;  // timer -1: not destroyed
        int want_victim_score, want_attacker_score;
        const char* line;             // nullptr: no line
        const char* victim_msg;
        const char* attacker_msg;
    };
    // The choice between burning and exploding depends on the weapon as well as the overkill. The
    // mine leaves 20 - 50 = -30 and explodes, the disc 1 - 30 = -29 and burns, yet plasma burns
    // even at -50. For hitscan the size of the hit decides: on 10 health, 25 explodes and 24
    // burns.
    const frag_case cases[] = {
        {"plasma kill", true, false, 10, 60, global::PLASMA, 0, 0, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"rocket kill blows up at once", true, false, 10, 60, global::ROCKET, 0, 200, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"mine at -30", true, false, 20, 50, global::MINE, 0, 200, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"disc at -29 burns", true, false, 1, 30, global::DISC, 0, 0, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"bolt 25 on 10", true, false, 10, 25, global::HITSCAN, 0, 200, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"hitscan 24 on 10", true, false, 10, 24, global::HITSCAN, 0, 0, 0, 1,
         "#(100,255,100)Ann #(255,255,255)fragged Bob", "You've been fragged by Ann!", "You fragged Bob!"},
        {"suicide", true, true, 10, 60, global::ROCKET, 0, 200, -1, -1,
         "#(255,100,100)Bob #(255,255,255)fragged himself!", "#(255,050,050)You fragged yourself!", nullptr},
        {"non-fatal hit", true, false, 100, 40, global::PLASMA, 60, -1, 0, 0, nullptr, "", ""},
        {"client: a fatal hit kills nobody", false, false, 10, 60, global::ROCKET, 0, -1, 0, 0, nullptr, "", ""},
    };
    for (const frag_case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::WorldTest::clear_world();
        global::message_log.messages.clear();
        CNetplay::player_is_host = c.host;
        CPlayer* bob = flying(1, 3);
        bob->name = "Bob";
        CPlayer* ann = flying(2, 4);
        ann->name = "Ann";
        // A suicide is a hit whose shooter is the victim itself. Ann is then a mere bystander.
        CPlayer* by = c.suicide ? bob : ann;
        bob->health = c.health;
        // The return value is the health left, held at zero: 10 - 60 gives 0, not -50.
        EXPECT_EQ(bob->damage(c.amount, c.bullet, 0, by), c.want_health);
        EXPECT_EQ(bob->health, c.want_health);
        EXPECT_EQ(bob->destroyed, c.want_timer >= 0);
        if (c.want_timer >= 0) {
            EXPECT_EQ(bob->destroy_timer, c.want_timer);
        }
        // The counter follows health, not destruction: in the client row health reaches 0 and the
        // counter is 500, although the ship is not destroyed.
        EXPECT_EQ(bob->counter, c.want_health == 0 ? 500 : 0);
        EXPECT_EQ(bob->score, c.want_victim_score);
        // On a suicide the attacker is bob, whose score has just been checked, so ann's is left
        // alone.
        if (!c.suicide) {
            EXPECT_EQ(ann->score, c.want_attacker_score);
        }
        if (c.line == nullptr) {
            EXPECT_TRUE(global::message_log.messages.empty());
        } else {
            // This has to stop the test on failure, because front() on an empty log is undefined.
            ASSERT_EQ(global::message_log.messages.size(), 1u);
            EXPECT_EQ(global::message_log.messages.front().msg, c.line);
        }
        EXPECT_EQ(bob->message, c.victim_msg);
        // A log line appears only for a scored kill, so its presence also tells whether the
        // 200-update messages are due.
        EXPECT_EQ(bob->message_timer, c.line ? 200 : 0);
        // A null pointer skips the check, while an empty string demands that ann was told nothing.
        if (c.attacker_msg != nullptr) {
            EXPECT_EQ(ann->message, c.attacker_msg);
            EXPECT_EQ(ann->message_timer, c.line ? 200 : 0);
        }
    }
}

TEST_F(Damage, ScoresCanGoNegativeAndAClientKeepsFlyingAtZero) {
    CPlayer* p = flying(0);
    p->damage(500, global::PLASMA, 0, p);
    EXPECT_EQ(p->score, -1);
    // Without the respawn the second hit would be refused, since a destroyed ship takes no damage.
    p->respawn();
    p->damage(500, global::PLASMA, 0, p);
    EXPECT_EQ(p->score, -2);

    CNetplay::player_is_host = false;
    CPlayer* q = flying(0, 1);
    q->damage(500, global::PLASMA, 0, p);
    // Any value other than 500 will do here, so that the next hit can be seen to start the counter
    // again.
    q->counter = 100;
    // The result is 0 and not the -1 of a refused hit: a client's ship at zero health is not
    // destroyed, so it goes on taking hits until the host decides.
    EXPECT_EQ(q->damage(3, global::PLASMA, 0, p), 0);
    EXPECT_EQ(q->counter, 500);
    EXPECT_FALSE(q->destroyed);
    // p shot q down to zero, but no frag is counted on a client, so the two suicides are all that
    // p's score holds.
    EXPECT_EQ(p->score, -2);
}

TEST_F(Damage, DestroyedOrWaitingShipsTakeNothing) {
    CPlayer* p = flying(0);
    // A hit reaches the hurt indicator through the player's slot here. Without it the indicator
    // check below would prove nothing.
    global::local_players[0] = p;
    p->damage(500, global::PLASMA, 0, p);
    const int hurt = global::local_pdata[0].hurt_indicator;
    // The suicide has just logged its own line. It is dropped so that the log shows the second hit
    // alone.
    global::message_log.messages.clear();
    EXPECT_EQ(p->damage(10, global::PLASMA, 0, p), -1);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(p->score, -1);
    EXPECT_EQ(global::local_pdata[0].hurt_indicator, hurt);
    EXPECT_TRUE(global::message_log.messages.empty());
    // A ship straight from the constructor has not spawned, unlike those made by flying(), and
    // refuses hits with the same -1 while keeping its health.
    auto* waiting = new CPlayer("W", 2);
    EXPECT_EQ(waiting->damage(10, global::PLASMA, 0, p), -1);
    EXPECT_EQ(waiting->health, 100);
}

// The shooter's slot gets the hit indicator and the victim's slot the hurt indicator. The bot has
// no slot, so its own hits and wounds show up only on the other side.
TEST_F(Damage, HitAndHurtIndicators) {
    CPlayer* me = flying(0, 0);
    CPlayer* second = flying(0, 1);
    CPlayer* bot = flying(0, 2);
    global::local_players[0] = me;
    global::local_players[1] = second;
    bot->damage(5, global::PLASMA, 0, me);
    EXPECT_EQ(global::local_pdata[0].hit_indicator, 25);
    EXPECT_EQ(global::local_pdata[1].hit_indicator, 0);
    bot->damage(5, global::PLASMA, 0, second);
    EXPECT_EQ(global::local_pdata[1].hit_indicator, 25);
    me->damage(30, global::PLASMA, 0, bot);
    // Hurt rises by twice the damage: 30 gives 60, and the next 70 adds 140 to reach 200. No
    // update runs in between, so nothing fades.
    EXPECT_EQ(global::local_pdata[0].hurt_indicator, 60);
    me->damage(70, global::PLASMA, 0, bot);
    EXPECT_EQ(global::local_pdata[0].hurt_indicator, 200);
    global::local_pdata[0].hit_indicator = 0;
    second->damage(10, global::PLASMA, 0, second);  // own hit: no tint
    EXPECT_EQ(global::local_pdata[1].hurt_indicator, 20);
    EXPECT_EQ(global::local_pdata[0].hit_indicator, 0);
    EXPECT_EQ(global::local_pdata[1].hit_indicator, 25);  // from before
}

TEST_F(Damage, AWreckBurnsTwoHundredUpdatesThenExplodesIntoDebris) {
    CPlayer* p = flying(3);
    p->vel = CVector(0.1f, 0);
    p->damage(500, global::PLASMA, 0, p);
    ASSERT_EQ(p->destroy_timer, 0);
    for (int i = 0; i < 200; ++i) {
        // Nothing ages the particles in this test, so the count only grows and the difference is
        // what one update added.
        const int flames = count_particles(global::FLAME);
        p->update_player();
        ASSERT_EQ(count_particles(global::FLAME), flames + 1) << "update " << i;
        ASSERT_FALSE(p->waiting_for_spawn);
    }
    // 200 updates at 0.1 each make 20.0.
    EXPECT_NEAR(p->pos.x, 20.0f, 1e-3f);  // the wreck drifts a whole step per update
    const int flames = count_particles(global::FLAME);
    p->update_player();
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_TRUE(p->pos == CVector(-100, -100));
    // The timer is back at zero, ready for the next death.
    EXPECT_EQ(p->destroy_timer, 0);
    // The twenty flames all belong to the explosion. The update that explodes adds no burning
    // flame of its own.
    EXPECT_EQ(count_particles(global::FLAME), flames + 20);
    EXPECT_EQ(count_particles(global::SPARK), 20);
    EXPECT_EQ(count_particles(global::EXPLOSION), 1);
    EXPECT_EQ(count_particles(global::EXP_LIGHT), 1);
    EXPECT_EQ(count_figures(global::DEBRIS), 5);
    for (const CFigure* f : figures) {
        if (f->type != global::DEBRIS) continue;
        EXPECT_EQ(f->layer, 1);
        EXPECT_FALSE(f->col_layers[7]);
        EXPECT_TRUE(f->col_layers[2]);
        EXPECT_EQ(f->props.mass, 10.0f);
        EXPECT_EQ(f->props.inertia, 20.0f);
        EXPECT_EQ(f->props.drag, 0.2f);
        EXPECT_EQ(f->ang_vel, 0.2f);
        EXPECT_NEAR((f->pos - CVector(20.1f, 0)).len(), 2.0f, 0.01f);  // around the wreck, which drifted once more
        EXPECT_GT(f->vel.len(), 0.42f);
        // Drawn in the debris textures' own colours, whatever the ship.
        EXPECT_EQ(f->gfx.colour.r, 1.0f);
        EXPECT_EQ(f->gfx.colour.g, 1.0f);
        EXPECT_EQ(f->gfx.colour.b, 1.0f);
        EXPECT_EQ(f->gfx.colour.a, 1.0f);
    }
    // Waiting: nothing more happens.
    p->update_player();
    EXPECT_EQ(count_figures(global::DEBRIS), 5);

    // A piece flying into a ship bounces off it and leaves it as it was:
    // every machine makes its own pieces at random, and a ship they pushed
    // would fly differently on each.
    CFigure* piece = nullptr;
    for (CFigure* f : figures)
        if (f->type == global::DEBRIS) piece = f;
    ASSERT_NE(piece, nullptr);
    CPlayer* other = flying(0, 1);
    other->pos = CVector(50, 50);
    other->vel = CVector(0, 0);
    other->set_ang_vel(0.0f);
    // The piece starts 2.5 to the left of the ship, and ten steps at 0.45 cover up to 4.5, enough
    // for them to meet within the loop.
    piece->pos = CVector(47.5f, 50);
    piece->vel = CVector(0.45f, 0);
    bool met = false;
    for (int step = 0; step < 10 && !met; ++step) {
        // Contacts are read straight after the physics step and before the piece moves on. The
        // ship gets no update of its own, so only the collision could change its motion.
        CPhysics::update();
        for (const CContact& c : other->contacts) met |= c.one == piece || c.two == piece;
        piece->update(1.0f);
    }
    // Without this, a piece that missed would pass the checks on the untouched ship.
    EXPECT_TRUE(met);
    EXPECT_EQ(other->vel, CVector(0, 0));
    EXPECT_EQ(other->get_ang_vel(), 0.0f);
    EXPECT_LT(piece->vel.x, 0.0f);
}

TEST_F(Damage, AnInstantKillExplodesAtOnceAndLowDetailHasNoDebris) {
    global::options.gfx_settings = global::LOW;
    CPlayer* p = flying(0);
    p->damage(250, global::ROCKET, 0, p);  // 180 health: -70
    ASSERT_EQ(p->destroy_timer, 200);
    // The timer already stands at 200, so one update is enough, where a burning wreck needs 201.
    p->update_player();
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_EQ(count_particles(global::FLAME), 20);  // the explosion's, no burning
    EXPECT_EQ(count_figures(global::DEBRIS), 0);
    EXPECT_EQ(count_particles(global::EXPLOSION), 1);
}

// The camera holds the negated position of what it looks at, so a ship at (10, 10) is centred at
// (-10, -10). The shake falls off with distance: 14 at none, 7 at 35, nothing at 70.
TEST_F(Damage, ExplosionsShakeNearbyViews) {
    CPlayer* p = flying(0);
    p->pos = CVector(10, 10);
    global::local_pdata[0].camera = CVector(-45, -10, -55);  // 35 away
    global::local_pdata[1].camera = CVector(-80, -10, -55);  // 70 away
    // A shake already running shows that a view out of reach keeps its value and is not cleared.
    global::local_pdata[1].camera_shake = 3;
    p->explode();
    EXPECT_EQ(global::local_pdata[0].camera_shake, 7);
    EXPECT_EQ(global::local_pdata[1].camera_shake, 3);
    global::local_pdata[0].camera = CVector(-10, -10, -55);
    p->explode();
    // The stronger shake replaces the 7 left by the first explosion. Adding them would give 21.
    EXPECT_EQ(global::local_pdata[0].camera_shake, 14);
}

// The countdown of 500 starts at the kill and runs while the wreck burns: 201 updates go to
// burning and exploding, the other 299 to waiting. A client does not bring the ship back by
// itself, even after 600.
TEST_F(Damage, TheRespawnCountdownRunsFromTheKill) {
    for (bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "client");
        testkit::WorldTest::clear_world();
        CPlayer* p = flying(0);
        p->damage(500, global::PLASMA, 0, p);
        ASSERT_TRUE(p->destroyed);  // killed on the host
        // The role changes only after the kill, because a client's own hits destroy nobody.
        CNetplay::player_is_host = host;
        // Fire is held throughout, and the ship still returns no sooner than update 500.
        p->attacking_primary = true;
        int respawned_at = 0;
        for (int update = 1; update <= 600 && respawned_at == 0; ++update) {
            p->update_player();
            // Both flags are needed: a burning wreck is destroyed but not yet waiting for a spawn.
            if (!p->waiting_for_spawn && !p->destroyed) respawned_at = update;
        }
        EXPECT_EQ(respawned_at, host ? 500 : 0);
        // The next round's kill needs the host role again.
        CNetplay::player_is_host = true;
    }
}

TEST_F(Damage, ResetsAndTheFirstSpawnAmmunition) {
    auto* p = new CPlayer("P", 1);
    p->network_id = 6;
    // Being in a local slot is what makes reset() take the model from the options: the ship is
    // built as model 1 and comes out as model 3, with that model's 200 health.
    global::local_players[0] = p;
    global::options.model = 3;
    p->score = 4;
    p->message = "x";
    p->counter = 77;
    p->primary.overheat = 900;
    p->primary.reloading = true;
    p->reset(1);
    EXPECT_EQ(p->model, 3);
    EXPECT_EQ(p->health, 200);
    EXPECT_EQ(p->score, 0);
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_TRUE(p->destroyed);
    EXPECT_TRUE(p->first_spawn);
    EXPECT_TRUE(p->pos == CVector(-100, -100));
    EXPECT_EQ(p->counter, 0);
    EXPECT_EQ(p->message, "");
    EXPECT_EQ(p->primary.overheat, 0);
    EXPECT_FALSE(p->primary.reloading);
    EXPECT_EQ(p->triangles.size(), 11u);
    EXPECT_EQ(global::local_pdata[0].camera_follow, 6);

    // The reset parked the ship at (-100, -100). It is moved by hand, since respawn() brings it
    // back wherever it stands.
    p->pos = CVector(5, 5);
    p->respawn();
    EXPECT_FALSE(p->destroyed);
    EXPECT_FALSE(p->waiting_for_spawn);
    // Only the first spawn after a reset hands out the three rounds. The second respawn below
    // leaves the secondary empty.
    EXPECT_EQ(p->secondary.ammo, 3);
    EXPECT_FALSE(p->first_spawn);
    EXPECT_EQ(count_particles(global::SPAWN), 1);
    EXPECT_EQ(count_particles(global::PLASMA_EXP_LIGHT), 1);
    EXPECT_TRUE(p->pos == CVector(5, 5));

    p->damage(500, global::PLASMA, 0, p);
    p->respawn();
    EXPECT_EQ(p->secondary.ammo, 0);
    EXPECT_EQ(p->score, -1);

    // A remote player keeps its model.
    auto* r = new CPlayer("R", 1);
    // This player is in no local slot, so the options' model 3 does not touch it.
    r->reset(1);
    EXPECT_EQ(r->model, 1);
    EXPECT_EQ(r->health, 100);
}

}  // namespace
