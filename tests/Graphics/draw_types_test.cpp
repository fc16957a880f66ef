/*
 * Pins the values a default-constructed graphical and physical hold, and the byte layout of
 * VertexGL, so that a changed initialiser or a reordered member fails here.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Graphics/draw_types.hpp"
#include "Physics/physics.hpp"

namespace {

// Several callers read blocks they never filled: the defaults must be safe.
TEST(DrawTypes, DefaultsAreDefined) {
    const graphical g;
    EXPECT_EQ(g.texture, -1);
    EXPECT_EQ(g.ratio, 1.0f);
    EXPECT_EQ(g.blend, ALPHA);
    EXPECT_EQ(g.animation, NO_ANIM);
    EXPECT_EQ(g.colour.r, 1.0f);
    EXPECT_EQ(g.colour.g, 1.0f);
    EXPECT_EQ(g.colour.b, 1.0f);
    EXPECT_EQ(g.colour.a, 1.0f);
    EXPECT_EQ(g.frames_h, 0);
    EXPECT_EQ(g.frames_v, 0);
    EXPECT_EQ(g.anim_speed, 0);
    EXPECT_EQ(g.layer, 0);
    EXPECT_TRUE(g.geometry.empty());
    const physical p;
    EXPECT_EQ(p.mass, 0.0f);
    EXPECT_EQ(p.inertia, 0.0f);
    EXPECT_EQ(p.radius, 0.0f);
    EXPECT_EQ(p.drag, 0.0f);
    EXPECT_EQ(p.elasticity, 0.0f);
    EXPECT_FALSE(p.immovable || p.rotate);
}

// Four floats fill bytes 0 to 15; padding starts at 16 and brings the vertex to 32 bytes.
// Inserting or reordering a member shifts these offsets.
TEST(DrawTypes, VertexLayoutMatchesTheBuffer) {
    EXPECT_EQ(sizeof(VertexGL), 32u);
    EXPECT_EQ(offsetof(VertexGL, x), 0u);
    EXPECT_EQ(offsetof(VertexGL, y), 4u);
    EXPECT_EQ(offsetof(VertexGL, tx), 8u);
    EXPECT_EQ(offsetof(VertexGL, ty), 12u);
    EXPECT_EQ(offsetof(VertexGL, padding), 16u);
}

}  // namespace
