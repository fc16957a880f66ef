// Input handling, driven through the real SDL event queue of a real window:
// events are pushed as the window system would deliver them and input()
// reads them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/menus.hpp"
#include "Loops/input_handling.hpp"
#include "Loops/startup.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace {

using namespace global;

void push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 0); }

void key(SDLKey k, bool down = true, unsigned short unicode = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.unicode = unicode;
    push(e);
}
void tap(SDLKey k) { key(k, true, static_cast<unsigned short>(k < 128 ? k : 0)); }
void type_text(const std::string& s) {
    for (char c : s) key(static_cast<SDLKey>(c), true, static_cast<unsigned short>(c));
}

// A test window with `n` controls, 100 x 30 each, stacked from y 0.
CWindow* test_window(int n) {
    auto* w = new CWindow(100, 100, 300, 300, "");
    for (int i = 0; i < n; ++i) w->add_button(0, static_cast<float>(30 * i), 100, 30, "b", -1, 0);
    return w;
}

class DisplayInput : public testkit::DisplayWindowOf<800, 600> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        testkit::WorldTest::clear_world();
        make_ships();
        make_weapons();
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        options.restore();
        options.pass_to_players();
        game_state = OFF;
        menu_state = MAINMENU;
        splitscreen = false;
        show_hud = true;
        show_score = false;
        last_hover = 0;
        local_players[0] = local_players[1] = nullptr;
        CActive::write(nullptr);
        message_log.activated = false;
        message_log.messages.clear();
        style_message_log();
        message_log.buttons[0]->title.clear();
        CInput::enable_mouse();
        CInput::alt_release();
        menus::free_windows();
        windows[MAINMENU] = main_menu = test_window(4);
        windows[CONTROLS] = controls_menu = test_window(18);
        windows[CHAT] = &message_log;
    }
    void TearDown() override {
        CNetplay::stopServer();
        CNetplay::host_port = 1234;
        menus::free_windows();
        for (CPlayerWrap& w : players) w = CPlayerWrap();
        local_players[0] = local_players[1] = nullptr;
        game_state = OFF;
        menu_state = MAINMENU;
        splitscreen = false;
        message_log.activated = false;
        message_log.messages.clear();
        testkit::WorldTest::clear_world();
        testkit::DisplayWindowTest::TearDown();
    }

    // A running match hosted on a free port, with local player 0 flying in
    // slot 0 (and local player 1 in slot 1 with split screen).
    CPlayer* start_match(bool split = false) {
        splitscreen = split;
        local_players[0] = new CPlayer("Pilot", 2);
        local_players[1] = split ? new CPlayer("Second", 3) : nullptr;
        CNetplay::host_port = 0;
        CNetplay::initServer();
        EXPECT_TRUE(CNetplay::net_up.load());
        for (int i = 0; i < (split ? 2 : 1); ++i) {
            local_players[i]->destroyed = false;
            local_players[i]->waiting_for_spawn = false;
        }
        game_state = GAME;
        menu_state = OFF;
        return local_players[0];
    }
    // Sends of slot s so far, as the network code records them.
    static std::size_t sends(int s) { return players[s].player->past_states.size(); }
};

TEST_F(DisplayInput, ShipControlsSetTheirFlagAndSendEachChange) {
    struct Case {
        const char* what;
        SDLKey k;
        bool down;
        int menu;
        bool handbrake_before;
        int cooldown;
        bool CPlayer::*flag;
        bool flag_after;
        bool sent;
    };
    const Case cases[] = {
        {"turn left", SDLK_LEFT, true, OFF, false, 0, &CPlayer::left, true, true},
        {"turn right", SDLK_RIGHT, true, OFF, false, 0, &CPlayer::right, true, true},
        {"handbrake", SDLK_DOWN, true, OFF, false, 0, &CPlayer::handbrake, true, true},
        {"boost", SDLK_UP, true, OFF, false, 0, &CPlayer::forward, true, true},
        {"boost cooling down", SDLK_UP, true, OFF, false, 10, &CPlayer::forward, true, false},
        {"boost under handbrake", SDLK_UP, true, OFF, true, 0, &CPlayer::forward, true, false},
        {"primary fire", SDLK_z, true, OFF, false, 0, &CPlayer::attacking_primary, true, true},
        {"secondary fire is never sent", SDLK_x, true, OFF, false, 0, &CPlayer::attacking_secondary, true, false},
        {"no steering behind a menu", SDLK_LEFT, true, ESC_MENU, false, 0, &CPlayer::left, false, false},
        {"handbrake released", SDLK_DOWN, false, OFF, true, 0, &CPlayer::handbrake, false, true},
        {"release acts behind a menu", SDLK_z, false, ESC_MENU, false, 0, &CPlayer::attacking_primary, false,
         true},
    };
    CPlayer* ship = start_match();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ship->left = ship->right = ship->forward = ship->attacking_primary = ship->attacking_secondary = false;
        ship->handbrake = c.handbrake_before;
        if (!c.down) ship->*c.flag = true;
        ship->boost_cooldown = c.cooldown;
        menu_state = c.menu;
        players[0].last_input = 7;
        const std::size_t before = sends(0);
        key(c.k, c.down);
        EXPECT_TRUE(input());
        EXPECT_EQ(ship->*c.flag, c.flag_after);
        EXPECT_EQ(sends(0) - before, c.sent ? 1u : 0u);
        EXPECT_EQ(players[0].last_input, c.sent ? 0 : 7);
    }
}

TEST_F(DisplayInput, SplitScreenSteersEachShipWithItsOwnKeys) {
    start_match(true);
    CPlayer* one = local_players[0];
    CPlayer* two = local_players[1];
    key(SDLK_a);  // player 2's left
    key(SDLK_RIGHT);
    input();
    EXPECT_TRUE(two->left);
    EXPECT_FALSE(one->left);
    EXPECT_TRUE(one->right);
    EXPECT_FALSE(two->right);
    EXPECT_EQ(sends(1), 1u);

    // Without split screen the second player is absent, even with a ship.
    splitscreen = false;
    two->left = false;
    key(SDLK_a);
    input();
    EXPECT_FALSE(two->left);
}

TEST_F(DisplayInput, EscapeMovesBetweenScreensByTheScreenAndTheMatch) {
    const struct {
        int menu, game, after;
    } cases[] = {
        {OFF, GAME, ESC_MENU},        {ESC_MENU, GAME, OFF},     {OPTIONS, GAME, ESC_MENU},
        {CONTROLS, GAME, ESC_MENU},   {OPTIONS, OFF, MAINMENU},  {CONTROLS, OFF, CONTROLS},
        {MAINMENU, OFF, MAINMENU},    {JOIN_MENU, OFF, JOIN_MENU}, {SERVER_MENU, OFF, SERVER_MENU},
        {CHARACTER_SELECT, OFF, CHARACTER_SELECT}, {INFO, OFF, INFO}, {TUTORIAL, GAME, OFF},
    };
    for (const auto& c : cases) {
        menu_state = c.menu;
        game_state = c.game;
        tap(SDLK_ESCAPE);
        EXPECT_TRUE(input());
        EXPECT_EQ(menu_state, c.after) << "from " << c.menu << " in " << c.game;
    }
}

TEST_F(DisplayInput, KeyboardNavigationWrapsAndSkipsDisabledControls) {
    CWindow* w = main_menu;
    w->buttons[1]->disabled = true;
    const struct {
        int from;
        SDLKey k;
        int to;
    } cases[] = {
        {0, SDLK_DOWN, 2}, {2, SDLK_UP, 0}, {0, SDLK_UP, 3}, {3, SDLK_DOWN, 0},
        {-1, SDLK_DOWN, 0}, {-1, SDLK_UP, 3}, {0, SDLK_s, 2},  // player 2's down key
    };
    for (const auto& c : cases) {
        w->hover_button = c.from;
        tap(c.k);
        input();
        EXPECT_EQ(w->hover_button, c.to) << c.from << " key " << c.k;
    }

    // Every control disabled: the search stops; no controls: nothing moves.
    for (CButton* b : w->buttons) b->disabled = true;
    w->hover_button = 0;
    tap(SDLK_DOWN);
    input();
    EXPECT_GE(w->hover_button, 0);
    EXPECT_LT(w->hover_button, 4);
    windows[MAINMENU] = main_menu = test_window(0);
    delete w;
    main_menu->hover_button = 0;
    tap(SDLK_DOWN);
    tap(SDLK_UP);
    EXPECT_TRUE(input());
    EXPECT_EQ(main_menu->hover_button, 0);

    // A screen without a window takes the keys without harm.
    menu_state = SERVER_MENU;
    tap(SDLK_DOWN);
    tap(SDLK_RETURN);
    EXPECT_TRUE(input());
}

TEST_F(DisplayInput, ChatLineOpensTypesSendsAndCancels) {
    start_match();
    tap(SDLK_t);
    input();
    ASSERT_EQ(menu_state, CHAT);
    EXPECT_TRUE(message_log.activated);
    EXPECT_EQ(CActive::read(), message_log.buttons[0]);

    // Every key goes to the line: a control key does not steer.
    type_text("gg");
    key(SDLK_LEFT, true, 0);
    type_text("x");
    input();
    EXPECT_FALSE(local_players[0]->left);
    tap(SDLK_RETURN);
    input();
    EXPECT_EQ(menu_state, OFF);
    EXPECT_FALSE(message_log.activated);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(message_log.buttons[0]->title, "");
    ASSERT_FALSE(message_log.messages.empty());
    EXPECT_EQ(message_log.messages.front().msg, "#(000,255,255)[Pilot] gxg");

    // Escape keeps what was typed, without its cursor, for the next time.
    tap(SDLK_t);
    type_text("later");
    tap(SDLK_ESCAPE);
    input();
    EXPECT_EQ(menu_state, OFF);
    EXPECT_FALSE(message_log.activated);
    EXPECT_EQ(message_log.buttons[0]->title, "later");
    EXPECT_EQ(CActive::read(), nullptr);

    // Kicked while typing: the client thread puts up the info screen and the
    // next logic step ends the match, which closes the line. The info screen
    // then answers the keyboard, and the text typed keeps no cursor.
    tap(SDLK_t);
    input();
    ASSERT_EQ(menu_state, CHAT);
    windows[INFO] = info_screen = test_window(1);
    menu_state = INFO;
    info_state = KICKED;
    game_state = OFF;
    level.quit();
    EXPECT_FALSE(message_log.activated);
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(message_log.buttons[0]->title, "later");
    const std::size_t lines = message_log.messages.size();
    tap(SDLK_RETURN);
    EXPECT_TRUE(input());
    EXPECT_EQ(message_log.messages.size(), lines);  // nothing was sent as chat
    EXPECT_EQ(menu_state, MAINMENU);
    EXPECT_EQ(info_state, NO_INFO);
}

TEST_F(DisplayInput, ControlsScreenBindsAnyKeyToTheFocusedField) {
    menu_state = CONTROLS;
    const struct {
        int id;
        SDLKey k;
        SDLKey COptions::*field;
    } cases[] = {{3, SDLK_q, &COptions::right1}, {12, SDLK_ESCAPE, &COptions::scores},
                 {13, SDLK_F1, &COptions::chat_switch}};
    for (const auto& c : cases) {
        CButton* field = controls_menu->buttons[c.id];
        field->active = true;
        CActive::write(field);
        const bool hud = show_hud;
        tap(c.k);
        input();
        EXPECT_EQ(options.*c.field, c.k);
        EXPECT_EQ(field->title, CInput::key2string(c.k));
        EXPECT_FALSE(field->active);
        EXPECT_EQ(CActive::read(), nullptr);
        EXPECT_EQ(menu_state, CONTROLS) << "Escape is taken as a binding";
        EXPECT_EQ(show_hud, c.k == SDLK_F1 ? !hud : hud);
    }

    // A field whose id is no key slot takes the key without storing it.
    const SDLKey up = options.up1;
    controls_menu->buttons[15]->id = 15;
    CActive::write(controls_menu->buttons[15]);
    tap(SDLK_p);
    input();
    EXPECT_EQ(CActive::read(), nullptr);
    EXPECT_EQ(options.up1, up);
    EXPECT_NE(options.chat_send, SDLK_p);
}

TEST_F(DisplayInput, QuitAndAltF4EndTheProgramWhateverTheScreen) {
    const struct {
        const char* what;
        std::vector<SDLKey> keys;
        bool quit_event;
        bool running;
    } cases[] = {
        {"window closed", {}, true, false},
        {"Alt+F4", {SDLK_LALT, SDLK_F4}, false, false},
        {"F4 alone", {SDLK_F4}, false, true},
    };
    for (const auto& c : cases) {
        game_state = OFF;
        CInput::alt_release();
        for (SDLKey k : c.keys) key(k);
        if (c.quit_event) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            push(e);
        }
        EXPECT_EQ(input(), c.running) << c.what;
        EXPECT_EQ(game_state == CLOSING, !c.running) << c.what;
    }
}

TEST_F(DisplayInput, ResizeSetsTheWindowNoSmallerThan800By600) {
    const struct {
        int w, h, got_w, got_h;
    } cases[] = {{640, 480, 800, 600}, {1000, 700, 1000, 700}, {900, 500, 900, 600}};
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_VIDEORESIZE;
        e.resize.w = c.w;
        e.resize.h = c.h;
        push(e);
        EXPECT_TRUE(input());
        EXPECT_EQ(CDisplay::width(), c.got_w);
        EXPECT_EQ(CDisplay::height(), c.got_h);
        EXPECT_EQ(CDisplay::check_resolution(), 0) << "the window has the size asked for";
    }
}

TEST_F(DisplayInput, TutorialClosesOnAnyKeyOrClick) {
    game_state = GAME;
    menu_state = TUTORIAL;
    tap(SDLK_SPACE);
    input();
    EXPECT_EQ(menu_state, OFF);

    menu_state = TUTORIAL;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    input();
    EXPECT_EQ(menu_state, TUTORIAL) << "only the left button acts";
    e.button.button = SDL_BUTTON_LEFT;
    push(e);
    input();
    EXPECT_EQ(menu_state, OFF);
}

TEST_F(DisplayInput, MouseHoversTheOpenWindowInTheMenuLayout) {
    // Control 2 of the main menu spans x 100..200 and y 160..190 of the
    // menus' layout (bottom up), which an 800 x 600 window shows at 800/1024
    // of its size: the pointer at window pixel (117, 137), SDL counting y
    // from the top, is at (149.76, 175.36) of the layout.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 117;
    e.motion.y = static_cast<Uint16>(600 - 137);
    push(e);
    input();
    EXPECT_EQ(CInput::mousex(), 149);
    EXPECT_EQ(CInput::mousey(), 175);
    EXPECT_EQ(main_menu->hover_button, 2);
    // Right of the control in the layout, though at x 160 of the window.
    e.motion.x = 160;
    push(e);
    input();
    EXPECT_EQ(main_menu->hover_button, 2) << "a move over no control keeps the hover";
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 160;
    click.button.y = static_cast<Uint16>(600 - 137);
    push(click);
    input();
    EXPECT_EQ(main_menu->hover_button, -1) << "x 204.8 of the layout is beside every control";
}

// The middle of control i of a test window (layout y 115 + 30 i) in an
// 800 x 600 window, in SDL's coordinates (y from the top).
constexpr Uint16 control_x = 117;
constexpr Uint16 control_y(int i) { return static_cast<Uint16>(600 - (115 + 30 * i) * 800 / 1024); }

TEST_F(DisplayInput, AClickActsOnTheControlUnderItWhereverThePointerLastMoved) {
    // The pointer last moved over control 0 ("New game" of the main menu);
    // the click comes over control 2 ("Select ship") with no motion there,
    // as when the window appeared under a resting pointer.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = control_x;
    e.motion.y = control_y(0);
    push(e);
    input();
    ASSERT_EQ(main_menu->hover_button, 0);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = control_x;
    click.button.y = control_y(2);
    push(click);
    click.type = SDL_MOUSEBUTTONUP;
    click.button.state = SDL_RELEASED;
    push(click);
    input();
    EXPECT_EQ(main_menu->hover_button, 2);
    EXPECT_EQ(menu_state, CHARACTER_SELECT) << "the click went to the control the pointer last moved over";
}

// Moves the real pointer over window pixel (x, y) of SDL's (y from the top)
// and waits until SDL has seen it there; the motion events are dropped, as
// the loading screen drops them, so that only SDL's idea of where the
// pointer rests remains.
void rest_pointer(Uint16 x, Uint16 y) {
    SDL_WarpMouse(x, y);
    int mx = -1, my = -1;
    for (int i = 0; i < 5000 && (mx != x || my != y); ++i) {
        SDL_PumpEvents();
        SDL_GetMouseState(&mx, &my);
        if (mx != x || my != y) SDL_Delay(1);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
    }
    ASSERT_EQ(mx, x);
    ASSERT_EQ(my, y);
}

// The real pointer is the X server's: this runs alone (its suite's name
// tells the build), so that no other test's window lies over this one's.
using DisplayPointer = DisplayInput;

TEST_F(DisplayPointer, AWindowThatOpensHoversTheControlUnderTheRestingPointer) {
    struct Case {
        Uint16 x, y;
        int hover;  // of a window opened with control 0 hovered
    };
    // Over control 2; beside every control (the hover stays).
    for (const Case c : {Case{control_x, control_y(2), 2}, Case{790, 590, 0}}) {
        SCOPED_TRACE(c.y);
        rest_pointer(c.x, c.y);
        menu_state = MAINMENU;
        main_menu->hover_button = 0;
        input();
        menu_state = CONTROLS;  // a window opens
        controls_menu->hover_button = 0;
        input();
        EXPECT_EQ(controls_menu->hover_button, c.hover);
        menu_state = MAINMENU;  // and the first one again
        main_menu->hover_button = 0;
        input();
        EXPECT_EQ(main_menu->hover_button, c.hover);
        // No window opened since: the hover is the keyboard's to move.
        tap(SDLK_DOWN);
        input();
        EXPECT_EQ(main_menu->hover_button, c.hover + 1);
    }
    rest_pointer(790, 590);  // off the controls for the tests that follow
}

TEST_F(DisplayInput, DestroyedShipDrivesItsLoadoutAndSpectatesByKeys) {
    CPlayer* ship = start_match();
    ship->destroyed = true;
    ship->waiting_for_spawn = true;
    local_pdata[0].weapons_menu = test_window(3);
    CWindow* w = local_pdata[0].weapons_menu;
    w->buttons[1]->disabled = true;
    // The loadout window wraps but does not skip.
    const struct {
        int from;
        SDLKey k;
        int to;
    } nav[] = {{0, SDLK_DOWN, 1}, {2, SDLK_DOWN, 0}, {0, SDLK_UP, 2}};
    for (const auto& c : nav) {
        w->hover_button = c.from;
        tap(c.k);
        input();
        EXPECT_EQ(w->hover_button, c.to);
    }
    EXPECT_FALSE(ship->handbrake) << "keys of a destroyed ship do not steer";

    // Spectating walks the active slots in play, then the own slot.
    players[3].active = true;
    players[3].player = new CPlayer("Three", 1);
    players[3].player->waiting_for_spawn = false;
    players[5].active = true;
    players[5].player = new CPlayer("Five", 1);
    players[5].player->waiting_for_spawn = true;
    players[9].active = true;
    players[9].player = new CPlayer("Nine", 1);
    players[9].player->waiting_for_spawn = false;
    local_pdata[0].camera_follow = 0;
    const int expected[] = {3, 9, 0, 3};
    for (int want : expected) {
        tap(SDLK_x);
        input();
        EXPECT_EQ(local_pdata[0].camera_follow, want);
    }
    // With no other slot in play it stays where it is.
    players[3].active = players[9].active = false;
    local_pdata[0].camera_follow = 0;
    tap(SDLK_x);
    input();
    EXPECT_EQ(local_pdata[0].camera_follow, 0);
}

TEST_F(DisplayInput, HudAndScoreSwitches) {
    start_match();
    tap(SDLK_F1);
    input();
    EXPECT_FALSE(show_hud);
    key(SDLK_TAB);
    input();
    EXPECT_TRUE(show_score);
    key(SDLK_TAB, false);
    input();
    EXPECT_FALSE(show_score);

    // After the win the scores key does nothing, but its release still clears.
    game_state = WINNER;
    key(SDLK_TAB);
    input();
    EXPECT_FALSE(show_score);
    show_score = true;
    key(SDLK_TAB, false);
    input();
    EXPECT_FALSE(show_score);
    // ... and the control flags stay as they are.
    local_players[0]->left = true;
    key(SDLK_LEFT, false);
    input();
    EXPECT_TRUE(local_players[0]->left);
}

}  // namespace
