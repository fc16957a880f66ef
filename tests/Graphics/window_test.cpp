#include <GL/gl.h>
#include <link.h>

#include <string>
#include <vector>

#include "testkit.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Whether `p` is a block of the sanitizer's allocator (its runtime has it;
// GCC ships no header for it).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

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

// The leak scan at exit reads every thread-local block of the main thread,
// and misreads one that a library loaded at run time got from malloc (see
// the top-level CMakeLists.txt). After the driver has compiled a shader, no
// module's thread-locals may be such a block: the sanitizer build loads the
// driver's libraries with thread-locals of their own at start-up.
TEST_F(DisplayHarness, NoThreadLocalsOfTheDriverInHeapBlocks) {
#if defined(__SANITIZE_ADDRESS__)
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 0, 1);
    glBegin(GL_TRIANGLES);  // a draw: the driver compiles its shaders
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
    EXPECT_TRUE(testkit::near(testkit::read_pixel(width / 2, height / 2), 255, 255, 0));

    struct Module {
        std::string name;
        const void* tls;
    };
    std::vector<Module> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_tls_modid != 0 && info->dlpi_tls_data)
                static_cast<std::vector<Module>*>(out)->push_back({info->dlpi_name, info->dlpi_tls_data});
            return 0;
        },
        &modules);
    bool llvm = false;
    for (const Module& m : modules) {
        llvm = llvm || m.name.find("libLLVM") != std::string::npos;
        EXPECT_EQ(__sanitizer_get_ownership(m.tls), 0) << m.name << " has its thread-locals in a heap block";
    }
    EXPECT_TRUE(llvm) << "the software renderer's LLVM has no thread-locals in this thread";
#else
    GTEST_SKIP() << "only the sanitizer build's leak scan reads thread-locals";
#endif
}

}  // namespace
