// The Rebounder's sight: which weapons and views get one, the dotted line in
// the open, its bright runner, and the path off a slanted solid.
#include <gtest/gtest.h>

#include "weapon_fixture.hpp"

namespace {

class Sights : public Armed {
protected:
    static std::vector<CParticle*> dots(int kind = global::INDICATOR_0) {
        std::vector<CParticle*> out;
        for (CParticle* p : particles)
            if (p->type == kind) out.push_back(p);
        return out;
    }
};

TEST_F(Sights, OnlyALoadedRebounderOfALocalViewDrawsDots) {
    CPlayer* p = ship(0, 0, 0);
    global::local_players[0] = p;
    CWeapon& w = arm_secondary(p, global::REBOUNDER, 0);
    w.rebounder_sights(0);
    EXPECT_TRUE(dots().empty());
    w.ammo = 3;
    w.rebounder_sights(2);
    w.rebounder_sights(-1);
    w.rebounder_sights(1);  // no second local player
    EXPECT_TRUE(dots().empty());
    arm_secondary(p, global::LAUNCHER, 3).rebounder_sights(0);
    EXPECT_TRUE(dots().empty());

    arm_secondary(p, global::REBOUNDER, 3).rebounder_sights(0);
    EXPECT_EQ(dots().size(), 50u);
    EXPECT_TRUE(dots(global::INDICATOR_1).empty());
}

TEST_F(Sights, InTheOpenFiftyDotsRunAheadAndFade) {
    CPlayer* p = ship(0, 0, 0);
    ship(1, 0, 20);  // ships do not stop the line
    global::local_players[0] = p;
    global::level.time_ticks = 3;
    arm_secondary(p, global::REBOUNDER, 1).rebounder_sights(0);
    const std::vector<CParticle*> d = dots();
    ASSERT_EQ(d.size(), 50u);
    for (int j = 0; j < 50; ++j) {
        EXPECT_NEAR(d[j]->pos.x, 0.0f, 1e-3f) << j;
        EXPECT_NEAR(d[j]->pos.y, 1.5f * (j + 1), 1e-2f) << j;
    }
    EXPECT_FLOAT_EQ(d[0]->gfx.colour.a, 0.4f);
    EXPECT_FLOAT_EQ(d[25]->gfx.colour.a, 0.4f);
    EXPECT_NEAR(d[49]->gfx.colour.a, 0.016f, 1e-6f);
    // The bright runner is the dot of this tick.
    EXPECT_EQ(d[3]->gfx.blend, ADD);
    EXPECT_FLOAT_EQ(d[3]->gfx.colour.a, 1.0f);
    EXPECT_EQ(d[4]->gfx.blend, ALPHA);

    for (particle_cursor c = particles.begin(); c != particles.end(); ++c)
        if ((*c)->type == global::INDICATOR_0) erase_particle(&c);
    global::level.time_ticks = 50;
    arm_secondary(p, global::REBOUNDER, 1).rebounder_sights(0);
    for (CParticle* q : dots()) EXPECT_EQ(q->gfx.blend, ALPHA);
}

TEST_F(Sights, TheLineBendsOffASlantedSolid) {
    // A triangle whose long edge faces down and to the right, crossing x = 0
    // at y = 30: a disc flying up along x = 0 leaves it along +x.
    const float pts[3][2] = {{-10, -10}, {10, 10}, {-10, 10}};
    auto* tri = new CFigure(0, 30, 3, pts);
    tri->set_phy(true, 0, 0.5f, 0, 0, 0.5f, 0);
    tri->type = global::MAP;
    figures.push_back(tri);

    CPlayer* p = ship(0, 0, 0);
    global::local_players[0] = p;
    arm_secondary(p, global::REBOUNDER, 1).rebounder_sights(0);
    const std::vector<CParticle*> d = dots();
    ASSERT_EQ(d.size(), 50u);  // one bounce: the line goes on to its end
    size_t turn = 0;
    while (turn < d.size() && std::fabs(d[turn]->pos.x) < 1e-2f) ++turn;
    ASSERT_GT(turn, 10u);
    ASSERT_LT(turn, d.size());
    EXPECT_LT(d[turn - 1]->pos.y, 30.0f);
    for (size_t j = turn; j < d.size(); ++j) {
        EXPECT_NEAR(d[j]->pos.y, d[turn - 1]->pos.y, 0.05f) << j;
        EXPECT_GT(d[j]->pos.x, d[j - 1]->pos.x) << j;
        EXPECT_LT(d[j]->pos.y - 30.0f, d[j]->pos.x) << "inside the solid at " << j;
    }
}

TEST_F(Sights, TheLineEndsAtItsSecondContact) {
    // A solid's face across the line 18 ahead and another 8 behind: the
    // line runs up, comes back down and ends where it meets the second.
    wall(0, 20, 20, 2);
    wall(0, -10, 20, 2);
    CPlayer* p = ship(0, 0, 0);
    global::local_players[0] = p;
    arm_secondary(p, global::REBOUNDER, 1).rebounder_sights(0);
    const std::vector<CParticle*> d = dots();
    ASSERT_GT(d.size(), 20u);
    ASSERT_LT(d.size(), 32u);
    size_t top = 0;
    for (size_t j = 1; j < d.size(); ++j)
        if (d[j]->pos.y > d[top]->pos.y) top = j;
    EXPECT_GT(d[top]->pos.y, 15.0f);
    EXPECT_LT(d[top]->pos.y, 18.0f);
    for (size_t j = top + 1; j < d.size(); ++j) EXPECT_LT(d[j]->pos.y, d[j - 1]->pos.y) << j;
    // The last dot stands at the lower face, with no dot after the bounce.
    EXPECT_LT(d.back()->pos.y, -5.0f);
    EXPECT_GT(d.back()->pos.y, -8.0f);
}

}  // namespace
