// The logic step on real matches: the order of its steps in each state,
// the frag limit, the ranking, level requests, slots given up and refilled,
// the slow-down after a win and the particle throttle, the local views.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Entities/bullet.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Loops/logic.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using matchkit::MatchRunner;

matchkit::Config ships(int n) {
    matchkit::Config c;
    c.ships = n;
    return c;
}

// A level-owned animated sprite of the top free layer: its counter moves
// exactly on the steps in which the level's layers are animated.
CParticle* layer_probe() {
    auto* p = new CParticle();
    p->set_anim(1, 1000, 1, LOOP);
    // Start from zero so that a test can read the counter directly as the number of animated
    // steps.
    p->gfx.anim_counter = 0;
    global::level.free_highest.push_back(p);
    return p;
}

// Prepares one observable value for each part of the step, runs a single step in the given state
// and checks which values moved. A new runner per case keeps one state's match from leaking into
// the next.
TEST(LogicStep, EachStateRunsItsShareOfTheStep) {
    struct Case {
        const char* name;
        int state;
        bool match_runs;
    };
    const Case cases[] = {
        {"GAME", global::GAME, true},
        {"WINNER", global::WINNER, true},
        {"AWAITING_LEVEL", global::AWAITING_LEVEL, false},
        {"OFF", global::OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRunner m(ships(2));
        ASSERT_EQ(m.start(), 0);
        m.spawn_all();
        CFigure* piece = new_box(40, 40, 1, 1, 0.01f);
        piece->type = global::DEBRIS;
        // The piece gets a known velocity of 0.5 along x, so one step of physics must carry it
        // clearly past 40.1, while a skipped figure pass leaves it at exactly 40.
        piece->set_phy(false, 1.0f, 1.0f, 10.0f, 20.0f, 0.4f, 0.0f);
        piece->vel = CVector(0.5f, 0.0f);
        CParticle* probe = layer_probe();
        global::level.time_seconds = 3;
        // One tick short of a full second: a counted step rolls 3 s 99 over to 4 s 0, so both the
        // tick and the carry into seconds are checked at once.
        global::level.time_ticks = 99;
        global::load_progress = 10;
        // Far left of the window, so that the step only adds the scroller's speed and the jump
        // back at the right edge stays out of it. The expected values give 0.5 a step for this
        // scroller and 1.0 for the small one.
        global::ships_scrollerA.x = -500.0f;
        global::ships_scrollerA.w = 100.0f;
        global::small_scrollerC.x = -500.0f;
        global::message_log.add("line");
        const int timer = global::message_log.messages.front().timer;
        const CVector ship_at = m.ship(1)->pos;
        m.ship(1)->vel = CVector(0.2f, 0.0f);
        // Set last, so that starting the match and spawning above cannot overwrite the state under
        // test.
        global::game_state = c.state;

        m.step();

        // Every state: fade, log, scrollers.
        EXPECT_EQ(global::load_progress, 8);
        EXPECT_EQ(global::message_log.messages.front().timer, timer - 1);
        EXPECT_FLOAT_EQ(global::ships_scrollerA.x, -499.5f);
        EXPECT_FLOAT_EQ(global::small_scrollerC.x, -499.0f);
        // The match part only while a match runs.
        if (c.match_runs) {
            EXPECT_EQ(global::level.time_seconds, 4);
            EXPECT_EQ(global::level.time_ticks, 0);
            EXPECT_GT(piece->pos.x, 40.1f);
            EXPECT_GT(m.ship(1)->pos.x, ship_at.x + 0.1f);
            EXPECT_EQ(global::players_sorted.size(), 2u);
            EXPECT_EQ(probe->gfx.anim_counter, 1);
        } else {
            EXPECT_EQ(global::level.time_seconds, 3);
            EXPECT_EQ(global::level.time_ticks, 99);
            EXPECT_FLOAT_EQ(piece->pos.x, 40.0f);
            EXPECT_FLOAT_EQ(m.ship(1)->pos.x, ship_at.x);
            EXPECT_EQ(probe->gfx.anim_counter, 0);
        }
        // The first step after a win already takes 0.03 off the multiplier; the other states leave
        // it at 1.
        EXPECT_FLOAT_EQ(CPhysics::time_multiplier,
                        c.state == global::WINNER ? 0.97f : 1.0f);
        // The scrollers are globals, so put back default ones; otherwise the positions set here
        // would carry over into later tests.
        global::ships_scrollerA = CInterfaceElem();
        global::small_scrollerC = CInterfaceElem();
    }
}

// The step moves a scroller first and then tests it against the window's right edge. The wide one
// goes from width + 7 to width + 7.5 and jumps back two widths of 30, which is 60; the small one
// goes from width + 0.5 to width + 1.5 and jumps back three widths, which is 90. No match is
// needed for this.
TEST(LogicStep, AScrollerPastTheWindowJumpsBackByItsWidths) {
    MatchRunner m(ships(0));
    global::game_state = global::OFF;
    global::ships_scrollerB.x = static_cast<float>(CDisplay::width()) + 7.0f;
    global::ships_scrollerB.w = 30.0f;
    global::small_scrollerA.x = static_cast<float>(CDisplay::width()) + 0.5f;
    global::small_scrollerA.w = 30.0f;
    m.step();
    EXPECT_FLOAT_EQ(global::ships_scrollerB.x, static_cast<float>(CDisplay::width()) + 7.5f - 60.0f);
    EXPECT_FLOAT_EQ(global::small_scrollerA.x, static_cast<float>(CDisplay::width()) + 1.5f - 90.0f);
    global::ships_scrollerB = CInterfaceElem();
    global::small_scrollerA = CInterfaceElem();
}

// Once every ship has had its step, the host crowns the highest score at or
// over the frag limit, and of equal scores the lower slot, as the ranking
// lists them; the winner line then names the ranking's first. A joined
// instance crowns nobody (the winner comes from the host), and a match that
// has its winner keeps it whatever the scores do afterwards.
TEST(LogicStep, TheHostCrownsTheHighestScoreAtOrOverTheFragLimit) {
    struct Score {
        int slot;
        int score;
    };
    struct Case {
        const char* name;
        bool host;
        int frag_limit;
        std::vector<Score> scores;  // the other slots stay at 0
        int winner;                 // slot, or -1 for none
    };
    const Case cases[] = {
        {"nobody at the limit", true, 10, {{1, 9}, {6, 9}}, -1},
        {"one ship reaching the limit", true, 10, {{1, 4}, {3, 10}, {5, 9}}, 3},
        {"a lowered limit under a low and a high score", true, 1, {{0, 9}, {3, 93}}, 3},
        {"several over a lowered limit", true, 1, {{2, 3}, {4, 1}, {7, 10}, {5, 2}}, 7},
        {"several over the limit, the highest in a low slot", true, 3, {{5, 3}, {3, 4}, {6, 2}}, 3},
        {"equal scores go to the lower slot", true, 10, {{1, 11}, {5, 12}, {2, 12}}, 2},
        {"equal scores all at the limit", true, 10, {{6, 10}, {4, 10}}, 4},
        {"a joined instance crowns nobody", false, 1, {{0, 9}, {3, 93}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchkit::Config config = ships(8);
        config.host = c.host;
        config.frag_limit = c.frag_limit;
        MatchRunner m(config);
        ASSERT_EQ(m.start(), 0);
        // Scores are written straight into the ships, without kills, so several can pass the limit
        // within the same step and the choice between them is put to the test. With 12 in slots 2
        // and 5 and 11 in slot 1, slot 2 must win.
        for (const Score& s : c.scores) m.ship(s.slot)->score = s.score;
        m.step();
        if (c.winner < 0) {
            EXPECT_EQ(global::game_state, global::GAME);
            EXPECT_EQ(global::level.winner, nullptr);
            continue;
        }
        CPlayer* winner = m.ship(c.winner);
        EXPECT_EQ(global::game_state, global::WINNER);
        EXPECT_EQ(global::level.winner, winner)
            << "crowned " << (global::level.winner != nullptr ? global::level.winner->name : "nobody");
        // The checks below assume the right winner; after a wrong one they would only add noise to
        // the failure already reported.
        if (global::level.winner != winner) continue;
        ASSERT_FALSE(global::players_sorted.empty());
        EXPECT_EQ(global::players_sorted.front(), winner);
        // No second winner: a higher score afterwards changes nothing.
        m.ship(c.winner == 7 ? 6 : 7)->score = 127;
        m.step();
        EXPECT_EQ(global::level.winner, winner);
    }
}

TEST(LogicStep, TheRankingPutsHighScoresFirstAndKeepsSlotOrderOnTies) {
    MatchRunner m(ships(6));
    ASSERT_EQ(m.start(), 0);
    // The two 3s come first in slot order (1, 3), then the two 1s (0, 4), then the 0 in slot 5,
    // and the negative score in slot 2 goes last, below zero.
    const int scores[6] = {1, 3, -1, 3, 1, 0};
    for (int s = 0; s < 6; ++s) m.ship(s)->score = scores[s];
    m.step();
    std::vector<int> order;
    for (const CPlayer* p : global::players_sorted) order.push_back(p->network_id);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 4, 5, 2}));
}

// Leaving a slot does not free its ship at once; the next step does, and it must also clear what
// still points to that ship: the winner, its shots and its shadow. The old pointers are kept only
// to compare addresses, since the ships behind them are gone after the step.
TEST(LogicStep, AShipIsFreedWhenItsSlotIsLeftOrGivenToAnother) {
    MatchRunner m(ships(5));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    // A run reports trouble as text, so an empty string means that its steps went through without
    // a problem.
    ASSERT_EQ(m.run(20), "");
    CPlayer* left = m.ship(2);
    CPlayer* replaced = m.ship(4);
    global::level.winner = replaced;
    auto* shot = new CBullet();
    shot->owner = replaced;
    shot->type = global::ROCKET;
    particles.insert(shot);
    auto* other_shot = new CBullet();
    other_shot->owner = m.ship(1);
    other_shot->type = global::ROCKET;
    particles.insert(other_shot);
    // Slot 2 is left; slot 4 is left and refilled before the next step.
    m.empty_slot(2);
    m.empty_slot(4);
    // The newcomer is created while the replaced ship still exists, so the two cannot share an
    // address and the pointer comparisons below stay meaningful.
    CPlayer* newcomer = m.fill_slot(4, "New", 3);
    const std::size_t ships_before = MatchRunner::figure_count(global::PLAYER);
    // Five ships from the start plus the newcomer: the two that lost their slots are still in the
    // list. The step then removes both, which leaves four.
    ASSERT_EQ(ships_before, 6u);
    m.step();
    EXPECT_EQ(MatchRunner::figure_count(global::PLAYER), 4u);
    for (const CFigure* f : figures) {
        EXPECT_NE(f, left);
        EXPECT_NE(f, replaced);
    }
    EXPECT_EQ(global::players[2].player, nullptr);
    EXPECT_EQ(global::players[4].player, newcomer);
    EXPECT_EQ(global::level.winner, nullptr);
    EXPECT_EQ(MatchRunner::particle_count(global::SHADOW), 4u);
    EXPECT_EQ(MatchRunner::particle_count(global::ROCKET), 1u);  // the other ship's shot
    EXPECT_EQ(m.check(), "");
    ASSERT_EQ(m.run(20), "");
}

// A plain figure keeps the kind it starts with (PLAYER) and is no ship: the
// figure pass moves it and leaves it be.
TEST(LogicStep, APlainFigureOfTheFirstKindIsNoShip) {
    MatchRunner m(ships(2));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    float outline[3][2] = {{0, 2}, {2, 0}, {0, 0}};
    auto* plain = new CFigure(30, 30, 3, outline);
    ASSERT_EQ(plain->type, global::PLAYER);
    plain->vel = CVector(0.1f, 0);
    figures.push_back(plain);
    ASSERT_EQ(m.run(5), "");
    EXPECT_NE(std::find(figures.begin(), figures.end(), plain), figures.end());
    EXPECT_GT(plain->pos.x, 30.0f);
    EXPECT_TRUE(global::players[0].active);
    EXPECT_EQ(global::players[1].player, m.ship(1));
}

// The local player's pointer refers to the same ship as slot 0, so it has to be dropped in the
// step that frees the ship. The further run checks that the steps get by without a local ship.
TEST(LogicStep, TheLocalShipsSlotLeavingDropsTheLocalPlayer) {
    MatchRunner m(ships(3));
    ASSERT_EQ(m.start(), 0);
    CPlayer* own = global::local_players[0];
    ASSERT_EQ(own, m.ship(0));
    m.empty_slot(0);
    m.step();
    EXPECT_EQ(global::local_players[0], nullptr);
    EXPECT_EQ(m.run(10), "");
}

// The multiplier loses 0.03 a step: 0.97 after step 1, about -0.02 after step 34, and exactly 0
// from step 35 on. The match clock still counts in step 35 and stands still from step 36. The
// probe records which steps animate the layers.
TEST(LogicStep, AfterAWinTheWorldSlowsToAStandstillAndTheParticlesThrottle) {
    MatchRunner m(ships(4));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    ASSERT_EQ(m.run(10), "");
    CParticle* probe = layer_probe();
    global::level.set_winner(m.ship(1));
    std::vector<int> animated;  // the steps after the win in which layers animated
    int last = probe->gfx.anim_counter;
    for (int k = 1; k <= 40; ++k) {
        // Seconds and ticks are folded into one number, so the comparison also holds when the
        // ticks roll over into a new second.
        const int ticks = global::level.time_seconds * 100 + global::level.time_ticks;
        m.step();
        const int now = global::level.time_seconds * 100 + global::level.time_ticks;
        if (probe->gfx.anim_counter != last) animated.push_back(k);
        last = probe->gfx.anim_counter;
        if (k <= 35) {
            EXPECT_EQ(now, ticks + 1) << "step " << k;
        } else {
            EXPECT_EQ(now, ticks) << "step " << k;
        }
        if (k == 1) {
            EXPECT_FLOAT_EQ(CPhysics::time_multiplier, 0.97f);
        }
        if (k == 34) {
            // Thirty-four float subtractions leave a small rounding error, so the value is
            // compared within a tolerance. The zero that follows is set, not reached by
            // subtraction, and can be compared exactly.
            EXPECT_NEAR(CPhysics::time_multiplier, -0.0199996f, 1e-6f);
        }
        if (k >= 35) {
            EXPECT_EQ(CPhysics::time_multiplier, 0.0f) << "step " << k;
        }
    }
    // Every second step while the multiplier is above one half, then ever
    // more rarely: one step in floor(1/m) + 1.
    EXPECT_EQ(animated, (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 20, 23, 27, 33}));
    EXPECT_EQ(global::game_state, global::WINNER);
}

TEST(LogicStep, LocalViewsFollowTheShipAndCountDownTheFirstSpawn) {
    MatchRunner m(ships(3));
    ASSERT_EQ(m.start(), 0);
    CWindow menu(0, 0, 100, 100, "loadout");
    // The countdown is written into the title of the third button, so the menu needs at least
    // three.
    for (int i = 0; i < 3; ++i) menu.add_button(0, 0, 10, 10, "", -1, 1);
    global::local_pdata[0].weapons_menu = &menu;
    global::local_pdata[0].camera_follow = 7;  // an empty slot
    // Nobody asks to spawn until the countdown has run out.
    const matchkit::Script fly = matchkit::wander();
    bool ask = false;
    // Wraps the wandering script and then overrides its trigger, because a waiting ship asks to
    // spawn by firing. The flag is captured by reference, so setting it later changes what the
    // script does from the next step on.
    m.set_script([&](CPlayer& p, int slot, int step) {
        fly(p, slot, step);
        p.attacking_primary = ask;
    });
    const CVector camera_before = global::local_pdata[0].camera;

    std::vector<std::string> titles;
    for (int second = 0; second < 6; ++second) {
        for (int t = 0; t < 100; ++t) {
            m.step();
            // Sampled in the middle of the second, well away from the step in which the number
            // changes. Six samples cover the five numbers and the final title.
            if (t == 50) titles.push_back(menu.buttons[2]->title);
            if (second == 0 && t == 50) {
                // Waiting, following an empty slot: the camera stays.
                EXPECT_FLOAT_EQ(global::local_pdata[0].camera.x, camera_before.x);
                EXPECT_FLOAT_EQ(global::local_pdata[0].camera.y, camera_before.y);
            }
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Spawn in: 5", "Spawn in: 4", "Spawn in: 3", "Spawn in: 2",
                                                "Spawn in: 1", "Spawn!"}));
    CPlayer* own = global::local_players[0];
    ASSERT_TRUE(own->waiting_for_spawn);
    ask = true;
    // One step lets the ship spawn; the camera is checked after a second one, when the view
    // follows it. The camera holds the negated ship position, and the display's view receives the
    // same value.
    m.step();
    ASSERT_FALSE(own->waiting_for_spawn);
    m.step();
    EXPECT_FLOAT_EQ(global::local_pdata[0].camera.x, -own->pos.x);
    EXPECT_FLOAT_EQ(global::local_pdata[0].camera.y, -own->pos.y);
    EXPECT_FLOAT_EQ(global::local_pdata[0].camera.z, -55.0f);
    EXPECT_FLOAT_EQ(CDisplay::views[0].camera.x, -own->pos.x);
    // The menu is a local of this test, so the global must not keep pointing to it after the test
    // returns.
    global::local_pdata[0].weapons_menu = nullptr;
}

TEST(LogicStep, ShakeIsDroppedAtOnceWhenTheOptionIsOff) {
    MatchRunner m(ships(1));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    global::options.camera_shake = false;
    // A shake in progress with the option off: the step must clear both the remaining count and
    // the offset instead of letting them fade out.
    global::local_pdata[0].camera_shake = 9;
    global::local_pdata[0].camera_off = CVector(1, 2);
    m.step();
    EXPECT_EQ(global::local_pdata[0].camera_shake, 0);
    EXPECT_FLOAT_EQ(global::local_pdata[0].camera_off.len(), 0.0f);

    global::options.camera_shake = true;
    global::local_pdata[0].camera_shake = 9;
    while (global::level.time_ticks % 5 != 4) m.step();
    // The loop stops with the ticks one short of a multiple of five, so this step lands on one,
    // and only there does the shake advance. The offset is sized from the count before it drops:
    // 9/4 + 0.25 = 2.5, while the count goes to 8.
    m.step();  // a shake step
    EXPECT_EQ(global::local_pdata[0].camera_shake, 8);
    EXPECT_NEAR(global::local_pdata[0].camera_off.len(), 9.0f / 4.0f + 0.25f, 0.01f);
}

TEST(LogicStep, SplitScreenLaysTheViewsSideBySide) {
    matchkit::Config c = ships(2);
    c.splitscreen = true;
    MatchRunner m(c);
    ASSERT_EQ(m.start(), 0);
    m.step();
    const int w = CDisplay::width();
    EXPECT_TRUE(CDisplay::views[1].active);
    EXPECT_EQ(CDisplay::views[0].w, w / 2);
    EXPECT_EQ(CDisplay::views[1].x, w / 2);
    // Turned off in the middle of a match: the layout is worked out again in the step, so the
    // second view closes and the first takes the full width without a restart.
    global::splitscreen = false;
    m.step();
    EXPECT_FALSE(CDisplay::views[1].active);
    EXPECT_EQ(CDisplay::views[0].w, w);
}

// Level requests of the network thread, in a folder of our own.
class LevelRequest : public testkit::TempDirTest {
protected:
    // Copies only the prototypes and one level out of the game folder, so a test can add level
    // files, or leave them out, without touching the real ones.
    void SetUp() override {
        testkit::TempDirTest::SetUp();
        const fs::path levels = fs::path(matchkit::game_dir()) / "levels";
        fs::create_directories(dir / "levels");
        fs::copy(levels / "proto", dir / "levels" / "proto", fs::copy_options::recursive);
        fs::copy_file(levels / "arena.lev", dir / "levels" / "arena.lev");
    }
    // Makes a loadable level under another name, which lets a test decide when the requested file
    // turns up.
    void make_level(const std::string& name) {
        fs::copy_file(dir / "levels" / "arena.lev", dir / "levels" / (name + ".lev"));
    }
    matchkit::Config here(int n) {
        matchkit::Config c = ships(n);
        c.dir = dir.string();
        return c;
    }
};

TEST_F(LevelRequest, AJoiningClientEntersTheMatchOnceTheLevelLoads) {
    MatchRunner m(here(0));
    // The second argument tells a joining client (true), which waits in AWAITING_LEVEL until the
    // load succeeds, from a level change during a match (false), which leaves the game state as it
    // is.
    m.request_level("arena", true);
    m.step();
    EXPECT_EQ(global::game_state, global::GAME);
    EXPECT_EQ(global::menu_state, global::TUTORIAL);
    EXPECT_FALSE(global::level.need_resetting);
    EXPECT_FALSE(global::level.spawn.empty());
}

TEST_F(LevelRequest, AFailedLoadIsSaidOnceAndRetriedEveryHundredSteps) {
    MatchRunner m(here(0));
    global::menu_state = global::INFO;
    m.request_level("late", true);
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 250; ++i) {
        // The tries fall on steps 1, 101 and 201. The file appears at step 150, so the first two
        // fail and the third succeeds, which is why the state is expected to change at step 201
        // and no earlier. Both failures together print a single line.
        if (i == 150) make_level("late");  // arrives between the second and third try
        m.step();
        if (i < 201) {
            ASSERT_EQ(global::game_state, global::AWAITING_LEVEL) << "step " << i;
            ASSERT_EQ(global::menu_state, global::INFO) << "step " << i;
        } else {
            ASSERT_EQ(global::game_state, global::GAME) << "step " << i;
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Could not load map: late\n");
    EXPECT_EQ(global::menu_state, global::TUTORIAL);
    EXPECT_EQ(global::level.name, "late");
}

TEST_F(LevelRequest, AFailedLevelChangeLeavesTheRunningMatchAlone) {
    MatchRunner m(here(4));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    m.ship(2)->score = 3;
    const CLevel& level = global::level;
    const std::size_t solids = MatchRunner::figure_count(global::MAP);
    const std::size_t floors = level.floors.size(), walls = level.walls.size(), low = level.low_walls.size();
    // A copy of the pointers, not a reference: comparing it afterwards shows that the same pickup
    // objects are still in place, not just as many of them.
    const std::vector<CPickup*> pickups = level.pickups;
    ASSERT_GT(solids, 0u);
    ASSERT_GT(floors, 0u);
    ASSERT_EQ(pickups.size(), 4u);
    m.request_level("missing", false);
    testing::internal::CaptureStdout();
    const std::string problem = m.run(150);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(problem, "");
    EXPECT_EQ(global::game_state, global::GAME);
    EXPECT_EQ(m.ship(2)->score, 3);
    // All 150 steps counted on the match clock, 100 ticks to the second, so the failed load
    // neither stopped nor reset it.
    EXPECT_EQ(global::level.time_seconds, 1);
    EXPECT_EQ(global::level.time_ticks, 50);
    // The request stays pending after a failed load, which is what lets a later step try again.
    EXPECT_TRUE(global::level.need_resetting);
    // The walls, tiles and pickups of the level in play are all still there.
    EXPECT_EQ(MatchRunner::figure_count(global::MAP), solids);
    EXPECT_EQ(level.floors.size(), floors);
    EXPECT_EQ(level.walls.size(), walls);
    EXPECT_EQ(level.low_walls.size(), low);
    EXPECT_NE(level.below_mesh, nullptr);
    EXPECT_EQ(level.pickups, pickups);
    EXPECT_EQ(MatchRunner::particle_count(global::PICKUP), 4u);
    EXPECT_FALSE(level.spawn.empty());
}

TEST(LogicStep, AQuitRequestEndsTheMatchAtTheNextStep) {
    MatchRunner m(ships(4));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    ASSERT_EQ(m.run(10), "");
    // The flag alone changes nothing; the step that sees it tears the match down, emptying the
    // figures and particles and releasing the player slots.
    global::level.need_quit = true;
    m.step();
    EXPECT_TRUE(figures.empty());
    EXPECT_TRUE(particles.empty());
    EXPECT_FALSE(global::players[0].active);
}

// --- Scenarios on a running match ------------------------------------------------------

TEST(MatchScenario, AKilledShipBurnsExplodesAndRespawns) {
    MatchRunner m(ships(4));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    ASSERT_EQ(m.run(10), "");
    // Slot 2 is the victim and slot 1 gets the point. The wreck has 210 steps to burn out and turn
    // into a waiting ship, and a further 300 to come back undamaged.
    m.kill(2, 1);
    EXPECT_TRUE(m.ship(2)->destroyed);
    EXPECT_EQ(m.ship(1)->score, 1);
    ASSERT_EQ(m.run(210), "");
    EXPECT_TRUE(m.ship(2)->waiting_for_spawn);
    ASSERT_EQ(m.run(300), "");
    EXPECT_FALSE(m.ship(2)->waiting_for_spawn);
    EXPECT_FALSE(m.ship(2)->destroyed);
}

TEST(MatchScenario, ALevelWithoutSpawnPointsSpawnsAtItsCentre) {
    MatchRunner m(ships(3));
    ASSERT_EQ(m.start(), 0);
    m.remove_spawn_points();
    // Captured only to keep the spawn's output out of the test log; its text is not checked.
    testing::internal::CaptureStdout();
    m.spawn(2);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(m.ship(2)->pos.x, global::level.width / 2.0f);
    EXPECT_FLOAT_EQ(m.ship(2)->pos.y, global::level.height / 2.0f);
    EXPECT_EQ(m.run(100), "");
}

TEST(MatchScenario, AFailedLevelLoadStartsNothing) {
    matchkit::Config c = ships(4);
    c.level = "no_such_level";
    MatchRunner m(c);
    EXPECT_EQ(m.start(), -1);
    EXPECT_TRUE(figures.empty());
    EXPECT_EQ(global::local_players[0], nullptr);
}

// A rewind puts the ship back by the given number of steps, runs the callback there and then
// brings the ship to the present again. At age 0 the callback must see the current position, and
// the stored history must neither grow nor shrink.
TEST(MatchScenario, ARewindOfAgeZeroActsOnTheShipAsItIsNow) {
    MatchRunner m(ships(2));
    ASSERT_EQ(m.start(), 0);
    m.spawn_all();
    ASSERT_EQ(m.run(30), "");
    CPlayer* p = m.ship(1);
    const CVector now = p->pos;
    const std::size_t kept = global::players[1].past_positions.size();
    CVector seen;
    m.rewind(1, 0, [&] { seen = p->pos; });
    EXPECT_FLOAT_EQ(seen.x, now.x);
    EXPECT_FLOAT_EQ(p->pos.x, now.x);
    EXPECT_FLOAT_EQ(p->pos.y, now.y);
    EXPECT_EQ(global::players[1].past_positions.size(), kept);
    m.rewind(1, 10, [&] { seen = p->pos; });
    // The history has its newest entry in front: age 1 is index 0, so age 10 is index 9.
    EXPECT_FLOAT_EQ(seen.x, global::players[1].past_positions[9].pos.x);
}

TEST(MatchScenario, RunsAreRepeatable) {
    auto run_once = [] {
        MatchRunner m(ships(6));
        // The lambda returns a value, so the fatal ASSERT macros, which return without one, cannot
        // be used here.
        EXPECT_EQ(m.start(), 0);
        EXPECT_EQ(m.run(400), "");
        std::vector<float> xs;
        for (int s = 0; s < 6; ++s) xs.push_back(m.ship(s)->pos.x);
        return xs;
    };
    const std::vector<float> a = run_once();
    // Positions are compared exactly, since equal inputs must give equal floats. The first runner
    // is destroyed before the second starts, so this also fails if anything that affects the
    // flight survives from one match to the next.
    EXPECT_EQ(a, run_once());
}

// A ship flown alone under steady controls, then rewound 30 steps and
// replayed to the present, must end exactly where the live steps left it:
// the host's copy of a remote ship is mostly such replays while its owner
// flies it live, so any difference parts the two copies.
TEST(MatchScenario, AShipAloneReplaysToExactlyWhereItsLiveStepsLeftIt) {
    struct Case {
        const char* what;
        bool left, right, handbrake;
        CVector offset, vel;  // from the level's centre
        float heading;
        int steps;
        bool grinds;  // touches a wall in the last 30 steps
    };
    const Case cases[] = {
        {"thrusting through a turn", true, false, false, CVector(-40, -30), CVector(0.3f, 0.1f), 0.4f, 60, false},
        {"braking in a spin", false, true, true, CVector(-40, -30), CVector(-0.6f, 0.2f), 2.0f, 60, false},
        {"thrusting along a wall", false, false, false, CVector(0, 0), CVector(0, 0), 0.0f, 240, true},
    };
    constexpr int age = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchRunner m(ships(1));
        ASSERT_EQ(m.start(), 0);
        m.spawn_all();
        CPlayer* p = m.ship(0);
        // Placed after spawning, because the spawn chooses a position of its own and would
        // overwrite this one.
        p->pos = CVector(global::level.width / 2.0f, global::level.height / 2.0f) + c.offset;
        p->vel = c.vel;
        p->set_ang_pos(c.heading);
        // The controls are the same in all steps, so the replay runs on the same input as the live
        // flight, and no shots are fired that could disturb it.
        m.set_script([&](CPlayer& s, int, int) {
            s.left = c.left;
            s.right = c.right;
            s.handbrake = c.handbrake;
            s.forward = false;
            s.attacking_primary = s.attacking_secondary = false;
        });
        int touching = 0;
        for (int k = 0; k < c.steps; ++k) {
            m.step();
            // Only the steps that will be replayed count: of 240 steps, those with k from 210 to
            // 239. A wall touched earlier would not put contact handling into the replay.
            if (k >= c.steps - age && !p->contacts.empty()) ++touching;
        }
        EXPECT_EQ(touching > 0, c.grinds) << touching << " steps touching";
        const CVector pos = p->pos, vel = p->vel;
        const float ang = p->get_ang_pos(), spin = p->get_ang_vel();
        CVector then;
        m.rewind(0, age, [&] { then = p->pos; });
        ASSERT_GT((then - pos).len(), 5.0f);  // the rewind went back
        // Exact equality on purpose, for position, velocity, heading and spin alike: a difference
        // in the last bit would pass a tolerant check and still grow over repeated replays.
        EXPECT_EQ(p->pos.x, pos.x);
        EXPECT_EQ(p->pos.y, pos.y);
        EXPECT_EQ(p->vel.x, vel.x);
        EXPECT_EQ(p->vel.y, vel.y);
        EXPECT_EQ(p->get_ang_pos(), ang);
        EXPECT_EQ(p->get_ang_vel(), spin);
    }
}

}  // namespace
