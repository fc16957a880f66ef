#pragma once
// A clean physics world for tests that create figures and particles.

#include <gtest/gtest.h>

namespace testkit {

// Starts and ends every test with empty `figures` and `particles`, no
// contacts and the physics settings at their program defaults (gravity
// -0.007, damping 0.003, time multiplier 1). Bodies left over are erased
// through erase_figure / erase_particle, so a test may leave them behind.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static void clear_world();
};

}  // namespace testkit
