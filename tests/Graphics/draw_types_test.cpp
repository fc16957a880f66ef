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
    EXPECT_EQ(g.colour.r + g.colour.g + g.colour.b + g.colour.a, 4.0f);
    EXPECT_EQ(g.frames_h + g.frames_v + g.anim_speed + g.layer, 0);
    EXPECT_TRUE(g.geometry.empty());
    const physical p;
    EXPECT_EQ(p.mass + p.inertia + p.radius + p.drag + p.elasticity, 0.0f);
    EXPECT_FALSE(p.immovable || p.rotate);
}

TEST(DrawTypes, VertexLayoutMatchesTheBuffer) {
    EXPECT_EQ(sizeof(VertexGL), 32u);
    EXPECT_EQ(offsetof(VertexGL, x), 0u);
    EXPECT_EQ(offsetof(VertexGL, y), 4u);
    EXPECT_EQ(offsetof(VertexGL, tx), 8u);
    EXPECT_EQ(offsetof(VertexGL, ty), 12u);
    EXPECT_EQ(offsetof(VertexGL, padding), 16u);
}

}  // namespace
