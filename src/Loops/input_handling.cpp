#include "Loops/input_handling.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/menus.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace {

using namespace global;

// The window of the open screen; none while no menu is open or the screen
// has no window.
CWindow* open_menu() {
    if (menu_state < 0 || menu_state >= window_count) return nullptr;
    return windows[menu_state];
}

bool menu_open() { return menu_state != OFF; }

// Local player i: player 0, and player 1 only in split screen. Null when
// absent (no match, or the network thread ended it meanwhile).
CPlayer* local(int i) {
    if (i == 1 && !splitscreen) return nullptr;
    return local_players[i];
}

// The reaction of the open screen to a press.
void react(int press) {
    switch (menu_state) {
    case ESC_MENU: menus::reaction_esc(press); break;
    case SERVER_MENU: menus::reaction_server(press); break;
    case MAINMENU: menus::reaction_main(press); break;
    case JOIN_MENU: menus::reaction_join(press); break;
    case OPTIONS: menus::reaction_options(press); break;
    case INFO: menus::reaction_info(press); break;
    case CONTROLS: menus::reaction_controls(press); break;
    case CHARACTER_SELECT: menus::reaction_character(press); break;
    default: break;
    }
}

void play(const char* sound) { mixer.play_global(sound, 1.0f, 1.0f); }

// Keyboard navigation: one control back or on, wrapping at both ends. With
// `skip_disabled` it steps over disabled controls, giving up after one round.
void navigate(CWindow* w, int step, bool skip_disabled) {
    if (w == nullptr) return;
    const int n = w->button_num();
    if (n == 0) return;
    for (int tries = 0; tries < n; ++tries) {
        if (step < 0) {
            const int h = w->hover_button - 1;
            w->hover_button = (h < 0 || h >= n) ? n - 1 : h;
        } else {
            w->hover_button = static_cast<int>(static_cast<unsigned>(w->hover_button + 1) % static_cast<unsigned>(n));
        }
        if (!skip_disabled || !w->buttons[w->hover_button]->disabled) return;
    }
}

CButton* chat_field() { return message_log.buttons.empty() ? nullptr : message_log.buttons[0]; }

void chat_send() {
    menus::switch_idle();
    CButton* field = chat_field();
    const std::string typed = field != nullptr ? field->title : std::string();
    const std::string reply = menus::parse_msg(typed);
    if (!reply.empty() && reply[0] == '/') {
        message_log.add(reply.substr(1));
    } else if (CPlayer* me = local_players[0]) {
        const std::string line = "#(000,255,255)[" + me->name + "] " + typed;
        message_log.add(line);
        CNetplay::sendChatMsg(me->network_id, line);
    }
    if (field != nullptr) field->title.clear();
    message_log.activated = false;
    menu_state = OFF;
}

void chat_cancel() {
    menus::switch_idle();
    if (CButton* field = chat_field()) field->disable_edit();
    menu_state = OFF;
    message_log.activated = false;
}

void chat_open() {
    CButton* field = chat_field();
    if (field == nullptr) return;
    menus::switch_idle();
    field->enable_edit();
    menu_state = CHAT;
    message_log.activated = true;
}

// The slot the spectator key moves to: the next active slot whose ship is
// in play, or the player's own slot; with none, the slot watched now.
void spectate_next(int i, const CPlayer& ship) {
    int& follow = local_pdata[i].camera_follow;
    const int c = ((follow % player_slots) + player_slots) % player_slots;
    for (int v = (c + 1) % player_slots; v != c; v = (v + 1) % player_slots) {
        const CPlayerWrap& slot = players[v];
        if (!slot.active) continue;
        if (v == ship.network_id || (slot.player != nullptr && !slot.player->waiting_for_spawn)) {
            follow = v;
            return;
        }
    }
    follow = c;
}

void escape() {
    switch (menu_state) {
    case OFF:
        menus::switch_idle();
        menu_state = ESC_MENU;
        break;
    case ESC_MENU:
        menus::switch_idle();
        menu_state = OFF;
        break;
    case OPTIONS:
        menu_state = game_state == GAME ? ESC_MENU : MAINMENU;
        break;
    case CONTROLS:
        if (game_state == GAME) menu_state = ESC_MENU;
        break;
    default:
        break;
    }
}

bool is_either(SDLKey key, SDLKey a, SDLKey b) { return key == a || key == b; }

// The key of a focused text field: a binding on the controls screen, line
// editing elsewhere, and the chat line's Return and Escape.
void focused_key(CButton* field, SDLKey key, unsigned short unicode) {
    if (menu_state == CONTROLS) {
        // Any key is taken; a focus that is no key field of the screen is dropped.
        if (!menus::bind_key(key)) {
            field->active = false;
            CActive::write(nullptr);
        }
    } else {
        field->handle_input(key, unicode);
    }
    if (message_log.activated && key == SDLK_RETURN) chat_send();
    if (message_log.activated && key == SDLK_ESCAPE) chat_cancel();
}

// The keys of a local ship while it flies: only the first matching one acts.
void ship_press(CPlayer& ship, const CLocalPlayerData& keys, SDLKey key) {
    const int id = ship.network_id;
    if (key == keys.left) {
        ship.left = true;
        CNetplay::inputSend(id);
    } else if (key == keys.right) {
        ship.right = true;
        CNetplay::inputSend(id);
    } else if (key == keys.down) {
        ship.handbrake = true;
        CNetplay::inputSend(id);
    } else if (key == keys.up) {
        ship.forward = true;
        if (ship.boost_cooldown == 0 && !ship.handbrake) CNetplay::inputSend(id);
    } else if (key == keys.primary) {
        ship.attacking_primary = true;
        CNetplay::inputSend(id);
    } else if (key == keys.secondary) {
        ship.attacking_secondary = true;
    }
}

// The keys of a local player whose ship is destroyed: the loadout window
// and the spectator key. Every binding of the key acts.
void loadout_press(int i, CPlayer& ship, SDLKey key) {
    const CLocalPlayerData& keys = local_pdata[i];
    CWindow* w = keys.weapons_menu;
    if (w != nullptr && key == keys.down) navigate(w, +1, false);
    if (w != nullptr && key == keys.up) navigate(w, -1, false);
    if (key == keys.left) menus::reaction_weapons(i, B_LEFT);
    if (key == keys.right) menus::reaction_weapons(i, B_RIGHT);
    if (key == keys.primary) menus::reaction_weapons(i, B_RETURN);
    if (key == keys.secondary) spectate_next(i, ship);
}

void key_press(SDLKey key, unsigned short unicode, int hover) {
    if (key == SDLK_LALT || key == SDLK_RALT) CInput::alt_press();
    if (key == SDLK_F1) show_hud = !show_hud;
    if (key == SDLK_F4 && CInput::alt_state()) game_state = CLOSING;

    if (CButton* field = CActive::read()) {
        focused_key(field, key, unicode);
        return;
    }
    if (menu_state == TUTORIAL) {
        menu_state = OFF;
        return;
    }

    const bool steer_menu = menu_open();
    if (key == SDLK_ESCAPE) {
        escape();
    } else if (key == SDLK_RETURN && steer_menu) {
        if (hover != -1) play("click");
        react(B_RETURN);
    } else if (is_either(key, options.left1, options.left2) && steer_menu) {
        if (menu_state == SERVER_MENU || menu_state == OPTIONS || menu_state == CHARACTER_SELECT) react(B_LEFT);
    } else if (is_either(key, options.right1, options.right2) && steer_menu) {
        if (menu_state == SERVER_MENU || menu_state == OPTIONS || menu_state == CHARACTER_SELECT) react(B_RIGHT);
    } else if (is_either(key, options.up1, options.up2) && steer_menu) {
        navigate(open_menu(), -1, true);
    } else if (is_either(key, options.down1, options.down2) && steer_menu) {
        navigate(open_menu(), +1, true);
    }

    if ((game_state == GAME || game_state == WINNER) && menu_state == OFF && key == options.chat_switch) chat_open();

    if (game_state != GAME) return;
    if (key == options.scores) show_score = true;
    for (int i = 0; i < 2; ++i) {
        CPlayer* ship = local(i);
        if (ship == nullptr || menu_state != OFF) continue;
        if (ship->destroyed)
            loadout_press(i, *ship, key);
        else
            ship_press(*ship, local_pdata[i], key);
    }
}

void key_release(SDLKey key) {
    if (key == SDLK_LALT || key == SDLK_RALT) CInput::alt_release();
    if (key == options.scores) show_score = false;
    if (game_state != GAME) return;
    for (int i = 0; i < 2; ++i) {
        CPlayer* ship = local(i);
        if (ship == nullptr) continue;
        const CLocalPlayerData& keys = local_pdata[i];
        const int id = ship->network_id;
        if (key == keys.left) {
            ship->left = false;
            CNetplay::inputSend(id);
        } else if (key == keys.right) {
            ship->right = false;
            CNetplay::inputSend(id);
        } else if (key == keys.primary) {
            ship->attacking_primary = false;
            CNetplay::inputSend(id);
        } else if (key == keys.secondary) {
            ship->attacking_secondary = false;
        } else if (key == keys.down) {
            ship->handbrake = false;
            CNetplay::inputSend(id);
        }
    }
}

// The mouse serves the open menu window only: it is off while no menu is
// open, so the loadout window of a destroyed ship is driven by its keys.
// The pointer in window pixels (origin bottom-left): where the last motion
// or button event put it.
int pointer_x = 0, pointer_y = 0;

// Takes a position of SDL's, y counted from the top.
void set_pointer(int x, int y) {
    pointer_x = x;
    pointer_y = CDisplay::height() - y;
}

// Hands the pointer to the widgets in the coordinates of the open window:
// the menu windows are laid out in the menus' layout, the chat log in
// window pixels.
void place_pointer() {
    if (menu_state == CHAT || menu_state == OFF) {
        CInput::set_mouse(pointer_x, pointer_y);
        return;
    }
    const float s = menus::scale();
    CInput::set_mouse(static_cast<int>(static_cast<float>(pointer_x) / s),
                      static_cast<int>(static_cast<float>(pointer_y) / s));
}

void mouse_motion(int x, int y) {
    set_pointer(x, y);
    place_pointer();
    if (menu_open()) {
        if (CWindow* w = open_menu()) w->hover_button = w->check(CInput::MOVE);
    }
}

// A button event carries the place of the click: the control under it is
// the one pressed, whether or not a motion came first.
void mouse_down(int x, int y) {
    set_pointer(x, y);
    place_pointer();
    if (menu_open()) {
        if (CWindow* w = open_menu()) w->hover_button = w->check(CInput::CLICK);
    }
    if (menu_state == TUTORIAL)
        menu_state = OFF;
    else
        react(B_CLICK);
}

void mouse_up(int x, int y) {
    set_pointer(x, y);
    place_pointer();
    if (menu_open()) {
        if (CWindow* w = open_menu()) w->hover_button = w->check(CInput::CLICK);
    }
    react(B_UNCLICK);
}

// A window that has just opened (another screen, or the windows built
// anew) hovers the control under the pointer where it already rests, as
// SDL last saw it, rather than waiting for the pointer to move; over no
// control it keeps its hovered control. While the pointer is outside the
// program's window nothing changes.
const CWindow* window_seen = nullptr;
int screen_seen = -1;

void hover_where_the_pointer_rests() {
    CWindow* w = open_menu();
    if (w == window_seen && menu_state == screen_seen) return;
    window_seen = w;
    screen_seen = menu_state;
    if (w == nullptr || !menu_open() || (SDL_GetAppState() & SDL_APPMOUSEFOCUS) == 0) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    set_pointer(x, y);
    place_pointer();
    w->hover_button = w->check(CInput::MOVE);
}

// The hover index the previous call left: that of the open window, or with
// no menu open that of a destroyed local player's loadout window.
int current_hover() {
    if (menu_state == OFF) {
        int h = 0;
        for (int i = 0; i < 2; ++i) {
            CPlayer* ship = local(i);
            if (ship != nullptr && ship->destroyed && game_state == GAME && local_pdata[i].weapons_menu != nullptr)
                h = local_pdata[i].weapons_menu->hover_button;
        }
        return h;
    }
    const CWindow* w = open_menu();
    return w != nullptr ? w->hover_button : -1;
}

// A key field of the controls screen keeps no focus once the screen is left.
void drop_stale_binding_focus(int screen_before) {
    CButton* field = CActive::read();
    if (screen_before != CONTROLS || menu_state == CONTROLS || field == nullptr) return;
    if (controls_menu == nullptr || field->parent != controls_menu) return;
    field->active = false;
    CActive::write(nullptr);
}

}  // namespace

bool input() {
    hover_where_the_pointer_rests();
    const int hover = current_hover();
    if (hover != last_hover && hover != -1) play("hover");
    last_hover = hover;

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        const int screen_before = menu_state;
        switch (event.type) {
        case SDL_VIDEORESIZE:
            CDisplay::set_window(CDisplay::is_fullscreen(), std::max(event.resize.w, 800),
                                 std::max(event.resize.h, 600));
            menus::init_windows();
            break;
        case SDL_QUIT:
            game_state = CLOSING;
            break;
        case SDL_MOUSEMOTION:
            mouse_motion(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) mouse_down(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) mouse_up(event.button.x, event.button.y);
            break;
        case SDL_KEYDOWN:
            key_press(event.key.keysym.sym, event.key.keysym.unicode, hover);
            break;
        case SDL_KEYUP:
            key_release(event.key.keysym.sym);
            break;
        default:
            break;
        }
        drop_stale_binding_focus(screen_before);
    }

    if (!CNetplay::is_server() && game_state == GAME) {
        const int id = CNetplay::id();
        if (valid_slot(id) && players[id].active && players[id].last_input > 20)
            CNetplay::noChangeSend(id);
    }

    last_menu_state = menu_state;
    return game_state != CLOSING;
}
