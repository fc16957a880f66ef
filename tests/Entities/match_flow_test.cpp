// The match on a level: spawn points, reset and restart, the winner, quit.

#include <gtest/gtest.h>

#include <set>

#include "Basic/random.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "player_fixture.hpp"

namespace {

// Fixture for tests that work on the one global level and the global player slots. Each test
// starts with a level of 100 by 80 named "flow" and no spawn points, so its centre is (50, 40).
// Tests then add their own spawn points and fill slots with in_slot. State set here outlives a
// test, so TearDown has to undo it.
class MatchFlow : public ShipWorld {
protected:
    void SetUp() override {
        ShipWorld::SetUp();
        level().width = 100.0f;
        level().height = 80.0f;
        level().name = "flow";
        level().spawn.clear();
    }
    void TearDown() override {
        // Assigning a default wrapper clears the ship pointer, the active flag and the rest of the
        // slot in one go. It runs before the base class teardown, so the slots no longer refer to
        // ships by then.
        for (CPlayerWrap& s : global::players) s = CPlayerWrap();
        level().spawn.clear();
        level().name.clear();
        level().winner = nullptr;
        global::players_sorted.clear();
        global::splitscreen = false;
        ShipWorld::TearDown();
    }
    static CLevel& level() { return global::level; }
    // Puts a new ship straight into slot s, with network_id equal to the slot index, bypassing the
    // normal joining path. The slot holds a raw pointer, and nothing in this helper frees it.
    static CPlayer* in_slot(int s, int model = 1) {
        auto* p = new CPlayer("P" + std::to_string(s), model);
        p->network_id = s;
        p->reset(1);
        global::players[s].player = p;
        global::players[s].active = true;
        return p;
    }
};

TEST_F(MatchFlow, OneSpawnPointIsUsedEvenWhenTaken) {
    level().spawn = {CVector(10, 20, 0)};
    CPlayer* sitter = in_slot(0);
    sitter->pos = CVector(10, 20);
    sitter->waiting_for_spawn = false;
    CPlayer* p = in_slot(1);
    // With one point the outcome must not depend on the random draw, so several seeds have to give
    // the same place.
    for (int seed = 0; seed < 5; ++seed) {
        rng::seed(seed);
        level().respawn_player(p);
        EXPECT_FLOAT_EQ(p->pos.x, 10.0f);
        EXPECT_FLOAT_EQ(p->pos.y, 20.0f);
    }
}

// The limit is exclusive. With the sitter at x = 12.9, 2.9 from the first point, only x = 50 may
// turn up; at x = 13, exactly 3 away, both points may.
TEST_F(MatchFlow, ATakenSpawnPointIsPassedOverAndThreeUnitsAwayIsFree) {
    level().spawn = {CVector(10, 20, 0), CVector(50, 50, 0)};
    CPlayer* sitter = in_slot(0);
    CPlayer* p = in_slot(1);
    struct Case {
        float distance;
        std::set<float> xs;  // spawn x seen over the seeds
    };
    const Case cases[] = {{2.9f, {50.0f}}, {3.0f, {10.0f, 50.0f}}};
    for (const Case& c : cases) {
        sitter->pos = CVector(10.0f + c.distance, 20.0f);
        std::set<float> seen;
        // One draw can show only one point, so results are gathered over 20 seeds. Fixed seeds
        // make the set the same on each run.
        for (int seed = 0; seed < 20; ++seed) {
            rng::seed(seed);
            // Without this the ship would start each round on the point it was given in the round
            // before.
            p->pos = CVector(-100, -100);  // parked, as while waiting
            level().respawn_player(p);
            seen.insert(p->pos.x);
        }
        // Comparing whole sets fails both when a taken point is used and when a free one never
        // comes up.
        EXPECT_EQ(seen, c.xs) << "ship " << c.distance << " from the first point";
    }
}

TEST_F(MatchFlow, InactiveSlotsDoNotTakeSpawnPoints) {
    level().spawn = {CVector(10, 20, 0), CVector(50, 50, 0)};
    CPlayer* gone = in_slot(0);
    gone->pos = CVector(10, 20);
    // The ship stays in its slot and on the first point; only the flag changes. The active ship in
    // slot 2 holds the other point, so x = 10 is the one right answer for each seed.
    global::players[0].active = false;
    CPlayer* sitter = in_slot(2);
    sitter->pos = CVector(50, 50);
    CPlayer* p = in_slot(1);
    for (int seed = 0; seed < 10; ++seed) {
        rng::seed(seed);
        p->pos = CVector(-100, -100);
        level().respawn_player(p);
        EXPECT_FLOAT_EQ(p->pos.x, 10.0f);
    }
}

TEST_F(MatchFlow, SpawnTurnsTheShipToThePointsHeadingAndRespawnsIt) {
    // The third component of a spawn point is a heading in degrees, not a height, which is why
    // pos.z must still be 0.5 afterwards.
    level().spawn = {CVector(30, 40, 90)};
    CPlayer* p = in_slot(3);
    p->health = 1;
    p->pos.z = 0.5f;
    level().respawn_player(p);
    // 90 * 3.1415 / 180 = 1.57075. The float comparison is tight enough that a more exact half pi,
    // 1.570796, would fail here.
    EXPECT_FLOAT_EQ(p->get_ang_pos(), 1.57075f);
    EXPECT_FLOAT_EQ(p->pos.z, 0.5f);
    // Index 1 matches the default model of in_slot.
    EXPECT_EQ(p->health, global::ships[1].armor);
    EXPECT_FALSE(p->destroyed);
    EXPECT_EQ(count_particles(global::SPAWN), 1);
}

TEST_F(MatchFlow, WithoutSpawnPointsShipsSpawnAtTheCentreAndItIsSaidOnce) {
    CPlayer* p = in_slot(0);
    // A heading other than zero, so that the 0 expected below must come from the respawn.
    p->set_ang_pos(2.0f);
    // The capture spans both respawns, and the whole output is compared, so a second notice or any
    // other print would fail the test.
    testing::internal::CaptureStdout();
    level().respawn_player(p);
    level().respawn_player(p);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(p->pos.x, 50.0f);
    EXPECT_FLOAT_EQ(p->pos.y, 40.0f);
    EXPECT_FLOAT_EQ(p->get_ang_pos(), 0.0f);
    EXPECT_FALSE(p->destroyed);
    EXPECT_EQ(out, "Level 'flow' has no spawn points: ships spawn at its centre\n");
}

TEST_F(MatchFlow, ResetClearsTheMatchButKeepsShipsPickupsAndSolids) {
    CPlayer* p = in_slot(2);
    p->score = 4;
    p->waiting_for_spawn = false;
    // The two pickups show where reset draws the line: visibility and counter are restored, while
    // a running spawn_timer keeps its value.
    auto* box = new CPickup(10, 10, 20, global::AMMO);
    box->visible = false;
    box->counter = 7;
    auto* station = new CPickup(20, 10, 30, global::HEALTH);
    station->spawn_timer = 1234;
    auto* smoke = new CParticle(1, 1, 1);
    smoke->type = global::SMOKE;
    auto* rocket = new CParticle(2, 2, 1);
    rocket->type = global::ROCKET;
    CFigure* piece = new_box(5, 5, 1, 1, 0.01f);
    piece->type = global::DEBRIS;
    const float pts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    auto* solid = new CFigure(30, 30, 3, pts);
    solid->type = global::MAP;
    figures.push_back(solid);
    // Each field gets a value other than its reset value; otherwise the zero checks below would
    // pass even if reset skipped it.
    for (auto& view : global::local_pdata) {
        view.camera_shake = 5;
        view.camera_off = CVector(1, 1);
        view.hit_indicator = 3;
        view.hurt_indicator = 30;
        view.primary_selected = 2;
        view.secondary_selected = 4;
    }
    CPhysics::time_multiplier = 0.3f;
    global::particle_update_cooldown = 6;
    level().winner = p;
    global::players_sorted = {p};

    level().reset();

    EXPECT_EQ(p->score, 0);
    EXPECT_TRUE(p->waiting_for_spawn);
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(box->counter, 0);
    EXPECT_EQ(station->spawn_timer, 1234);
    EXPECT_EQ(count_particles(global::SMOKE), 0);
    EXPECT_EQ(count_particles(global::ROCKET), 0);
    EXPECT_EQ(count_particles(global::PICKUP), 2);
    // One ship accounts for one PLAYER, one SHADOW and one OUTLINE particle, so these counts show
    // that its parts survive while smoke and rockets go.
    EXPECT_EQ(count_particles(global::PLAYER), 1);
    EXPECT_EQ(count_particles(global::SHADOW), 1);
    EXPECT_EQ(count_particles(global::OUTLINE), 1);
    EXPECT_EQ(count_figures(global::DEBRIS), 0);
    EXPECT_EQ(count_figures(global::MAP), 1);
    EXPECT_EQ(count_figures(global::PLAYER), 1);
    for (const auto& view : global::local_pdata) {
        // The camera holds the negated level centre: -100 / 2 = -50 and -80 / 2 = -40.
        EXPECT_FLOAT_EQ(view.camera.x, -50.0f);
        EXPECT_FLOAT_EQ(view.camera.y, -40.0f);
        EXPECT_FLOAT_EQ(view.camera.z, -55.0f);
        EXPECT_EQ(view.camera_shake, 0);
        EXPECT_FLOAT_EQ(view.camera_off.len(), 0.0f);
        EXPECT_EQ(view.hit_indicator, 0);
        EXPECT_EQ(view.hurt_indicator, 0);
        EXPECT_EQ(view.primary_selected, 0);
        EXPECT_EQ(view.secondary_selected, 0);
    }
    EXPECT_FLOAT_EQ(CPhysics::time_multiplier, 1.0f);
    EXPECT_EQ(global::particle_update_cooldown, 0);
    EXPECT_EQ(level().winner, nullptr);
    EXPECT_TRUE(global::players_sorted.empty());
}

TEST_F(MatchFlow, RestartZeroesTheClockAndAsksTheLoopToDropItsBacklog) {
    level().time_seconds = 300;
    level().time_ticks = 42;
    // Cleared first, so that finding it true proves these calls raised it. It is lowered again at
    // the end because TearDown does not touch it.
    global::reset_seconds = false;
    level().reset();
    level().reset_time();
    EXPECT_EQ(level().time_seconds, 0);
    EXPECT_EQ(level().time_ticks, 0);
    EXPECT_TRUE(global::reset_seconds);
    global::reset_seconds = false;
}

TEST_F(MatchFlow, SetCreatesTheLocalPlayers) {
    for (bool split : {false, true}) {
        // Dropping the local players of the pass before keeps the null and non-null checks about
        // this call of set alone.
        clear_locals();
        global::splitscreen = split;
        global::options.name = "Ace";
        global::options.model = 5;
        level().set();
        ASSERT_NE(global::local_players[0], nullptr);
        EXPECT_EQ(global::local_players[0]->name, "Ace");
        EXPECT_EQ(global::local_players[0]->model, 5);
        if (split) {
            ASSERT_NE(global::local_players[1], nullptr);
            // The second player takes a fixed name and model, not those in the options.
            EXPECT_EQ(global::local_players[1]->name, "Split");
            EXPECT_EQ(global::local_players[1]->model, 2);
        } else {
            EXPECT_EQ(global::local_players[1], nullptr);
        }
        // The second view gets its camera even without split screen.
        EXPECT_FLOAT_EQ(global::local_pdata[1].camera.z, -55.0f);
        EXPECT_TRUE(global::reset_seconds);
        clear_world();
    }
    global::reset_seconds = false;
}

TEST_F(MatchFlow, SetWinnerEndsTheMatch) {
    CPlayer* a = in_slot(0);
    in_slot(1);
    level().set_winner(a);
    EXPECT_EQ(global::game_state, global::WINNER);
    EXPECT_EQ(level().winner, a);
}

// Uses no fixture: MatchRunner starts a real match, which is run, given a kill and a winner, and
// then quit.
TEST(MatchQuit, LeavesNoShipNoBodyNoSlotButKeepsTheTiles) {
    matchkit::Config config;
    config.ships = 6;
    config.splitscreen = true;
    config.local_bots = true;
    matchkit::MatchRunner m(config);
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    ASSERT_EQ(m.run(50), "");
    m.kill(3, 4);
    global::level.winner = m.ship(4);
    global::level.need_quit = true;
    // Counted before quit for the comparison at the end. Requiring more than zero keeps that
    // comparison from passing as 0 == 0.
    const std::size_t tiles = global::level.floors.size() + global::level.walls.size();
    ASSERT_GT(tiles, 0u);

    global::level.quit();

    // Goes through the whole slot array, including slots beyond the six ships asked for.
    for (const CPlayerWrap& slot : global::players) {
        EXPECT_FALSE(slot.active);
        EXPECT_EQ(slot.player, nullptr);
        EXPECT_FALSE(slot.local_bot);
        EXPECT_TRUE(slot.past_positions.empty());
    }
    EXPECT_TRUE(figures.empty());
    EXPECT_TRUE(particles.empty());
    EXPECT_EQ(global::local_players[0], nullptr);
    EXPECT_EQ(global::local_players[1], nullptr);
    EXPECT_FALSE(global::level.need_quit);
    EXPECT_EQ(global::level.winner, nullptr);
    EXPECT_TRUE(global::players_sorted.empty());
    EXPECT_TRUE(global::level.spawn.empty());
    EXPECT_TRUE(global::level.pickups.empty());
    EXPECT_EQ(global::level.floors.size() + global::level.walls.size(), tiles);
}

}  // namespace
