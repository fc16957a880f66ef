// Ship construction, the ship model and the destructor.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "player_fixture.hpp"

namespace {

using ShipBuild = ShipWorld;

TEST_F(ShipBuild, EveryModelIsBuiltWaitingAndTakesItsShapeOnTheFirstUpdate) {
    for (int m = 0; m < global::ship_models; ++m) {
        SCOPED_TRACE(m);
        const std::size_t particles_before = particles.size();
        auto* p = new CPlayer("Player", m);
        const CShip& row = global::ships[m];
        EXPECT_EQ(figures.back(), p);
        EXPECT_EQ(p->health, row.armor);
        EXPECT_TRUE(p->destroyed);
        EXPECT_TRUE(p->waiting_for_spawn);
        EXPECT_TRUE(p->first_spawn);
        EXPECT_FALSE(p->shape_given);
        EXPECT_EQ(p->type, global::PLAYER);
        EXPECT_EQ(p->layer, 2);
        EXPECT_FALSE(p->col_layers[1]);
        EXPECT_FALSE(p->col_layers[2]);
        EXPECT_TRUE(p->col_layers[3]);
        EXPECT_FALSE(p->col_layers[7]);
        EXPECT_EQ(p->tri_num, 4);
        ASSERT_EQ(p->triangles.size(), 4u);
        ASSERT_EQ(p->triangles_future.size(), 4u);
        // The current and future edge sets must be separate objects, otherwise moving one would
        // move the other.
        EXPECT_NE(p->triangles[0], p->triangles_future[0]);
        EXPECT_EQ(p->props.radius, 1.0f);
        EXPECT_EQ(p->props.mass, 80.0f);
        // The table's mass column ends up as inertia, while props.mass is 80 whatever the model.
        EXPECT_EQ(p->props.inertia, row.mass);
        EXPECT_EQ(p->props.elasticity, 1.0f);
        EXPECT_EQ(p->primary.name, "Machinegun");
        EXPECT_EQ(p->secondary.name, "Rocket launcher");
        EXPECT_EQ(p->secondary.ammo, 0);
        EXPECT_EQ(particles.size(), particles_before + 3);
        EXPECT_EQ(p->ship->gfx.layer, 3);
        EXPECT_EQ(p->outline->gfx.layer, 2);
        EXPECT_EQ(p->shadow->gfx.layer, 1);
        EXPECT_EQ(p->ship->type, global::PLAYER);
        EXPECT_EQ(p->outline->type, global::OUTLINE);
        EXPECT_EQ(p->shadow->type, global::SHADOW);
        EXPECT_EQ(p->shadow->props.radius, 2.3f);
        EXPECT_EQ(p->engine.sample(), "engine" + std::to_string(m));
        EXPECT_EQ(p->exhaust.sample(), "exhaust" + std::to_string(m));
        EXPECT_EQ(p->boost_snd.sample(), "boost" + std::to_string(m));
        EXPECT_EQ(p->grinder.sample(), "grind");

        // The slot is set before the update because update_player passes it on to the sprites,
        // which carry it in counter.
        p->network_id = 5;
        p->update_player();
        EXPECT_TRUE(p->shape_given);
        EXPECT_TRUE(p->waiting_for_spawn);  // still waits for a respawn
        EXPECT_EQ(p->ship->counter, 5);
        EXPECT_EQ(p->shadow->counter, 5);
        const int k = row.tri_num;
        ASSERT_EQ(static_cast<int>(p->triangles.size()), k);
        ASSERT_EQ(static_cast<int>(p->triangles_future.size()), k);
        EXPECT_EQ(p->tri_num, k);
        // The outline is closed: edge i runs from point i to point i + 1 and the last edge returns
        // to point 0. With the 8 points of model 0, edge 7 joins pts[7] to pts[0].
        EXPECT_TRUE(p->triangles[k - 1]->a == row.pts[k - 1]);
        EXPECT_TRUE(p->triangles[k - 1]->b == row.pts[0]);
        EXPECT_TRUE(p->triangles[0]->b == row.pts[1]);
        EXPECT_EQ(p->props.elasticity, 0.6f);
        EXPECT_EQ(p->props.friction, 0.1f);
        EXPECT_EQ(p->props.radius, 3.0f);
        EXPECT_TRUE(p->shoot_point == row.shoot);
        EXPECT_TRUE(p->exhausts[1] == row.exh[1]);
        EXPECT_EQ(p->ship_offset, row.offset);
    }
}

// give_shape has to replace the edges it finds, not append to them. Appending on the second call
// would leave at least 22 edges here instead of 11.
TEST_F(ShipBuild, ModelThreeAppliedTwiceKeepsElevenEdges) {
    auto* p = new CPlayer("Player", 1);
    // The shadow takes its colour from the level when the shape is given, so this must be set
    // before the calls.
    global::level.shadow_col = s_color{0.0f, 0.0f, 0.0f, 0.5f};
    p->give_shape(3);
    p->give_shape(3);
    ASSERT_EQ(p->triangles.size(), 11u);
    ASSERT_EQ(p->triangles_future.size(), 11u);
    EXPECT_TRUE(p->triangles[10]->a == CVector(1.75f, -0.5f));
    EXPECT_TRUE(p->triangles[10]->b == CVector(1.0f, -1.75f));
    EXPECT_EQ(p->props.inertia, 550.0f);
    EXPECT_TRUE(p->shoot_point == CVector(0, -1));
    EXPECT_EQ(p->engine.sample(), "engine3");
    EXPECT_EQ(p->shadow->gfx.colour.a, 0.5f);
    EXPECT_EQ(p->shadow->gfx.colour.r, 0.0f);
    // Future edges worked out for an earlier outline do not fit the new one, so the flag has to be
    // down after a change of shape.
    EXPECT_FALSE(p->triangles_future_valid);
    EXPECT_EQ(p->model, 1);  // the caller sets the model
}

TEST_F(ShipBuild, AShipPushedBeforeItsFirstUpdateStaysFinite) {
    auto* p = new CPlayer("Player", 4);
    const float square[4][2] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
    auto* block = new CFigure(0.5f, 0.5f, 4, square);
    block->set_phy(false, 1.0f, 0.5f, 50.0f, 100.0f, 0.2f, 0.0f);
    block->vel = CVector(-0.3f, 0.1f);
    // A plain CFigure has to be listed by hand, whereas a CPlayer is already in figures once
    // constructed.
    figures.push_back(block);
    p->apply_force(CVector(0.5f, 0.5f), CVector(1, 2));
    for (int i = 0; i < 20; ++i) {
        CPhysics::update();
        for (CFigure* f : figures) f->update(1.0f);
    }
    // One division by zero would spread NaN or infinity through position and velocity, and
    // isfinite rejects both.
    for (float v : {p->pos.x, p->pos.y, p->vel.x, p->vel.y, p->ang_vel, p->ang_pos}) EXPECT_TRUE(std::isfinite(v));
    // Without this, a ship that ignored every push would pass the checks above.
    EXPECT_NE(p->vel.x, 0.0f);
}

TEST_F(ShipBuild, DeletingAShipRemovesExactlyItsThreeSprites) {
    auto* a = new CPlayer("A", 0);
    auto* b = new CPlayer("B", 1);
    auto* other = new CParticle(1, 1, 1);
    // This particle shares layer 2 with the outlines, so a removal that went by layer alone could
    // take it by mistake.
    other->set_layer(2);
    const std::size_t before = particles.size();
    figure_cursor c = std::next(figures.begin(), 0);
    ASSERT_EQ(*c, a);
    // The cursor is passed by address, so erase_figure can move it off the deleted element; the
    // loop in the next test relies on that when it increments afterwards.
    erase_figure(&c);
    EXPECT_EQ(particles.size(), before - 3);
    EXPECT_EQ(particles.count(b->ship), 1u);
    int found = 0;
    // Of the 7 particles (two ships with 3 sprites each, plus the extra one), 4 must remain: B's
    // sprites and the extra one.
    for (CParticle* q : particles) found += (q == other || q == b->ship || q == b->outline || q == b->shadow) ? 1 : 0;
    EXPECT_EQ(found, 4);
    EXPECT_EQ(figures.size(), 1u);
}

TEST_F(ShipBuild, ShipsDeletedInsideAParticlePassLeaveThePassWhole) {
    new CPlayer("A", 0);
    new CPlayer("B", 2);
    auto* trigger = new CParticle(0, 0, 1);
    trigger->set_layer(0);  // before the sprites (layers 1 to 3)
    for (int i = 0; i < 6; ++i) new CParticle(static_cast<float>(i), 0, 1);  // layer 5, after them
    int visited = 0;
    // The walk uses the shared cursor global::it2 instead of a local iterator, and sprites are
    // erased while it stands on the trigger.
    for (global::it2 = particles.begin(); global::it2 != particles.end(); ++global::it2) {
        ++visited;
        // The trigger's update destroys every ship: their sprites ahead of the
        // pass go, and the pass goes on with what is left.
        if (*global::it2 == trigger)
            for (figure_cursor c = figures.begin(); c != figures.end(); ++c) erase_figure(&c);
    }
    // There are 13 particles at the start: the trigger, 6 sprites and 6 others. The sprites go
    // before the pass reaches them, which leaves 1 + 6 = 7 visits.
    EXPECT_EQ(visited, 7);
    EXPECT_EQ(particles.size(), 7u);
    EXPECT_TRUE(figures.empty());
}

TEST_F(ShipBuild, PersonalMessageReplacesTheOldOne) {
    auto* p = new CPlayer("Player", 2);
    p->receive_msg("#(255,000,000)first");
    // A part-used timer shows that a new message restarts the count at 200, neither keeping the 50
    // nor adding to it.
    p->message_timer = 50;
    p->receive_msg("second");
    EXPECT_EQ(p->message, "second");
    EXPECT_EQ(p->message_timer, 200);
    p->flip();
    EXPECT_EQ(p->break_tap, 1);
}

#ifdef NDEBUG
// Built only with NDEBUG, which also turns the standard assert off. Index 9 lies past the last
// row, 7, and both the model and the health must come from row 2.
TEST_F(ShipBuild, AModelOutsideTheTableFliesModelTwo) {
    auto* p = new CPlayer("Player", 9);
    EXPECT_EQ(p->model, 2);
    EXPECT_EQ(p->health, global::ships[2].armor);
}
#endif

}  // namespace
