// Bots playing whole matches on the shipped levels through the real logic step.
#include <gtest/gtest.h>

#include <string>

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

TEST(SlowBotMatch, FourteenBotsFightOnEveryShippedLevel) {
    for (const std::string& name : matchkit::shipped_levels()) {
        SCOPED_TRACE(name);
        matchkit::MatchRunner m(bot_match(name, 16));
        ASSERT_EQ(m.start(), 0);
        m.set_script(players_wait());
        int reached = 0;
        for (int chunk = 0; chunk < 6; ++chunk) {
            ASSERT_EQ(m.run(1000), "") << "chunk " << chunk;
            for (int s = 2; s < 16; ++s) reached += bot_in(s)->last_waypoint.z >= 0.0f;
        }
        int frags = 0, in_play = 0;
        for (int s = 2; s < 16; ++s) {
            frags += bot_in(s)->score;
            in_play += !bot_in(s)->waiting_for_spawn;
            EXPECT_NE(bot_in(s)->secondary.weapon_type, global::MINES);
        }
        EXPECT_EQ(global::game_state, global::GAME);
        EXPECT_GT(reached, 0);   // the bots patrol
        EXPECT_GT(frags, 0);     // and fight
        EXPECT_GT(in_play, 0);
    }
}

}  // namespace
