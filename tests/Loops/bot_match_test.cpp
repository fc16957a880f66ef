// Bots playing whole matches on the shipped levels through the real logic step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Entities/bot.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

// The players who are not bots only ask to respawn; the bots fly themselves.
matchkit::Script players_wait() {
    return [](CPlayer& ship, int slot, int /*step*/) {
        if (global::players[slot].local_bot) return;
        ship.left = ship.right = ship.attacking_secondary = ship.forward = false;
        ship.handbrake = true;
        ship.attacking_primary = ship.waiting_for_spawn;
    };
}

matchkit::Config bot_match(const std::string& level, int ships, unsigned seed = 0) {
    matchkit::Config c;
    c.level = level;
    c.ships = ships;
    c.local_bots = true;  // every slot from 2 on
    c.seed = seed;
    c.frag_limit = 100000;  // the match must not end on the way
    return c;
}

CBot* bot_in(int slot) { return static_cast<CBot*>(global::players[slot].player); }

// Fourteen bots fight on every level, and they patrol between fights: on
// one level or another a bot reaches a waypoint (on a small open level they
// may see a foe all the time, and whether one patrols there in a minute
// depends on the match).
TEST(SlowBotMatch, FourteenBotsFightOnEveryShippedLevel) {
    int reached = 0;
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner m(bot_match(name, 16));
        ASSERT_EQ(m.start(), 0);
        m.set_script(players_wait());
        for (int chunk = 0; chunk < 60; ++chunk) {
            ASSERT_EQ(m.run(100), "") << "chunk " << chunk;
            for (int s = 2; s < 16; ++s) reached += bot_in(s)->last_waypoint.z >= 0.0f;
        }
        int frags = 0, in_play = 0;
        for (int s = 2; s < 16; ++s) {
            frags += bot_in(s)->score;
            in_play += !bot_in(s)->waiting_for_spawn;
            EXPECT_NE(bot_in(s)->secondary.weapon_type, global::MINES);
        }
        EXPECT_EQ(global::game_state, global::GAME);
        EXPECT_GT(frags, 0);  // the bots fight
        EXPECT_GT(in_play, 0);
    }
    EXPECT_GT(reached, 0);  // and patrol
}

// What a player relies on: fourteen bots on their own fight a match to its
// winner in reasonable time, and more than one of them scores. The bound is
// about twice the longest of today's runs (3,800 to 8,150 steps over four
// seeds on the shipped levels).
TEST(BotMatch, FourteenBotsFightToTheWinnerOnEveryShippedLevel) {
    constexpr int frag_limit = 3;
    constexpr int max_steps = 16000;
    const std::vector<std::string> levels = matchkit::shipped_levels();
    ASSERT_GE(levels.size(), 3u);
    for (const std::string& name : levels) {
        SCOPED_TRACE(name);
        matchkit::Config c = bot_match(name, 16);
        c.frag_limit = frag_limit;
        matchkit::MatchRunner m(c);
        ASSERT_EQ(m.start(), 0);
        m.set_script(players_wait());
        while (global::game_state == global::GAME && m.steps() < max_steps) ASSERT_EQ(m.run(50), "");
        ASSERT_EQ(global::game_state, global::WINNER) << "no winner after " << m.steps() << " steps";
        ASSERT_NE(global::level.winner, nullptr);
        EXPECT_EQ(global::level.winner->score, frag_limit);
        int scorers = 0;
        for (int s = 2; s < 16; ++s) scorers += bot_in(s)->score > 0 ? 1 : 0;
        EXPECT_GE(scorers, 3) << "after " << m.steps() << " steps";
        // The two players who only wait scored nothing.
        EXPECT_EQ(m.ship(0)->score, 0);
        EXPECT_EQ(m.ship(1)->score, 0);
    }
}

}  // namespace
