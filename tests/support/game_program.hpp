#pragma once
// Runs of the built program from a test: scratch folders that link to the
// game's data, and the sanitizer's leak reports kept out of the programs'
// exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace testkit {

// While it lives, a leak report of a program this test starts does not
// change that program's exit status (in the address sanitizer's build;
// elsewhere it does nothing). Xlib's input method keeps a few blocks
// hanging off its own (suppressed) leak when it gets real key presses,
// reported as indirect leaks with no frame to name; the program's output is
// read for direct leaks instead (expect_no_error_reports). Memory errors
// still end a program with a failing status.
class LeaksDoNotFail {
public:
    LeaksDoNotFail();
    ~LeaksDoNotFail();
    LeaksDoNotFail(const LeaksDoNotFail&) = delete;
    LeaksDoNotFail& operator=(const LeaksDoNotFail&) = delete;

private:
    std::optional<std::string> old_;
};

// A program's output holds no report of a memory error, a direct leak or
// undefined behaviour.
void expect_no_error_reports(const std::string& output);

// For tests that play the built program: each program works in a folder of
// the test's scratch folder (in the system's temp folder, named for the test
// suite and the process) with links to the game's data, so that what it
// writes there (its settings file) is gone when the test ends. Leak reports
// do not fail the programs while the test runs (LeaksDoNotFail).
class GameProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder `sub` of the scratch folder (the scratch folder itself when
    // empty), made anew, with links to the game's gfx, sfx and levels.
    std::filesystem::path game_folder(const std::string& sub = "");
    // Gives a game folder a levels folder of its own, with links to only
    // these entries of the game's levels folder (levels, their previews and
    // theme folders).
    static void keep_levels(const std::filesystem::path& folder, std::initializer_list<const char*> entries);
    // The built program.
    static std::string program();

    std::filesystem::path scratch;

private:
    std::optional<LeaksDoNotFail> leaks_;
};

}  // namespace testkit
