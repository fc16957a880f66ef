// The built program played from start to end: from the title through the
// menus into a match against bots and back, with the mouse and the keyboard
// on a real X display. Screenshots of every screen go to the test output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_driver.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path game_dir = ZENTROVA_GAME_DIR;

// A scratch folder holding links to the program's data, so that nothing the
// run writes (a settings file) stays behind.
class DisplayProgramPlay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zentrova_play_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* d : {"gfx", "sfx", "levels"}) fs::create_directory_symlink(game_dir / d, dir_ / d);
        // In the sanitizer build: real key presses make Xlib's input method
        // keep a few blocks hanging off its own (suppressed) leak, reported
        // as indirect leaks with no Xlib frame to name. The run's output is
        // checked for direct leaks instead, and a leak report alone does
        // not change the exit status.
        if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
            old_lsan_ = lsan;
            setenv("LSAN_OPTIONS", (old_lsan_ + ":exitcode=0").c_str(), 1);
        }
    }
    void TearDown() override {
        if (!old_lsan_.empty()) setenv("LSAN_OPTIONS", old_lsan_.c_str(), 1);
        fs::remove_all(dir_);
    }

    static std::string shot_path(const std::string& name) { return testkit::output_path("play_" + name + ".png"); }
    fs::path dir_;
    std::string old_lsan_;
};

// Centre of a control: the window's origin plus the control's place and half
// its size, for a 1024 x 768 window (W/2 = 512, H/2 = 384).
struct Spot {
    int x, y;
};
constexpr Spot main_menu_item(int i) { return {702 + (i == 4 ? 50 : 100), 144 + 375 - 75 * i - 37}; }
constexpr Spot server_bots_more{642 + 30 + 75, 84 + 300 + 15};
constexpr Spot server_split{642 + 30 + 20, 84 + 150 + 20};
constexpr Spot server_start{642 + 150 + 115, 84 + 35 + 40};
constexpr Spot ship_done{642 + 190 + 65, 84 + 50 + 25};
constexpr Spot join_back{642 + 40 + 65, 84 + 50 + 25};
constexpr Spot options_controls_tab{0 + 700 + 115, 84 + 200 + 25};
constexpr Spot controls_cancel{0 + 690 + 65, 84 + 50 + 25};
constexpr Spot esc_main_menu{702 + 150, 144 + 50 + 37};

TEST_F(DisplayProgramPlay, TitleMenusMatchAgainstBotsAndBackThenQuit) {
    driver::Program game((game_dir / "zentrova").string(), dir_);
    ASSERT_TRUE(game.wait_window(30)) << game.output();
    ASSERT_EQ(game.width(), 1024);
    ASSERT_EQ(game.height(), 768);
    // The loading screen's light background around the picture (shown from
    // half a second to two; a slow machine may pass it between two looks),
    // then the title once loaded and faded in.
    const auto corner_red = [&] { return game.shot().at(20, 20)[0]; };
    for (int i = 0; i < 50 && corner_red() <= 100; ++i) driver::pause(0.05);
    game.save_shot(shot_path("1_loading"));
    for (int i = 0; i < 600 && corner_red() > 60; ++i) driver::pause(0.1);
    driver::pause(1.5);
    game.save_shot(shot_path("2_title"));
    const double title_mb = game.resident_mb();

    const auto visit = [&](Spot open, const char* name, auto leave) {
        game.click(open.x, open.y);
        driver::pause(0.8);
        game.save_shot(shot_path(name));
        leave();
        driver::pause(0.5);
    };
    visit(main_menu_item(2), "3_ship_selection", [&] { game.click(ship_done.x, ship_done.y); });
    visit(main_menu_item(3), "4_options", [&] {
        game.click(options_controls_tab.x, options_controls_tab.y);
        driver::pause(0.8);
        game.save_shot(shot_path("5_controls"));
        game.click(controls_cancel.x, controls_cancel.y);
    });
    visit(main_menu_item(1), "6_join", [&] { game.click(join_back.x, join_back.y); });

    // New game: fourteen bots and split screen make sixteen ships.
    game.click(main_menu_item(0).x, main_menu_item(0).y);
    driver::pause(0.8);
    for (int i = 0; i < 14; ++i) game.click(server_bots_more.x, server_bots_more.y);
    game.click(server_split.x, server_split.y);
    driver::pause(0.5);
    game.save_shot(shot_path("7_new_game"));
    game.click(server_start.x, server_start.y);
    driver::pause(1.5);
    game.save_shot(shot_path("8_tutorial"));
    // Split screen's divider shows once the tutorial screen is closed (any
    // key) and the match runs with no menu open.
    const auto divider = [&] { return game.shot().at(512, 400)[0] > 120; };
    bool playing = false;
    for (int i = 0; i < 40 && !playing; ++i) {
        game.key("space");
        for (int j = 0; j < 10 && !(playing = divider()); ++j) driver::pause(0.1);
    }
    ASSERT_TRUE(playing) << game.output();
    driver::pause(4.0);
    game.save_shot(shot_path("9_match"));
    const double match_mb = game.resident_mb();

    game.key("Escape");
    driver::pause(1.0);
    game.save_shot(shot_path("10_escape_menu"));
    game.click(esc_main_menu.x, esc_main_menu.y);
    driver::pause(1.0);
    game.save_shot(shot_path("11_title_again"));

    game.click(main_menu_item(4).x, main_menu_item(4).y);
    const int status = game.wait_exit(30);
    const std::string out = game.output();
    EXPECT_EQ(status, 0) << out;
    for (const char* report : {"ERROR: AddressSanitizer", "Direct leak", "runtime error:"})
        EXPECT_EQ(out.find(report), std::string::npos) << out;

    RecordProperty("resident_mb_title", std::to_string(title_mb));
    RecordProperty("resident_mb_match16", std::to_string(match_mb));
    std::printf("Resident memory: %.1f MB at the title, %.1f MB in a match of 16 ships\n", title_mb, match_mb);
}

}  // namespace
