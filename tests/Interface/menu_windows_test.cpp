// Building the menu windows: layout for the window size, titles from the
// options, what a rebuild resets and keeps, and rebuilding without leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Entities/assets.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/interface.hpp"
#include "Interface/menus.hpp"
#include "global.hpp"
#include "testkit.hpp"

namespace {

// Fixture for the tests that check menu layout and state through global pointers. The display
// size, options, focus and split-screen flag are globals shared by the whole test program, so
// SetUp starts from known values and TearDown puts them back. Without that, one test's window size
// or edited option would change the origins and titles the next one expects.
class MenuWindows : public ::testing::Test {
protected:
    void SetUp() override {
        saved_w = CDisplay::width();
        saved_h = CDisplay::height();
        // The expected titles, such as "Player" and "5", are the default options, so a test that
        // wants other values sets them after this and before it builds.
        global::options.restore();
        CActive::write(nullptr);
    }
    void TearDown() override {
        // Frees whatever the last build left. The rebuild-count test has already called this
        // itself, so it has to accept a second call when the windows are gone.
        menus::free_windows();
        CActive::write(nullptr);
        global::options.restore();
        global::splitscreen = false;
        CDisplay::set_dim(saved_w, saved_h);
    }
    // The size must be set first, because init_windows computes the layout from it while building.
    // Calling this again replaces the earlier windows, so pointers to windows or buttons taken
    // before the call must not be used afterwards.
    static void build(int w, int h) {
        CDisplay::set_dim(w, h);
        menus::init_windows();
    }
    int saved_w = 0, saved_h = 0;
};

void expect_origin(const CWindow* w, float x, float y, const char* what) {
    // A null window ends only this helper, since a gtest ASSERT returns from the function it
    // stands in; the calling test carries on. The text in what tells which window failed.
    ASSERT_NE(w, nullptr) << what;
    EXPECT_EQ(w->x, x) << what;
    EXPECT_EQ(w->y, y) << what;
}

TEST_F(MenuWindows, OriginsAndStripsFollowTheWindowSize) {
    // Below 1024 x 768 the menus keep their layout for 1024 x 768 and are
    // drawn smaller: 800 x 600 shows it at 0.78125; the scoreboard and the
    // loadout windows stay in window pixels.
    build(800, 600);
    EXPECT_FLOAT_EQ(menus::scale(), 0.78125f);
    EXPECT_EQ(menus::layout_width(), 1024);
    EXPECT_EQ(menus::layout_height(), 768);
    // Origins are offsets from the middle of the 1024 x 768 layout, not of the 800 x 600 window: x
    // is 1024 / 2 + 190 = 702. For the options window below, 512 - 512 = 0 and 384 - 300 = 84.
    expect_origin(global::main_menu, 702, 144, "main");
    expect_origin(global::esc_menu, 702, 144, "esc");
    expect_origin(global::options_menu, 0, 84, "options");
    expect_origin(global::controls_menu, 0, 84, "controls");
    for (CWindow* w : {global::join_menu, global::server_menu, global::info_screen, global::character_menu})
        expect_origin(w, 642, 84, "right-hand form");
    expect_origin(global::score_table, 200, 180, "scores");
    expect_origin(global::tutorial_menu, 112, 84, "tutorial");
    // The loadout windows are placed in window pixels: 800 / 2 - 375 = 25 and 800 / 2 + 25 = 425,
    // with y measured from the bottom edge, 600 - 365 = 235. At 331 wide, the second ends at 756
    // and stays within its own half.
    expect_origin(global::local_pdata[0].weapons_menu, 25, 235, "loadout 0");
    expect_origin(global::local_pdata[1].weapons_menu, 425, 235, "loadout 1");
    EXPECT_EQ(global::server_menu->w, 800.0f);
    EXPECT_EQ(global::join_menu->w, 500.0f);
    EXPECT_EQ(global::local_pdata[1].weapons_menu->w, 331.0f);
    EXPECT_EQ(global::local_pdata[1].weapons_menu->h, 341.0f);

    // The strips lie end to end, the last starting at the layout's middle, 512. Two large ones of
    // 2468 give 512 - 2468 = -1956; three small ones of 823 give 512 - 2 * 823 = -1134 and 512 -
    // 823 = -311. A changed width must move the other strips too, or a gap or overlap appears.
    EXPECT_EQ(global::ships_scrollerA.x, -1956.0f);
    EXPECT_EQ(global::ships_scrollerB.x, 512.0f);
    EXPECT_EQ(global::ships_scrollerA.y, 84.0f);
    EXPECT_EQ(global::ships_scrollerA.w, 2468.0f);
    EXPECT_EQ(global::ships_scrollerB.h, 300.0f);
    EXPECT_EQ(global::small_scrollerA.x, -1134.0f);
    EXPECT_EQ(global::small_scrollerB.x, -311.0f);
    EXPECT_EQ(global::small_scrollerC.x, 512.0f);
    EXPECT_EQ(global::small_scrollerC.y, 518.0f);
    EXPECT_EQ(global::small_scrollerB.w, 823.0f);
    for (const CInterfaceElem* s : {&global::ships_scrollerA, &global::small_scrollerC}) {
        EXPECT_FLOAT_EQ(s->colour[3], 0.2f);
        EXPECT_FLOAT_EQ(s->colour[0], 1.0f);
        EXPECT_EQ(s->blend, ALPHA);
    }

    // A window less high than 768 also shows the layout smaller, wider than
    // 1024 and centred.
    build(1024, 600);
    EXPECT_FLOAT_EQ(menus::scale(), 0.78125f);
    // The height decides the scale, 600 / 768 = 0.78125, and the width is divided by it: 1024 /
    // 0.78125 = 1310.72, rounded to 1311. The options window then starts at 1311 / 2 - 512 = 655 -
    // 512 = 143, while the loadout window uses the real width, 512 + 25 = 537.
    EXPECT_EQ(menus::layout_width(), 1311);
    EXPECT_EQ(menus::layout_height(), 768);
    expect_origin(global::options_menu, 143, 84, "options at 1024 x 600");
    expect_origin(global::local_pdata[1].weapons_menu, 537, 235, "loadout 1 at 1024 x 600");

    // From 1024 x 768 up the layout is the window; halves are truncated
    // before the offsets are added.
    build(1025, 769);
    EXPECT_FLOAT_EQ(menus::scale(), 1.0f);
    // 1025 / 2 gives 512 rather than 512.5, so x is 512 + 190 = 702 as at width 1024. The
    // loadout's y has no half in it: 769 - 365 = 404.
    expect_origin(global::main_menu, 702, 144, "main at an odd size");
    expect_origin(global::local_pdata[1].weapons_menu, 537, 404, "loadout 1 at an odd size");
    build(1920, 1080);
    EXPECT_EQ(menus::layout_width(), 1920);
    expect_origin(global::options_menu, 448, 240, "options at 1920 x 1080");
}

TEST_F(MenuWindows, SlotsHoldTheWindowsAndTheChatLog) {
    CWindow sentinel;
    const std::vector<int> untouched = {1, 2, 4, 5, 6, 8, 10, 12, 18, 19};
    // The sentinel marks slots the build must leave alone; a null there could not show whether the
    // build had cleared the slot.
    for (int s : untouched) global::windows[s] = &sentinel;
    build(1024, 768);
    EXPECT_EQ(global::windows[global::MAINMENU], global::main_menu);
    EXPECT_EQ(global::windows[global::OPTIONS], global::options_menu);
    EXPECT_EQ(global::windows[global::ESC_MENU], global::esc_menu);
    EXPECT_EQ(global::windows[global::JOIN_MENU], global::join_menu);
    EXPECT_EQ(global::windows[global::SERVER_MENU], global::server_menu);
    EXPECT_EQ(global::windows[global::TUTORIAL], global::tutorial_menu);
    EXPECT_EQ(global::windows[global::CHAT], &global::message_log);
    EXPECT_EQ(global::windows[global::INFO], global::info_screen);
    EXPECT_EQ(global::windows[global::CONTROLS], global::controls_menu);
    EXPECT_EQ(global::windows[global::CHARACTER_SELECT], global::character_menu);
    for (int s : untouched) {
        EXPECT_EQ(global::windows[s], &sentinel) << "slot " << s;
        // The sentinel is a local, so its address has to leave the global slots before the test
        // returns, or they would point at a destroyed window.
        global::windows[s] = nullptr;
    }
    // Twelve distinct windows were built.
    std::set<CWindow*> built = {global::main_menu,     global::esc_menu,       global::options_menu,
                                global::controls_menu, global::join_menu,      global::score_table,
                                global::server_menu,   global::info_screen,    global::character_menu,
                                global::tutorial_menu, global::local_pdata[0].weapons_menu,
                                global::local_pdata[1].weapons_menu};
    EXPECT_EQ(built.size(), 12u);
    EXPECT_EQ(built.count(nullptr), 0u);
}

// The titles the reactions and the input handling switch on, by index.
TEST_F(MenuWindows, ControlsInCreationOrder) {
    build(1024, 768);
    // One window with its expected controls in index order. Indexes missing from ranges are
    // expected to be ordinary controls.
    struct Row {
        CWindow* window;
        std::vector<std::string> titles;
        std::vector<int> ranges;  // indexes of the selectors
    };
    // The table copies the global window pointers, so it can only be filled after the build.
    const std::vector<Row> rows = {
        {global::main_menu, {"New game", "Join game", "Select ship", "Options", "Quit"}, {}},
        {global::esc_menu, {"Resume", "Options", "Main menu"}, {}},
        {global::options_menu,
         {"Res", " ", "Detail", "x", "x", "5", "5", "Player", "General", "Controls", "Cancel", "Save"},
         {0, 2, 5, 6}},
        {global::join_menu, {"", "Back", "Join"}, {}},
        {global::score_table, {"Name", "Score", "Ping"}, {}},
        {global::server_menu, {"Level", "Bots", "AI", "20", " ", "Back", "Start"}, {0, 1, 2}},
        {global::info_screen, {"Ok"}, {}},
        {global::character_menu, {"Ship", "Done"}, {0}},
        {global::local_pdata[0].weapons_menu, {"", "", "Spawn!"}, {0, 1}},
        {global::local_pdata[1].weapons_menu, {"", "", "Spawn!"}, {0, 1}},
        {global::tutorial_menu, {}, {}},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // The count is asserted before the loop indexes the buttons, so a missing control stops
        // the test instead of being read past the end.
        ASSERT_EQ(row.window->button_num(), static_cast<int>(row.titles.size())) << "row " << r;
        EXPECT_EQ(row.window->hover_button, 0);
        for (std::size_t i = 0; i < row.titles.size(); ++i) {
            const CButton* b = row.window->buttons[i];
            EXPECT_EQ(b->title, row.titles[i]) << "row " << r << " control " << i;
            // Each button's id equals its index in the window, so inserting a control in the
            // middle renumbers all that follow it.
            EXPECT_EQ(b->id, static_cast<int>(i));
            EXPECT_EQ(b->parent, row.window);
            EXPECT_EQ(b->pressable, 0);
            const bool range = std::find(row.ranges.begin(), row.ranges.end(), static_cast<int>(i)) != row.ranges.end();
            EXPECT_EQ(b->type, range ? CInput::RANGE : CInput::NORMAL) << "row " << r << " control " << i;
        }
    }
    // Left-justified: the first four main-menu entries, the escape menu, the tabs.
    EXPECT_EQ(global::main_menu->buttons[3]->justify, 0);
    EXPECT_EQ(global::main_menu->buttons[4]->justify, 1);
    EXPECT_EQ(global::esc_menu->buttons[2]->justify, 0);
    EXPECT_EQ(global::options_menu->buttons[8]->justify, 0);
    EXPECT_EQ(global::options_menu->buttons[10]->justify, 1);
    EXPECT_EQ(global::controls_menu->buttons[15]->justify, 0);
    EXPECT_EQ(global::controls_menu->buttons[13]->justify, 1);
    // Key fields (their titles need SDL's key names: see the display test):
    // the two players' columns, then scores and chat.
    ASSERT_EQ(global::controls_menu->button_num(), 18);
    EXPECT_EQ(global::controls_menu->buttons[14]->title, "General");
    EXPECT_EQ(global::controls_menu->buttons[17]->title, "Save");
    // Each player has six key fields, 0 to 5 and then 6 to 11, so index 7 is the second field of
    // the second player's column. Scores and chat follow at 12 and 13, and the tabs begin at 14.
    const CButton* down2 = global::controls_menu->buttons[7];
    EXPECT_EQ(down2->x, 270.0f);
    EXPECT_EQ(down2->y, 350.0f);
    EXPECT_EQ(global::controls_menu->buttons[13]->y, 50.0f);
    EXPECT_EQ(global::controls_menu->buttons[12]->x, 25.0f);
    EXPECT_EQ(global::controls_menu->buttons[17]->x, 840.0f);
}

TEST_F(MenuWindows, TitlesFollowTheOptionsAtBuildTime) {
    // The options are changed before the build because the titles are taken from them while the
    // windows are made.
    global::options.fullscreen = true;
    global::options.camera_shake = false;
    global::options.tutorial = true;
    global::options.volume = 7;
    global::options.name = "";
    build(1024, 768);
    const auto& o = global::options_menu->buttons;
    EXPECT_EQ(o[1]->title, "x");
    // Only camera_shake was switched off, and this box goes from its default "x" to a blank. An
    // unticked box holds one space, not an empty title.
    EXPECT_EQ(o[3]->title, " ");
    EXPECT_EQ(o[4]->title, "x");
    // Both fields follow the single volume option, which is why both change from "5" to "7".
    EXPECT_EQ(o[5]->title, "7");
    EXPECT_EQ(o[6]->title, "7");
    EXPECT_EQ(o[7]->title, "");
}

TEST_F(MenuWindows, RebuildResetsTitlesAndHoverButKeepsTheChoices) {
    build(1024, 768);
    // Writes the current choices over the placeholder titles "Res" and "Detail". A rebuild brings
    // the placeholders back, so this call is needed again before the window shows real values.
    global::options.to_menu(global::options_menu);
    ASSERT_EQ(global::options_menu->buttons[0]->title, "1024x768");
    // The box and the flag are set by hand, separately. After the rebuild the title is blank again
    // while the flag is still true, so the title must not be taken as the state of split screen.
    global::server_menu->buttons[4]->title = "x";
    global::splitscreen = true;
    global::server_menu->buttons[3]->title = "7";
    global::main_menu->hover_button = 3;
    global::message_log.add("kept line");
    const std::size_t lines = global::message_log.messages.size();

    build(800, 600);
    EXPECT_EQ(global::options_menu->buttons[0]->title, "Res");
    EXPECT_EQ(global::options_menu->buttons[2]->title, "Detail");
    EXPECT_EQ(global::server_menu->buttons[4]->title, " ");
    EXPECT_EQ(global::server_menu->buttons[3]->title, "20");
    EXPECT_TRUE(global::splitscreen);
    EXPECT_EQ(global::main_menu->hover_button, 0);
    EXPECT_EQ(global::message_log.messages.size(), lines);
    EXPECT_EQ(global::message_log.messages.front().msg, "kept line");
    // The log is a global that the fixture does not clear, so the added line is removed here to
    // keep it out of later tests.
    global::message_log.messages.clear();
}

TEST_F(MenuWindows, RebuildTakesTheFocusFromFieldsOfTheOldWindows) {
    build(1024, 768);
    // A name field being edited.
    global::options_menu->buttons[7]->enable_edit();
    // Proves that the field really took the focus; otherwise the null check after the rebuild
    // would pass without testing anything.
    ASSERT_NE(CActive::read(), nullptr);
    build(1024, 768);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(global::options_menu->buttons[7]->title, "Player");

    // A key field waiting for its key.
    CButton* key = global::controls_menu->buttons[2];
    // Sets the focus directly instead of through enable_edit, so the rebuild must also release a
    // button that is waiting for a key. If it did not, the focus would point into a destroyed
    // window.
    key->active = true;
    CActive::write(key);
    build(1024, 768);
    EXPECT_EQ(CActive::read(), nullptr);

    // A field outside the menus keeps its focus.
    CWindow other(0, 0, 100, 100, "");
    other.add_button(0, 0, 50, 20, "", -1, 0);
    other.buttons[0]->enable_edit();
    build(1024, 768);
    EXPECT_EQ(CActive::read(), other.buttons[0]);
    // Editing ends while the button still exists; TearDown runs only after this local window has
    // been destroyed.
    other.buttons[0]->disable_edit();
}

// Dragging the window border rebuilds on every step: the count of live
// windows stays at the twelve built here plus the chat log, and the
// sanitizer build reports any window or button left behind.
TEST_F(MenuWindows, HundredRebuildsKeepTheWindowCount) {
    // Other windows may already be alive, the global chat log among them, so the test compares
    // differences rather than absolute counts.
    const int before = CWindow::live_count();
    build(1024, 768);
    const int after_first = CWindow::live_count();
    EXPECT_EQ(after_first - before, 12);
    // The sizes run from 800 x 600 to 1097 x 798. The height reaches 768 at i = 84, where the
    // width is already 1052, so the loop covers both the scaled layout and the full-size one.
    for (int i = 0; i < 100; ++i) build(800 + 3 * i, 600 + 2 * i);
    EXPECT_EQ(CWindow::live_count(), after_first);
    EXPECT_EQ(global::windows[global::CHAT], &global::message_log);
    // The last step is 1097 wide: 1097 / 2 = 548 in integer division, plus 190 gives 738. It shows
    // that the final build used the final size and not an earlier one.
    EXPECT_EQ(global::main_menu->x, static_cast<float>((800 + 3 * 99) / 2 + 190));
    menus::free_windows();
    EXPECT_EQ(CWindow::live_count(), before);
    // Freeing also sets the globals and the window slots to null, so nothing keeps an old address.
    // The chat slot stays, because the log is not one of the built windows.
    EXPECT_EQ(global::score_table, nullptr);
    EXPECT_EQ(global::local_pdata[0].weapons_menu, nullptr);
    EXPECT_EQ(global::windows[global::MAINMENU], nullptr);
    EXPECT_EQ(global::windows[global::CHAT], &global::message_log);
}

// On a real window the looks and controls get the loaded textures.
class DisplayMenuWindows : public testkit::DisplayWindowOf<1024, 768> {
protected:
    // Textures and fonts are loaded before the windows are built, because the windows store
    // texture numbers when they are made. Loading later would leave those numbers unset until the
    // next build.
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        const std::filesystem::path game_dir = ZENTROVA_GAME_DIR;
        // The asset table also lists other kinds of asset; only the graphics rows are loaded as
        // textures.
        for (const CAsset& row : make_asset_table())
            if (row.type == GFX) CDisplay::load_texture((game_dir / row.file).string(), row.name, false);
        for (const CFontRow& row : font_table())
            CDisplay::load_font((game_dir / row.file).string(), row.key, row.points);
        global::options.restore();
        menus::init_windows();
    }
    void TearDown() override {
        // The windows go first, while the display they were built for is still up.
        menus::free_windows();
        testkit::DisplayWindowTest::TearDown();
    }
};

TEST_F(DisplayMenuWindows, LooksAndControlsUseTheirTextures) {
    const int textbox = CDisplay::set_texture("textbox");
    const int checkbox = CDisplay::set_texture("checkbox");
    const int range = CDisplay::set_texture("range");
    // -1 stands for no texture, so these checks keep the comparisons below from passing merely
    // because both sides are unset.
    ASSERT_GE(textbox, 0);
    ASSERT_GE(checkbox, 0);
    ASSERT_GE(range, 0);
    const CWindow* o = global::options_menu;
    EXPECT_EQ(o->normal.texture, textbox);
    EXPECT_EQ(o->active.texture, CDisplay::set_texture("textbox_active"));
    EXPECT_EQ(o->window.texture, -1);
    EXPECT_EQ(o->window.font, "sans30");
    EXPECT_EQ(global::controls_menu->window.font, "sans40");
    EXPECT_EQ(o->normal.range, range);
    EXPECT_EQ(o->hover.range, CDisplay::set_texture("rangehover"));
    EXPECT_EQ(o->hover.range_w, 28);
    EXPECT_EQ(o->hover.range_h, 42);
    EXPECT_EQ(global::controls_menu->normal.range, -1);
    EXPECT_EQ(o->buttons[1]->texture, checkbox);
    EXPECT_EQ(o->buttons[7]->texture, -1);
    EXPECT_EQ(o->buttons[11]->texture, CDisplay::set_texture("apply"));
    EXPECT_EQ(global::server_menu->buttons[6]->texture, CDisplay::set_texture("next"));
    EXPECT_EQ(global::score_table->window.texture, CDisplay::set_texture("scorebg"));
    EXPECT_EQ(global::local_pdata[1].weapons_menu->window.texture, CDisplay::set_texture("weaponmenu"));
    EXPECT_EQ(global::main_menu->hover.font, "sans50");
    EXPECT_FLOAT_EQ(global::main_menu->normal.f_colour.g, 0.71f);
    EXPECT_FLOAT_EQ(global::info_screen->window.font_size, 60.0f);
    EXPECT_EQ(global::ships_scrollerA.texture, CDisplay::set_texture("bg_ships"));

    // Key fields are titled with SDL's names of the bound keys.
    const std::vector<std::string> keys = {"up", "down", "left", "right", "z", "x", "w",
                                           "s",  "a",    "d",    "f",     "g", "tab", "t"};
    // The fourteen names match buttons 0 to 13 in order: six per player, then scores and chat. The
    // tabs and Save come after them and are not key fields.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(global::controls_menu->buttons[i]->title, keys[i]) << "key field " << i;
    global::options.primary1 = SDLK_SPACE;
    global::options.chat_switch = SDLK_F1;
    // Key titles are made during the build, so new bindings show only after another one. This also
    // destroys the window that o points to, which is why the code below reads global::options_menu
    // afresh.
    menus::init_windows();
    EXPECT_EQ(global::controls_menu->buttons[4]->title, "space");
    EXPECT_EQ(global::controls_menu->buttons[13]->title, "f1");
    // This fixture's TearDown does not restore the options, so the changed bindings are undone
    // here.
    global::options.restore();

    // The options window drawn: the check box's texture outlines it against
    // the black background where nothing else is drawn. Saved as
    // menu_options.png for a look.
    const testkit::Frame f = testkit::render_capture({}, {}, [] { global::options_menu->draw(); });
    f.save_png(testkit::output_path("menu_options.png"));
    // Counts the bright pixels in a 40 x 40 square whose top left corner is given, so the result
    // lies between 0 and 1600. A pixel counts when its three channels add up to more than 120: 40,
    // 40, 40 does not, 41, 40, 40 does.
    const auto lit = [&](int x0, int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 40; ++y)
            for (int x = x0; x < x0 + 40; ++x) {
                const testkit::Pixel p = f.at(x, y);
                n += p.r + p.g + p.b > 120;
            }
        return n;
    };
    // At 1024 x 768 the layout scale is 1, so the window's origin, 0 and 84, can be used directly
    // as frame pixels. The first square below then covers x 30 to 69 and y 424 to 463.
    const int ox = static_cast<int>(global::options_menu->x);
    const int oy = static_cast<int>(global::options_menu->y);
    EXPECT_GT(lit(ox + 30, oy + 340), 60);   // the full-screen box
    EXPECT_EQ(lit(ox + 120, oy + 330), 0);   // beside it
    // The new-game window, saved as menu_new_game.png for a look.
    testkit::render_capture({}, {}, [] { global::server_menu->draw(); })
        .save_png(testkit::output_path("menu_new_game.png"));
}

}  // namespace
