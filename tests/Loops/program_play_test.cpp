// The built program played from start to end, with the mouse and the
// keyboard on a real X display: from the title through the menus into a
// match against bots and back; two players on one keyboard flying, firing,
// dying and coming back with other weapons; a match played to its winner.
// Screenshots of every screen go to the test output.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "game_program.hpp"
#include "menu_spots.hpp"
#include "program_driver.hpp"
#include "screen_marks.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using namespace screen_marks;

class DisplayProgramPlay : public testkit::GameProgramTest {
protected:
    void SetUp() override {
        testkit::GameProgramTest::SetUp();
        // A network and an X server of the test's own: the match's host port
        // and the screen are the test's alone while other tests run.
        const bool own_network = driver::private_loopback();
        if (!own_network) wait_for_host_port();
        display_ = std::make_unique<driver::OwnDisplay>(own_network ? 3000 + static_cast<int>(::getpid() % 10000) * 4
                                                                    : -1);
        ASSERT_FALSE(display_->name().empty()) << "no X server";
        dir_ = game_folder();
    }

    // The program hosts its matches on UDP port 1234: while another program
    // on this machine holds it (tests of another checkout), a match would
    // start without its host. Only where the test cannot have a network of
    // its own.
    static void wait_for_host_port() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(1234);
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (fd >= 0) close(fd);
            if (free) return;
            driver::pause(0.2);
        }
        std::printf("UDP port 1234 stays taken: the matches start without a host\n");
    }

    // Gives the program one level of its own: two halves of 160 x 80 parted
    // by a wall, each with one spawn point, the lower one facing right and
    // the upper one left. A ship spawns at a free point, so two players who
    // spawn together start in different halves, where neither's shots can
    // reach the other.
    void use_parted_level() {
        keep_levels(dir_, {"proto"});
        std::string objects = "nebula 80 80 -30 0";
        for (int y = 10; y < 160; y += 20)
            for (int x = 10; x < 160; x += 20)
                objects += std::string(", ") + ((x + y) % 40 == 0 ? "floor_alt " : "floor ") + std::to_string(x) +
                           " " + std::to_string(y) + " 0 0";
        objects += ", border_h 80 -5 0 0, border_h 80 165 0 0, border_v -5 80 0 90, border_v 165 80 0 90";
        objects += ", border_h 80 80 0 0;\n";
        testkit::write_file(dir_ / "levels" / "parted.lev",
                            "size: 160 160\ntilt: 0\ntitle: Parted\nplayers: 2\nbackground: 8 8 16 255\n"
                            "shadow: 0 0 0 0.5\nmusic: none\ntheme: proto\nspawn: 30 40 270, 130 120 90;\n"
                            "waypoints: ;\npickups: ;\nobjects: " +
                                objects);
    }

    static std::string shot_path(const std::string& name) { return testkit::output_path("play_" + name + ".png"); }
    // The game on the test's own X server.
    driver::Program start_game() const { return driver::Program(program(), dir_, display_->name()); }

    fs::path dir_;
    std::unique_ptr<driver::OwnDisplay> display_;
};

using namespace menu_spots;

// What a match shows, read from the screen of a 1024 x 768 window. A view's
// panels stand at its right edge; in split screen view 0 ends at the middle.
constexpr int view_right(int view, bool split) { return split ? 512 * (view + 1) : 1024; }
constexpr int view_centre(int view, bool split) { return split ? 256 + 512 * view : 512; }

// The rectangle is the smooth dark blue of a panel or a window body: nine in
// ten pixels dark, not redder than blue and within a few steps of the mean
// (floors are grainy, and a glow behind a panel tints it only a little).
bool panel_blue(const driver::Shot& s, int x, int y, int w, int h) {
    const double mean = s.mean(x, y, w, h);
    int smooth = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            const unsigned char* p = s.at(xx, yy);
            const double light = (p[0] + p[1] + p[2]) / 3.0;
            if (p[0] < 60 && p[2] < 75 && p[2] + 2 >= p[0] && std::abs(light - mean) < 10.0) ++smooth;
        }
    return mean < 50.0 && smooth * 10 >= w * h * 9;
}

// The weapon panel of a flying ship (a plain strip of it between the heat
// and the speed bars) and the loadout window of a destroyed one.
bool weapon_panel(const driver::Shot& s, int view, bool split) {
    return panel_blue(s, view_right(view, split) - 192, 50, 160, 12);
}
// In split screen the views are too narrow for a loadout window beside the
// ranking: it stands this much lower, under it.
constexpr int loadout_drop(bool split) { return split ? 50 : 0; }
bool loadout_window(const driver::Shot& s, int view, bool split) {
    return panel_blue(s, 512 * view + 60, 664 - loadout_drop(split), 200, 12);
}

// Mean brightness of the middle of the heat bar, which fills from the left.
double heat_bar(const driver::Shot& s, int view, bool split) {
    return s.mean(view_right(view, split) - 160, 86, 100, 8);
}

// Share of the speed bar's middle row lit in its blue.
double speed_bar(const driver::Shot& s, int view, bool split) {
    const int right = view_right(view, split);
    int lit = 0;
    for (int x = right - 255; x < right - 45; ++x) {
        const unsigned char* p = s.at(x, 39);
        if (p[2] > 150 && p[2] > p[0] + 60) ++lit;
    }
    return lit / 210.0;
}

// The secondary weapon's ammunition count ("3/6") of a view in two shots.
double ammo_change(const driver::Shot& a, const driver::Shot& b, int view, bool split) {
    const int right = view_right(view, split);
    return driver::difference(a, right - 115, 114, b, right - 115, 114, 60, 24);
}
// The primary weapon's icon of a view in one shot against another view's.
double icon_difference(const driver::Shot& a, int view_a, const driver::Shot& b, int view_b, bool split) {
    return driver::difference(a, view_right(view_a, split) - 36, 74, b, view_right(view_b, split) - 36, 74, 32, 32);
}

// Direction of the crosshair, which stands a sixth of the window height
// (128 pixels) ahead of the own ship at the view's centre, in degrees.
// Found as the point on that circle where an upright cross of light lines
// stands out most against its own diagonals.
double aim_degrees(const driver::Shot& s, int view, bool split) {
    const int cx = view_centre(view, split), cy = 384;
    const auto light = [&](int x, int y) {
        const unsigned char* p = s.at(x, y);
        return (p[0] + p[1] + p[2]) / 3.0;
    };
    double best = -1e9;
    int best_deg = 0;
    for (int deg = 0; deg < 360; ++deg) {
        const double r = deg * 3.14159265 / 180.0;
        const int qx = cx + static_cast<int>(std::lround(128.0 * std::cos(r)));
        const int qy = cy + static_cast<int>(std::lround(128.0 * std::sin(r)));
        double arms = 0.0, diagonals = 0.0;
        for (int d = 6; d <= 12; ++d) {
            arms += light(qx + d, qy) + light(qx - d, qy) + light(qx, qy + d) + light(qx, qy - d);
            diagonals += light(qx + d, qy + d) + light(qx - d, qy - d) + light(qx - d, qy + d) + light(qx + d, qy - d);
        }
        if (arms - diagonals > best) {
            best = arms - diagonals;
            best_deg = deg;
        }
    }
    return best_deg;
}

// The signed turn from one direction to another, -180 to 180 degrees.
double turn(double from, double to) { return std::fmod(to - from + 540.0, 360.0) - 180.0; }

// The scoreboard of many players, whatever the world shows through it: the
// white names of its rows down its name column (rows from the window's
// bottom; the local player's own name is green).
bool scoreboard(const driver::Shot& s) {
    const auto white = [](const unsigned char* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
    return count_in(s, 370, 60, 90, 600, white) > 2200;  // about 2,970 on the board, 1,050 at most under the tutorial
}

// The scoreboard of the two split-screen players: their names and scores in
// the local players' green, whatever the world behind shows.
bool scores_of_two(const driver::Shot& s) {
    const auto green = [](const unsigned char* p) { return p[1] > 180 && p[0] < 120 && p[2] < 120; };
    return count_in(s, 330, 490, 370, 85, green) > 300;
}
// Marks of the windows the title opens besides those of screen_marks: the
// player name in its field; the chosen tab "Controls" in cyan.
bool name_field(const driver::Shot& s) { return count_in(s, 420, 280, 130, 37, text_px) > 400; }
bool controls_tab(const driver::Shot& s) { return count_in(s, 712, 289, 146, 38, cyan_px) > 400; }

// Polls the screen until `ready` holds; false after `seconds`: the pace of
// a retry (a key pressed again when nothing came of it) or a look that may
// miss, never a judgement.
template <typename Ready>
bool wait_for(driver::Program& game, double seconds, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready(game.shot())) return true;
        driver::pause(0.1);
    }
    return false;
}

// Polls the screen until it shows what `ready` looks for: true; false once
// the hang guard ended the wait, which says what it waited for.
template <typename Ready>
bool await_screen(driver::Program& game, const std::string& what, Ready ready) {
    return driver::await(what, [&] { return ready(game.shot()); }, 0.1);
}


// Waits through the loading screen (its light background; a screenshot of
// it goes to `loading_shot` when given) until the title has faded in: the
// corner dark again and the letter of the logo bright.
void reach_title(driver::Program& game, const std::string& loading_shot = "") {
    const auto loading = [](const driver::Shot& s) { return s.at(20, 20)[0] > 100; };
    const auto title = [](const driver::Shot& s) {
        if (s.at(20, 20)[0] > 60) return false;
        for (int y = 525; y < 531; ++y)
            for (int x = 197; x < 203; ++x)
                for (int c = 0; c < 3; ++c)
                    if (s.at(x, y)[c] < 150) return false;
        return true;
    };
    if (wait_for(game, 20.0, loading) && !loading_shot.empty()) game.save_shot(loading_shot);
    await_screen(game, "the title after loading", title);
    await_screen(game, "the title's logo", title_logo);
}

// The new-game window: the orange first half of its title.
bool new_game_window(const driver::Shot& s) {
    const auto orange = [](const unsigned char* p) { return p[0] > 200 && p[1] > 90 && p[1] < 190 && p[2] < 90; };
    return count_in(s, 750, 600, 110, 40, orange) > 300;
}


// Opens the new-game window from the title and waits until it shows.
bool open_new_game(driver::Program& game) {
    game.click(main_menu_item(0).x, main_menu_item(0).y);
    return await_screen(game, "the new-game window", new_game_window);
}

// Ticks the split-screen box of the new-game window: clicked again until its
// cross shows, as a click before the window is up does nothing.
bool tick_split_screen(driver::Program& game) {
    const auto ticked = [](const driver::Shot& s) {
        int lit = 0;
        for (int y = server_split.y - 6; y < server_split.y + 6; ++y)
            for (int x = server_split.x - 6; x < server_split.x + 6; ++x)
                if (s.at(x, y)[1] > 150 && s.at(x, y)[2] > 150) ++lit;
        return lit > 10;
    };
    return driver::await("the split-screen box ticked", [&] {
        game.click(server_split.x, server_split.y);
        return wait_for(game, 3.0, ticked);
    }, 0);
}

// Closes the tutorial screen of a starting match (any key) until `ready`
// shows; false when it never does.
template <typename Ready>
bool close_tutorial(driver::Program& game, Ready ready) {
    return driver::await("the match behind the tutorial screen", [&] {
        game.key("space");
        return wait_for(game, 0.6, ready);
    }, 0);
}

// The keys of the two local players: up, down, left, right, primary, secondary.
struct Keys {
    const char *up, *down, *left, *right, *primary, *secondary;
};
const Keys player_keys[2] = {{"Up", "Down", "Left", "Right", "z", "x"}, {"w", "s", "a", "d", "f", "g"}};

// The control of a view's loadout window under its player's cursor: the
// weapon rows (0, 1) write their weapon in cyan, the spawn button (2) its
// title in red; -1 when none shows so.
int loadout_cursor(const driver::Shot& s, int view, bool split) {
    const int x0 = 512 * view;
    const int drop = loadout_drop(split);
    const auto count = [&](int y0, auto match) {
        int n = 0;
        for (int y = y0; y < y0 + 24; ++y)
            for (int x = x0 + 70; x < x0 + 250; ++x)
                if (match(s.at(x, y))) ++n;
        return n;
    };
    const auto cyan = [](const unsigned char* p) { return p[0] < 90 && p[1] > 180 && p[2] > 180; };
    const auto red = [](const unsigned char* p) { return p[0] > 170 && p[1] < 130 && p[2] < 130; };
    if (count(556 - drop, cyan) > 40) return 0;
    if (count(496 - drop, cyan) > 40) return 1;
    if (count(431 - drop, red) > 40) return 2;
    return -1;
}

// A view's loadout window is open: its body and the row under the cursor
// show (a floor may look like the body alone).
bool loadout_open(const driver::Shot& s, int view, bool split) {
    return loadout_window(s, view, split) && loadout_cursor(s, view, split) >= 0;
}

// Moves a player's cursor in the loadout window down to `row`.
bool loadout_row(driver::Program& game, int view, int row, bool split) {
    for (int i = 0; i < 6; ++i) {
        const int at = loadout_cursor(game.shot(), view, split);
        if (at == row) return true;
        game.key(player_keys[view].down);
        await_screen(game, "view " + std::to_string(view) + "'s loadout cursor moved on from row " + std::to_string(at),
                     [&](const driver::Shot& s) { return loadout_cursor(s, view, split) != at; });
    }
    return false;
}

// Width in pixels of the red title of a view's spawn button (the control
// under the cursor): "Spawn!" once the respawn countdown is over, a wider
// "Spawn in: 3" while it runs; 0 when it shows no red.
int spawn_title_width(const driver::Shot& s, int view, bool split) {
    int left = 1 << 20, right = -1;
    for (int y = 431 - loadout_drop(split); y < 455 - loadout_drop(split); ++y)
        for (int x = 512 * view + 40; x < 512 * view + 340; ++x) {
            const unsigned char* p = s.at(x, y);
            if (p[0] > 170 && p[1] < 130 && p[2] < 130) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < 0 ? 0 : right - left + 1;
}

// Brings the players to their spawn buttons, waits for the end of their
// respawn countdowns and holds their confirm keys until the weapon panel of
// every view shows: the ships fly. Pressed together once both may spawn,
// the keys spawn both ships in the same step or the next, so the second
// finds the first on its spawn point and takes another. With `ended`, the
// keys stop as well once the match shows it ended (bots that won first).
bool spawn(driver::Program& game, bool split, bool (*ended)(const driver::Shot&) = nullptr) {
    const int views = split ? 2 : 1;
    for (int v = 0; v < views; ++v)
        if (!loadout_row(game, v, 2, split)) {
            game.save_shot(testkit::output_path("play_spawn_failed.png"));
            return false;
        }
    const auto ready = [&](const driver::Shot& s) {
        for (int v = 0; v < views; ++v)
            if (spawn_title_width(s, v, split) > 110) return false;
        return true;
    };
    if (!await_screen(game, "the respawn countdowns over", ready)) {
        game.save_shot(testkit::output_path("play_spawn_failed.png"));
        return false;
    }
    const std::string keys = split ? "z f" : "z";
    const auto flying = [&](const driver::Shot& s) {
        if (ended != nullptr && ended(s)) return true;
        for (int v = 0; v < views; ++v)
            if (!weapon_panel(s, v, split) || loadout_open(s, v, split)) return false;
        return true;
    };
    const bool spawned = driver::await("the ships flying after the spawn keys", [&] {
        game.key_down(keys);
        const bool done = wait_for(game, 1.0, flying);
        game.key_up(keys);
        return done;
    }, 0);
    if (!spawned) game.save_shot(testkit::output_path("play_spawn_failed.png"));
    return spawned;
}

// Opens the chat line, types a line once the line shows open (the program
// takes keys as characters only from then on) and sends it.
void chat(driver::Program& game, const std::string& line) {
    game.key("t");
    ASSERT_TRUE(await_screen(game, "the chat line open", driver::chat_line_open)) << "the chat line did not open";
    game.type(line);
    game.key("Return");
}

// Leaves the match through the escape window, quits from the title and
// checks that the program ended well.
void leave_and_quit(driver::Program& game) {
    game.key("Escape");
    EXPECT_TRUE(await_screen(game, "the escape menu", escape_menu));
    game.click(esc_main_menu.x, esc_main_menu.y);
    EXPECT_TRUE(await_screen(game, "the title after leaving the match", title_logo));
    game.click(main_menu_item(4).x, main_menu_item(4).y);
    const int status = game.wait_exit(120);
    const std::string out = game.output();
    EXPECT_EQ(status, 0) << out;
    testkit::expect_no_error_reports(out);
}

TEST_F(DisplayProgramPlay, TitleMenusMatchAgainstBotsAndBackThenQuit) {
    driver::Program game = start_game();
    ASSERT_TRUE(game.wait_window(30)) << game.output();
    ASSERT_EQ(game.width(), 1024);
    ASSERT_EQ(game.height(), 768);
    // The loading screen's light background around the picture (shown from
    // half a second to two; a slow machine may pass it between two looks),
    // then the title once loaded and faded in.
    reach_title(game, shot_path("1_loading"));
    game.save_shot(shot_path("2_title"));
    const double title_mb = game.resident_mb();

    // Each window shows what marks it, and leaving it brings the title back.
    ASSERT_TRUE(title_logo(game.shot()));
    const auto visit = [&](Spot open, const char* name, auto shows, auto leave) {
        ASSERT_FALSE(shows(game.shot())) << name;
        game.click(open.x, open.y);
        EXPECT_TRUE(await_screen(game, std::string("the window of ") + name, shows)) << name;
        game.save_shot(shot_path(name));
        leave();
        EXPECT_TRUE(await_screen(game, std::string("the title after ") + name, title_logo)) << "after " << name;
    };
    visit(main_menu_item(2), "3_ship_selection", ship_bars, [&] { game.click(ship_done.x, ship_done.y); });
    visit(main_menu_item(3), "4_options", name_field, [&] {
        ASSERT_FALSE(controls_tab(game.shot()));
        game.click(options_controls_tab.x, options_controls_tab.y);
        EXPECT_TRUE(await_screen(game, "the controls tab", controls_tab));
        game.save_shot(shot_path("5_controls"));
        game.click(controls_cancel.x, controls_cancel.y);
    });
    visit(main_menu_item(1), "6_join", join_title, [&] { game.click(join_back.x, join_back.y); });

    // New game: fourteen bots and split screen make sixteen ships.
    ASSERT_TRUE(open_new_game(game));
    for (int i = 0; i < 14; ++i) game.click(server_bots_more.x, server_bots_more.y);
    ASSERT_TRUE(tick_split_screen(game));
    game.save_shot(shot_path("7_new_game"));
    game.click(server_start.x, server_start.y);
    await_screen(game, "the new-game window gone", [](const driver::Shot& s) { return !new_game_window(s); });
    game.save_shot(shot_path("8_tutorial"));
    // Split screen's divider shows once the tutorial screen is closed (any
    // key) and the match runs with no menu open.
    const auto divider = [&](const driver::Shot& s) { return s.at(512, 400)[0] > 120; };
    const bool playing = driver::await("the split-screen divider of the running match", [&] {
        game.key("space");
        return wait_for(game, 1.0, divider);
    }, 0);
    ASSERT_TRUE(playing) << game.output();
    driver::pause(4.0);
    game.save_shot(shot_path("9_match"));
    const double match_mb = game.resident_mb();

    game.key("Escape");
    EXPECT_TRUE(await_screen(game, "the escape menu", escape_menu));
    game.save_shot(shot_path("10_escape_menu"));
    game.click(esc_main_menu.x, esc_main_menu.y);
    EXPECT_TRUE(await_screen(game, "the title after leaving the match", title_logo));
    game.save_shot(shot_path("11_title_again"));

    game.click(main_menu_item(4).x, main_menu_item(4).y);
    const int status = game.wait_exit(120);
    const std::string out = game.output();
    EXPECT_EQ(status, 0) << out;
    testkit::expect_no_error_reports(out);

    RecordProperty("resident_mb_title", std::to_string(title_mb));
    RecordProperty("resident_mb_match16", std::to_string(match_mb));
    std::printf("Resident memory: %.1f MB at the title, %.1f MB in a match of 16 ships\n", title_mb, match_mb);
}


// A player who starts the program with the mouse resting where "Quit" will
// show: the title opens with "Quit" under the pointer lit, and one click
// there, with no motion before it, ends the program.
TEST_F(DisplayProgramPlay, AFirstClickWithoutMotionActsOnTheControlUnderThePointer) {
    const Spot quit = main_menu_item(4), new_game = main_menu_item(0);
    driver::rest_pointer(display_->name(), quit.x, 768 - quit.y);
    driver::Program game = start_game();
    ASSERT_TRUE(game.wait_window(30)) << game.output();
    // No window manager places it: it opens at the corner of the test's own
    // screen, under the pointer.
    ASSERT_EQ(game.left(), 0);
    ASSERT_EQ(game.top(), 0);
    ASSERT_EQ(game.height(), 768);
    reach_title(game);
    // The hovered control's title is cyan; the others are grey-green.
    const auto lit = [](const driver::Shot& s, Spot at) { return count_in(s, at.x - 50, at.y - 30, 100, 60, cyan_px); };
    EXPECT_TRUE(await_screen(game, "\"Quit\" lit under the pointer", [&](const driver::Shot& s) { return lit(s, quit) > 100; }))
        << "\"Quit\" is not lit under the pointer";
    const driver::Shot title = game.shot();
    EXPECT_EQ(lit(title, new_game), 0);
    game.save_shot(shot_path("first_click_title"));
    game.click_here();
    const int status = game.wait_exit(120);
    const std::string out = game.output();
    EXPECT_EQ(status, 0) << "the click did not quit\n" << out;
    testkit::expect_no_error_reports(out);
}

// Two players on one keyboard, each with their own keys and each in one
// half of a level parted by a wall: they pick their weapons in the loadout
// window, spawn, fire both weapons, turn, boost, look at the scores, blow
// themselves up and come back with other weapons. Every primary weapon is
// fired, and the secondary weapons while ammunition lasts (a new life starts
// without; the host's refill command serves player 1).
TEST_F(DisplayProgramPlay, SplitScreenPlayersFlyFireDieAndRespawnWithOtherWeapons) {
    use_parted_level();
    driver::Program game = start_game();
    ASSERT_TRUE(game.wait_window(30)) << game.output();
    reach_title(game);
    ASSERT_TRUE(open_new_game(game));
    ASSERT_TRUE(tick_split_screen(game));
    game.click(server_start.x, server_start.y);
    ASSERT_TRUE(close_tutorial(game, [](const driver::Shot& s) {
        return loadout_open(s, 0, true) && loadout_open(s, 1, true);
    })) << game.output();
    game.save_shot(shot_path("split_1_loadout"));

    // Player 2 (WASD, F, G) takes the second primary and secondary weapon;
    // player 1 (arrows, Z, X) keeps the first ones.
    ASSERT_EQ(loadout_cursor(game.shot(), 1, true), 0);
    game.key("d");
    ASSERT_TRUE(loadout_row(game, 1, 1, true));
    game.key("d");
    ASSERT_TRUE(spawn(game, true)) << game.output();
    // Both brake (no thrust) to stay clear of the walls while they shoot.
    game.key_down("Down s");
    const driver::Shot life1 = game.shot();
    game.save_shot(shot_path("split_2_spawned"));
    EXPECT_GT(life1.at(512, 400)[0], 120) << "split-screen divider";
    EXPECT_GT(icon_difference(life1, 0, life1, 1, true), 20.0) << "both players show the same primary weapon";
    // The spawn points of the two halves face opposite ways.
    EXPECT_GT(std::abs(turn(aim_degrees(life1, 0, true), aim_degrees(life1, 1, true))), 150.0)
        << "both players spawned in the same half";

    // Fires the primary weapons until both heat bars rise, then the
    // secondary ones until the ammunition counts of the players in `armed`
    // (whose secondary weapon has ammunition) change.
    const auto fire = [&](const std::string& name, const bool (&armed)[2]) {
        const driver::Shot cool = game.shot();
        driver::Shot hot, fired;
        game.key_down("z f");
        await_screen(game, name + ": both heat bars risen", [&](const driver::Shot& s) {
            hot = s;
            return heat_bar(s, 0, true) > heat_bar(cool, 0, true) + 8.0 &&
                   heat_bar(s, 1, true) > heat_bar(cool, 1, true) + 8.0;
        });
        game.key_up("z f");
        game.save_shot(shot_path(name + "_primary"));
        // The secondary triggers are pressed briefly, again until the counts
        // change: held while a loaded machine is slow to show the count, a
        // launcher fires round after round at the walls close by, and its
        // blasts may end its own ship.
        const auto counts_changed = [&](const driver::Shot& s) {
            fired = s;
            for (int v = 0; v < 2; ++v)
                if (armed[v] && ammo_change(cool, s, v, true) <= 2.0) return false;
            return true;
        };
        driver::await(name + ": the ammunition counts of the armed players changed", [&] {
            game.key_down("x g");
            driver::pause(0.2);
            game.key_up("x g");
            return wait_for(game, 3.0, counts_changed);
        }, 0);
        game.save_shot(shot_path(name + "_secondary"));
        for (int v = 0; v < 2; ++v) {
            EXPECT_GT(heat_bar(hot, v, true), heat_bar(cool, v, true) + 8.0) << name << " view " << v << ": no heat";
            if (armed[v]) {
                EXPECT_GT(ammo_change(cool, fired, v, true), 2.0) << name << " view " << v << ": ammunition kept";
            }
        }
    };
    // At their spawn points both face the length of their halves.
    fire("split_3_life1", {true, true});

    // Turning on the spot, each way and back: player 1 first to the left,
    // player 2 first to the right. Each crosshair is followed from shot to
    // shot and its turns added up, so a turn that a slow machine carries
    // past half a circle keeps its sign. A turn is read once both
    // crosshairs have come to rest.
    struct Aims {
        driver::Shot last;
        double turned[2] = {0.0, 0.0};
        double widest = 0.0;  // the widest turn from one shot to the next
        // Per view, the turns from one shot to the next of 2 degrees or
        // more, each way.
        int moves[2][2] = {{0, 0}, {0, 0}};
        void see(driver::Shot now) {
            for (int v = 0; v < 2; ++v) {
                const double t = turn(aim_degrees(last, v, true), aim_degrees(now, v, true));
                turned[v] += t;
                widest = std::max(widest, std::abs(t));
                if (std::abs(t) >= 2.0) ++moves[v][t > 0 ? 1 : 0];
            }
            last = std::move(now);
        }
        void start() {
            widest = 0.0;
            for (auto& m : moves) m[0] = m[1] = 0;
        }
        // A ship's turn, held and coasting, goes one way: read the right way
        // round, its steps from shot to shot all go that way. A turn of
        // more than half a circle between two shots reads the other way
        // round, and the rest of the turn (its coast at least) then shows
        // both ways. A whole turn between two shots, of the key held a
        // frame's steps and its coast, is no less than 60 degrees: one that
        // reads less went round further than half a circle. (`by`: the
        // turn read from its start.)
        bool one_way(int v, double by) const {
            const int n = moves[v][0] + moves[v][1];
            return n > 0 && (moves[v][0] == 0 || moves[v][1] == 0) && (n > 1 || std::abs(by) >= 60.0);
        }
    };
    // At rest: three shots in a row with both crosshairs still (a loaded
    // machine may show the same frame twice while a ship still coasts).
    const auto at_rest = [&](Aims& aims) {
        for (int i = 0, still = 0; i < 60 && still < 3; ++i) {
            driver::pause(0.1);
            const double before[2] = {aims.turned[0], aims.turned[1]};
            aims.see(game.shot());
            const bool now_still = std::abs(aims.turned[0] - before[0]) < 2.0 && std::abs(aims.turned[1] - before[1]) < 2.0;
            still = now_still ? still + 1 : 0;
        }
    };
    // The keys are pressed briefly: a press is let go after `hold` seconds,
    // with no look in between. The game takes keys at its steps and runs
    // the steps due between two frames at once; a loaded machine draws a
    // frame only every 30 to 50 steps. A press let go within one frame's
    // time may end before the game's next steps (no turn at all: `hold`
    // grows) and one held over two frames brings the ship near its full
    // speed, 4 degrees a step, for a frame's steps, half a circle or more
    // between two frames, which tells no way of turning (`hold` shrinks).
    // Held over one frame's steps, a ship turns at most some 130 degrees
    // and coasts on up to 75 more over the next frames: read from shot to
    // shot with the right sign. A turn that reads both ways, or falls whole
    // between two shots, is made again from rest, until both are read from
    // shots nearer together (see Aims::one_way).
    double hold = 0.05;
    const auto turns = [&](const char* (&keys)[2], double (&by)[2]) {
        Aims aims{game.shot()};
        const auto clean_turn = [&] {
            at_rest(aims);
            const double from[2] = {aims.turned[0], aims.turned[1]};
            aims.start();
            const std::string both = std::string(keys[0]) + " " + keys[1];
            game.key_down(both);
            driver::pause(hold);
            game.key_up(both);
            at_rest(aims);
            for (int v = 0; v < 2; ++v) by[v] = aims.turned[v] - from[v];
            const bool clean = aims.widest < 150.0 && aims.one_way(0, by[0]) && aims.one_way(1, by[1]);
            if (std::abs(by[0]) < 15.0 || std::abs(by[1]) < 15.0)
                hold = std::min(hold * 1.5, 2.0);
            else if (!clean)
                hold = std::max(hold / 1.5, 0.02);
            return clean && std::abs(by[0]) >= 15.0 && std::abs(by[1]) >= 15.0;
        };
        driver::await(std::string("both crosshairs turned 15 degrees, read from near shots (keys ") + keys[0] + ", " +
                          keys[1] + ")",
                      clean_turn, 0);
    };
    double out[2], back[2];
    const char* out_keys[2] = {"Left", "d"};
    const char* back_keys[2] = {"Right", "a"};
    turns(out_keys, out);
    turns(back_keys, back);
    EXPECT_GT(out[0], 15.0) << "player 1 turned " << out[0] << " degrees";
    EXPECT_LT(out[1], -15.0) << "player 2 turned " << out[1] << " degrees";
    EXPECT_LT(back[0], -15.0) << "player 1 turned back " << back[0] << " degrees";
    EXPECT_GT(back[1], 15.0) << "player 2 turned back " << back[1] << " degrees";
    // Brakes off and a boost: the speed bars fill. The fastest moment counts,
    // as a ship may meet a wall soon after; the keys are held until both
    // bars have risen.
    game.key_up("Down s");
    const driver::Shot slow = game.shot();
    game.key_down("Up w");
    double fastest[2] = {0.0, 0.0};
    await_screen(game, "both speed bars risen", [&](const driver::Shot& now) {
        for (int v = 0; v < 2; ++v) fastest[v] = std::max(fastest[v], speed_bar(now, v, true));
        return fastest[0] > speed_bar(slow, 0, true) + 0.15 && fastest[1] > speed_bar(slow, 1, true) + 0.15;
    });
    game.key_up("Up w");
    game.save_shot(shot_path("split_4_fly"));
    for (int v = 0; v < 2; ++v) EXPECT_GT(fastest[v], speed_bar(slow, v, true) + 0.15) << "view " << v;
    game.key_down("Down s");

    // The scoreboard of the two players while its key is held.
    game.key_down("Tab");
    EXPECT_TRUE(await_screen(game, "the scoreboard of the two players", scores_of_two));
    game.save_shot(shot_path("split_5_scores"));
    game.key_up("Tab");
    EXPECT_TRUE(await_screen(game, "the scoreboard gone", [](const driver::Shot& s) { return !scores_of_two(s); }));

    // Each later life: blown up through the chat command, weapons picked in
    // the loadout window with the players' own keys, spawned again.
    const auto die = [&](const char* name) {
        game.key_up("Down s");
        chat(game, "/die");
        driver::pause(0.2);
        game.save_shot(shot_path(std::string(name) + "_destroyed"));
        return await_screen(game, std::string(name) + ": both loadout windows after the blast",
                            [](const driver::Shot& s) { return loadout_open(s, 0, true) && loadout_open(s, 1, true); });
    };
    const auto respawn = [&] {
        if (!spawn(game, true)) return false;
        chat(game, "/gimmeload");
        game.key_down("Down s");
        return true;
    };
    ASSERT_TRUE(die("split_6")) << game.output();
    // Player 1 the third primary and secondary, player 2 the fourth ones.
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(loadout_row(game, 0, row, true) && loadout_row(game, 1, row, true));
        game.key("Right d");
        game.key("Right d");
    }
    game.save_shot(shot_path("split_7_loadout"));
    ASSERT_TRUE(respawn()) << game.output();
    const driver::Shot life2 = game.shot();
    EXPECT_GT(icon_difference(life1, 0, life2, 0, true), 20.0) << "player 1's primary weapon did not change";
    EXPECT_GT(icon_difference(life1, 1, life2, 1, true), 20.0) << "player 2's primary weapon did not change";
    fire("split_8_life2", {true, false});

    // Player 1 the fifth secondary weapon.
    ASSERT_TRUE(die("split_9")) << game.output();
    ASSERT_TRUE(loadout_row(game, 0, 1, true));
    game.key("Right");
    game.key("Right");
    ASSERT_TRUE(respawn()) << game.output();
    fire("split_10_life3", {true, false});
    game.key_up("Down s");
    game.save_shot(shot_path("split_11_weapons"));

    leave_and_quit(game);
}

// One player against fourteen bots with a frag limit of 1 typed into the
// new-game window: the first frag ends the match on the winner screen, with
// the scoreboard shown without its key and the winner's line over it.
TEST_F(DisplayProgramPlay, MatchAgainstBotsEndsOnTheWinnerScreen) {
    driver::Program game = start_game();
    ASSERT_TRUE(game.wait_window(30)) << game.output();
    reach_title(game);
    ASSERT_TRUE(open_new_game(game));
    for (int i = 0; i < 14; ++i) game.click(server_bots_more.x, server_bots_more.y);
    game.click(server_frag_limit.x, server_frag_limit.y);
    for (int i = 0; i < 3; ++i) game.key("BackSpace");
    game.type("1");
    game.key("Return");
    game.save_shot(shot_path("bots_1_new_game"));
    game.click(server_start.x, server_start.y);
    // The bots may have won already behind the tutorial screen.
    const auto won = [](const driver::Shot& s) { return scoreboard(s); };
    ASSERT_TRUE(close_tutorial(game, [&](const driver::Shot& s) { return loadout_open(s, 0, false) || won(s); }))
        << game.output();
    // Into the fight, as long as it lasts: the bots may end it first.
    spawn(game, false, won);
    game.save_shot(shot_path("bots_2_fight"));

    const bool shown = await_screen(game, "the winner's scoreboard", won);
    if (!shown) game.save_shot(shot_path("bots_3_no_scoreboard"));
    ASSERT_TRUE(shown) << game.output();
    // The winner's line: white letters in the band at the top of the window.
    const auto winner_line = [](const driver::Shot& s) {
        const auto white = [](const unsigned char* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
        return count_in(s, 350, 718, 324, 40, white) > 300;
    };
    EXPECT_TRUE(await_screen(game, "the winner's line", winner_line)) << "no winner line";
    game.save_shot(shot_path("bots_3_winner"));
    leave_and_quit(game);
}

}  // namespace
