// A long match: sixteen ships flying and firing on the largest shipped level
// for 10,000 logic steps, with kills, players leaving and joining on the way.

#include <gtest/gtest.h>

#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

TEST(SlowMatch, SixteenShipsFlyTenThousandStepsOnTheLargestLevel) {
    matchkit::Config c;
    c.level = matchkit::largest_level();
    c.ships = 16;
    c.frag_limit = 100000;  // the match must not end on the way
    matchkit::MatchRunner m(c);
    ASSERT_EQ(m.start(), 0) << c.level;
    m.set_script(matchkit::wander(true, true));
    int flown = 0;
    for (int chunk = 0; chunk < 10; ++chunk) {
        if (chunk > 0) {
            // A kill, and every other chunk a player who leaves and another
            // who takes the slot before the next step.
            m.kill(chunk % 16, (chunk + 5) % 16);
            if (chunk % 2 == 1) {
                const int s = 2 + chunk;
                m.empty_slot(s);
                m.fill_slot(s, "Late " + std::to_string(chunk), chunk % global::ship_models);
            }
        }
        ASSERT_EQ(m.run(1000), "") << "chunk " << chunk;
        for (int s = 0; s < 16; ++s) flown += m.ship(s) != nullptr && !m.ship(s)->waiting_for_spawn;
    }
    EXPECT_EQ(global::game_state, global::GAME);
    EXPECT_EQ(m.steps(), 10000);
    EXPECT_EQ(matchkit::MatchRunner::figure_count(global::PLAYER), 16u);
    EXPECT_GT(flown, 100);  // most ships were in play at most checks
}

}  // namespace
