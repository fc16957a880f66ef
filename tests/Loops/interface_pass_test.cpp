// The interface pass drawn into a real window and read back pixel by pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/startup.hpp"
#include "global.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"
#include "world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace global;
using testkit::Frame;

const fs::path game_dir = ZENTROVA_GAME_DIR;

// The trailing space belongs to each expected place, and 11 and 12 check that the teens take "th"
// whatever their last digit. The clock has no hour field, so 3600 seconds read "60:00", and the
// seconds are padded to two digits.
TEST(InterfaceText, PlacesAndClockAsTheScreensShowThem) {
    const struct {
        int place;
        const char* text;
    } places[] = {{2, "2nd "}, {3, "3rd "}, {4, "4th "}, {11, "11th "}, {12, "12th "}, {17, "17th "}};
    for (const auto& p : places) EXPECT_EQ(place_prefix(p.place), p.text);
    const struct {
        int seconds;
        const char* text;
    } clocks[] = {{0, "0:00"}, {9, "0:09"}, {10, "0:10"}, {65, "1:05"}, {600, "10:00"}, {3600, "60:00"}};
    for (const auto& c : clocks) EXPECT_EQ(clock_text(c.seconds), c.text);
}

// The interface pass takes what it draws from globals, so this fixture puts them into one known
// state: a running match, 30 seconds in, with every overlay off and no players. A test switches on
// just what it measures, then reads pixels. The coordinates in the tests hold for a window of 1024
// x 768 only.
class DisplayInterfacePass : public testkit::DisplayWindowOf<1024, 768> {
protected:
    // The base class comes first because fonts and textures can only be loaded once the window
    // exists.
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        testkit::WorldTest::clear_world();
        CDisplay::set_bg(CDisplay::color(0.2f, 0.4f, 0.6f, 1));
        make_ships();
        make_weapons();
        // The key is a name, not the size: "sans20" is loaded at 18 and "sans30" at 25. Text
        // positions and widths measured below depend on these sizes.
        CDisplay::load_font((game_dir / "gfx/sans_regular.ttf").string(), "sans20", 18);
        CDisplay::load_font((game_dir / "gfx/sans_light.ttf").string(), "sans30", 25);
        CDisplay::load_font((game_dir / "gfx/sans_light.ttf").string(), "sans40", 40);
        CDisplay::load_font((game_dir / "gfx/title.ttf").string(), "title20", 23);
        game_state = GAME;
        menu_state = OFF;
        show_hud = false;
        show_score = false;
        splitscreen = false;
        load_progress = 0;
        level.time_seconds = 30;
        level.winner = nullptr;
        players_sorted.clear();
        message_log.messages.clear();
        message_log.activated = false;
        local_players[0] = local_players[1] = nullptr;
    }
    // The globals outlive the test, so whatever a test may set is put back here. Deleting
    // score_table does nothing in tests that made none. The player pointers are dropped before
    // clear_world() so that none is left to a player of the old world.
    void TearDown() override {
        delete score_table;
        score_table = nullptr;
        players_sorted.clear();
        local_players[0] = local_players[1] = nullptr;
        level.winner = nullptr;
        level.time_seconds = 0;
        game_state = OFF;
        menu_state = MAINMENU;
        show_hud = true;
        load_progress = 0;
        testkit::WorldTest::clear_world();
        testkit::DisplayWindowTest::TearDown();
    }
    // A picture of one colour registered under `key`.
    void solid_texture(const std::string& key, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // The key doubles as the file name, so it must be valid as one. The file is needed only
        // until load_texture() has read it.
        const fs::path file = fs::temp_directory_path() / "zentrova_solid" / key;
        fs::create_directories(file.parent_path());
        std::vector<uint8_t> px;
        // 4 x 4 pixels of four bytes each, 64 bytes in all.
        for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, a});
        ASSERT_TRUE(testkit::write_png(file.string(), 4, 4, px));
        ASSERT_EQ(CDisplay::load_texture(file.string(), key, false), 0);
        fs::remove(file);
    }
    // No world and no heads-up display are drawn, so a pixel shows either the background or the
    // interface pass.
    static Frame frame() { return testkit::render_capture(nullptr, nullptr, gui_render); }
};

TEST_F(DisplayInterfacePass, FadeBoxDarkensTheWholeWindowByTheLoadingValue) {
    const struct {
        int progress;
        int r, g, b;
    } cases[] = {{0, 51, 102, 153}, {50, 26, 51, 77}, {100, 0, 0, 0}};
    for (const auto& c : cases) {
        load_progress = c.progress;
        const Frame f = frame();
        for (auto [x, y] : {std::pair{512, 384}, std::pair{1000, 700}, std::pair{700, 100}})
            EXPECT_TRUE(testkit::near(f.at(x, y), c.r, c.g, c.b, 2))
                << c.progress << " at " << x << "," << y << ": " << testkit::to_string(f.at(x, y));
    }
}

TEST_F(DisplayInterfacePass, LoadingScreenShowsTheSplashFadingInAndOut) {
    solid_texture("splash", 255, 0, 0, 255);
    menu_state = SPLASH;
    const struct {
        int progress;
        int centre_r;
    } cases[] = {{0, 0}, {25, 128}, {50, 255}, {75, 128}, {100, 0}};
    // The brightness rises until 50 and falls again: at 25 and at 75 it is half of 255, about 128.
    for (const auto& c : cases) {
        load_progress = c.progress;
        const Frame f = frame();
        EXPECT_TRUE(testkit::near(f.at(512, 384), c.centre_r, 0, 0, 3)) << c.progress << ": "
                                                                        << testkit::to_string(f.at(512, 384));
        // The image is 512 x 512 around the centre; beyond it the background.
        EXPECT_TRUE(testkit::near(f.at(512 + 255, 384), c.centre_r, 0, 0, 3)) << c.progress;
        // The background fades with the image: at 25 keep is 0.5 and red is 51 x 0.5, about 26.
        // The image ends 256 pixels from the centre, so 255 is still inside it and 260 is outside.
        const float keep = 1.0f - std::abs(c.progress - 50) / 50.0f;
        EXPECT_TRUE(testkit::near(f.at(512 + 260, 384), static_cast<int>(51 * keep + 0.5f),
                                  static_cast<int>(102 * keep + 0.5f), static_cast<int>(153 * keep + 0.5f), 3))
            << c.progress << ": " << testkit::to_string(f.at(512 + 260, 384));
    }
}

TEST_F(DisplayInterfacePass, CountdownShowsDuringTheFirstFiveSecondsAndTheRankingAfterTheFirst) {
    CDisplay::set_bg(CDisplay::color(0, 0, 0, 1));
    show_hud = true;
    local_players[0] = new CPlayer("Pilot", 2);
    local_players[0]->destroyed = false;
    players_sorted.push_back(local_players[0]);
    const struct {
        int seconds;
        bool countdown;
        bool ranking;
    } cases[] = {{0, true, false}, {1, true, true}, {4, true, true}, {5, false, true}};
    // The cases sit on both sides of each limit: 4 is the last second with a countdown and 5 the
    // first without, while the ranking is missing at 0 only.
    for (const auto& c : cases) {
        level.time_seconds = static_cast<uint16_t>(c.seconds);
        const Frame f = frame();
        EXPECT_EQ(!testkit::lit_box(f, 150, 180, 874, 220).empty(), c.countdown) << c.seconds;
        // "1st Pilot" in green at the top right.
        const testkit::LitBox first = testkit::lit_box(f, 824, 738, 1004, 758);
        EXPECT_EQ(!first.empty(), c.ranking) << c.seconds;
    }
    // The countdown text is centred on the window's middle.
    level.time_seconds = 2;
    // The search spans the full width, so a text off centre is measured whole rather than cut at
    // the box.
    const testkit::LitBox text = testkit::lit_box(frame(), 0, 180, 1023, 220);
    EXPECT_NEAR((text.left + text.right) / 2.0, 512.0, 6.0);
}

TEST_F(DisplayInterfacePass, ScoreboardOfSixteenShowsEveryRowWithSignedScores) {
    CDisplay::set_bg(CDisplay::color(0, 0, 0, 1));
    // Fully transparent pictures for the board's bands, so that they add no lit pixels to the rows
    // measured below.
    solid_texture("scoretop", 0, 0, 0, 0);
    solid_texture("scorebottom", 0, 0, 0, 0);
    score_table = new CWindow(312, 264, 400, 370, "");
    const s_color clear = CDisplay::color(0, 0, 0, 0);
    score_table->set_gfx(-1, clear, "sans30", clear, 40, false, clear, false);
    score_table->normal_gfx(-1, clear, "sans30", clear, 40, false, clear, false);
    score_table->add_button(0, 370, 200, 40, "Name", -1, 0);
    score_table->add_button(200, 370, 100, 40, "Score", -1, 0);
    score_table->add_button(300, 370, 100, 40, "Ping", -1, 0);
    // Highest first, with a tie at 0. Both ends have the same digits, so only the sign can make
    // the last one wider.
    const int scores[16] = {1234, 20, 10, 9, 5, 3, 2, 1, 0, 0, -1, -2, -3, -5, -10, -1234};
    for (int i = 0; i < 16; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'P');
        auto* p = new CPlayer(name, 1);
        p->score = scores[i];
        // Pings are kept in global::players by network_id, so each row needs its own.
        p->network_id = i;
        players_sorted.push_back(p);
    }
    local_players[0] = *std::next(players_sorted.begin(), 3);
    show_score = true;
    const Frame f = frame();
    f.save_png(testkit::output_path("scoreboard16.png"));

    // A header row of 40, 16 rows of 40 and a footer row of 50.
    EXPECT_FLOAT_EQ(score_table->h, 730.0f);
    EXPECT_FLOAT_EQ(score_table->y, 28.0f);  // (3 x 768) / 4 - 0.75 x 730, cut
    // The headers were added at 370, the window's first height; they must follow its top edge as
    // it grows: 730 - 40 = 690.
    for (CButton* b : score_table->buttons) EXPECT_FLOAT_EQ(b->y, 690.0f);

    // Row r is centred at y = 28 + 730 - 40 r - 60; the score column at x 562.
    const auto row_score = [&](int r) {
        // Row 0 is centred at 698 and row 15 at 98. Fifteen pixels either way stay inside a row of
        // 40, so no neighbour's text is counted.
        const int y = 698 - 40 * r;
        return testkit::lit_box(f, 512, y - 15, 612, y + 15);
    };
    for (int r = 0; r < 16; ++r) EXPECT_FALSE(row_score(r).empty()) << "row " << r;
    const testkit::LitBox plus = row_score(0);
    const testkit::LitBox minus = row_score(15);
    EXPECT_GT(minus.right - minus.left, plus.right - plus.left + 4) << "the sign of -1234 is shown";

    // Only the local player's row (the fourth) is green.
    const auto green_pixels = [&](int r) {
        const int y = 698 - 40 * r;
        int n = 0;
        for (int x = 362; x < 462; ++x)
            for (int yy = y - 15; yy <= y + 15; ++yy) {
                const testkit::Pixel p = f.at(x, yy);
                // White text fails this test because its red and blue are high as well.
                n += p.g > 150 && p.r < 120 && p.b < 120;
            }
        return n;
    };
    EXPECT_GT(green_pixels(3), 20);
    EXPECT_EQ(green_pixels(2), 0);
    EXPECT_EQ(green_pixels(4), 0);
}

TEST_F(DisplayInterfacePass, WonMatchWithoutWinnerShowsTheScoreboardAlone) {
    CDisplay::set_bg(CDisplay::color(0, 0, 0, 1));
    score_table = new CWindow(312, 264, 400, 370, "");
    // The board shows in this state although show_score is still false from SetUp().
    game_state = WINNER;
    menu_state = OFF;
    level.winner = nullptr;
    const Frame f = frame();
    // No players: a table of 90 pixels, its header and its footer row, which
    // reads the score goal.
    EXPECT_FLOAT_EQ(score_table->h, 90.0f);
    // 576 - 0.75 x 90 = 508.5, cut to 508. The footer row reaches from there up to 558, which
    // holds the strip searched next.
    EXPECT_FLOAT_EQ(score_table->y, 508.0f);
    EXPECT_FALSE(testkit::lit_box(f, 327, 518, 500, 538).empty()) << "Score goal";
    // Behind a menu no scoreboard is drawn.
    menu_state = ESC_MENU;
    const Frame behind = frame();
    EXPECT_TRUE(testkit::lit_box(behind, 327, 518, 500, 538).empty());
}

}  // namespace
