// The ship table.

#include <gtest/gtest.h>

#include "Entities/ships.hpp"

namespace {

// World point of a mirrored ship-frame point: position - rotate(point, heading).
CVector world(const CVector& pos, const CVector& mirrored, float heading) { return pos - mirrored.rotate(heading); }

// The expected rows are written out again here, so a deliberate change of ship balance has to be
// made in both places. The comparisons are exact, without tolerance.
TEST(ShipTable, EightModelRows) {
    make_ships();
    struct Row {
        int armor;
        float mass, max_speed, accel;
        int tri_num;
        float offset;
    };
    const Row rows[8] = {{180, 500, 0.425f, 0.00135f, 8, 0},   {100, 280, 0.6f, 0.0018f, 6, 0.5f},
                         {100, 330, 0.55f, 0.0018f, 10, 0.5f}, {200, 550, 0.425f, 0.00125f, 11, 0.5f},
                         {200, 490, 0.475f, 0.001f, 10, 0},    {180, 450, 0.475f, 0.0012f, 9, 0.5f},
                         {140, 350, 0.49f, 0.0021f, 6, 0.5f},  {160, 350, 0.47f, 0.002f, 9, 0.25f}};
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        const CShip& s = global::ships[m];
        EXPECT_EQ(s.armor, rows[m].armor);
        EXPECT_EQ(s.mass, rows[m].mass);
        EXPECT_EQ(s.max_speed, rows[m].max_speed);
        EXPECT_EQ(s.accel, rows[m].accel);
        EXPECT_EQ(s.tri_num, rows[m].tri_num);
        EXPECT_EQ(s.offset, rows[m].offset);
        // Unused outline slots stay zero; every point lies flat.
        for (int i = 0; i < 12; ++i) {
            // Each ship has 12 outline slots. Model 3 fills 11 of them and leaves slot 11 zero;
            // model 1 fills 6 and leaves slots 6 to 11 zero.
            EXPECT_EQ(s.pts[i].z, 0.0f);
            if (i >= s.tri_num) {
                EXPECT_TRUE(s.pts[i].x == 0.0f && s.pts[i].y == 0.0f) << i;
            }
        }
    }
    // Points 10 of model 3 and 5 of model 6 are the last of their outlines, where a dropped or
    // doubled point would show.
    EXPECT_EQ(global::ships[3].pts[10].x, 1.75f);
    EXPECT_EQ(global::ships[3].pts[10].y, -0.5f);
    EXPECT_EQ(global::ships[6].pts[5].x, 1.6f);
    EXPECT_EQ(global::ships[0].pts[0].x, 0.75f);
    EXPECT_EQ(global::ships[0].pts[0].y, -2.0f);
    EXPECT_EQ(global::ships[7].pts[5].y, 2.25f);
}

TEST(ShipTable, MuzzleAndExhaustPointsAreMirrored) {
    // The lookup tables are built before world() makes its first rotate call.
    CVector::compute_luts();
    make_ships();
    const CVector pos(10, 10);
    for (int m = 0; m < 8; ++m) {
        // The stored point is subtracted, so a muzzle ahead of the ship has a negative y in the
        // table: model 3 stores (0, -1), and 10 - (-1) gives 11.
        const CVector muzzle = world(pos, global::ships[m].shoot, 0);
        EXPECT_TRUE(muzzle == CVector(10, m == 3 ? 11.0f : 12.0f)) << m << ": " << muzzle.x << "," << muzzle.y;
    }
    // With the ship at the origin and heading 0, the result is the stored point negated: (-0.65,
    // 1.9) becomes (0.65, -1.9), behind the nose.
    const CVector e0 = world(CVector(), global::ships[0].exh[0], 0);
    const CVector e1 = world(CVector(), global::ships[0].exh[1], 0);
    EXPECT_TRUE(e0 == CVector(0.65f, -1.9f));
    EXPECT_TRUE(e1 == CVector(-0.65f, -1.9f));
    // Model 3 lists its exhausts the other way round; models 6 and 7 share one point.
    EXPECT_EQ(global::ships[3].exh[0].x, 0.6f);
    EXPECT_TRUE(global::ships[6].exh[0] == global::ships[6].exh[1]);
    EXPECT_TRUE(global::ships[7].exh[0] == global::ships[7].exh[1]);
    // Turned a quarter to the left, the nose points along -x.
    const CVector turned = world(pos, global::ships[2].shoot, 1.57075f);
    // The angle falls just short of a quarter turn, hence the tolerance. The muzzle's distance of
    // 2 now counts along x: 10 - 2 = 8.
    EXPECT_NEAR(turned.x, 8.0f, 0.01f);
    EXPECT_NEAR(turned.y, 10.0f, 0.01f);
}

}  // namespace
