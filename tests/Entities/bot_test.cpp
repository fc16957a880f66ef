// Bots: skill levels and loadouts, sight lines and motion prediction, and
// the decisions of single steps in small scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Basic/random.hpp"
#include "Entities/bot.hpp"
#include "Netplay/netplay.hpp"
#include "weapon_fixture.hpp"

namespace {

class Bots : public Armed {
protected:
    void SetUp() override {
        Armed::SetUp();
        saved_level = global::bot_level;
        global::level.waypoints.clear();
        global::level.pickups.clear();
        global::level.time_seconds = 0;
        global::level.time_ticks = 1;
    }
    void TearDown() override {
        global::level.waypoints.clear();
        global::level.pickups.clear();
        global::level.time_seconds = 0;
        global::bot_level = saved_level;
        Armed::TearDown();
    }

    // A flying bot of model 0 at skill level l in `slot`, at (x, y) with heading h.
    static CBot* bot(int l, int slot, float x, float y, float h = 0.0f) {
        global::bot_level = l;
        auto* b = new CBot("Bot", 0);
        b->network_id = slot;
        b->update_player();
        b->respawn();
        b->pos = CVector(x, y);
        b->set_ang_pos(h);
        global::players[slot].player = b;
        global::players[slot].active = true;
        global::players[slot].local_bot = true;
        return b;
    }
    // The heading that points a ship at `from` towards `to`.
    static float facing(CVector from, CVector to) {
        const CVector d = to - from;
        float h = std::atan2(d.y, d.x) - 1.57075f;
        if (h < 0.0f) h += 6.2831f;
        return h;
    }
    // One decision, whatever the input cooldown.
    static void decide(CBot* b) {
        b->input_cooldown = 0;
        b->bot_update();
    }

    int saved_level = 1;
};

struct Tuning {
    float accuracy, flying_accuracy;
    int awareness_lag, missmeasure_base;
    float missmeasure_mult;
    bool predict, heat_control, booster, avoid_mines, heal;
    int secondary_retardation, missdirections, secondary_range, cooldown_add;
};

Tuning tuning_of(const CBot& b) {
    return {b.accuracy,     b.flying_accuracy, b.awareness_lag, b.missmeasure_base,      b.missmeasure_mult,
            b.predict,      b.heat_control,    b.booster,       b.avoid_mines,           b.heal,
            b.secondary_retardation, b.missdirections, b.secondary_range, b.cooldown_add};
}

void expect_tuning(const CBot& b, const Tuning& t) {
    const Tuning g = tuning_of(b);
    EXPECT_EQ(g.accuracy, t.accuracy);
    EXPECT_EQ(g.flying_accuracy, t.flying_accuracy);
    EXPECT_EQ(g.awareness_lag, t.awareness_lag);
    EXPECT_EQ(g.missmeasure_base, t.missmeasure_base);
    EXPECT_EQ(g.missmeasure_mult, t.missmeasure_mult);
    EXPECT_EQ(g.predict, t.predict);
    EXPECT_EQ(g.heat_control, t.heat_control);
    EXPECT_EQ(g.booster, t.booster);
    EXPECT_EQ(g.avoid_mines, t.avoid_mines);
    EXPECT_EQ(g.heal, t.heal);
    EXPECT_EQ(g.secondary_retardation, t.secondary_retardation);
    EXPECT_EQ(g.missdirections, t.missdirections);
    EXPECT_EQ(g.secondary_range, t.secondary_range);
    EXPECT_EQ(g.cooldown_add, t.cooldown_add);
}

const Tuning table[4] = {
    {0.6f, 0.2f, 100, 6, 0.5f, false, false, false, false, false, 3, 3, 30, 15},
    {0.3f, 0.1f, 50, 4, 0.3f, true, false, true, true, true, 2, 5, 30, 10},
    {0.2f, 0.1f, 25, 4, 0.2f, true, true, true, true, true, 1, 10, 30, 10},
    {0.1f, 0.1f, 0, 0, 0.0f, true, true, true, true, true, 0, 100, 40, 5},
};

TEST_F(Bots, SkillLevelsTuneEveryField) {
    for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE(l);
        CBot* b = bot(l, 1, 0, 0);
        expect_tuning(*b, table[l]);
        EXPECT_EQ(b->last_waypoint, CVector(0, 0, -1));
        EXPECT_EQ(b->awareness, 0);
        // Levels outside the table change nothing.
        b->set_level(4);
        b->set_level(-1);
        expect_tuning(*b, table[l]);
    }
    // A bot built at an unknown level flies at Medium.
    for (int l : {-1, 4, 99}) expect_tuning(*bot(l, 2, 0, 0), table[1]);
}

TEST_F(Bots, LoadoutsAreDrawnWithoutMines) {
    std::map<int, int> pri, sec;
    const int n = 600;
    for (int i = 0; i < n; ++i) {
        auto* b = new CBot("Bot", 0);
        ++pri[b->primary.weapon_type];
        ++sec[b->secondary.weapon_type];
        EXPECT_EQ(b->secondary.bullet_type, global::weapons_sec[b->secondary.weapon_type].bullet_type);
        figures.remove(b);
        delete b;
    }
    for (int t = 0; t < 4; ++t) EXPECT_NEAR(pri[t], n / 4, 40) << t;
    EXPECT_EQ(sec[global::MINES], 0);
    EXPECT_NEAR(sec[global::RAILGUN], n / 3, 45);
    for (int t : {global::LAUNCHER, global::SHOTGUN, global::REBOUNDER, global::SLING})
        EXPECT_NEAR(sec[t], n / 6, 35) << t;
}

TEST_F(Bots, ResetStartsThePatrolAgainAndKeepsTheWeapons) {
    CBot* b = bot(1, 1, 0, 0);
    b->last_waypoint = CVector(4, 5, 3);
    b->input_cooldown = b->fire_cooldown = b->awareness = 7;
    const int pri = b->primary.weapon_type, sec = b->secondary.weapon_type;
    b->reset(1);
    EXPECT_EQ(b->last_waypoint, CVector(0, 0, -1));
    EXPECT_EQ(b->input_cooldown + b->fire_cooldown + b->awareness, 0);
    EXPECT_TRUE(b->waiting_for_spawn);
    EXPECT_EQ(b->primary.weapon_type, pri);
    EXPECT_EQ(b->secondary.weapon_type, sec);
}

TEST_F(Bots, SightLines) {
    struct Case {
        const char* what;
        CVector target;
        CVector ship;   // another ship, (999, 999) for none
        CVector solid;  // centre of a 2 x 2 solid, (999, 999) for none
        bool clear;
    };
    const CVector none(999, 999);
    const Case cases[] = {
        {"open diagonal", {30, 30}, none, none, true},
        {"ship on a vertical line", {0, 30}, {0, 15}, none, false},
        {"ship 2.9 beside a vertical line", {0, 30}, {2.9f, 15}, none, false},
        {"ship 3.5 beside a vertical line", {0, 30}, {3.5f, 15}, none, true},
        {"ship beyond the target", {0, 30}, {0, 40}, none, true},
        {"ship behind the bot", {0, 30}, {0, -10}, none, false},
        {"ship on a horizontal line", {30, 0}, {15, 1}, none, false},
        {"ship near a slanted line", {30, 30}, {14, 16}, none, false},
        {"solid on a vertical line", {0, 30}, none, {0, 15}, false},
        {"solid behind the bot", {0, 30}, none, {0, -15}, true},
        {"solid on a diagonal", {30, 30}, none, {15, 15}, false},
        {"solid beyond the target", {30, 30}, none, {40, 40}, true},
        {"solid beside the line", {30, 30}, none, {20, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::WorldTest::clear_world();
        clear_slots();
        CBot* b = bot(3, 0, 0, 0);
        if (!(c.ship == none)) ship(1, c.ship.x, c.ship.y);
        if (!(c.solid == none)) wall(c.solid.x, c.solid.y, 1, 1);
        EXPECT_EQ(b->los_clear(c.target), c.clear);
    }
}

TEST_F(Bots, PredictionLeavesTheShipAsItWas) {
    CBot* b = bot(1, 0, 0, 0);
    CPlayer* s = ship(1, 5, 5, 1.0f);
    s->vel = CVector(0.3f, -0.2f);
    s->set_ang_vel(0.02f);
    s->left = true;
    const CVector p = s->pos, v = s->vel;
    const float a = s->get_ang_pos(), w = s->get_ang_vel();
    const CVector ahead = b->pos_pred(s, 40);
    EXPECT_GT((ahead - p).len(), 5.0f);
    EXPECT_EQ(s->pos, p);
    EXPECT_EQ(s->vel, v);
    EXPECT_EQ(s->get_ang_pos(), a);
    EXPECT_EQ(s->get_ang_vel(), w);
    EXPECT_EQ(b->pos_pred(s, 0), p);

    // With the handbrake and no turn, the ship drifts without thrust, its
    // speed capped at 0.6 in the first step.
    s->left = false;
    s->handbrake = true;
    s->vel = CVector(0.0f, 2.0f);
    s->set_ang_vel(0.0f);
    const CVector drift = b->pos_pred(s, 1) - p;
    EXPECT_NEAR(drift.x, 0.0f, 1e-4f);
    EXPECT_NEAR(drift.y, 0.6f, 0.01f);
    EXPECT_LE(drift.y, 0.6f);
}

TEST_F(Bots, MineOnTheCourseTurnsTheBotAway) {
    CBot* b = bot(1, 0, 0, 0);  // heading 0: flying towards +y
    b->vel = CVector(0, 0.4f);
    auto* mine = new CParticle(-2, 12, 1);
    mine->type = global::MINE;
    const CVector p = b->pos, v = b->vel;
    EXPECT_TRUE(b->mine_danger(100));
    // Away from a mine ahead and to the left is a right turn.
    EXPECT_TRUE(b->right);
    EXPECT_FALSE(b->left);
    EXPECT_EQ(b->pos, p);
    EXPECT_EQ(b->vel, v);
    EXPECT_EQ(b->get_ang_pos(), 0.0f);

    // A mine 20 or more away is not looked at.
    mine->pos = CVector(0, 20);
    b->left = b->right = false;
    EXPECT_FALSE(b->mine_danger(100));
    EXPECT_FALSE(b->left || b->right);
    // Nor one the course passes far from.
    mine->pos = CVector(15, -5);
    EXPECT_FALSE(b->mine_danger(100));
    EXPECT_EQ(b->pos, p);
}

TEST_F(Bots, SpinStillToCome) {
    CBot* b = bot(1, 0, 0, 0);
    b->set_ang_vel(0.1f);
    CPhysics::damping = 0.0f;
    float expect = 0.1f, v = 0.1f;
    for (int i = 0; i < 10; ++i) expect += (v *= 0.95f);
    EXPECT_FLOAT_EQ(b->ang_pred(), expect);
    CPhysics::damping = 1.0f;
    EXPECT_FLOAT_EQ(b->ang_pred(), 0.1f);
}

TEST_F(Bots, NearestVisibleShipIsTheTarget) {
    CBot* b = bot(3, 0, 0, 0);
    ship(1, -15, 10);  // nearer, on the left, but behind a solid
    wall(-7.5f, 5, 1, 1);
    ship(2, 25, 0);    // visible, on the right
    ship(3, 0, -45);   // visible, but farther
    decide(b);
    EXPECT_TRUE(b->right);
    EXPECT_FALSE(b->left);
    EXPECT_FALSE(b->attacking_primary);
    EXPECT_EQ(b->input_cooldown, 5);
}

TEST_F(Bots, AimedBotFires) {
    CBot* b = bot(3, 0, 0, 0);
    b->secondary = global::weapons_sec[global::LAUNCHER];
    b->secondary.ammo = 3;
    CPlayer* s = ship(1, 0, 25);
    s->handbrake = true;
    decide(b);
    EXPECT_FALSE(b->left || b->right);
    EXPECT_TRUE(b->attacking_primary);
    EXPECT_TRUE(b->attacking_secondary);
    // Beyond the secondary's range only the primary fires.
    s->pos = CVector(0, 45);
    b->attacking_secondary = false;
    decide(b);
    EXPECT_TRUE(b->attacking_primary);
    EXPECT_FALSE(b->attacking_secondary);
}

// A bot aimed straight at a ship at rest 25 ahead: the decisions of its
// trigger finger for the primary's heat.
TEST_F(Bots, AnAimedBotWatchesItsPrimarysHeat) {
    struct Case {
        int level;
        int weapon;
        int overheat;
        int min_releases, max_releases;  // of 400 decisions
    };
    const Case cases[] = {
        {3, global::MACHINEGUN, 749, 0, 0},      // heat control: fires up to 749
        {3, global::MACHINEGUN, 750, 400, 400},  // and holds from 750
        {1, global::MACHINEGUN, 990, 0, 0},      // no heat control
        {1, global::CHARGER, 199, 0, 0},         // the converger: let go at a random
        {1, global::CHARGER, 999, 400, 400},     // charge from 200 to 999
        {1, global::CHARGER, 600, 150, 250},     // (half of the draws at 600)
        {3, global::CHARGER, 600, 150, 250},
    };
    rng::seed(5);
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", weapon " + std::to_string(c.weapon) + ", heat " +
                     std::to_string(c.overheat));
        clear_world();
        clear_slots();
        CBot* b = bot(c.level, 0, 0, 0);
        b->missmeasure_base = 0;
        b->missmeasure_mult = 0.0f;
        b->awareness = b->awareness_lag;
        b->primary = global::weapons_pri[c.weapon];
        ship(1, 0, 25)->handbrake = true;
        int releases = 0;
        for (int i = 0; i < 400; ++i) {
            b->primary.overheat = c.overheat;
            b->attacking_primary = true;
            decide(b);
            ASSERT_FALSE(b->left || b->right);  // aimed: the trigger alone decides
            releases += b->attacking_primary ? 0 : 1;
        }
        EXPECT_GE(releases, c.min_releases);
        EXPECT_LE(releases, c.max_releases);
    }
}

// With the network up (no connection here) a bot sends its controls when
// they change and once a second, at tick 0, when they do not; a sent input
// is recorded in its input history.
TEST_F(Bots, ABotResendsItsUnchangedControlsOnceASecond) {
    struct NetworkMarkedUp {
        NetworkMarkedUp() { CNetplay::net_up = true; }
        ~NetworkMarkedUp() { CNetplay::net_up = false; }
    } marked_up;
    CBot* b = bot(3, 0, 0, 0);
    ship(1, 0, 25)->handbrake = true;
    const auto sends_at = [&](int tick) {
        global::level.time_ticks = tick;
        const std::size_t before = b->past_states.size();
        decide(b);
        return static_cast<int>(b->past_states.size() - before);
    };
    EXPECT_EQ(sends_at(7), 1);  // starts firing: a change
    EXPECT_EQ(b->input_cooldown, 5);
    EXPECT_EQ(sends_at(8), 0);
    EXPECT_EQ(sends_at(0), 1);  // unchanged, but a new second
    EXPECT_EQ(sends_at(50), 0);
    EXPECT_EQ(sends_at(0), 1);
    // A decision skipped for the input cooldown sends nothing, at tick 0 too.
    global::level.time_ticks = 0;
    b->input_cooldown = 2;
    const std::size_t before = b->past_states.size();
    b->bot_update();
    EXPECT_EQ(b->past_states.size(), before);
    EXPECT_EQ(b->input_cooldown, 1);
}

TEST_F(Bots, AwarenessComesBeforeAiming) {
    CBot* b = bot(0, 0, 0, 0);
    ship(1, 20, 0);
    b->left = true;  // as it last decided
    for (int i = 0; i < 100; ++i) {
        decide(b);
        ASSERT_TRUE(b->left) << i;
        ASSERT_FALSE(b->right) << i;
    }
    EXPECT_EQ(b->awareness, 100);
    decide(b);
    EXPECT_FALSE(b->left);  // now it turns towards the ship on its right
}

TEST_F(Bots, HurtBotSeeksAVisibleStation) {
    auto* station = new CPickup(20, -40, 10, global::HEALTH);
    global::level.pickups.push_back(station);
    // Facing (0, 0) straight ahead; the station lies to the right.
    CBot* medium = bot(1, 0, 0, -40);
    medium->health = 50;
    decide(medium);
    EXPECT_TRUE(medium->right);
    // A bot at full health, or one that does not heal, keeps on patrol.
    medium->health = 100;
    medium->right = false;
    decide(medium);
    EXPECT_FALSE(medium->right);
    global::players[0] = CPlayerWrap();
    CBot* easy = bot(0, 0, 0, -60);
    easy->health = 50;
    decide(easy);
    EXPECT_FALSE(easy->right);
    // A nearly empty station draws a bot only from 6 or nearer.
    medium->health = 50;
    station->spawn_timer = 5;
    decide(medium);
    EXPECT_FALSE(medium->right);
    station->pos = CVector(5, -40);
    decide(medium);
    EXPECT_TRUE(medium->right);
}

TEST_F(Bots, PatrolFollowsTheWaypointsAndWrapsAfter100) {
    global::level.waypoints = {CVector(10, 0, 0), CVector(40, 0, 1), CVector(0, 40, 100)};
    CBot* b = bot(3, 0, 10, 0);
    decide(b);
    EXPECT_EQ(b->last_waypoint, CVector(10, 0, 0));
    b->pos = CVector(40, 0);
    decide(b);
    EXPECT_EQ(b->last_waypoint.z, 1.0f);
    b->pos = CVector(0, 40);
    decide(b);
    EXPECT_EQ(b->last_waypoint.z, 100.0f);
    // Next the order-0 waypoint, not (0, 0): facing it, the bot flies on straight.
    b->set_ang_pos(facing(b->pos, CVector(10, 0)));
    b->left = b->right = true;
    decide(b);
    EXPECT_FALSE(b->left || b->right);
    EXPECT_EQ(b->last_waypoint.z, 100.0f);
    b->set_ang_pos(facing(b->pos, CVector(0, 0)));
    decide(b);
    EXPECT_TRUE(b->left);
}

TEST_F(Bots, WithoutWaypointsTheBotHeadsForTheOrigin) {
    CBot* b = bot(1, 0, 60, 0, facing(CVector(60, 0), CVector(0, 0)));
    b->boost_cooldown = 0;
    decide(b);
    EXPECT_FALSE(b->left || b->right || b->handbrake);
    EXPECT_TRUE(b->forward);  // 50 or more away, facing it: boost
    EXPECT_EQ(b->last_waypoint, CVector(0, 0, -1));
    // Far off course it turns and brakes.
    b->set_ang_pos(facing(b->pos, CVector(120, 0)));
    decide(b);
    EXPECT_TRUE(b->left || b->right);
    EXPECT_TRUE(b->handbrake);
    EXPECT_FALSE(b->forward);
}

TEST_F(Bots, WaitingBotAsksToRespawnAfterFourSeconds) {
    CBot* b = bot(1, 0, 0, 0);
    b->reset(1);
    global::level.time_seconds = 4;
    decide(b);
    EXPECT_FALSE(b->attacking_primary);
    global::level.time_seconds = 5;
    for (int i = 0; i < 50; ++i) {
        decide(b);
        ASSERT_TRUE(b->attacking_primary);
        ASSERT_NE(b->secondary.weapon_type, global::MINES);
    }
}

}  // namespace
