// The program-wide state before start-up.
#include <gtest/gtest.h>

#include "global.hpp"

namespace {

// Pins the program-wide state as it stands before start-up: the numbers behind the enumerators,
// the initial values of the globals, and the order in which queued network actions come out. The
// tests work directly on the process-wide globals with no fixture to reset them, so the check of
// initial values holds only while nothing earlier in the same process has changed them.
TEST(GlobalState, EnumerationsHoldTheirNumbers) {
    using namespace global;
    EXPECT_EQ(SPLASH, 18);
    EXPECT_EQ(OFF, 8);
    EXPECT_EQ(B_UNCLICK, 4);
    EXPECT_EQ(KICKED, 4);
    EXPECT_EQ(SPECIAL_MOVE, 8);
    EXPECT_EQ(SLING, 5);
    EXPECT_EQ(CHARGER, 3);
    // Every kind the ships, projectiles and pickups are known by.
    const int kinds[][2] = {{MAP, 5},       {FLAME, 10},     {DEBRIS, 11},     {ROCKET, 14},
                            {PICKUP, 16},   {HITSCAN, 17},   {SHADOW, 22},     {PLASMA, 24},
                            {SPARK, 30},    {YELLOW_LIGHT, 32}, {CONCRETE, 33}, {MINE, 37},
                            {GOO, 40},      {LASER, 44},     {BOOST_ANIM, 48}, {DISC, 51},
                            {INDICATOR_1, 53}, {OUTLINE, 57}, {SMALL_SPARK, 59}, {POSITRON, 63},
                            {NEGATRON, 64}, {SLING_EXPLOSION, 65}, {POSITRON_LIGHT, 66}};
    for (const auto& k : kinds) EXPECT_EQ(k[0], k[1]);
    // One past the highest kind listed, POSITRON_LIGHT at 66.
    EXPECT_EQ(type_count, 67);
}

TEST(GlobalState, InitialValues) {
    EXPECT_EQ(global::running, 1);
    EXPECT_EQ(global::game_state, global::OFF);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    EXPECT_EQ(global::info_state, global::NO_INFO);
    EXPECT_TRUE(global::show_hud);
    EXPECT_EQ(global::frag_limit, 10);
    for (CWindow* w : global::windows) EXPECT_EQ(w, nullptr);
    EXPECT_EQ(global::message_log.x, 10.0f);
    EXPECT_EQ(global::message_log.w, 500.0f);
    EXPECT_EQ(global::message_log.h, 210.0f);
    EXPECT_EQ(global::message_log.max_fadeout, 600);
    EXPECT_EQ(global::message_log.spacing, 20);
    EXPECT_EQ(global::options.model, 2);
    EXPECT_EQ(global::options.name, "Player");
    for (const CPlayerWrap& slot : global::players) {
        EXPECT_FALSE(slot.active);
        EXPECT_EQ(slot.player, nullptr);
        EXPECT_EQ(slot.ping, 0);
    }
    EXPECT_TRUE(global::incoming_actions.empty());
    EXPECT_EQ(global::local_players[0], nullptr);
    EXPECT_EQ(global::local_pdata[1].camera_follow, 0);
}

// Seconds decide first and ticks break ties: -1.50, 2.99, 3.2, 3.10 come out as d, b, c, a.
TEST(GlobalState, IncomingActionsYieldTheEarliestStampFirst) {
    CNetworkAction a, b, c, d;
    a.seconds = 3;
    a.ticks = 10;
    b.seconds = 2;
    b.ticks = 99;
    c.seconds = 3;
    c.ticks = 2;
    d.seconds = -1;  // a signed stamp sorts before zero
    d.ticks = 50;
    // The queue holds the addresses of these locals, so the four pops below must empty it before
    // they go out of scope.
    for (CNetworkAction* p : {&a, &b, &c, &d}) global::incoming_actions.push(p);
    const CNetworkAction* order[] = {&d, &b, &c, &a};
    for (const CNetworkAction* want : order) {
        // ASSERT ends the test here, so top() and pop() are not reached on an empty queue.
        ASSERT_FALSE(global::incoming_actions.empty());
        EXPECT_EQ(global::incoming_actions.top(), want);
        global::incoming_actions.pop();
    }
}

}  // namespace
