#include <GL/gl.h>

#include "testkit.hpp"

namespace {

using DisplayHarness = testkit::GlWindowTest;

// Proves the harness: a real window under X, cleared and read back.
TEST_F(DisplayHarness, ClearColourReadsBack) {
    glClearColor(0.2f, 0.6f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto [x, y] : {std::pair{0, 0}, {width / 2, height / 2}, {width - 1, height - 1}}) {
        const testkit::Pixel p = testkit::read_pixel(x, y);
        EXPECT_TRUE(testkit::near(p, 51, 153, 255, 2)) << x << "," << y << " " << testkit::to_string(p);
    }
}

TEST_F(DisplayHarness, ScissoredClearAndScreenshot) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width / 2, height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(testkit::near(testkit::read_pixel(10, 10), 255, 0, 0));
    EXPECT_TRUE(testkit::near(testkit::read_pixel(width - 10, height - 10), 0, 0, 0));
    const std::string path = testkit::output_path("harness.png");
    EXPECT_TRUE(testkit::screenshot(path));
}

}  // namespace
