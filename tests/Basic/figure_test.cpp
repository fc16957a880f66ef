/*
 * Checks how a figure's outline is built, turned and read, and how figures enter and leave the
 * shared list `figures`. Edges live in two parallel lists: triangles holds the shape as built,
 * triangles_future a rotated copy that set_ang_pos marks stale and triangles_future_compute
 * refreshes. Figures constructed directly stay out of the list until pushed, while the factory
 * functions append theirs. Erasing goes through a cursor, which stays usable for the next step of
 * the walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Basic/figure.hpp"
#include "global.hpp"
#include "erase_patterns.hpp"
#include "world.hpp"

namespace {

using Figures = testkit::WorldTest;

// Edge i runs from point i to point i + 1 and the last one wraps to the first, so n points give n
// edges: here edge 3 goes from (-3, -3) back to (0.5, 0).
TEST_F(Figures, PointListBuildsAClosedOutline) {
    const float pts[4][2] = {{0.5f, 0}, {3, 3}, {3, -3}, {-3, -3}};
    CFigure f(10, 20, 4, pts);
    EXPECT_TRUE(figures.empty());  // the constructor does not register
    EXPECT_EQ(f.pos, CVector(10, 20, 0));
    EXPECT_EQ(f.tri_num, 4);
    ASSERT_EQ(f.triangles.size(), 4u);
    ASSERT_EQ(f.triangles_future.size(), 4u);
    EXPECT_EQ(f.triangles[3]->a, CVector(-3, -3));  // the closing edge
    EXPECT_EQ(f.triangles[3]->b, CVector(0.5f, 0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.triangles[i]->b, f.triangles[(i + 1) % 4]->a);
        EXPECT_EQ(f.triangles_future[i]->a, f.triangles[i]->a);
        EXPECT_EQ(f.triangles_future[i]->b, f.triangles[i]->b);
        // The cache needs edges of its own; sharing them would let a refresh turn the built shape
        // itself.
        EXPECT_NE(f.triangles_future[i], f.triangles[i]);
        EXPECT_EQ(f.triangles[i]->par, &f);
    }
    EXPECT_TRUE(f.triangles_future_valid);
    // Only the first point sets the radius, even when others lie farther out.
    EXPECT_FLOAT_EQ(f.props.radius, 0.5f);
    EXPECT_FALSE(f.props.immovable);
    EXPECT_EQ(f.layer, 0);
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(f.counter, 0);
    EXPECT_EQ(f.col_type, POLYGON);
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(f.col_layers[k]);
    EXPECT_FALSE(f.col_layers[7]);
}

TEST_F(Figures, FewerThanThreePointsMakeANonSolidFigure) {
    const float pts[2][2] = {{1, 0}, {0, 1}};
    // Too few points still leave their edges in the lists, but is_solid needs at least three. The
    // angle calls run here to show that they cope with lists this short.
    for (int n : {0, 1, 2}) {
        CFigure f(0, 0, n, pts);
        EXPECT_FALSE(f.is_solid()) << n;
        EXPECT_EQ(f.edge_count(), n);
        f.set_ang_pos(1.0f);
        f.triangles_future_compute();
    }
    // A null point list overrides the count: 5 is asked for, no edge is made.
    CFigure none(0, 0, 5, nullptr);
    EXPECT_EQ(none.edge_count(), 0);
    CFigure bare;
    EXPECT_FALSE(bare.is_solid());
    EXPECT_EQ(bare.pos, CVector());
    EXPECT_EQ(bare.ang_pos, 0.0f);
    EXPECT_EQ(bare.ang_vel, 0.0f);
}

TEST_F(Figures, OutlineCacheFollowsTheSetters) {
    CFigure* box = new_box(0, 0, 2, 4, 1);
    // Just short of pi/2, so a quarter turn counterclockwise: (x, y) becomes (-y, x) and the
    // corner (-1, 2) lands on (-2, -1) within the tolerance.
    box->set_ang_pos(1.57075f);
    EXPECT_FALSE(box->triangles_future_valid);
    EXPECT_EQ(box->triangles_future[0]->a, CVector(-1, 2));  // untouched until refreshed
    box->triangles_future_compute();
    EXPECT_TRUE(box->triangles_future_valid);
    EXPECT_NEAR(box->triangles_future[0]->a.x, -2.0f, 0.003f);
    EXPECT_NEAR(box->triangles_future[0]->a.y, -1.0f, 0.003f);
    // A second refresh without a change does nothing, even if the edges were moved.
    box->triangles_future[0]->a = CVector(7, 7);
    box->triangles_future_compute();
    EXPECT_EQ(box->triangles_future[0]->a, CVector(7, 7));
    // The cache holds ang_pos + ang_vel: the pose one step of spin ahead.
    box->set_ang_pos(1.0f);
    // 1.0 + 0.57075 is the same quarter turn, so the refresh replaces the planted (7, 7) with (-2,
    // -1) while ang_pos itself stays at 1.0.
    box->set_ang_vel(0.57075f);
    box->triangles_future_compute();
    EXPECT_NEAR(box->triangles_future[0]->a.x, -2.0f, 0.003f);
    EXPECT_EQ(box->get_ang_pos(), 1.0f);
    EXPECT_EQ(box->get_ang_vel(), 0.57075f);
}

TEST_F(Figures, EdgeListsOfDifferentSizesAreReadSafely) {
    // Ship code replaces outlines and may leave tri_num stale.
    CFigure* box = new_box(0, 0, 2, 2, 1);
    box->tri_num = 40;
    // The list holds raw pointers, so the edge is deleted by hand before its entry goes. That
    // leaves 4 edges against 3, and edge_count gives the smaller number, ignoring the 40.
    delete box->triangles_future.back();
    box->triangles_future.pop_back();
    EXPECT_EQ(box->edge_count(), 3);
    box->set_ang_pos(0.5f);
    box->triangles_future_compute();
    EXPECT_TRUE(box->is_solid());
}

TEST_F(Figures, Factories) {
    CFigure* box = new_box(1, 2, 2, 4, 1);
    EXPECT_EQ(figures.back(), box);
    EXPECT_EQ(box->pos, CVector(1, 2));
    // Mass is min(a, b) * density * a * b = 2 * 1 * 2 * 4 = 16, inertia is mass * (a * a + b * b)
    // / 12 = 16 * 20 / 12, and the radius is half the diagonal.
    EXPECT_FLOAT_EQ(box->props.mass, 16.0f);
    EXPECT_NEAR(box->props.inertia, 26.6667f, 1e-3f);
    EXPECT_FLOAT_EQ(box->props.elasticity, 0.9f);
    EXPECT_FLOAT_EQ(box->props.friction, 0.4f);
    EXPECT_FLOAT_EQ(box->props.gravity_multi, 1.0f);
    EXPECT_FLOAT_EQ(box->props.radius, std::sqrt(20.0f) / 2);
    EXPECT_EQ(box->props.drag, 0.0f);
    EXPECT_TRUE(box->props.rotate);
    EXPECT_FALSE(box->props.immovable);
    EXPECT_EQ(box->edge_count(), 4);
    EXPECT_EQ(box->triangles[0]->a, CVector(-1, 2));
    EXPECT_EQ(box->triangles[2]->a, CVector(1, -2));
    EXPECT_EQ(box->gfx.texture, -1);
    EXPECT_FALSE(box->gfx.outline);
    EXPECT_EQ(box->gfx.o_colour.a, 1.0f);
    EXPECT_EQ(box->gfx.o_colour.r, 0.0f);
    ASSERT_EQ(box->gfx.geometry.size(), 4u);
    // The drawn quad starts at the top right corner, the outline at the top left, so equal indices
    // do not mean equal corners.
    EXPECT_EQ(box->gfx.geometry[0], CVector(1, 2));
    EXPECT_EQ(box->gfx.geometry[2], CVector(-1, -2));

    CFigure* ul = new_triangle_ul(0, 0, 4, 2, 0.5f);
    CFigure* ur = new_triangle_ur(0, 0, 2, 4, 0.5f);
    EXPECT_EQ(figures.size(), 3u);
    // With the sides swapped, both triangles have a * a + b * b = 20 and mass 2 * 0.5 * 8 = 8, so
    // one set of expectations serves the two.
    for (CFigure* t : {ul, ur}) {
        EXPECT_EQ(t->edge_count(), 3);
        EXPECT_FLOAT_EQ(t->props.mass, 8.0f);  // min(a, b) * density * a * b
        EXPECT_FLOAT_EQ(t->props.inertia, 20.0f * 8.0f / 12.0f);
        EXPECT_FLOAT_EQ(t->props.radius, 3.0f);
        EXPECT_EQ(t->gfx.geometry.size(), 4u);
        EXPECT_EQ(t->type, 0);
        EXPECT_EQ(t->layer, 0);
    }
    EXPECT_EQ(ul->triangles[1]->a, CVector(1, 1.5f));  // (a/4, 3b/4)
    EXPECT_EQ(ur->triangles[2]->a, CVector(1.5f, -1));  // (3a/4, -b/4)

    // set_gfx keeps the quad.
    box->set_gfx(3, s_color{1, 0, 0, 1}, true, s_color{0, 1, 0, 1});
    EXPECT_EQ(box->gfx.texture, 3);
    EXPECT_TRUE(box->gfx.outline);
    EXPECT_EQ(box->gfx.o_colour.g, 1.0f);
    EXPECT_EQ(box->gfx.geometry.size(), 4u);
}

// A figure that counts its destruction.
struct Counted : CFigure {
    static inline int destroyed = 0;
    int id;
    explicit Counted(int i) : id(i) {}
    ~Counted() override { ++destroyed; }
};

TEST_F(Figures, EraseWhileIterating) {
    testkit::check_erase_patterns(
        [](int i) { figures.push_back(new Counted(i)); },
        [](const std::string& pattern) {
            Counted::destroyed = 0;
            std::string visited;
            for (global::it = figures.begin(); global::it != figures.end(); ++global::it) {
                // The id is read before erasing because erase_figure deletes the figure; the
                // cursor then designates nothing until the loop's increment moves it on.
                const int id = static_cast<Counted*>(*global::it)->id;
                visited += std::to_string(id);
                if (pattern[id] == 'x') erase_figure(&global::it);
            }
            EXPECT_EQ(Counted::destroyed, std::count(pattern.begin(), pattern.end(), 'x'));
            return visited;
        },
        [] {
            std::string left;
            for (CFigure* f : figures) left += std::to_string(static_cast<Counted*>(f)->id);
            return left;
        },
        [] { testkit::WorldTest::clear_world(); });
}

TEST_F(Figures, EraseANullEntryAndOddCursors) {
    figures.push_back(nullptr);  // removed without a deletion
    CFigure* b = new_box(0, 0, 1, 1, 1);
    figure_cursor it = figures.begin();
    erase_figure(&it);
    EXPECT_EQ(figures.size(), 1u);
    erase_figure(&it);  // between elements: nothing to erase
    EXPECT_EQ(figures.size(), 1u);
    // The step after an erasure lands on the element that followed the erased one, so nothing is
    // skipped.
    ++it;
    EXPECT_EQ(*it, b);
    erase_figure(&it);
    ++it;
    EXPECT_TRUE(it == figures.end());
    erase_figure(&it);
    erase_figure(nullptr);
    EXPECT_TRUE(figures.empty());
}

}  // namespace
