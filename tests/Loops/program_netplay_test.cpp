// Two built programs playing one match over the network as two players
// would: one hosts from the New game menu, the other joins through the Join
// menu by typing the host's address. Each runs on its own X display and is
// driven with real clicks and keys; what each player sees is compared in
// screenshots, which go to the test output.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game_program.hpp"
#include "menu_spots.hpp"
#include "program_driver.hpp"
#include "screen_marks.hpp"
#include "testkit.hpp"

namespace {

// A rectangle of the window, x from the left and y from the bottom.
struct Area {
    int x0, y0, x1, y1;
};

// The world around the screen's centre, clear of every overlay: the
// loadout window, the weapon text, name bars, the score box and the HUD.
constexpr Area world_view{380, 148, 1000, 428};
// A square around the followed ship, where its shots show first.
constexpr Area around_ship{262, 134, 762, 634};
// The score board held open with Tab, in the middle of the top half.
constexpr Area score_board{313, 448, 712, 618};
// The band of the message log's newest line at the bottom left.
constexpr Area newest_log_line{10, 8, 345, 42};
// The loadout window of a ship waiting to spawn, and its "Spawn!" row.
constexpr Area loadout_window{40, 420, 340, 740};
constexpr Area spawn_row{50, 424, 330, 464};

// Mean absolute difference of two shots over an area, 0 (alike) to 1.
double difference(const driver::Shot& a, const driver::Shot& b, Area r) {
    if (a.w == 0 || b.w == 0) return 1.0;
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
            n += 3;
        }
    return n > 0 ? sum / (255.0 * n) : 1.0;
}

double brightness(const driver::Shot& s, Area r) {
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* p = s.at(x, y);
            sum += p[0] + p[1] + p[2];
            n += 3;
        }
    return n > 0 ? sum / n : 0;
}

// Pixels of an area that differ strongly between two shots.
int changed_pixels(const driver::Shot& a, const driver::Shot& b, Area r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 120;
        }
    return n;
}

// Pixels of an area whose colour (r, g, b) is one `is` takes.
int pixels_where(const driver::Shot& s, Area r, bool (*is)(const unsigned char* rgb)) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += is(s.at(x, y));
    return n;
}

// The chat colour (cyan).
bool cyan(const unsigned char* p) { return p[0] < 90 && p[1] > 170 && p[2] > 170; }

// Short runs (1 to 10 pixels) of cyan along the rows of an area: the
// strokes of a line of cyan text, some 450 for the chat line below. The
// level's cyan lights behind the log are long lines and a few lamps, far
// fewer, so the measure holds wherever the view stands.
int cyan_strokes(const driver::Shot& s, Area r) {
    int strokes = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        int run = 0;
        for (int x = r.x0; x <= r.x1; ++x) {
            if (x < r.x1 && cyan(s.at(x, y))) {
                ++run;
                continue;
            }
            strokes += run >= 1 && run <= 10;
            run = 0;
        }
    }
    return strokes;
}

// The info screen of a join that found no host in time: its line ("Could
// not reach the host.") in plain text where the title shows its name, wider
// than that of a join still under way ("Connecting..."), over its button.
bool join_failed_screen(const driver::Shot& s) {
    using namespace screen_marks;
    return count_in(s, 520, 610, 180, 30, text_px) > 200 && count_in(s, 700, 140, 100, 40, cyan_px) > 100;
}

// The red that marks the chosen row of a loadout window.
bool marking_red(const unsigned char* p) { return p[0] > 150 && p[1] < 130 && p[2] < 130; }

// Polls `done` every 0.2 s for up to `seconds`: the pace of a retry (a key
// pressed again when nothing came of it), never a judgement.
bool within(double seconds, const std::function<bool()>& done) {
    for (int i = 0; i < static_cast<int>(seconds * 5); ++i) {
        if (done()) return true;
        driver::pause(0.2);
    }
    return done();
}

using driver::await;
using namespace menu_spots;

// Opens the chat line and waits until the program shows it open: only then
// does it take the typed keys as characters. False when it never opens.
bool open_chat(driver::Program& game, const std::string& who) {
    game.key("t");
    return await(who + "'s chat line open", [&] { return driver::chat_line_open(game.shot()); });
}

class DisplayProgramNetPlay : public testkit::GameProgramTest {
protected:
    void SetUp() override {
        testkit::GameProgramTest::SetUp();
        // One level, so that the menu's choice is the small arena.
        for (const char* side : {"host", "joiner"}) keep_levels(game_folder(side), {"arena.lev", "arena.png", "proto"});
    }

    static std::string shot_path(const std::string& name) { return testkit::output_path("netplay_" + name + ".png"); }
    // The loading screen is light; the title after it is dark blue, not
    // black as the window is before anything is drawn (a loaded machine
    // may show that for seconds, and pass the loading screen between two
    // looks).
    static bool wait_title(driver::Program& game, const std::string& who) {
        const bool up = await(who + "'s title screen", [&] {
            const driver::Shot s = game.shot();
            return s.w > 0 && s.at(20, 20)[0] <= 60 && brightness(s, {0, 0, s.w, s.h}) > 20;
        });
        driver::pause(1.5);
        return up;
    }
    // A player whose ship waits spawns it: the loadout window's "Spawn!"
    // row (red once chosen), then fire held until the window has gone. A
    // press in the countdown of a match start does nothing; it is tried
    // again.
    // (A shot of the screen is kept when it never did.)
    static bool spawn(driver::Program& game, const std::string& who) {
        const driver::Shot waiting = game.shot();
        const bool spawned = await(who + "'s ship spawned from the loadout window", [&] {
            const driver::Shot before = game.shot();
            if (pixels_where(before, spawn_row, marking_red) < 30) {
                // The next look waits until the marking has moved: a slow
                // game shows a press late, and a second press before then
                // would move it on past the row.
                game.key("Down");
                within(5, [&] { return changed_pixels(before, game.shot(), loadout_window) > 300; });
                return false;
            }
            game.hold("z", 0.5);
            return within(3, [&] { return difference(waiting, game.shot(), loadout_window) > 0.08; });
        }, 0);
        if (!spawned) game.save_shot(shot_path("no_spawn_" + who.substr(who.find(' ') + 1)));
        return spawned;
    }
    // Closes the controls screen that opens a match (any key) until the
    // level's floor fills the view.
    static bool into_match(driver::Program& game, const std::string& who) {
        return await(who + "'s view of the match, the level's floor filling it", [&] {
            game.key("space");
            return within(1.0, [&] { return brightness(game.shot(), world_view) > 35; });
        }, 0);
    }
};

TEST_F(DisplayProgramNetPlay, OneHostsOneJoinsTheyFlyFireChatAndLeave) {
    const bool private_net = driver::private_loopback();
    if (!private_net) std::printf("No network of its own: the programs share this machine's port 1234.\n");
    const int first = private_net ? 1000 + static_cast<int>(::getpid() % 10000) * 4 : -1;
    driver::OwnDisplay host_display(first);
    driver::OwnDisplay joiner_display(private_net ? first + 2 : -1);
    for (const driver::OwnDisplay* d : {&host_display, &joiner_display}) ASSERT_FALSE(d->name().empty()) << "no X server";
    const std::string exe = program();
    driver::Program host(exe, scratch / "host", host_display.name());
    ASSERT_TRUE(host.wait_window(30)) << host.output();
    driver::Program joiner(exe, scratch / "joiner", joiner_display.name());
    // A test that ends early on a failure prints what the programs have
    // written so far (their refusals come at once, the rest in blocks).
    bool outputs_printed = false;
    const auto print_outputs = [&] {
        if (outputs_printed || !HasFailure()) return;
        outputs_printed = true;
        std::printf("The host's output:\n%s\nThe joiner's output:\n%s\n", host.output().c_str(),
                    joiner.output().c_str());
    };
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } at_end{print_outputs};
    ASSERT_TRUE(joiner.wait_window(30)) << joiner.output();
    ASSERT_TRUE(wait_title(host, "the host"));
    ASSERT_TRUE(wait_title(joiner, "the joiner"));

    // The host starts a match on the arena without bots and closes the
    // controls screen; its ship waits to spawn.
    // A loaded machine may show the window black for a while as the level's
    // preview loads; the Start button is clicked once the screen is drawn.
    // (A slow game may take a click late: it is clicked again only after
    // some seconds on the title.)
    int title_looks = 0;
    ASSERT_TRUE(await("the host's new-game window drawn", [&] {
        const driver::Shot s = host.shot();
        if (screen_marks::title_logo(s)) {
            if (title_looks++ % 25 == 0) host.click(main_menu_item(0).x, main_menu_item(0).y);
            return false;
        }
        return brightness(s, {0, 0, s.w, s.h}) > 20;
    }));
    driver::pause(1.0);
    host.save_shot(shot_path("1_host_new_game"));
    host.click(server_start.x, server_start.y);
    driver::pause(1.0);
    ASSERT_TRUE(into_match(host, "the host")) << host.output();

    // The other player types the host's address and joins. The program
    // waits for the host some seconds (its info screen then says it could
    // not reach it, and its Ok leads back to the address): on a machine too
    // loaded for that, the player joins again, and the test says so.
    // A loaded program may take the first keys typed before the click that
    // puts the address field in hand (a typed address once read ".0.", and
    // sixty joins failed): the field is emptied first, and the address is
    // typed anew at each join, so that keys lost are the emptying's.
    const auto type_address = [&] {
        joiner.click(join_address.x, join_address.y);
        for (int i = 0; i < 16; ++i) joiner.key("BackSpace");
        joiner.type("127.0.0.1");
    };
    joiner.click(main_menu_item(1).x, main_menu_item(1).y);
    ASSERT_TRUE(await("the joiner's join window", [&] { return screen_marks::join_title(joiner.shot()); }));
    type_address();
    joiner.save_shot(shot_path("2_join_address"));
    joiner.click(join_button.x, join_button.y);
    int joins = 1;
    const bool joined = await("the joiner's view of the match, the level's floor filling it", [&] {
        if (join_failed_screen(joiner.shot())) {
            joiner.save_shot(shot_path("2_join_failed"));
            joiner.click(info_ok.x, info_ok.y);
            await("the joiner's join window after its failed join",
                  [&] { return screen_marks::join_title(joiner.shot()); });
            std::printf("Join %d found no host in time; the player joins again\n", joins++);
            type_address();
            joiner.click(join_button.x, join_button.y);
            return false;
        }
        joiner.key("space");
        return within(1.0, [&] { return brightness(joiner.shot(), world_view) > 35; });
    }, 0);
    ASSERT_TRUE(joined) << "the joined program never showed the match";

    // Ships fly forward on their own; a held brake lets one come to rest.
    // Two views are alike when the screens show the same place, both
    // centred on the same ship: the one in a pair of shots that settled.
    driver::Shot host_view, joiner_view;
    const auto same_view = [&] {
        host_view = host.shot();
        joiner_view = joiner.shot();
        return difference(host_view, joiner_view, world_view) < 0.02;
    };
    const auto views_differ = [&] {
        return testing::Message() << "views differ by " << difference(host_view, joiner_view, world_view);
    };
    const auto save_views = [&](const std::string& name) {
        testkit::write_png(shot_path(name + "_host"), host_view.w, host_view.h, host_view.rgba);
        testkit::write_png(shot_path(name + "_joined"), joiner_view.w, joiner_view.h, joiner_view.rgba);
    };

    // The joined player spawns (the loadout's third row, held fire) and
    // brakes; the waiting host turns its camera to the next ship in play.
    // Both screens then show the joined ship at the same place.
    // Should the two come to rest a little apart, a new press of the brake
    // is an input whose answer puts them together.
    ASSERT_TRUE(spawn(joiner, "the joiner")) << "the joiner:\n" << joiner.output() << "the host:\n" << host.output();
    joiner.key_down("Down");
    host.key("x");
    // A new press of the brake, each few seconds the views stay apart.
    const auto alike_or_brake_again = [&] {
        if (within(5, same_view)) return true;
        joiner.key_up("Down");
        driver::pause(0.3);
        joiner.key_down("Down");
        return false;
    };
    EXPECT_TRUE(await("both screens showing the joined ship at rest at one place", alike_or_brake_again, 0))
        << views_differ();
    save_views("3_joined_ship");
    const driver::Shot before_flight = host_view;

    // The joined player turns and flies off, then brakes again; the host's
    // view has followed the ship to where the joined player's own view is.
    // A ship that grazed a wall on the way may come to rest a little apart
    // on the two machines (a loaded machine runs late steps in bursts);
    // the host's answer to the next input puts them together, so the
    // brake is pressed once more at rest.
    // (Thrust is held until the joined player's own view and the host's have
    // moved on: a loaded machine's game may run few steps in a short press.
    // A view has moved on when it differs from the picture at rest by more
    // than 0.04. Two views of one place differ by less than 0.02; the floor
    // is much alike everywhere, and a flight that ended in the corner by
    // the start, the ship pressed into it, differed by 0.065 at most.)
    constexpr double moved_on = 0.04;
    joiner.key_up("Down");
    joiner.hold("Left", 0.3);
    joiner.key_down("Up");
    driver::pause(0.8);
    // (The most either view moved from the picture at rest is kept, and a
    // view that never moved on is saved.) A game a few frames a second may
    // take the whole turn in one frame, press and release, and turn not at
    // all: a ship at rest headed into a wall thrusts against it. The turn is
    // held anew every ten seconds or so the view stays where it was.
    double own_moved = 0, host_moved = 0;
    int thrust_looks = 0;
    const bool own_moved_on = await("the joiner's own view moved on with its thrust", [&] {
        own_moved = std::max(own_moved, difference(before_flight, joiner.shot(), world_view));
        if (own_moved <= moved_on && ++thrust_looks % 50 == 0) joiner.hold("Left", 0.3);
        return own_moved > moved_on;
    });
    // ... and the host's too: the host took the thrust in (a loaded host
    // may hear of it late).
    const bool host_moved_on = await("the host's view moved on with the joined ship's thrust", [&] {
        host_moved = std::max(host_moved, difference(before_flight, host.shot(), world_view));
        return host_moved > moved_on;
    });
    if (!own_moved_on || !host_moved_on) {
        joiner.save_shot(shot_path("no_flight_joined"));
        host.save_shot(shot_path("no_flight_host"));
    }
    EXPECT_TRUE(own_moved_on) << "the joiner's view differed from the picture at rest by " << own_moved << " at most";
    EXPECT_TRUE(host_moved_on) << "the host's view differed from the picture at rest by " << host_moved << " at most";
    joiner.key_up("Up");
    joiner.key_down("Down");
    driver::pause(2.0);
    joiner.key_up("Down");
    driver::pause(0.3);  // released for some steps: a new input
    joiner.key_down("Down");
    EXPECT_TRUE(await("both screens showing the joined ship at rest at one place after its flight",
                      alike_or_brake_again, 0))
        << views_differ();
    EXPECT_GT(difference(before_flight, host_view, world_view), moved_on);
    save_views("4_after_flight");

    // The joined player fires both weapons, a stream of rays and a rocket;
    // the host sees them leave the ship.
    // The picture before they fire is taken at rest: a ship that still
    // glides under its brake, or a light fading near it, changes pixels of
    // its own, so the quietest of a few pairs of shots is the measure.
    // (A slow game may still glide for seconds.)
    const auto quietest = [](driver::Program& game, driver::Shot& quiet) {
        quiet = game.shot();
        int still = changed_pixels(quiet, game.shot(), around_ship);
        for (int i = 0; i < 10 && still > 2000; ++i) {
            driver::pause(0.3);
            const driver::Shot a = game.shot();
            const int changed = changed_pixels(a, game.shot(), around_ship);
            if (changed < still) {
                quiet = a;
                still = changed;
            }
        }
        return still;
    };
    driver::Shot quiet, own_quiet;
    const int still = quietest(host, quiet);
    // The joined player's own screen at rest, for the same measure.
    const int own_still = quietest(joiner, own_quiet);
    // The triggers are held until the shots show, first on the joined
    // player's own screen (its program took the keys and fired), then on
    // the host's (the shots came over the network): the two waits tell a
    // shot that never reached the host from one the host showed late. A
    // trigger is pulled anew every few seconds the shots stay unseen (the
    // machine gun may have run hot, the rockets out).
    int fired = 0, own_fired = 0;
    const auto pull_again = [&](int& looks) {
        if (++looks % 15 != 0) return;
        joiner.key_up("x");
        joiner.key_up("z");
        driver::pause(0.3);
        joiner.key_down("z");
        joiner.key_down("x");
    };
    joiner.key_down("z");
    joiner.key_down("x");
    int looks = 0;
    const bool own_shots = await("the joined player's shots on its own screen", [&] {
        own_fired = std::max(own_fired, changed_pixels(own_quiet, joiner.shot(), around_ship));
        pull_again(looks);
        return own_fired > 3 * own_still + 500;
    });
    EXPECT_TRUE(own_shots) << "still " << own_still << ", firing " << own_fired;
    looks = 0;
    const bool host_shots = own_shots && await("the joined player's shots on the host's screen", [&] {
        const driver::Shot s = host.shot();
        const int changed = changed_pixels(quiet, s, around_ship);
        if (changed > fired) {
            fired = changed;
            testkit::write_png(shot_path("5_host_sees_the_shots"), s.w, s.h, s.rgba);
        }
        pull_again(looks);
        return fired > 3 * still + 500;
    });
    joiner.key_up("x");
    joiner.key_up("z");
    EXPECT_TRUE(host_shots) << "still " << still << ", firing " << fired;
    std::printf("Pixels changed around the ship on the host's screen: %d while the joined player fired, %d at rest "
                "(on its own screen %d and %d)\n",
                fired, still, own_fired, own_still);

    // The joined player fights on for a while as people fight: thrust held,
    // turns both ways, double-tapped strafes, the brake, both triggers held
    // and pulled anew. Meanwhile now one program, now the other, stutters:
    // held up for a tenth of a second or so, let run for 2 to 42 ms,
    // held again, as a machine busy with other work holds them. Each then
    // catches up on the steps it owes, and a hold-up lands now and then in
    // the middle of that. The host refuses none of what the joined player
    // sends (judged from its output at the end). (The keys' pace is the
    // player's; nothing is judged by it.)
    const char* const turns[] = {"Left", "Right"};
    joiner.key_down("Up");
    for (int round = 0; round < 36; ++round) {
        const char* turn = turns[round % 2];
        switch (round % 4) {
        case 0: joiner.key_down("z"); break;
        case 1: joiner.key("x"); break;
        case 2: {
            // A double tap strafes. Every other one comes while the joined
            // program is held up, as a busy machine holds it: its next
            // frame takes in the whole tap, both presses and releases, at
            // one step of its clock.
            const bool held_up = round % 8 == 2 && joiner.pid() > 0;
            if (held_up) ::kill(joiner.pid(), SIGSTOP);
            joiner.key(turn);
            joiner.key(turn);
            if (held_up) ::kill(joiner.pid(), SIGCONT);
            break;
        }
        default:
            joiner.key_up("z");
            joiner.hold("Down", 0.2);
            break;
        }
        joiner.key_down(turn);
        driver::Program& held = round % 3 == 2 ? host : joiner;
        for (int stutter = 0; stutter < 8 && held.pid() > 0; ++stutter) {
            ::kill(held.pid(), SIGSTOP);
            driver::pause(0.06 + 0.02 * ((round + stutter) % 5));
            ::kill(held.pid(), SIGCONT);
            driver::pause(0.002 + 0.01 * ((round * 7 + stutter) % 5));
        }
        driver::pause(0.3 + 0.1 * (round % 3));
        joiner.key_up(turn);
        // Halfway, each board as it stands (frames a second, the joined
        // player's round trip), for the one who reads the screenshots.
        if (round == 18)
            for (driver::Program* game : {&host, &joiner}) {
                // (The joined player's is held until it shows: a slow game
                // draws it late. The host's ship waits to spawn, and its
                // board does not show over the loadout window.)
                if (game == &joiner) {
                    const driver::Shot before = game->shot();
                    game->key_down("Tab");
                    within(5, [&] { return changed_pixels(before, game->shot(), score_board) > 3000; });
                } else {
                    game->key_down("Tab");
                    driver::pause(0.3);
                }
                game->save_shot(shot_path(game == &host ? "7_fight_board_host" : "7_fight_board_joined"));
                game->key_up("Tab");
            }
    }
    joiner.key_up("z");
    joiner.key_up("Up");

    // A chat line of the joined player shows as the newest line of the
    // host's log, in the chat's colour. The host's view follows the joined
    // ship, so the level behind the log changes: the line is told by the
    // strokes of its text, not by its colour alone.
    const int strokes_before = cyan_strokes(host.shot(), newest_log_line);
    ASSERT_TRUE(open_chat(joiner, "the joiner")) << "the chat line did not open";
    joiner.save_shot(shot_path("6_joined_chat_open"));
    joiner.type("hello from the other side");
    joiner.key("Return");
    int strokes = 0;
    EXPECT_TRUE(await("the joined player's chat line in the host's log", [&] {
        const driver::Shot s = host.shot();
        strokes = cyan_strokes(s, newest_log_line);
        return strokes >= std::max(250, strokes_before + 200);
    })) << "cyan strokes in the log's newest line: " << strokes_before << " before the line was sent, " << strokes
        << " at last";
    std::printf("Cyan strokes in the newest line of the host's log: %d with the chat line, %d before\n", strokes,
                strokes_before);
    host.save_shot(shot_path("6_host_reads_chat"));
    joiner.key_up("Down");

    // The host restarts the match with a chat command: both ships wait for
    // the five seconds of the start, the views on the middle of the level.
    // Then the host spawns and brakes, the joined player turns its camera
    // to the host's ship, and both screens show it away from the middle.
    ASSERT_TRUE(open_chat(host, "the host")) << "the chat line did not open";
    host.type("/restart");
    host.key("Return");
    driver::pause(1.0);
    const driver::Shot middle = host.shot();
    driver::pause(5.0);
    ASSERT_TRUE(spawn(host, "the host")) << "the host:\n" << host.output() << "the joiner:\n" << joiner.output();
    host.key_down("Down");
    // The camera key finds the host's ship once the joined program has
    // heard of its spawn: pressed again while the views stay apart (it
    // turns between that ship and the player's own). A press shows as a
    // jump of the joined player's view; only after it is the view judged,
    // so that a loaded program's late answer is not pressed away again.
    const auto on_host_ship = [&] { return same_view() && difference(middle, host_view, world_view) > 0.04; };
    const bool followed = await("both screens on the host's ship away from the middle", [&] {
        const driver::Shot before = joiner.shot();
        joiner.key("x");
        within(10, [&] { return difference(before, joiner.shot(), world_view) > 0.03; });
        return within(4, on_host_ship);
    }, 0);
    EXPECT_TRUE(followed) << views_differ() << ", from the middle by " << difference(middle, host_view, world_view);
    save_views("7_host_ship");
    host.key_up("Down");

    // The joined player leaves through the escape menu and quits; then the
    // host does.
    const auto leave_and_quit = [&](driver::Program& game, const std::string& who, const char* shot) {
        game.key("Escape");
        EXPECT_TRUE(await(who + "'s escape menu", [&] { return screen_marks::escape_menu(game.shot()); }));
        game.click(esc_main_menu.x, esc_main_menu.y);
        EXPECT_TRUE(await(who + "'s title after leaving", [&] { return screen_marks::title_logo(game.shot()); }));
        if (shot != nullptr) game.save_shot(shot_path(shot));
        game.click(main_menu_item(4).x, main_menu_item(4).y);
        return game.wait_exit(120);
    };
    const int joiner_status = leave_and_quit(joiner, "the joiner", "8_joined_left");
    const int host_status = leave_and_quit(host, "the host", nullptr);

    // The programs' lines reach their files in blocks, but for refusals:
    // whole only now that both have quit.
    const std::string host_out = host.output();
    const std::string joiner_out = joiner.output();
    print_outputs();
    EXPECT_EQ(host_status, 0) << host_out;
    EXPECT_EQ(joiner_status, 0) << joiner_out;
    EXPECT_NE(host_out.find("A new client connected from 127.0.0.1:"), std::string::npos) << host_out;
    EXPECT_NE(host_out.find("+ Given id 1\n"), std::string::npos) << host_out;
    EXPECT_NE(joiner_out.find("Connected to server 127.0.0.1:1234\n"), std::string::npos) << joiner_out;
    EXPECT_NE(joiner_out.find("Assigned id 1\n"), std::string::npos) << joiner_out;
    testkit::expect_no_error_reports(host_out);
    testkit::expect_no_error_reports(joiner_out);
    // Every action of the joined player counted: the host refused none.
    EXPECT_EQ(host_out.find(" of slot 1 (the last: "), std::string::npos) << host_out;
}

}  // namespace
