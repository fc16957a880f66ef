// The menu backdrop, the winner line and the menu screens drawn on a real
// window: placement read back from the pixels, and the titles the screens
// write into their windows' controls.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Entities/assets.hpp"
#include "Entities/descriptions.hpp"
#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/menu_screens.hpp"
#include "global.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"
#include "world.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::LitBox;
using testkit::near;

const fs::path game_dir = ZENTROVA_GAME_DIR;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// A flat look in every state: fill `fill`, titles in "sans20".
void flat_looks(CWindow* w, s_color fill) {
    const s_color title{1, 1, 1, 1};
    w->set_gfx(-1, fill, "sans20", title, 20, false, fill, false);
    w->normal_gfx(-1, s_color{}, "sans20", title, 20, false, s_color{}, false);
    w->hover_gfx(-1, s_color{}, "sans20", title, 20, false, s_color{}, false);
    w->active_gfx(-1, s_color{}, "sans20", title, 20, false, s_color{}, false);
}

CWindow* window_at(float x, float y, float w, float h, int slot) {
    auto* win = new CWindow(x, y, w, h, "");
    flat_looks(win, s_color{});
    if (slot >= 0) global::windows[slot] = win;
    return win;
}

// Every key the screens look up.
std::vector<std::string> screen_keys() {
    std::vector<std::string> keys = {"backdrop", "bottom_back", "top_back", "brelux", "light", "logo",
                                     "tabhighlight", "key", "stat", "preview", "bg_ships"};
    for (int m = 0; m < 8; ++m) {
        const std::string n = std::to_string(m);
        keys.push_back("ship" + n);
        keys.push_back("ship" + n + "_backdrop");
        keys.push_back("char" + n);
    }
    return keys;
}

class DisplayMenuScreens : public testkit::DisplayWindowOf<1280, 800> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        for (const CFontRow& f : font_table()) CDisplay::load_font((game_dir / f.file).string(), f.key, f.points);
        ASSERT_NE(CDisplay::fonts.at("sans40"), nullptr);
        make_ships();
        descriptions();
        png_dir = fs::temp_directory_path() / ("menu_screens_" + std::to_string(getpid()));
        fs::create_directories(png_dir);
        // Every picture starts invisible, so only what a test paints shows.
        for (const std::string& key : screen_keys()) solid(key, {0, 0, 0, 0});
        for (CInterfaceElem* s : strips()) {
            *s = CInterfaceElem();
            s->texture = -1;
        }
        global::game_state = global::OFF;
        global::info_state = global::NO_INFO;
        global::options.model = 0;
        global::levels.clear();
        global::selected_level = 0;
        global::bot_num = 0;
        global::bot_level = 1;
        global::level.winner = nullptr;
        global::level.title.clear();
        global::level.player_range.clear();
        make_windows();
    }

    void TearDown() override {
        for (CWindow*& w : global::windows)
            if (w != &global::message_log) w = nullptr;
        for (CWindow** w : window_pointers()) {
            delete *w;
            *w = nullptr;
        }
        global::level.winner = nullptr;
        global::menu_state = global::MAINMENU;
        global::game_state = global::OFF;
        global::levels.clear();
        global::options.model = 0;
        for (CInterfaceElem* s : strips()) *s = CInterfaceElem();
        testkit::WorldTest::clear_world();
        fs::remove_all(png_dir);
        testkit::DisplayWindowTest::TearDown();
    }

    static std::vector<CWindow**> window_pointers() {
        return {&global::main_menu,   &global::esc_menu,    &global::options_menu, &global::controls_menu,
                &global::join_menu,   &global::score_table, &global::server_menu,  &global::info_screen,
                &global::character_menu, &global::tutorial_menu};
    }
    static std::vector<CInterfaceElem*> strips() {
        return {&global::ships_scrollerA, &global::ships_scrollerB, &global::small_scrollerA,
                &global::small_scrollerB, &global::small_scrollerC};
    }

    // The menu windows at their places for the window size, with their
    // controls, all fills transparent.
    void make_windows() {
        const float hw = static_cast<float>(width / 2), hh = static_cast<float>(height / 2);
        global::main_menu = window_at(hw + 190, hh - 240, 300, 375, global::MAINMENU);
        for (int i = 0; i < 4; ++i) global::main_menu->add_button(0, 300 - 75.0f * i, 200, 75, "item", -1, 0);
        global::main_menu->add_button(0, 0, 100, 75, "Quit", -1, 0);
        global::esc_menu = window_at(hw + 190, hh - 240, 300, 375, global::ESC_MENU);
        for (int i = 0; i < 3; ++i) global::esc_menu->add_button(0, 250 - 100.0f * i, 300, 75, "item", -1, 0);

        global::options_menu = window_at(hw - 512, hh - 300, 1024, 600, global::OPTIONS);
        CWindow* o = global::options_menu;
        o->add_range(30, 400, 260, 30, "Res", -1, 0);
        o->add_button(30, 340, 40, 40, "x", -1, 0);
        o->add_range(30, 250, 260, 30, "Detail", -1, 0);
        o->add_button(30, 190, 40, 40, " ", -1, 0);
        o->add_button(30, 130, 40, 40, " ", -1, 0);
        o->add_range(350, 400, 200, 30, "5", -1, 0);
        o->add_range(350, 300, 200, 30, "5", -1, 0);
        o->add_button(350, 190, 270, 50, "Pilot", -1, 0);
        o->add_button(700, 300, 230, 50, "General", -1, 0);
        o->add_button(700, 200, 230, 50, "Controls", -1, 0);
        o->add_button(690, 50, 130, 50, "Cancel", -1, 0);
        o->add_button(840, 50, 130, 50, "Save", -1, 0);

        global::controls_menu = window_at(hw - 512, hh - 300, 1024, 600, global::CONTROLS);
        for (int i = 0; i < 14; ++i)
            global::controls_menu->add_button(i < 6 || i >= 12 ? 25 : 270, 400 - 50.0f * (i < 12 ? i % 6 : i - 4), 180,
                                              40, "key", -1, 0);
        global::controls_menu->add_button(700, 300, 230, 50, "General", -1, 0);
        global::controls_menu->add_button(700, 200, 230, 50, "Controls", -1, 0);
        global::controls_menu->add_button(690, 50, 130, 50, "Cancel", -1, 0);
        global::controls_menu->add_button(840, 50, 130, 50, "Save", -1, 0);

        global::join_menu = window_at(hw + 130, hh - 300, 500, 600, global::JOIN_MENU);
        global::join_menu->add_button(30, 300, 300, 75, "", -1, 0);
        global::join_menu->add_button(40, 50, 130, 50, "Back", -1, 0);
        global::join_menu->add_button(190, 50, 130, 50, "Join", -1, 0);

        global::score_table = window_at(hw - 200, hh - 120, 400, 370, -1);

        global::server_menu = window_at(hw + 130, hh - 300, 800, 600, global::SERVER_MENU);
        CWindow* s = global::server_menu;
        s->add_range(30, 400, 330, 30, "Level", -1, 0);
        s->add_range(30, 300, 100, 30, "Bots", -1, 0);
        s->add_range(160, 300, 200, 30, "AI", -1, 0);
        s->add_button(150, 200, 80, 40, "20", -1, 0);
        s->add_button(30, 150, 40, 40, " ", -1, 0);
        s->add_button(40, 50, 130, 50, "Back", -1, 0);
        s->add_button(150, 35, 230, 80, "Start", -1, 0);

        global::info_screen = window_at(hw + 130, hh - 300, 400, 600, global::INFO);
        global::info_screen->add_button(40, 50, 130, 50, "Ok", -1, 0);

        global::character_menu = window_at(hw + 130, hh - 300, 400, 600, global::CHARACTER_SELECT);
        global::character_menu->add_range(30, 400, 330, 30, "Ship", -1, 0);
        global::character_menu->add_button(190, 50, 130, 50, "Done", -1, 0);

        global::tutorial_menu = window_at(hw - 400, hh - 300, 800, 600, global::TUTORIAL);
    }

    // Registers `key` as a 4 x 4 picture of one colour.
    void solid(const std::string& key, Rgba c) {
        const fs::path file = png_dir / (key + ".png");
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16; ++i)
            rgba.insert(rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
        ASSERT_TRUE(testkit::write_png(file.string(), 4, 4, rgba));
        ASSERT_EQ(CDisplay::load_texture(file.string(), key, false), 0) << key;
    }

    // One frame of the interface blocks this file is about, in their order.
    static Frame menu_frame() {
        return testkit::render_capture({}, {}, [] {
            draw_menu_backdrop();
            draw_winner_line();
            draw_menu_screen();
        });
    }

    fs::path png_dir;
};

// Bounds of the pixels within `tol` of (r, g, b) inside a region.
LitBox colour_box(const Frame& f, int x0, int y0, int x1, int y1, Rgba c, int tol = 8) {
    return testkit::pixel_box(f, x0, y0, x1, y1, [&](testkit::Pixel p) { return near(p, c.r, c.g, c.b, tol); });
}

void expect_box(const LitBox& b, int left, int bottom, int right, int top, const std::string& what) {
    EXPECT_EQ(b.left, left) << what;
    EXPECT_EQ(b.bottom, bottom) << what;
    EXPECT_EQ(b.right, right) << what;
    EXPECT_EQ(b.top, top) << what;
}

TEST_F(DisplayMenuScreens, GlowLightsTheHoveredControlOfTheOpenWindow) {
    solid("backdrop", {0, 0, 0, 255});
    solid("light", {255, 255, 255, 255});
    // A 300 x 50 control at (100, 200) in a window at (412, 60): a light
    // 600 x 100 centred at (662, 285).
    CWindow probe(412, 60, 500, 400, "");
    flat_looks(&probe, s_color{});
    probe.add_button(100, 200, 300, 50, "", -1, 0);
    global::windows[global::JOIN_MENU] = &probe;
    global::menu_state = global::JOIN_MENU;
    struct Case {
        int state;
        int hover;
        bool lit;
    };
    const Case cases[] = {
        {global::JOIN_MENU, 0, true},
        {global::JOIN_MENU, -1, false},
        {global::JOIN_MENU, 1, false},      // no such control
        {global::GAME_OVER, 0, false},      // a state without a window
    };
    for (const Case& c : cases) {
        global::menu_state = c.state;
        probe.hover_button = c.hover;
        const Frame f = testkit::render_capture({}, {}, [] { draw_menu_backdrop(); });
        const std::string what = "state " + std::to_string(c.state) + " hover " + std::to_string(c.hover);
        const LitBox glow = colour_box(f, 0, 0, f.w - 1, f.h - 1, {0, 204, 153});
        if (c.lit) {
            expect_box(glow, 362, 235, 961, 334, what);
            EXPECT_EQ(glow.count, 600 * 100) << what;
        } else {
            EXPECT_TRUE(testkit::lit_box(f, 10).empty()) << what;
        }
    }
    global::windows[global::JOIN_MENU] = global::join_menu;
}

TEST_F(DisplayMenuScreens, BackdropLaysItsPicturesOverTheWholeWindow) {
    solid("backdrop", {40, 40, 40, 255});
    solid("bottom_back", {200, 0, 0, 255});
    solid("top_back", {0, 0, 200, 255});
    solid("brelux", {0, 200, 0, 255});
    global::main_menu->hover_button = -1;
    global::menu_state = global::MAINMENU;
    const Frame f = testkit::render_capture({}, {}, [] { draw_menu_backdrop(); });
    // Strips 1024 wide centred on x = 640: 128..1151.
    expect_box(colour_box(f, 0, 0, f.w - 1, f.h - 1, {200, 0, 0}), 128, 0, 1151, 299, "bottom strip");
    expect_box(colour_box(f, 0, 0, f.w - 1, f.h - 1, {0, 0, 200}), 128, 500, 1151, 799, "top strip");
    // The maker's strip: 28 x 391 centred at (780, 370), half sizes cut to 14 and 195.
    expect_box(colour_box(f, 0, 0, f.w - 1, f.h - 1, {0, 200, 0}), 766, 175, 793, 564, "maker's strip");
    EXPECT_TRUE(near(f.at(5, 400), 40, 40, 40)) << testkit::to_string(f.at(5, 400));
    EXPECT_TRUE(near(f.at(1275, 400), 40, 40, 40)) << testkit::to_string(f.at(1275, 400));
}

// Pictures whose files did not load leave their places dark instead of
// covering the screen with flat boxes.
TEST_F(DisplayMenuScreens, PicturesThatDidNotLoadAreLeftOut) {
    for (const std::string& key : screen_keys()) CDisplay::unload_texture(key);
    const int states[] = {global::MAINMENU, global::SERVER_MENU, global::JOIN_MENU, global::CHARACTER_SELECT,
                          global::INFO,     global::TUTORIAL};
    for (int state : states) {
        global::menu_state = state;
        global::windows[global::MAINMENU]->hover_button = 0;
        const Frame f = menu_frame();
        // The backdrop's corners, the middles of the logo, the level preview
        // and the tutorial's ship.
        for (const auto& [x, y] : {std::pair{5, 5}, {1275, 795}, {370, 420}, {428, 400}, {490, 400}})
            EXPECT_LE(testkit::max_channel(f, x - 2, y - 2, x + 2, y + 2), 10) << state << " at " << x << "," << y;
    }
}

TEST_F(DisplayMenuScreens, TitleScreenDrawsLogoWindowAndTwoColourName) {
    solid("logo", {0, 255, 0, 255});
    flat_looks(global::main_menu, s_color{0, 0, 1, 1});
    global::main_menu->hover_button = -1;
    global::menu_state = global::MAINMENU;
    const Frame f = menu_frame();
    f.save_png(testkit::output_path("menu_title_probe.png"));
    // Logo 406 x 513 centred at (370, 420): half sizes cut to 203 and 256.
    expect_box(colour_box(f, 0, 0, f.w - 1, f.h - 1, {0, 255, 0}), 167, 164, 572, 675, "logo");
    // The main window at (830, 160), 300 x 375.
    const LitBox blue = colour_box(f, 0, 0, f.w - 1, f.h - 1, {0, 0, 255});
    expect_box(blue, 830, 160, 1129, 534, "main window");
    // The name ends at x = 1140 on y = 640: "rova" in blue-grey at the end,
    // "zent" in cyan before it.
    const LitBox rova = colour_box(f, 900, 600, 1279, 680, {122, 139, 163}, 4);
    const LitBox zent = colour_box(f, 700, 600, 1279, 680, {31, 255, 221}, 4);
    ASSERT_FALSE(rova.empty());
    ASSERT_FALSE(zent.empty());
    EXPECT_LE(rova.right, 1140);
    EXPECT_GE(rova.right, 1130);
    EXPECT_LT(zent.right, rova.left);
    // The version line ends at x = 1130 on y = 600.
    const LitBox version = testkit::lit_box(f, 900, 590, 1279, 610);
    ASSERT_FALSE(version.empty());
    EXPECT_LE(version.right, 1130);
    EXPECT_GE(version.right, 1120);
}

// Each menu state draws its own window and no other.
TEST_F(DisplayMenuScreens, EachMenuStateDrawsOnlyItsWindow) {
    struct Entry {
        CWindow* win;
        Rgba fill;
    };
    const std::vector<Entry> entries = {
        {global::main_menu, {255, 0, 0}},      {global::esc_menu, {0, 255, 0}},
        {global::options_menu, {0, 0, 255}},   {global::controls_menu, {255, 255, 0}},
        {global::join_menu, {255, 0, 255}},    {global::server_menu, {0, 255, 255}},
        {global::info_screen, {128, 0, 0}},    {global::character_menu, {0, 128, 0}},
    };
    for (const Entry& e : entries) {
        flat_looks(e.win, CDisplay::color(e.fill.r / 255.0f, e.fill.g / 255.0f, e.fill.b / 255.0f, 1));
        e.win->hover_button = -1;
    }
    const std::map<int, CWindow*> drawn = {
        {global::MAINMENU, global::main_menu},     {global::ESC_MENU, global::esc_menu},
        {global::OPTIONS, global::options_menu},   {global::CONTROLS, global::controls_menu},
        {global::JOIN_MENU, global::join_menu},    {global::SERVER_MENU, global::server_menu},
        {global::INFO, global::info_screen},       {global::CHARACTER_SELECT, global::character_menu},
        {global::OFF, nullptr},                    {global::CHAT, nullptr},
        {global::TUTORIAL, nullptr},
    };
    for (const auto& [state, expected] : drawn) {
        global::menu_state = state;
        const Frame f = testkit::render_capture({}, {}, [] { draw_menu_screen(); });
        for (const Entry& e : entries) {
            // A corner of the window that no control and no text covers.
            const testkit::Pixel p = f.at(static_cast<int>(e.win->x) + 3, static_cast<int>(e.win->y + e.win->h) - 3);
            EXPECT_EQ(near(p, e.fill.r, e.fill.g, e.fill.b), e.win == expected)
                << "state " << state << " window at " << e.win->x << "," << e.win->y << " " << testkit::to_string(p);
        }
    }
}

TEST_F(DisplayMenuScreens, WinnerLineOnlyWithAWinnerCentredOverTheScoreboard) {
    global::game_state = global::WINNER;
    global::menu_state = global::OFF;
    const Frame none = testkit::render_capture({}, {}, [] { draw_winner_line(); });
    EXPECT_TRUE(testkit::lit_box(none).empty());

    auto* ace = new CPlayer("Ace", 2);
    global::level.winner = ace;
    const Frame f = testkit::render_capture({}, {}, [] { draw_winner_line(); });
    // No rows: the board at (440, 532), 400 x 90, its header and footer rows
    // (at three quarters of the window's height less three quarters of its
    // own); the line centred on x = 640, 40 pixels over its top.
    const LitBox line = testkit::lit_box(f);
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR((line.left + line.right) / 2.0, 640.0, 4.0);
    EXPECT_NEAR((line.bottom + line.top) / 2.0, 662.0, 8.0);
    EXPECT_GT(line.right - line.left, 250);  // the whole line, not the name alone
    global::level.winner = nullptr;  // the ship goes with the world at the end
}

TEST_F(DisplayMenuScreens, WinnerLineStandsOverATallScoreboardThatMovesDown) {
    global::game_state = global::WINNER;
    global::menu_state = global::OFF;
    for (int i = 0; i < 15; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'P');
        global::players_sorted.push_back(new CPlayer(name, 2));
    }
    global::level.winner = global::players_sorted.front();
    // Fifteen rows: the board, 690 high, would reach 772 of 800; it moves
    // down so that its top (722) leaves room for the line and the 8 pixels
    // kept at the window's edge.
    const s_board_layout board = scoreboard_layout();
    EXPECT_FLOAT_EQ(board.h, 690.0f);
    EXPECT_FLOAT_EQ(board.y, 32.0f);
    EXPECT_FLOAT_EQ(board.scale, 1.0f);
    const LitBox line = testkit::lit_box(testkit::render_capture({}, {}, [] { draw_winner_line(); }));
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR((line.bottom + line.top) / 2.0, 766.0, 8.0);
    EXPECT_GT(line.bottom, 722);      // clear of the board's top
    EXPECT_LT(line.top, height - 8);  // clear of the window's edge
    EXPECT_GT(line.right - line.left, 250);
    // Without the line the board stands where it always did.
    global::level.winner = nullptr;
    EXPECT_FLOAT_EQ(scoreboard_layout().y, 82.0f);
    global::players_sorted.clear();
}

TEST_F(DisplayMenuScreens, ShipSelectionClampsTheModelAndWritesItsName) {
    for (int m = 0; m < 8; ++m) {
        solid("char" + std::to_string(m), {30 * m + 20, 255 - 30 * m, 100, 255});
        // No pilot's texts over the portraits' edges.
        global::char_descriptions[m][1].clear();
        global::char_descriptions[m][2].clear();
    }
    global::menu_state = global::CHARACTER_SELECT;
    // Selector at (800, 500): the chosen portrait centred at (300, 375),
    // 300 x 500; the neighbours 150 x 250 at x = 200 and 400, faded to 0.2.
    struct Case {
        int model, shown, prev, next;
    };
    const Case cases[] = {{0, 0, 7, 1}, {3, 3, 2, 4}, {7, 7, 6, 0}, {12, 7, 6, 0}, {-3, 0, 7, 1}};
    for (const Case& c : cases) {
        global::options.model = c.model;
        const Frame f = menu_frame();
        const std::string what = "model " + std::to_string(c.model);
        EXPECT_EQ(global::character_menu->buttons[0]->title, global::char_descriptions[c.shown][0]) << what;
        EXPECT_TRUE(near(f.at(300, 260), 30 * c.shown + 20, 255 - 30 * c.shown, 100)) << what;
        const auto faded = [](int v) { return v / 5; };
        EXPECT_TRUE(near(f.at(137, 260), faded(30 * c.prev + 20), faded(255 - 30 * c.prev), faded(100), 3))
            << what << " left " << testkit::to_string(f.at(137, 260));
        EXPECT_TRUE(near(f.at(462, 260), faded(30 * c.next + 20), faded(255 - 30 * c.next), faded(100), 3))
            << what << " right " << testkit::to_string(f.at(462, 260));
    }
}

TEST_F(DisplayMenuScreens, PilotTextsStayLeftOfTheMakersStrip) {
    global::menu_state = global::CHARACTER_SELECT;
    // The texts start at x = 430; the maker's strip of the backdrop begins
    // at x = 766 and the statistic labels at x = 800.
    for (int model = 0; model < 8; ++model) {
        global::options.model = model;
        const Frame f = menu_frame();
        const LitBox story = testkit::lit_box(f, 400, 150, 790, 600);
        ASSERT_FALSE(story.empty()) << model;
        EXPECT_GE(story.left, 428) << model;
        EXPECT_LE(story.right, 760) << model;
        EXPECT_GT(story.right, 640) << model;  // drawn smaller, not cut short
    }
}

TEST_F(DisplayMenuScreens, ShipStatisticBarsFillFromTheShipTable) {
    solid("stat", {255, 255, 255, 255});
    global::menu_state = global::CHARACTER_SELECT;
    global::options.model = 1;  // armor 100, max speed 0.6, accel 0.0018, mass 280
    const Frame f = menu_frame();
    // Bars 235 wide centred at x = 1000 (882..1117), rows at y = 300, 280, 260, 240.
    const int dys[4] = {200, 220, 240, 260};
    const float fills[4] = {50.0f / 180, 1.0f, (0.0018f - 0.00075f) / 0.0015f, 80.0f / 400};
    for (int i = 0; i < 4; ++i) {
        const LitBox bar = colour_box(f, 860, 500 - dys[i] - 3, 1140, 500 - dys[i] + 3, {255, 255, 255}, 2);
        ASSERT_FALSE(bar.empty()) << i;
        EXPECT_EQ(bar.left, 883) << i;
        EXPECT_NEAR(bar.right - bar.left + 1, 235 * fills[i], 2.0) << i;
    }
}

TEST_F(DisplayMenuScreens, NewGameSelectorsShowLevelBotsAndAiLevel) {
    global::menu_state = global::SERVER_MENU;
    const std::vector<std::string> three = {"arena", "docks", "foundry"};
    struct Case {
        std::vector<std::string> levels;
        unsigned selected;
        int bots, ai;
        const char* level_title;
        const char* bots_title;
        const char* ai_title;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, "(no levels)", "0", "Easy"},
        {three, 1, 3, 1, "docks", "3", "Medium"},
        {three, 2, 15, 2, "foundry", "15", "Hard"},
        {three, 7, 5, 3, "Level", "5", "Insane"},  // past the end: the title stays
        {three, 0, 1, 9, "arena", "1", "Medium"},  // AI level out of range
        {three, 0, 1, -1, "arena", "1", "Medium"},
    };
    for (const Case& c : cases) {
        global::server_menu->buttons[0]->title = "Level";
        global::levels = c.levels;
        global::selected_level = c.selected;
        global::bot_num = c.bots;
        global::bot_level = c.ai;
        menu_frame();
        EXPECT_EQ(global::server_menu->buttons[0]->title, c.level_title);
        EXPECT_EQ(global::server_menu->buttons[1]->title, c.bots_title);
        EXPECT_EQ(global::server_menu->buttons[2]->title, c.ai_title);
    }
}

TEST_F(DisplayMenuScreens, NewGameShowsTheLevelTitleAndRangeLeftOfTheWindow) {
    global::menu_state = global::SERVER_MENU;
    global::level.title = "Docks";
    global::level.player_range = "2-8";
    const Frame f = menu_frame();
    // Window at (770, 100): the gold lines start at x = 170, on y = 155 and
    // 125, under the map drawn on the preview.
    const Rgba gold{255, 200, 40};
    const LitBox title = colour_box(f, 100, 139, 700, 175, gold, 10);
    const LitBox range = colour_box(f, 100, 105, 700, 138, gold, 10);
    ASSERT_FALSE(title.empty());
    ASSERT_FALSE(range.empty());
    EXPECT_NEAR(title.left, 170, 4);
    EXPECT_NEAR(range.left, 170, 4);
    // "2-8 players" is wider than "2-8" alone.
    const Frame alone = testkit::render_capture({}, {}, [] {
        CDisplay::write_ttf(170, 125, "2-8", "title20", 0, CDisplay::color(255, 200, 40, 1), false, 1);
    });
    const LitBox short_range = colour_box(alone, 100, 105, 700, 138, gold, 10);
    EXPECT_GT(range.right, short_range.right + 60);
}

TEST_F(DisplayMenuScreens, InfoScreenMessageAndButtonFollowTheInfoState) {
    global::menu_state = global::INFO;
    struct Case {
        global::enum_info state;
        const char* message;  // null: none
        const char* button;
    };
    const Case cases[] = {
        {global::CONNECTING, "Connecting...", "Cancel"},
        {global::DISCONNECTED, "Server disconnected.", "Ok"},
        {global::KICKED, "Kicked by the server.", "Ok"},
        {global::NO_INFO, nullptr, "before"},
        {global::FAILED, "Could not reach the host.", "Ok"},
    };
    // The message ends at x = 1090 on y = 640.
    const auto band = [](const Frame& f) { return testkit::lit_box(f, 700, 610, 1279, 670); };
    for (const Case& c : cases) {
        global::info_state = c.state;
        global::info_screen->buttons[0]->title = "before";
        const Frame f = menu_frame();
        EXPECT_EQ(global::info_screen->buttons[0]->title, c.button) << c.state;
        const LitBox got = band(f);
        if (!c.message) {
            EXPECT_TRUE(got.empty()) << c.state;
            continue;
        }
        const std::string message = c.message;
        const Frame ref = testkit::render_capture({}, {}, [&] {
            CDisplay::write_ttf(1090, 640, message, "sans40", 2, CDisplay::color(0.5f, 0.71f, 0.69f, 1), false, 1);
        });
        const LitBox want = band(ref);
        ASSERT_FALSE(want.empty());
        expect_box(got, want.left, want.bottom, want.right, want.top, message);
    }
}

TEST_F(DisplayMenuScreens, OptionsDisplayControlsOnlyOutsideAMatch) {
    solid("bg_ships", {255, 255, 255, 255});
    global::ships_scrollerA = CInterfaceElem(0, 0, 20, 20);
    global::ships_scrollerA.set_gfx(CDisplay::set_texture("bg_ships"), ALPHA);
    global::menu_state = global::OPTIONS;
    struct Case {
        int game;
        bool display_controls;
        bool strips;
    };
    const Case cases[] = {{global::OFF, true, true}, {global::GAME, false, false}, {global::WINNER, false, false}};
    CWindow* o = global::options_menu;
    for (const Case& c : cases) {
        global::game_state = c.game;
        o->buttons[0]->disabled = c.display_controls;
        o->buttons[1]->disabled = c.display_controls;
        const Frame f = menu_frame();
        EXPECT_EQ(o->buttons[0]->disabled, !c.display_controls) << c.game;
        EXPECT_EQ(o->buttons[1]->disabled, !c.display_controls) << c.game;
        // "Resolution" at (158, 550), "Fullscreen" at (208, 455): nothing
        // else is drawn there.
        EXPECT_EQ(testkit::lit_box(f, 150, 535, 320, 565).empty(), !c.display_controls) << c.game;
        EXPECT_EQ(testkit::lit_box(f, 200, 440, 370, 470).empty(), !c.display_controls) << c.game;
        // "GFX details" at (158, 400) is always there.
        EXPECT_FALSE(testkit::lit_box(f, 150, 385, 320, 415).empty()) << c.game;
        EXPECT_EQ(near(f.at(10, 10), 255, 255, 255), c.strips) << c.game;
    }
}

TEST_F(DisplayMenuScreens, SettingsTabsHighlightTheOpenTab) {
    solid("tabhighlight", {255, 0, 0, 255});
    // The highlight 150 x 65 centred on x = 860 and on the tab's y + 10:
    // "General" at y = 400 + 10, "Controls" at y = 300 + 10 (window y 100).
    const std::pair<int, int> cases[] = {{global::OPTIONS, 410}, {global::CONTROLS, 310}};
    for (const auto& [state, y] : cases) {
        global::menu_state = state;
        const Frame f = menu_frame();
        const LitBox red = colour_box(f, 0, 0, f.w - 1, f.h - 1, {255, 0, 0}, 2);
        EXPECT_EQ(red.left, 785) << state;
        EXPECT_EQ(red.right, 934) << state;
        EXPECT_NEAR((red.bottom + red.top) / 2.0, y, 1.0) << state;
    }
}

TEST_F(DisplayMenuScreens, TutorialCoversTheFrameWithShipAndKeys) {
    for (int m = 0; m < 8; ++m) solid("ship" + std::to_string(m) + "_backdrop", {20 * m + 40, 0, 200, 255});
    solid("key", {255, 255, 255, 255});
    global::menu_state = global::TUTORIAL;
    // The centre at (490, 400): the ship art 300 x 300 there, the up key
    // 80 x 30 at (490, 550), the down key at (490, 250), left and right at
    // (340, 300) and (640, 300), the fire keys at (740, 490) and (740, 420).
    const std::pair<int, int> models[] = {{3, 3}, {12, 7}, {-1, 0}};
    for (const auto& [model, shown] : models) {
        global::options.model = model;
        const Frame f = testkit::render_capture({}, {}, [] {
            CDisplay::draw_box(0, 0, 1280, 800, CDisplay::color(1, 0, 0, 1));
            draw_menu_screen();
        });
        EXPECT_TRUE(near(f.at(5, 5), 0, 0, 0)) << "the black cover " << testkit::to_string(f.at(5, 5));
        EXPECT_TRUE(near(f.at(490, 420), 20 * shown + 40, 0, 200)) << model;
        for (const auto& [kx, ky] : {std::pair{490, 550}, {490, 250}, {340, 300}, {640, 300}, {740, 490}, {740, 420}})
            EXPECT_TRUE(near(f.at(kx - 38, ky - 13), 255, 255, 255)) << kx << "," << ky;
    }
}

}  // namespace
