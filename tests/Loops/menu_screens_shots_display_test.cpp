// Every menu screen with the game's own pictures, fonts and menu windows, at
// the smallest window the program allows and at a large one. Each frame is
// saved to the test-output folder to be looked at.

#include <gtest/gtest.h>

#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/menus.hpp"
#include "Loops/menu_screens.hpp"
#include "game_screen.hpp"
#include "global.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"

namespace {

using testkit::Frame;

class DisplayMenuScreenShots : public testkit::GameScreenTest {
protected:
    void SetUp() override {
        testkit::GameScreenTest::SetUp();
        if (HasFatalFailure()) return;
        menus::init_windows();
        ASSERT_NE(global::main_menu, nullptr);
        global::levels = {"arena"};
        global::selected_level = 0;
        global::level.get_info("arena");
        global::bot_num = 6;
        global::bot_level = 2;
        global::options.model = 5;
        for (CWindow* w : global::windows)
            if (w) w->hover_button = -1;
        global::main_menu->hover_button = 0;  // the glow on "New game"
    }
    void TearDown() override {
        global::options.model = 0;
        testkit::GameScreenTest::TearDown();
    }
};

// Pixels that differ between two frames of one size.
int changed(const Frame& a, const Frame& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return n;
}

TEST_P(DisplayMenuScreenShots, EveryScreenDrawsOverTheBackdrop) {
    struct Shot {
        const char* name;
        int game, menu;
    };
    const Shot shots[] = {
        {"title", global::OFF, global::MAINMENU},
        {"escape", global::GAME, global::ESC_MENU},
        {"ship", global::OFF, global::CHARACTER_SELECT},
        {"newgame", global::OFF, global::SERVER_MENU},
        {"join", global::OFF, global::JOIN_MENU},
        {"options", global::OFF, global::OPTIONS},
        {"options_in_match", global::GAME, global::OPTIONS},
        {"controls", global::OFF, global::CONTROLS},
        {"info", global::OFF, global::INFO},
        {"tutorial", global::GAME, global::TUTORIAL},
        {"winner", global::WINNER, global::OFF},
    };
    global::info_state = global::CONNECTING;
    auto* winner = new CPlayer("Ace", 1);
    global::level.winner = winner;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Frame bare_frames[2];  // without and with the backdrop
    for (const Shot& s : shots) {
        global::game_state = s.game;
        global::menu_state = s.menu;
        const bool backdrop = s.game == global::OFF || s.menu == global::ESC_MENU || s.menu == global::OPTIONS ||
                              s.menu == global::CONTROLS;
        Frame& bare = bare_frames[backdrop];
        if (bare.rgba.empty()) bare = testkit::render_capture({}, {}, [&] {
            if (backdrop) draw_menu_backdrop();
        });
        // The screen once so that its control titles are set, then the shot.
        const auto pass = [&] {
            if (backdrop) draw_menu_backdrop();
            if (s.game == global::WINNER && s.menu == global::OFF) draw_winner_line();
            draw_menu_screen();
        };
        testkit::render_capture({}, {}, pass);
        const Frame f = testkit::render_capture({}, {}, pass);
        EXPECT_TRUE(f.save_png(testkit::output_path("menu_" + std::string(s.name) + "_" + size + ".png")));
        EXPECT_GT(changed(bare, f), 2000) << s.name;
    }
    global::level.winner = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayMenuScreenShots,
                         ::testing::Values(testkit::WindowSize{800, 600}, testkit::WindowSize{1920, 1080}),
                         testkit::size_name);

}  // namespace
