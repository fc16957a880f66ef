// The menu reactions driven by press codes on the real windows: moving
// between screens, the selectors, check boxes and text fields, saving the
// options, key binding, starting and leaving a hosted match, joining, the
// loadout windows and the away switch.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Entities/assets.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/interface.hpp"
#include "Interface/menus.hpp"
#include "Loops/interface_pass.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using reaction = void (*)(int);

// Returns the whole file as text. A file that cannot be opened gives an empty string, so a search
// in it simply finds nothing.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs each test in a temporary folder of its own as the working folder, since the settings file
// and the levels are reached by relative paths. The globals are put to known values on the way in
// and again on the way out, because they outlast a test.
class DisplayMenuReactions : public testkit::DisplayWindowOf<1024, 768> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        old_cwd = fs::current_path();
        // mkdtemp writes the chosen name over the six X's in place, so it needs this writable
        // string; the path is taken from it afterwards.
        std::string templ = (fs::temp_directory_path() / "zentrova-menus-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        fs::current_path(dir);
        // The graphics are linked, while levels/ is a real folder, so tests can add and remove
        // level files without touching the shipped ones.
        fs::create_directory_symlink(game() / "gfx", "gfx");
        fs::create_directories("levels");
        // The themes the shipped levels use.
        for (const auto& e : fs::directory_iterator(game() / "levels"))
            if (e.is_directory()) fs::create_directory_symlink(e.path(), fs::path("levels") / e.path().filename());

        make_ships();
        make_weapons();
        global::options.restore();
        global::game_state = global::OFF;
        global::menu_state = global::MAINMENU;
        global::info_state = global::NO_INFO;
        global::splitscreen = false;
        global::selected_level = 0;
        global::bot_num = 0;
        global::bot_level = 1;
        global::frag_limit = 20;
        global::levels.clear();
        global::message_log.messages.clear();
        CNetplay::host_port = 0;  // any free port
        CInput::enable_mouse();
        CActive::write(nullptr);
        // The windows are built last, after the options, the ship and weapon tables and the other
        // globals have their start values.
        menus::init_windows();
    }
    void TearDown() override {
        // A test may end with its match still running, on purpose or after a failed assertion.
        // Both server and client are stopped, whichever role the test had taken.
        if (global::game_state != global::OFF) {
            global::level.quit();
            CNetplay::stopServer();
            CNetplay::stopClient();
        }
        // This stands outside the branch because the level selector reads a level into
        // global::level without a match being on.
        global::level.unload();
        menus::free_windows();
        CActive::write(nullptr);
        global::options.restore();
        global::splitscreen = false;
        global::game_state = global::OFF;
        global::levels.clear();
        global::message_log.messages.clear();
        CNetplay::host_port = 1234;
        // The working folder is changed back before the temporary one is deleted. remove_all
        // deletes the links themselves, not the folders they point to, and with the error code it
        // reports a failure without throwing.
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
        testkit::DisplayWindowTest::TearDown();
    }

    static fs::path game() { return ZENTROVA_GAME_DIR; }
    // A shipped level in the working folder's levels/, under its own name or another.
    static void add_level(const std::string& shipped, const std::string& as = "") {
        // A level is a .lev and a .png of the same base name, and both get the new name. copy_file
        // throws if the target is there already, so a name can be added once per test unless it is
        // removed in between.
        const std::string name = as.empty() ? shipped : as;
        for (const char* ext : {".lev", ".png"})
            fs::copy_file(game() / "levels" / (shipped + ext), fs::path("levels") / (name + ext));
    }

    // Hovers `control` of `w` and presses. side 0 or 1 puts the mouse over
    // the control's left or right half first.
    static void press(CWindow* w, reaction r, int control, int code, int side = -1) {
        ASSERT_NE(w, nullptr);
        // A reaction receives just the press code, so the control has to be conveyed through the
        // window's hovered button. An index of -1 stands for nothing hovered.
        w->hover_button = control;
        if (side >= 0 && control >= 0) {
            const CButton* b = w->buttons[static_cast<std::size_t>(control)];
            // A quarter or three quarters of the width lands clearly inside one half: on a button
            // 200 wide that is 50 or 150 from its left edge. With side -1 the mouse stays wherever
            // the last press left it.
            const float fx = side == 0 ? 0.25f : 0.75f;
            CInput::set_mouse(static_cast<int>(w->x + b->x + b->w * fx), static_cast<int>(w->y + b->y + b->h / 2));
        }
        r(code);
    }

    // Starts a hosted match from the new-game window on the level at `index`.
    void start(const std::string& frag_text = "20") {
        // The field is overwritten at each start, so a test that wants another limit has to pass
        // it here; setting global::frag_limit beforehand would not do.
        global::server_menu->buttons[3]->title = frag_text;
        press(global::server_menu, menus::reaction_server, 6, global::B_UNCLICK);
    }
    // The reaction is called directly, so this works whichever menu is showing at the time.
    void leave_match() { press(global::esc_menu, menus::reaction_esc, 2, global::B_UNCLICK); }

    fs::path dir, old_cwd;
};

TEST_F(DisplayMenuReactions, MainMenuOpensEachScreen) {
    struct Row {
        int control;
        int code;
        int menu;
        int game;
    };
    const std::vector<Row> rows = {
        {1, global::B_UNCLICK, global::JOIN_MENU, global::OFF},
        {1, global::B_CLICK, global::MAINMENU, global::OFF},  // a press acts on the release
        {1, global::B_LEFT, global::MAINMENU, global::OFF},
        {2, global::B_RETURN, global::CHARACTER_SELECT, global::OFF},
        {3, global::B_RETURN, global::OPTIONS, global::OFF},
        {4, global::B_UNCLICK, global::MAINMENU, global::CLOSING},
        {-1, global::B_UNCLICK, global::MAINMENU, global::OFF},  // nothing hovered
    };
    for (const Row& r : rows) {
        // Both states are reset for each row, since one row may leave another screen open or the
        // game closing.
        global::menu_state = global::MAINMENU;
        global::game_state = global::OFF;
        press(global::main_menu, menus::reaction_main, r.control, r.code);
        EXPECT_EQ(global::menu_state, r.menu) << "control " << r.control << " press " << r.code;
        EXPECT_EQ(global::game_state, r.game) << "control " << r.control << " press " << r.code;
    }
    // "Options" filled the options window from the options.
    EXPECT_EQ(global::options_menu->buttons[0]->title, "1024x768");
    EXPECT_EQ(global::options_menu->buttons[2]->title, "HIGH");

    // "New game" lists the levels and reads the chosen one's title.
    add_level("arena");
    add_level("glacier");
    global::menu_state = global::MAINMENU;
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    EXPECT_EQ(global::menu_state, global::SERVER_MENU);
    ASSERT_EQ(global::levels.size(), 2u);
    // The folder listing has no fixed order, so the expected title depends on which level came
    // first.
    EXPECT_EQ(global::level.title, global::levels[0] == "arena" ? "Proto Arena" : "Glacier Station");
}

// Every selector of every window, stepped by keys and by releases over
// either half: the ends stop, clamp or wrap as each selector does.
TEST_F(DisplayMenuReactions, SelectorsStepClampAndWrap) {
    // The value pointer names the variable a selector steps. "from" is written into it before the
    // press and "to" is expected after it, so the rows do not depend on each other.
    struct Row {
        const char* what;
        CWindow* window;
        reaction r;
        int control;
        int code;
        int side;
        int* value;
        int from;
        int to;
    };
    COptions& o = global::options;
    const int L = global::B_LEFT, R = global::B_RIGHT, U = global::B_UNCLICK, C = global::B_CLICK,
              RET = global::B_RETURN;
    // Bots (0 to 14), detail (0 to 1) and volume (0 to 10) stop at their ends; bot AI (0 to 3),
    // ship (0 to 7) and resolution (0 to 5) wrap. A release counts as left or right by the half
    // the mouse is over. The music row watches the sound volume, which that control must not move.
    const std::vector<Row> rows = {
        {"bots prev", global::server_menu, menus::reaction_server, 1, L, -1, &global::bot_num, 3, 2},
        {"bots next", global::server_menu, menus::reaction_server, 1, R, -1, &global::bot_num, 3, 4},
        {"bots left half", global::server_menu, menus::reaction_server, 1, U, 0, &global::bot_num, 3, 2},
        {"bots right half", global::server_menu, menus::reaction_server, 1, U, 1, &global::bot_num, 3, 4},
        {"bots press only", global::server_menu, menus::reaction_server, 1, C, 1, &global::bot_num, 3, 3},
        {"bots return", global::server_menu, menus::reaction_server, 1, RET, -1, &global::bot_num, 3, 3},
        {"bots floor", global::server_menu, menus::reaction_server, 1, L, -1, &global::bot_num, 0, 0},
        {"bots ceiling", global::server_menu, menus::reaction_server, 1, R, -1, &global::bot_num, 14, 14},
        {"AI wraps up", global::server_menu, menus::reaction_server, 2, R, -1, &global::bot_level, 3, 0},
        {"AI wraps down", global::server_menu, menus::reaction_server, 2, U, 0, &global::bot_level, 0, 3},
        {"detail low", global::options_menu, menus::reaction_options, 2, L, -1, &o.gfx_settings, 1, 0},
        {"detail stops low", global::options_menu, menus::reaction_options, 2, L, -1, &o.gfx_settings, 0, 0},
        {"detail stops high", global::options_menu, menus::reaction_options, 2, U, 1, &o.gfx_settings, 1, 1},
        {"detail high", global::options_menu, menus::reaction_options, 2, R, -1, &o.gfx_settings, 0, 1},
        {"volume up", global::options_menu, menus::reaction_options, 5, U, 1, &o.volume, 7, 8},
        {"volume stops at 10", global::options_menu, menus::reaction_options, 5, R, -1, &o.volume, 10, 10},
        {"volume stops at 0", global::options_menu, menus::reaction_options, 5, L, -1, &o.volume, 0, 0},
        {"music volume is inert", global::options_menu, menus::reaction_options, 6, R, -1, &o.volume, 4, 4},
        {"ship wraps down", global::character_menu, menus::reaction_character, 0, L, -1, &o.model, 0, 7},
        {"ship wraps up", global::character_menu, menus::reaction_character, 0, U, 1, &o.model, 7, 0},
        {"ship next", global::character_menu, menus::reaction_character, 0, R, -1, &o.model, 2, 3},
        {"resolution wraps", global::options_menu, menus::reaction_options, 0, L, -1, &o.last_resolution, 0, 5},
        {"resolution next", global::options_menu, menus::reaction_options, 0, U, 1, &o.last_resolution, 1, 2},
        {"resolution return", global::options_menu, menus::reaction_options, 0, RET, -1, &o.last_resolution, 3, 3},
    };
    for (const Row& r : rows) {
        *r.value = r.from;
        press(r.window, r.r, r.control, r.code, r.side);
        EXPECT_EQ(*r.value, r.to) << r.what;
    }
    // Titles follow the values they show.
    o.volume = 3;
    // The value was written straight into the options, so the title can show 4 only if the press
    // refreshed it.
    press(global::options_menu, menus::reaction_options, 5, R);
    EXPECT_EQ(global::options_menu->buttons[5]->title, "4");
    o.gfx_settings = 1;
    press(global::options_menu, menus::reaction_options, 2, L);
    EXPECT_EQ(global::options_menu->buttons[2]->title, "LOW");
    // Any press on the resolution selector sets the size it stands on.
    o.last_resolution = 2;
    // This press does not step, so the entry stays at 2, yet the width and height are filled in
    // from it.
    press(global::options_menu, menus::reaction_options, 0, C, 0);
    EXPECT_EQ(o.last_resolution, 2);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(global::options_menu->buttons[0]->title, "1280x720");
}

TEST_F(DisplayMenuReactions, LevelSelectorWrapsAndMendsAnIndexPastTheEnd) {
    add_level("arena");
    add_level("crucible");
    add_level("glacier");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    ASSERT_EQ(global::levels.size(), 3u);
    struct Row {
        int code;
        int side;
        unsigned from;
        unsigned to;
    };
    // With three levels the valid indices are 0 to 2. An index of 9 behaves as if it stood past
    // the last entry: left goes to 2 and right to 0. The last row is a press without release and
    // moves nothing.
    const std::vector<Row> rows = {
        {global::B_LEFT, -1, 0, 2},      {global::B_RIGHT, -1, 2, 0},   {global::B_UNCLICK, 1, 0, 1},
        {global::B_UNCLICK, 0, 1, 0},    {global::B_LEFT, -1, 9, 2},    {global::B_RIGHT, -1, 9, 0},
        {global::B_CLICK, 1, 1, 1},
    };
    for (const Row& r : rows) {
        global::selected_level = r.from;
        press(global::server_menu, menus::reaction_server, 0, r.code, r.side);
        EXPECT_EQ(global::selected_level, r.to) << "from " << r.from << " press " << r.code;
    }
    // The preview of the level stepped to was read.
    global::selected_level = 0;
    press(global::server_menu, menus::reaction_server, 0, global::B_RIGHT);
    // Taken at index 1; the next step goes to index 2, so an unchanged title would mean the
    // preview had not been read again.
    const std::string title1 = global::level.title;
    press(global::server_menu, menus::reaction_server, 0, global::B_RIGHT);
    EXPECT_NE(global::level.title, title1);

    // A rescan that finds fewer levels brings the index back into the list.
    fs::remove("levels/crucible.lev");
    // Removing the .lev files is enough: the pictures left behind do not count as levels.
    fs::remove("levels/glacier.lev");
    global::selected_level = 2;
    global::menu_state = global::MAINMENU;
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    ASSERT_EQ(global::levels.size(), 1u);
    // Index 2 no longer exists in a list of one, so the rescan has to put it at 0 before the title
    // is read.
    EXPECT_EQ(global::selected_level, 0u);
    EXPECT_EQ(global::level.title, "Proto Arena");
}

TEST_F(DisplayMenuReactions, EmptyLevelListRefusesToStart) {
    // An index left over from a longer list; opening the window must bring it to 0 even though
    // there is no entry 0 either.
    global::selected_level = 4;
    press(global::main_menu, menus::reaction_main, 0, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::SERVER_MENU);
    EXPECT_TRUE(global::levels.empty());
    EXPECT_EQ(global::selected_level, 0u);
    // An empty list has no last entry to wrap to. The index is unsigned, so a plain step left from
    // 0 would give a huge number.
    for (int code : {global::B_LEFT, global::B_RIGHT}) {
        press(global::server_menu, menus::reaction_server, 0, code);
        EXPECT_EQ(global::selected_level, 0u);
    }
    start();
    EXPECT_EQ(global::game_state, global::OFF);
    EXPECT_EQ(global::menu_state, global::SERVER_MENU);
    // A refused start must leave nothing half done: neither a local ship nor a running network.
    EXPECT_EQ(global::local_players[0], nullptr);
    EXPECT_FALSE(CNetplay::net_up.load());

    // No levels folder at all behaves the same.
    fs::remove_all("levels");
    press(global::main_menu, menus::reaction_main, 0, global::B_UNCLICK);
    EXPECT_TRUE(global::levels.empty());
    start();
    EXPECT_EQ(global::game_state, global::OFF);
}

TEST_F(DisplayMenuReactions, StartHostsAMatchAndMainMenuLeavesIt) {
    add_level("arena");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    global::bot_num = 3;
    press(global::server_menu, menus::reaction_server, 4, global::B_CLICK, 0);  // split screen on
    ASSERT_TRUE(global::splitscreen);
    start("30");
    EXPECT_EQ(global::game_state, global::GAME);
    // Tutorials are on in the default options, so the match opens with that screen; the second
    // start below turns them off and finds no menu open.
    EXPECT_EQ(global::menu_state, global::TUTORIAL);
    EXPECT_EQ(global::frag_limit, 30);
    EXPECT_EQ(global::level.name, "arena");
    ASSERT_NE(global::local_players[0], nullptr);
    ASSERT_NE(global::local_players[1], nullptr);
    EXPECT_TRUE(CNetplay::net_up.load());
    EXPECT_TRUE(CNetplay::is_server());
    // The flags are booleans and add up as 0 or 1. Split screen gives two local ships and three
    // bots were asked for, so five slots are active and three of them are bots.
    int active = 0, bots = 0;
    for (const CPlayerWrap& w : global::players) {
        active += w.active;
        bots += w.local_bot;
    }
    EXPECT_EQ(active, 5);
    EXPECT_EQ(bots, 3);
    // The second split-screen player takes slot 1, ahead of the bots.
    EXPECT_EQ(global::players[1].player, global::local_players[1]);

    // Escape menu: "Options" fills the options window, "Resume" closes the menu.
    global::menu_state = global::ESC_MENU;
    press(global::esc_menu, menus::reaction_esc, 1, global::B_RETURN);
    EXPECT_EQ(global::menu_state, global::OPTIONS);
    // The default volume is 5; finding it in the title shows that the window was filled on the way
    // from the escape menu as well.
    EXPECT_EQ(global::options_menu->buttons[5]->title, "5");
    global::menu_state = global::ESC_MENU;
    press(global::esc_menu, menus::reaction_esc, 0, global::B_CLICK);  // acts on the release only
    EXPECT_EQ(global::menu_state, global::ESC_MENU);
    press(global::esc_menu, menus::reaction_esc, 0, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::OFF);
    EXPECT_TRUE(global::local_players[0]->idle);
    EXPECT_TRUE(global::local_players[1]->idle);

    leave_match();
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    EXPECT_EQ(global::game_state, global::OFF);
    EXPECT_EQ(global::local_players[0], nullptr);
    EXPECT_FALSE(CNetplay::net_up.load());
    EXPECT_FALSE(CNetplay::is_server());
    // No slot may stay active, or the next match would begin with ships of the last one.
    for (const CPlayerWrap& w : global::players) EXPECT_FALSE(w.active);

    // Without tutorials the match starts with no menu open.
    global::options.tutorial = false;
    global::splitscreen = false;
    // Starting again in the same test also shows that leaving has cleared away enough for a new
    // match. With split screen off, the second local player must stay null.
    global::menu_state = global::SERVER_MENU;
    start();
    EXPECT_EQ(global::menu_state, global::OFF);
    EXPECT_EQ(global::local_players[1], nullptr);
    leave_match();
}

// "Save" rebuilds the level's tile meshes whenever a level is in play, so a
// change of the detail shows at once, also on the winner screen.
TEST_F(DisplayMenuReactions, DetailChangeRebuildsTheMeshesInPlay) {
    add_level("arena");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    global::options.tutorial = false;
    start();
    ASSERT_NE(global::level.below_mesh, nullptr);
    // A texture coordinate of the first mesh entry serves as a fingerprint of the detail. It is
    // taken at HIGH, the default.
    const float high_tx = global::level.below_mesh[0].tx;
    // The order matters: the winner round goes from HIGH to LOW and must change the fingerprint,
    // and the game round goes back from LOW to HIGH and must restore it.
    for (int state : {global::WINNER, global::GAME}) {
        global::game_state = state;
        global::menu_state = global::OPTIONS;
        press(global::options_menu, menus::reaction_options, 2, state == global::WINNER ? global::B_LEFT : global::B_RIGHT);
        press(global::options_menu, menus::reaction_options, 11, global::B_RETURN);
        EXPECT_EQ(global::menu_state, global::ESC_MENU);
        // The mesh is looked up through global::level again after each Save, because a rebuild may
        // put a new array in place of the old one.
        ASSERT_NE(global::level.below_mesh, nullptr);
        if (state == global::WINNER)
            EXPECT_NE(global::level.below_mesh[0].tx, high_tx);
        else
            EXPECT_EQ(global::level.below_mesh[0].tx, high_tx);
    }
    // A Save during the match renames the own ship at once.
    global::options_menu->buttons[7]->title = "Nova";
    press(global::options_menu, menus::reaction_options, 11, global::B_UNCLICK);
    // The new name was typed into the field and nowhere else, so the ship can have it only by way
    // of Save.
    EXPECT_EQ(global::local_players[0]->name, "Nova");
    leave_match();
}

// The frag-limit field takes 1 to 127; anything else keeps the limit before
// and the log says so.
TEST_F(DisplayMenuReactions, FragLimitField) {
    add_level("arena");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    global::options.tutorial = false;
    struct Row {
        const char* text;
        int limit;
        bool logged;
    };
    // The rows run in order and a refused text keeps the limit of the row before: "0" after "25"
    // leaves 25, and the long number after "12abc" leaves 12. Digits followed by letters are
    // accepted up to the first letter.
    const std::vector<Row> rows = {
        {"1", 1, false},     {"127", 127, false}, {"25", 25, false},  {"0", 25, true},
        {"-5", 25, true},    {"128", 25, true},   {"abc", 25, true},  {"", 25, true},
        {"12abc", 12, false}, {"99999999999", 12, true},
    };
    for (const Row& r : rows) {
        global::message_log.messages.clear();
        // The field is read when a match starts, so each row has to start a real match and leave
        // it again.
        start(r.text);
        ASSERT_EQ(global::game_state, global::GAME) << r.text;
        EXPECT_EQ(global::frag_limit, r.limit) << '"' << r.text << '"';
        std::vector<std::string> notes;
        // rfind at position 0 tests how the text begins, so other messages logged by the start are
        // not counted.
        for (const CMessage& m : global::message_log.messages)
            if (m.msg.rfind("Frag limit", 0) == 0) notes.push_back(m.msg);
        ASSERT_EQ(notes.size(), r.logged ? 1u : 0u) << r.text;
        if (r.logged) {
            EXPECT_EQ(notes[0], "Frag limit must be 1 to 127: keeping " + std::to_string(r.limit));
        }
        leave_match();
        // Leaving goes to the main menu, while the next start belongs to the new-game window.
        global::menu_state = global::SERVER_MENU;
    }
}

TEST_F(DisplayMenuReactions, LongLevelNameIsWarnedAboutAtStart) {
    add_level("arena", "a_very_long_level_name");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    // The capture covers the start alone and is ended before the checks, so their own output is
    // not swallowed.
    testing::internal::CaptureStdout();
    start();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Level name 'a_very_long_level_name' is longer than 15 characters"), std::string::npos)
        << out;
    // The name has 22 characters, 7 over the limit in the message, but that brings a warning and
    // no refusal. The match is left running for TearDown to stop.
    EXPECT_EQ(global::game_state, global::GAME);
}

TEST_F(DisplayMenuReactions, SplitScreenBoxTogglesOnThePress) {
    CButton* box = global::server_menu->buttons[4];
    // This box toggles on the press and on return, never on the release; the boxes of the options
    // window do it the other way round. Reacting to both press and release would switch it twice
    // per mouse click.
    press(global::server_menu, menus::reaction_server, 4, global::B_UNCLICK);
    EXPECT_EQ(box->title, " ");
    EXPECT_FALSE(global::splitscreen);
    press(global::server_menu, menus::reaction_server, 4, global::B_CLICK);
    EXPECT_EQ(box->title, "x");
    EXPECT_TRUE(global::splitscreen);
    press(global::server_menu, menus::reaction_server, 4, global::B_RETURN);
    EXPECT_EQ(box->title, " ");
    EXPECT_FALSE(global::splitscreen);
    press(global::server_menu, menus::reaction_server, 5, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
}

TEST_F(DisplayMenuReactions, TextFieldsTakeAndGiveUpTheFocus) {
    // Name field: a release on it starts editing, a press anywhere ends it.
    CButton* name = global::options_menu->buttons[7];
    press(global::options_menu, menus::reaction_options, 7, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), name);
    // The bar at the end is the text cursor and part of the title while editing. Losing the focus
    // has to remove it again, or it would end up in the saved name.
    EXPECT_EQ(name->title, "Player|");
    press(global::options_menu, menus::reaction_options, 7, global::B_CLICK);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(name->title, "Player");
    press(global::options_menu, menus::reaction_options, 7, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), name);
    press(global::options_menu, menus::reaction_options, 3, global::B_LEFT);  // elsewhere, any press
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(name->title, "Player");

    // Frag-limit field: only a return or release changes its focus.
    CButton* frags = global::server_menu->buttons[3];
    press(global::server_menu, menus::reaction_server, 3, global::B_CLICK);
    EXPECT_EQ(CActive::read(), nullptr);
    press(global::server_menu, menus::reaction_server, 3, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), frags);
    // A key press on another control keeps the focus here, unlike in the options window; the
    // release that follows takes it away.
    press(global::server_menu, menus::reaction_server, 1, global::B_LEFT);
    EXPECT_EQ(CActive::read(), frags);
    // This release is over the bot selector's left half, but the bots are at 0 and cannot go
    // lower, so the focus is the one thing that changes.
    press(global::server_menu, menus::reaction_server, 1, global::B_UNCLICK, 0);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(frags->title, "20");

    // Join address field.
    CButton* address = global::join_menu->buttons[0];
    press(global::join_menu, menus::reaction_join, 0, global::B_RETURN);
    EXPECT_EQ(CActive::read(), address);
    press(global::join_menu, menus::reaction_join, 1, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(address->title, "");
    EXPECT_EQ(global::menu_state, global::MAINMENU);
}

TEST_F(DisplayMenuReactions, OptionsBoxesAndTabs) {
    COptions& o = global::options;
    struct Row {
        int control;
        bool* flag;
    };
    // Each box is pressed three times: the press alone does nothing, the release flips it and
    // return flips it back. The flags therefore end as they began, whatever their defaults are.
    for (const Row& r : {Row{1, &o.fullscreen}, Row{3, &o.camera_shake}, Row{4, &o.tutorial}}) {
        const bool before = *r.flag;
        CButton* b = global::options_menu->buttons[static_cast<std::size_t>(r.control)];
        press(global::options_menu, menus::reaction_options, r.control, global::B_CLICK);
        EXPECT_EQ(*r.flag, before) << r.control;
        press(global::options_menu, menus::reaction_options, r.control, global::B_UNCLICK);
        EXPECT_EQ(*r.flag, !before) << r.control;
        EXPECT_EQ(b->title, before ? " " : "x") << r.control;
        press(global::options_menu, menus::reaction_options, r.control, global::B_RETURN);
        EXPECT_EQ(*r.flag, before) << r.control;
    }
    global::menu_state = global::OPTIONS;
    // Control 8 is the tab of the window already open, so nothing happens; 9 leads to the
    // controls, where 15 is the open tab and 14 leads back.
    press(global::options_menu, menus::reaction_options, 8, global::B_RETURN);
    EXPECT_EQ(global::menu_state, global::OPTIONS);
    press(global::options_menu, menus::reaction_options, 9, global::B_RETURN);
    EXPECT_EQ(global::menu_state, global::CONTROLS);
    // Changing tabs also sets the hovered control of the window entered, 15 in the controls and 7
    // in the options, so key presses have a defined place to start from.
    EXPECT_EQ(global::controls_menu->hover_button, 15);
    press(global::controls_menu, menus::reaction_controls, 15, global::B_RETURN);
    EXPECT_EQ(global::menu_state, global::CONTROLS);
    press(global::controls_menu, menus::reaction_controls, 14, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::OPTIONS);
    EXPECT_EQ(global::options_menu->hover_button, 7);
}

// "Save" writes the settings file and a program started afterwards reads the
// same options back; "Cancel" returns to what the file holds.
TEST_F(DisplayMenuReactions, SaveWritesConfAndARestartReadsItBack) {
    press(global::main_menu, menus::reaction_main, 3, global::B_RETURN);
    ASSERT_EQ(global::menu_state, global::OPTIONS);
    COptions& o = global::options;
    o.volume = 7;
    press(global::options_menu, menus::reaction_options, 5, global::B_RIGHT);   // volume 8
    press(global::options_menu, menus::reaction_options, 3, global::B_UNCLICK);  // camera shake off
    press(global::options_menu, menus::reaction_options, 2, global::B_LEFT);     // detail LOW
    press(global::options_menu, menus::reaction_options, 0, global::B_RIGHT);    // 1280x720
    global::options_menu->buttons[7]->title = "Vera";
    press(global::options_menu, menus::reaction_options, 11, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    // Each setting stands in the file as its value followed by its name, so the searches cover
    // both parts. The resolution is the exception, written as two bare numbers.
    const std::string conf = slurp("conf");
    for (const char* line : {"8 volume;", "0 camera_shake;", "0 gfx_settings;", "1280 720;", "Vera name;"})
        EXPECT_NE(conf.find(line), std::string::npos) << line << " in\n" << conf;
    EXPECT_EQ(CDisplay::width(), 1280);  // the main loop applies the recorded size

    // A restart: fresh options read from the file.
    COptions restarted;
    // A separate object is used because global::options still holds the values in memory and would
    // agree even if nothing had been written. A result of 0 means the file was read.
    EXPECT_EQ(restarted.read(), 0);
    EXPECT_EQ(restarted.volume, 8);
    EXPECT_FALSE(restarted.camera_shake);
    EXPECT_EQ(restarted.gfx_settings, 0);
    EXPECT_EQ(restarted.width, 1280);
    EXPECT_EQ(restarted.height, 720);
    EXPECT_EQ(restarted.name, "Vera");

    // Cancel during a match: the file's values come back, to the escape menu.
    global::game_state = global::GAME;
    global::menu_state = global::OPTIONS;
    press(global::options_menu, menus::reaction_options, 5, global::B_LEFT);
    // The step to 7 exists in memory only. Cancel must bring back the 8 from the file, not the
    // default 5.
    ASSERT_EQ(o.volume, 7);
    press(global::options_menu, menus::reaction_options, 10, global::B_RETURN);
    EXPECT_EQ(o.volume, 8);
    EXPECT_EQ(global::options_menu->buttons[5]->title, "8");
    // Where Cancel leads depends on the game state: to the escape menu during a match, to the main
    // menu otherwise.
    EXPECT_EQ(global::menu_state, global::ESC_MENU);
    global::game_state = global::OFF;

    // "Done" of the ship selection saves the chosen ship.
    press(global::character_menu, menus::reaction_character, 0, global::B_RIGHT);
    press(global::character_menu, menus::reaction_character, 1, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    // The default ship is 2, so one step to the right makes it 3.
    EXPECT_NE(slurp("conf").find("3 model;"), std::string::npos);

    // Without a file Cancel restores the defaults.
    fs::remove("conf");
    // With the file gone, neither this 2 nor the 8 saved earlier may survive: the default 5 comes
    // back.
    o.volume = 2;
    press(global::options_menu, menus::reaction_options, 10, global::B_UNCLICK);
    EXPECT_EQ(o.volume, 5);
    // Cancel must not write a file of its own; otherwise the defaults would turn into saved
    // settings.
    EXPECT_FALSE(fs::exists("conf"));
}

TEST_F(DisplayMenuReactions, KeyFieldsCaptureTheNextKey) {
    global::menu_state = global::CONTROLS;
    CButton* field = global::controls_menu->buttons[8];  // second player's turn left
    press(global::controls_menu, menus::reaction_controls, 8, global::B_CLICK);
    EXPECT_EQ(CActive::read(), nullptr);
    press(global::controls_menu, menus::reaction_controls, 8, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), field);
    EXPECT_TRUE(field->active);
    // Another field takes over.
    press(global::controls_menu, menus::reaction_controls, 12, global::B_RETURN);
    // Two fields marked as waiting would leave it unclear which one the next key belongs to, so
    // the first has to let go.
    EXPECT_FALSE(field->active);
    EXPECT_EQ(CActive::read(), global::controls_menu->buttons[12]);
    // The field's index picks the entry in the key table, here 12 for the score board. The result
    // says whether the key was used up by a binding; the next call finds no field waiting and
    // returns false.
    EXPECT_TRUE(menus::bind_key(SDLK_F2));
    EXPECT_EQ(global::options.scores, SDLK_F2);
    EXPECT_EQ(global::controls_menu->buttons[12]->title, "f2");
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_FALSE(global::controls_menu->buttons[12]->active);
    EXPECT_FALSE(menus::bind_key(SDLK_F3));  // no field waits

    press(global::controls_menu, menus::reaction_controls, 8, global::B_UNCLICK);
    EXPECT_TRUE(menus::bind_key(SDLK_j));
    EXPECT_EQ(global::options.left2, SDLK_j);

    // Only ids that index the key table bind.
    CButton* tab = global::controls_menu->buttons[15];
    // Button 15 is a tab behind the 14 key fields, 0 to 13. Using its index would reach past the
    // key table, so the binding is refused, the title stays and the focus is dropped.
    CActive::write(tab);
    EXPECT_FALSE(menus::bind_key(SDLK_k));
    EXPECT_EQ(tab->title, "Controls");
    EXPECT_EQ(CActive::read(), nullptr);
    // A field of another window is no key field.
    CActive::write(global::join_menu->buttons[0]);
    EXPECT_FALSE(menus::bind_key(SDLK_k));
    // Here the focus must survive: the address field is still being edited, and the refused key
    // can go to it as text.
    EXPECT_EQ(CActive::read(), global::join_menu->buttons[0]);
    CActive::write(nullptr);

    // Save stores the binding; a waiting field lets go when the window is left.
    press(global::controls_menu, menus::reaction_controls, 0, global::B_UNCLICK);
    // Field 0 is still waiting at this point. If it kept the focus, a key pressed in some later
    // window would be taken as its new binding.
    press(global::controls_menu, menus::reaction_controls, 17, global::B_UNCLICK);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    EXPECT_EQ(global::local_pdata[1].left, SDLK_j);  // passed on to the players
    COptions restarted;
    // Read from the file into fresh options, so both bindings must have been written and not
    // merely kept in memory.
    ASSERT_EQ(restarted.read(), 0);
    EXPECT_EQ(restarted.left2, SDLK_j);
    EXPECT_EQ(restarted.scores, SDLK_F2);

    // Cancel goes back to the file's bindings.
    press(global::controls_menu, menus::reaction_controls, 1, global::B_UNCLICK);
    EXPECT_TRUE(menus::bind_key(SDLK_m));
    EXPECT_EQ(global::options.down1, SDLK_m);
    EXPECT_EQ(global::controls_menu->buttons[1]->title, "m");
    press(global::controls_menu, menus::reaction_controls, 16, global::B_RETURN);
    // The down key was never rebound before the Save, so the file holds the default arrow key.
    EXPECT_EQ(global::options.down1, SDLK_DOWN);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    // Every key field shows the binding in force again.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(global::controls_menu->buttons[i]->title, CInput::key2string(*global::options.key_table[i])) << i;
    // The loop compares titles with the key table and would also pass if both still held "m"; this
    // line pins the expected key itself.
    EXPECT_EQ(global::controls_menu->buttons[1]->title, CInput::key2string(SDLK_DOWN));
}

TEST_F(DisplayMenuReactions, JoinAndTheInfoScreen) {
    // Split screen and a level name are set so that the join has something to clear: a joining
    // instance plays with one ship and gets its level from the host.
    global::splitscreen = true;
    global::level.name = "arena";
    CNetplay::host_port = 45999;  // nothing listens there
    global::join_menu->buttons[0]->title = "127.0.0.1";
    press(global::join_menu, menus::reaction_join, 2, global::B_CLICK);
    EXPECT_EQ(global::menu_state, global::MAINMENU);
    press(global::join_menu, menus::reaction_join, 2, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::INFO);
    EXPECT_FALSE(global::splitscreen);
    EXPECT_EQ(global::level.name, "");
    // The client's thread may already have given up: cancel while connecting.
    global::info_state = global::CONNECTING;
    // Cancelling leads back to the join window and not to the main menu, so another address can be
    // tried, and it takes the network down.
    press(global::info_screen, menus::reaction_info, 0, global::B_UNCLICK);
    EXPECT_EQ(global::menu_state, global::JOIN_MENU);
    EXPECT_EQ(global::info_state, global::NO_INFO);
    EXPECT_EQ(global::game_state, global::OFF);
    EXPECT_FALSE(CNetplay::net_up.load());

    struct Row {
        global::enum_info info;
        int code;
        int menu;
    };
    // Being disconnected or kicked leads to the main menu, a failed join back to the join window.
    // A press without release and a screen with no info leave everything as it was.
    const std::vector<Row> rows = {
        {global::DISCONNECTED, global::B_RETURN, global::MAINMENU},
        {global::KICKED, global::B_UNCLICK, global::MAINMENU},
        {global::KICKED, global::B_CLICK, global::INFO},
        {global::FAILED, global::B_RETURN, global::JOIN_MENU},
        {global::NO_INFO, global::B_RETURN, global::INFO},
    };
    for (const Row& r : rows) {
        global::menu_state = global::INFO;
        // The game is marked as running so that the change to OFF can be seen in the rows that
        // act, and its absence in the others.
        global::game_state = global::GAME;
        global::info_state = r.info;
        press(global::info_screen, menus::reaction_info, 0, r.code);
        EXPECT_EQ(global::menu_state, r.menu) << r.info << " " << r.code;
        const bool acted = r.menu != global::INFO;
        EXPECT_EQ(global::info_state, acted ? global::NO_INFO : r.info);
        EXPECT_EQ(global::game_state, acted ? global::OFF : global::GAME);
    }
    // The last row leaves the state at GAME with no match behind it, and TearDown would then try
    // to end one.
    global::game_state = global::OFF;
}

// A join that never reached its host measured the round trip ENet starts
// with (500 ms). After "Ok", "Back", "New game" and "Start" the hosted
// match's board shows the host's own ping, 0, in its "PING: " line and in
// the host's row.
TEST_F(DisplayMenuReactions, AFailedJoinLeavesTheNextHostedMatchNoPing) {
    add_level("arena");
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress any{};
    // The port stays 0 from the initialisation, so the system picks a free one. It is noted and
    // the host destroyed, which gives a port where no answer will come.
    any.host = ENET_HOST_ANY;
    ENetHost* gone = enet_host_create(&any, 1, 2, 0, 0);  // a port nobody listens on once it is gone
    ASSERT_NE(gone, nullptr);
    CNetplay::host_port = gone->address.port;
    enet_host_destroy(gone);
    // A short wait makes the join fail quickly.
    CNetplay::connect_wait_ms = 300;
    global::join_menu->buttons[0]->title = "127.0.0.1";
    press(global::join_menu, menus::reaction_join, 2, global::B_UNCLICK);
    // The client's thread changes the info state, so it is read under the network lock.
    const auto failed = [] {
        std::lock_guard<std::recursive_mutex> lock(CNetplay::net_lock);
        return global::info_state == global::FAILED;
    };
    // Polls every 10 ms, at most 1000 times, so a join that never reports failure ends the wait
    // after about ten seconds.
    for (int i = 0; i < 1000 && !failed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Put back before the assertion: if that fails, the test ends here and the short wait would
    // carry over to later tests.
    CNetplay::connect_wait_ms = 8000;
    ASSERT_TRUE(failed());
    CNetplay::reap_network_thread();

    press(global::info_screen, menus::reaction_info, 0, global::B_UNCLICK);
    ASSERT_EQ(global::menu_state, global::JOIN_MENU);
    press(global::join_menu, menus::reaction_join, 1, global::B_UNCLICK);
    press(global::main_menu, menus::reaction_main, 0, global::B_UNCLICK);
    global::options.tutorial = false;
    // The port still names the dead host; 0 lets the new server take a free one.
    CNetplay::host_port = 0;
    start();
    ASSERT_EQ(global::game_state, global::GAME);
    ASSERT_TRUE(CNetplay::is_server());
    EXPECT_EQ(CNetplay::ping(), 0);
    EXPECT_EQ(global::players[0].ping, 0);

    for (const CFontRow& f : font_table()) CDisplay::load_font(f.file, f.key, f.points);
    std::vector<std::string> texts;
    // Collects the text of every line drawn, in drawing order. The observer refers to the local
    // list, so it has to be removed before the test ends.
    CDisplay::line_observer = [&](const CDisplay::s_drawn_line& d) { texts.push_back(d.text); };
    global::show_score = true;
    // The board draws its rows from this list, which is filled by hand here with the host alone.
    global::players_sorted = {global::local_players[0]};
    testkit::render_capture({}, {}, gui_render);
    CDisplay::line_observer = nullptr;
    global::show_score = false;
    global::players_sorted.clear();
    // The host's row: name, score 0 and ping 0.
    const auto name = std::find(texts.begin(), texts.end(), global::local_players[0]->name);
    ASSERT_NE(name, texts.end());
    // Checked first because name[2] below is the second text after the name, which must exist to
    // be read.
    ASSERT_GE(texts.end() - name, 3);
    EXPECT_EQ(name[2], "0");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "PING: 0"), texts.end());
    // The search above would still pass if a second ping line with another value were drawn; the
    // count rules that out.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("PING", 0) == 0; }),
              1);
    leave_match();
    enet_deinitialize();
}

// On a joined instance "Save" during the match renames the own ship and
// tells the host (a raw ENet host on a free loopback port here).
TEST_F(DisplayMenuReactions, SaveOnAJoinedInstanceSendsThePlayerInfo) {
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* host = enet_host_create(&any, 4, 2, 0, 0);
    ASSERT_NE(host, nullptr);
    // The raw host was bound to port 0, so the real port is known only now and has to be set
    // before the join.
    CNetplay::host_port = host->address.port;
    global::join_menu->buttons[0]->title = "127.0.0.1";
    press(global::join_menu, menus::reaction_join, 2, global::B_RETURN);
    ASSERT_EQ(global::info_state, global::CONNECTING);

    // Services the raw host until `done` holds, or for at most half a
    // minute (generous: a loaded machine under sanitizers).
    std::vector<std::vector<uint8_t>> got;
    bool connected = false;
    // A raw ENet host does nothing on its own: neither the connection nor a message gets through
    // unless it is serviced. The caller passes the condition to wait for, and the time limit keeps
    // a lost message from hanging the test.
    const auto service = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            ENetEvent ev;
            // Waits up to 5 ms for an event and then takes the ones already queued before asking
            // for the condition again.
            while (enet_host_service(host, &ev, 5) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    // The bytes are copied because the packet is destroyed right after.
                    got.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                }
            }
        }
    };
    service([&] { return connected; });
    ASSERT_TRUE(connected);
    {
        // The raw host sends no game data, so the test itself puts the instance into a match. The
        // client's thread is running by now, hence the lock.
        std::lock_guard<std::recursive_mutex> lock(CNetplay::net_lock);
        global::local_players[0] = new CPlayer("Player", 2);
        global::game_state = global::GAME;
        global::menu_state = global::OPTIONS;
    }
    // Whatever arrived while connecting is dropped, so the player info found below must come from
    // the Save.
    got.clear();
    global::options_menu->buttons[7]->title = "Nova";
    // Steps the ship from the default 2 to 3, so the same Save has a new name and a new ship to
    // pass on.
    press(global::character_menu, menus::reaction_character, 0, global::B_RIGHT);  // ship 3
    press(global::options_menu, menus::reaction_options, 11, global::B_UNCLICK);
    EXPECT_EQ(global::local_players[0]->name, "Nova");
    EXPECT_EQ(global::local_players[0]->model, 3);
    EXPECT_EQ(global::menu_state, global::ESC_MENU);
    // The first byte of a message is its type; an empty message is skipped before that byte is
    // read.
    const auto info = [&] {
        for (const auto& m : got)
            if (!m.empty() && m[0] == CNetplay::NET_PLAYER_INFO) return true;
        return false;
    };
    service(info);
    ASSERT_TRUE(info());
    for (const auto& m : got) {
        if (m.empty() || m[0] != CNetplay::NET_PLAYER_INFO) continue;
        const std::string text(m.begin(), m.end());
        // The name is searched for together with its closing zero byte, so a longer name that
        // merely begins with "Nova" would not pass.
        EXPECT_NE(text.find(std::string("Nova") + '\0'), std::string::npos);
    }

    leave_match();
    EXPECT_FALSE(CNetplay::net_up.load());
    EXPECT_EQ(global::local_players[0], nullptr);
    // The raw host goes after the client has left, and ENet itself is shut down last.
    enet_host_destroy(host);
    enet_deinitialize();
}

TEST_F(DisplayMenuReactions, LoadoutWindowsAndSpawn) {
    add_level("arena");
    press(global::main_menu, menus::reaction_main, 0, global::B_RETURN);
    global::options.tutorial = false;
    // Return on the box turns split screen on; without it there would be no second local ship to
    // test.
    press(global::server_menu, menus::reaction_server, 4, global::B_RETURN);  // split screen
    start();
    ASSERT_EQ(global::game_state, global::GAME);
    CPlayer* p1 = global::local_players[1];
    ASSERT_NE(p1, nullptr);
    global::CLocalPlayerData& d = global::local_pdata[1];
    CWindow* w = d.weapons_menu;
    struct Row {
        int control;
        int code;
        int side;
        int primary;
        int secondary;
    };
    // Unlike the earlier tables these rows carry on from one another. The primary choice wraps
    // within 0 to 3 and the secondary within 0 to 5: left from 0 gives 5, a press on the left half
    // 4, and two steps right 5 and then 0. These selectors step on the press, while release and
    // return do nothing.
    const std::vector<Row> rows = {
        {0, global::B_LEFT, -1, 3, 0},   {0, global::B_CLICK, 1, 0, 0},   {0, global::B_UNCLICK, 1, 0, 0},
        {0, global::B_RIGHT, -1, 1, 0},  {1, global::B_LEFT, -1, 1, 5},   {1, global::B_CLICK, 0, 1, 4},
        {1, global::B_RETURN, -1, 1, 4}, {1, global::B_RIGHT, -1, 1, 5},  {1, global::B_RIGHT, -1, 1, 0},
    };
    d.primary_selected = 0;
    d.secondary_selected = 0;
    for (const Row& r : rows) {
        // The reaction takes a player number as well, so a lambda without captures fixes it to
        // player 1 and still converts to the plain function pointer.
        press(w, [](int code) { menus::reaction_weapons(1, code); }, r.control, r.code, r.side);
        EXPECT_EQ(d.primary_selected, r.primary) << r.control << " " << r.code;
        EXPECT_EQ(d.secondary_selected, r.secondary) << r.control << " " << r.code;
        // The choice must reach the ship at once, not just the window's own numbers.
        EXPECT_EQ(p1->primary.weapon_type, r.primary);
        EXPECT_EQ(p1->secondary.weapon_type, r.secondary);
    }
    // Player 0's window is its own.
    EXPECT_EQ(global::local_pdata[0].primary_selected, 0);

    // "Spawn!" waits for the countdown.
    p1->counter = 40;
    p1->attacking_primary = false;
    // Return does work on this button, as the next test of it is a different code; what holds it
    // back here is the counter of 40.
    press(w, [](int code) { menus::reaction_weapons(1, code); }, 2, global::B_RETURN);
    EXPECT_FALSE(p1->attacking_primary);
    p1->counter = 0;
    // With the countdown at 0 the release still does nothing; the press is what sets the ship's
    // attack flag, and that is how the spawn is asked for.
    press(w, [](int code) { menus::reaction_weapons(1, code); }, 2, global::B_UNCLICK);
    EXPECT_FALSE(p1->attacking_primary);
    press(w, [](int code) { menus::reaction_weapons(1, code); }, 2, global::B_CLICK);
    EXPECT_TRUE(p1->attacking_primary);

    // The away switch toggles both local ships; a missing one is skipped.
    menus::switch_idle();
    EXPECT_TRUE(global::local_players[0]->idle);
    EXPECT_TRUE(p1->idle);
    // The ship itself lives on through p1, so its away flag can show that it was skipped: it stays
    // true while the first ship flips back to false.
    global::local_players[1] = nullptr;
    menus::switch_idle();
    EXPECT_FALSE(global::local_players[0]->idle);
    EXPECT_TRUE(p1->idle);
    global::local_players[0] = nullptr;
    // With both pointers null neither the switch nor the loadout window has a ship to act on, and
    // both must return without touching one.
    menus::switch_idle();
    menus::reaction_weapons(0, global::B_RETURN);  // no ship: nothing
    // The pointers are put back so that leaving the match finds the local ships as the start had
    // set them.
    global::local_players[0] = global::players[0].player;
    global::local_players[1] = p1;
    leave_match();
    EXPECT_EQ(global::game_state, global::OFF);
}

}  // namespace
