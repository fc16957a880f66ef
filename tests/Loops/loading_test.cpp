// The loading screen in a real window, on real files in a scratch folder.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Graphics/graphics.hpp"
#include "Loops/loading.hpp"
#include "global.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;

// Gives the test a scratch folder named with the process id, so that parallel runs do not share
// files, and makes it the working directory so that relative paths such as gfx/one.png resolve
// there. Teardown undoes this in reverse and puts the two loading globals back for the next test.
class DisplayLoading : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("zentrova_loading_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "gfx");
        fs::current_path(dir_);
        testkit::DisplayWindowTest::SetUp();
    }
    void TearDown() override {
        testkit::DisplayWindowTest::TearDown();
        global::menu_state = global::MAINMENU;
        global::load_progress = 0;
        // Step out of the scratch folder before deleting it; some platforms refuse to remove a
        // process's current directory.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    static void picture(const std::string& path) {
        // Two by two pixels at four bytes each make the 16 bytes. A failed assertion here leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(testkit::write_png(path, 2, 2, std::vector<uint8_t>(16, 200)));
    }
    fs::path dir_, old_cwd_;
};

TEST_F(DisplayLoading, LoadsEveryRowFadesOutAndOpensTheMainMenu) {
    picture("gfx/splash.png");
    picture("gfx/one.png");
    // The two rows without a file sit between good ones, so a loader that stopped at the first
    // failure would leave "two" unset. Rows one and four load the same file under different names.
    const std::vector<CAsset> table = {
        CAsset("gfx/one.png", "one", GFX),
        CAsset("gfx/missing.png", "missing", GFX),
        CAsset("sfx/missing.ogg", "missing_sound", SFX),
        CAsset("gfx/one.png", "two", GFX),
    };
    // Whatever the player does while loading is dropped.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);

    const uint32_t start = SDL_GetTicks();
    testing::internal::CaptureStdout();
    EXPECT_EQ(splash_loader(table), 0);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const uint32_t took = SDL_GetTicks() - start;

    EXPECT_GE(took, 2500u);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    // At least fully faded out; a late last reading of the clock gives more.
    EXPECT_GE(global::load_progress, 100);
    EXPECT_NE(out.find("error loading texture: gfx/missing.png"), std::string::npos) << out;
    // The rows after the missing ones loaded too.
    EXPECT_NE(CDisplay::set_texture("one"), -1);
    EXPECT_NE(CDisplay::set_texture("two"), -1);
    EXPECT_NE(CDisplay::set_texture("splash"), -1);
    EXPECT_EQ(CDisplay::set_texture("missing"), -1);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "the event queue is empty";
}

}  // namespace
