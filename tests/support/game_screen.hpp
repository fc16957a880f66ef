#pragma once
// The game's own screens in a real window, at the sizes a test names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit.hpp"

namespace testkit {

// A window size, the parameter of the tests that draw at several sizes.
struct WindowSize {
    int w, h;
};
// Such a test's name for its size, e.g. "800x600".
std::string size_name(const ::testing::TestParamInfo<WindowSize>& info);

// A window of the parameter's size for drawing the game's screens: the
// working directory is the game folder (the level list and the previews are
// read from there), the game's fonts and pictures are loaded and the ships
// and their descriptions made. The test makes the menu windows itself, once
// it has set what they show. Afterwards the menu windows are freed, the
// match, menu and info states are the title's again, the level list is
// empty, the world is clear and the working directory is what it was.
class GameScreenTest : public DisplayWindowTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    GameScreenTest();
    void SetUp() override;
    void TearDown() override;

private:
    std::filesystem::path old_cwd_;
};

}  // namespace testkit
