/*
 * Checks vector arithmetic, the approximate sine and cosine, and the small integer helpers against
 * hand-worked results or the standard library. Whole-vector checks go through expect_vec, which
 * compares component by component; a tolerance of 0 there demands the exact value. The bound of
 * 0.0012 on sine and cosine is measured first over one full turn, and the rotation checks then
 * derive their own tolerances from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Basic/primitives.hpp"

namespace {

void expect_vec(const CVector& got, float x, float y, float z, float tol) {
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
}

TEST(Vector, ArithmeticCarriesZ) {
    const CVector a(1, 2, 3), b(4, -5, 6);
    expect_vec(a + b, 5, -3, 9, 0);
    expect_vec(a - b, -3, 7, -3, 0);
    expect_vec(a * 2.0f, 2, 4, 6, 0);
    expect_vec(b / 2.0f, 2, -2.5f, 3, 0);
    // Between two vectors `*` is the dot product, z included: 1*4 + 2*(-5) + 3*6 = 12.
    EXPECT_FLOAT_EQ(a * b, 4 - 10 + 18);
    CVector c = a;
    c += b;
    expect_vec(c, 5, -3, 9, 0);
    EXPECT_FLOAT_EQ(CVector(3, 4, 12).len(), 13);
    EXPECT_FLOAT_EQ(CVector(3, 4, 12).len2(), 169);
    // perp gives (-y, x) and drops z, so the 7 must not survive.
    expect_vec(CVector(2, 3, 7).perp(), -3, 2, 0, 0);
    expect_vec(CVector(1, 0, 0) ^ CVector(0, 1, 0), 0, 0, 1, 0);
    // For flat vectors the cross product has only a z part: 2*3 - 1*1 = 5.
    EXPECT_FLOAT_EQ((CVector(2, 1) ^ CVector(1, 3)).z, 5);
    expect_vec(CVector(1.5f, 2.5f), 1.5f, 2.5f, 0, 0);
}

TEST(Vector, EqualityIsPerComponentWithinTolerance) {
    struct Case {
        CVector a, b;
        bool equal;
    } cases[] = {
        {{1, 2, 0}, {1.00005f, 2, 0}, true},
        {{1, 2, 0}, {1.001f, 2, 0}, false},
        {{1, 2, 0}, {1, 2, 1}, false},  // z counts too
        {{0, 0, 0}, {0, -0.00009f, 0.00009f}, true},
        {{5, 5, 5}, {5, 5.01f, 5}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << "," << c.a.y << "," << c.a.z;
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Vector, NormHandlesZeroAndTinyVectors) {
    // A zero vector has no direction, so norm answers with the fixed unit vector (1, 0, 0) instead
    // of dividing by zero.
    expect_vec(CVector(0, 0, 0).norm(), 1, 0, 0, 0);
    expect_vec(CVector(0, 0, 0.5f).norm(), 0, 0, 1, 0);
    expect_vec(CVector(3, 4).norm(), 0.6f, 0.8f, 0, 1e-6f);
    // Length underflows to zero: must not become inf or NaN.
    const CVector tiny = CVector(1e-30f, 1e-30f).norm();
    EXPECT_TRUE(std::isfinite(tiny.x) && std::isfinite(tiny.y));
    expect_vec(tiny, 1, 0, 0, 0);
}

TEST(Trig, TableOfKnownValues) {
    EXPECT_EQ(sine(0.0f), 0.0f);
    EXPECT_NEAR(sine(1.57075f), 1.0f, 1e-6f);
    EXPECT_NEAR(cosine(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(sine(-1.57075f), -1.0f, 1e-6f);
    EXPECT_NEAR(cosine(3.1415f), -1.0f, 0.0012f);
}

TEST(Trig, AccurateOverTheWholeRange) {
    float worst_s = 0, worst_c = 0;
    for (int i = 0; i <= 20000; ++i) {
        const float x = -3.1415f + 6.2830f * static_cast<float>(i) / 20000.0f;
        // Only the largest error is kept, so a bad approximation gives one failure rather than
        // thousands.
        worst_s = std::max(worst_s, std::fabs(sine(x) - std::sin(x)));
        worst_c = std::max(worst_c, std::fabs(cosine(x) - std::cos(x)));
    }
    EXPECT_LE(worst_s, 0.0012f);
    EXPECT_LE(worst_c, 0.0012f);
}

TEST(Vector, RotateTurnsCounterClockwiseAndKeepsZ) {
    expect_vec(CVector(0, 1, 5).rotate(1.57075f), -1, 0, 5, 0.0012f);
    const CVector v(0.3f, -2.0f, 1.0f);
    // 5.7831 is 6.2831 - 0.5, so both angles name the same heading one turn apart.
    const CVector a = v.rotate(-0.5f), b = v.rotate(5.7831f);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    // Heading 0 faces +y; turning it by a gives (-sin a, cos a).
    expect_vec(CVector(0, 1).rotate(0.7f), -std::sin(0.7f), std::cos(0.7f), 0, 0.0012f);
}

TEST(Vector, RotateMatchesExactRotationFromMinusOneTurnToTwoTurns) {
    const CVector v(1.7f, -0.6f);
    for (float a = -6.2831f; a <= 12.5662f; a += 0.01f) {
        const float c = std::cos(a), s = std::sin(a);
        const CVector r = v.rotate(a);
        // Each component is a sum of two products with 0.0012 error each.
        ASSERT_NEAR(r.x, v.x * c - v.y * s, 0.0012f * 2.3f) << "angle " << a;
        // 2.3 is |1.7| + |-0.6|, which makes the bound 0.0012 * 2.3 = 0.00276.
        ASSERT_NEAR(r.y, v.x * s + v.y * c, 0.0012f * 2.3f) << "angle " << a;
    }
}

TEST(Vector, RotateFoldsAnyFiniteAngle) {
    // The game's full turn is 6.2831: far angles fold back by that turn and
    // keep the vector's length.
    const CVector v(0, 2);
    for (float a : {-100.0f, -13.0f, 20.0f, 1000.0f, 123456.0f}) {
        const CVector r = v.rotate(a);
        // fmod keeps the sign of the angle: -13 becomes -13 + 2 * 6.2831 = -0.4338, not a positive
        // heading.
        const CVector folded = v.rotate(std::fmod(a, 6.2831f));
        EXPECT_NEAR(r.x, folded.x, 1e-4f) << a;
        EXPECT_NEAR(r.y, folded.y, 1e-4f) << a;
        EXPECT_NEAR(r.len(), 2.0f, 0.005f) << a;
    }
}

TEST(Helpers, MaxMinAndModulusNeg) {
    EXPECT_EQ(max(2, 3), 3);
    EXPECT_EQ(max(3, 2), 3);
    EXPECT_EQ(min(2, 3), 2);
    EXPECT_EQ(min(3, 2), 2);
    struct Case {
        int a, b, want;
    } cases[] = {
        {7, 5, 2}, {-1, 5, 4}, {-11, 5, 4}, {0, 5, 0}, {5, 5, 0}, {-5, 5, 0},
        {-1, 4, 3}, {3, 0, 3}, {3, -2, 3},
        {-3, 0, -3},      // would never terminate by repeated addition
        {-7, -2, -7},
        {-2147483647, 6, 5},  // large negative numbers do not loop for long
    };
    // A positive b gives a result in 0..b-1, as -11 mod 5 = -11 + 15 = 4; a zero or negative b
    // returns a unchanged.
    for (const auto& c : cases) EXPECT_EQ(modulus_neg(c.a, c.b), c.want) << c.a << " mod " << c.b;
}

TEST(Vector, LookUpTablesHoldLibraryValues) {
    // Fills the static tables, so it has to run before they are read. Entry i holds the value at i
    // * 6.2831 / 1000, which puts entry 250 at a quarter turn.
    CVector::compute_luts();
    EXPECT_EQ(CVector::sin_lut[0], 0.0f);
    EXPECT_EQ(CVector::cos_lut[0], 1.0f);
    EXPECT_FLOAT_EQ(CVector::sin_lut[250], std::sin(250 * 6.2831f / 1000));
    EXPECT_FLOAT_EQ(CVector::cos_lut[999], std::cos(999 * 6.2831f / 1000));
}

TEST(Tri, EdgeKeepsEndsAndOwner) {
    CTri t(1, 2, 3, 4, nullptr);
    expect_vec(t.a, 1, 2, 0, 0);
    expect_vec(t.b, 3, 4, 0, 0);
    EXPECT_EQ(t.par, nullptr);
}

}  // namespace
