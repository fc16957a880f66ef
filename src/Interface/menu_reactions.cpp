// What a press on a menu control does: one reaction per menu window, the
// loadout windows of the local players and the away switch. Input handling
// calls them on the main thread with the hovered control of the window.

#include <cstdio>
#include <mutex>
#include <string>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Interface/interface.hpp"
#include "Interface/menus.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"

namespace menus {

namespace {

using net_guard = std::lock_guard<std::recursive_mutex>;

// Clients receive level names cut to this length.
constexpr std::size_t max_level_name = 15;
constexpr int min_frag_limit = 1;
constexpr int max_frag_limit = 127;
constexpr int max_bots = 14;
constexpr int bot_levels = 4;
constexpr int last_model = global::ship_models - 1;

void play(const char* key) { global::mixer.play_global(key, 1.0f, 1.0f); }
void click() { play("click"); }
void click_back() { play("click_back"); }

bool acts(int press) { return press == global::B_RETURN || press == global::B_UNCLICK; }

CButton* control(CWindow* w, int i) {
    if (w == nullptr || i < 0 || i >= w->button_num()) return nullptr;
    return w->buttons[static_cast<std::size_t>(i)];
}

// The step a selector takes: -1 previous, +1 next, 0 none. `mouse_press` is
// the press that reads the mouse side (B_UNCLICK in the menus, B_CLICK in
// the loadout windows).
int selector_step(CButton* b, int press, int mouse_press) {
    if (press == global::B_LEFT) return -1;
    if (press == global::B_RIGHT) return 1;
    if (press == mouse_press && b != nullptr) {
        const int side = b->check_side();
        if (side == 0) return -1;
        if (side == 1) return 1;
    }
    return 0;
}

// A check box's title: "x" when on, one blank when off. (Written as one
// character: GCC 12 warns falsely on assigning these literals at -O3.)
void box_title(CButton* b, bool on) { b->title.assign(1, on ? 'x' : ' '); }

void toggle_box(CButton* b, bool& flag) {
    box_title(b, b->title == " ");
    flag = !flag;
    click();
}

// A text field pressed while not edited takes the focus; `leave` says
// whether a field that holds it gives it up.
void field_focus(CButton* field, bool hovered, bool take, bool leave) {
    if (field == nullptr) return;
    if (hovered && take && CActive::read() != field) {
        field->enable_edit();
        click();
    } else if (CActive::read() == field && leave) {
        field->disable_edit();
    }
}

// A key field of the controls window that waits for its key lets go.
void drop_key_capture() {
    CButton* f = CActive::read();
    if (f != nullptr && global::controls_menu != nullptr && f->parent == global::controls_menu) {
        f->active = false;
        CActive::write(nullptr);
    }
}

int menu_after_options() { return global::game_state != global::OFF ? global::ESC_MENU : global::MAINMENU; }

// "Save" of the options and controls windows.
void save_options() {
    net_guard lock(CNetplay::net_lock);
    COptions& o = global::options;
    o.from_menu(global::options_menu);
    o.write();
    if (global::game_state == global::GAME && CNetplay::net_up) {
        if (CPlayer* me = global::local_players[0]) {
            me->name = o.name;
            me->model = o.model;
            if (CNetplay::is_server())
                CNetplay::serverSend(CNetplay::player_id, CNetplay::NET_PLAYER_INFO);
            else
                CNetplay::sendName();
        }
    }
    // A change of the detail shows at once whenever a level is in play.
    if (global::game_state == global::GAME || global::game_state == global::WINNER) global::level.reload_vbo();
    global::menu_state = menu_after_options();
    click();
}

// "Cancel" of the options and controls windows: back to the stored options.
void cancel_options() {
    COptions& o = global::options;
    if (o.read() != 0) o.restore();
    o.to_menu(global::options_menu);
    o.keys_to_menu(global::controls_menu);  // a key bound and then cancelled shows no more
    global::menu_state = menu_after_options();
    click_back();
}

// Brings the chosen level back into the list after a rescan found fewer.
void clamp_selected_level() {
    if (global::selected_level >= global::levels.size()) global::selected_level = 0;
}

// The frag limit typed into the new-game window, or the previous one.
void take_frag_limit(const std::string& text) {
    const int n = CInput::string2int(text);
    if (n >= min_frag_limit && n <= max_frag_limit) {
        global::frag_limit = n;
        return;
    }
    global::message_log.add("Frag limit must be " + CInput::int2string(min_frag_limit) + " to " +
                            CInput::int2string(max_frag_limit) + ": keeping " +
                            CInput::int2string(global::frag_limit));
}

void start_match() {
    if (global::levels.empty()) {
        click_back();
        return;
    }
    clamp_selected_level();
    if (CButton* frags = control(global::server_menu, 3)) take_frag_limit(frags->title);
    const std::string name = global::levels[global::selected_level];
    if (name.size() > max_level_name)
        std::printf("Level name '%s' is longer than %zu characters: clients receive it cut\n", name.c_str(),
                    max_level_name);
    net_guard lock(CNetplay::net_lock);
    // A level that fails to load gives a match on an empty level, not on
    // what the last match left of its own.
    if (global::level.load(name) != 0) global::level.unload();
    global::level.set();
    CNetplay::initServer();
    global::game_state = global::GAME;
    global::menu_state = global::options.tutorial ? global::TUTORIAL : global::OFF;
    click();
}

void step_level(int step) {
    const std::size_t n = global::levels.size();
    if (n == 0 || step == 0) return;
    unsigned int& sel = global::selected_level;
    if (step < 0)
        sel = (sel == 0 || sel - 1 >= n) ? static_cast<unsigned int>(n - 1) : sel - 1;
    else
        sel = (sel + 1 >= n) ? 0 : sel + 1;
    global::level.get_info(global::levels[sel]);
    step < 0 ? click_back() : click();
}

}  // namespace

void reaction_main(int press) {
    if (!acts(press) || global::main_menu == nullptr) return;
    switch (global::main_menu->hover_button) {
    case 0:  // New game
        CInput::getdir("levels/", global::levels, ".lev");
        clamp_selected_level();
        global::menu_state = global::SERVER_MENU;
        click();
        if (!global::levels.empty()) global::level.get_info(global::levels[global::selected_level]);
        break;
    case 1:
        global::menu_state = global::JOIN_MENU;
        click();
        break;
    case 2:
        global::menu_state = global::CHARACTER_SELECT;
        click();
        break;
    case 3:
        global::options.to_menu(global::options_menu);
        global::menu_state = global::OPTIONS;
        click();
        break;
    case 4:
        global::game_state = global::CLOSING;
        break;
    default:
        break;
    }
}

void reaction_esc(int press) {
    if (!acts(press) || global::esc_menu == nullptr) return;
    switch (global::esc_menu->hover_button) {
    case 0:  // Resume
        switch_idle();
        global::menu_state = global::OFF;
        click();
        break;
    case 1:
        global::options.to_menu(global::options_menu);
        global::menu_state = global::OPTIONS;
        click();
        break;
    case 2: {  // Main menu: leave the match
        net_guard lock(CNetplay::net_lock);
        global::menu_state = global::MAINMENU;
        global::game_state = global::OFF;
        global::level.quit();
        if (CNetplay::is_server())
            CNetplay::stopServer();
        else
            CNetplay::stopClient();
        click_back();
        break;
    }
    default:
        break;
    }
}

void reaction_options(int press) {
    CWindow* w = global::options_menu;
    if (w == nullptr) return;
    const int c = w->hover_button;
    field_focus(control(w, 7), c == 7, acts(press), true);
    CButton* b = control(w, c);
    if (b == nullptr) return;
    COptions& o = global::options;
    switch (c) {
    case 11:
        if (acts(press)) save_options();
        break;
    case 10:
        if (acts(press)) cancel_options();
        break;
    case 0: {  // resolution: every press sets the size the selector stands on
        const int step = selector_step(b, press, global::B_UNCLICK);
        o.last_resolution += step;
        if (step < 0) click_back();
        if (step > 0) click();
        o.last_resolution = modulus_neg(o.last_resolution, COptions::resolution_count);
        const CVector& size = o.resolutions[o.last_resolution];
        o.width = static_cast<int>(size.x);
        o.height = static_cast<int>(size.y);
        b->title = CInput::int2string(o.width) + "x" + CInput::int2string(o.height);
        break;
    }
    case 1:
        if (acts(press)) toggle_box(b, o.fullscreen);
        break;
    case 2: {
        const int step = selector_step(b, press, global::B_UNCLICK);
        if (step < 0 && o.gfx_settings >= 1) {
            o.gfx_settings -= 1;
            b->title = "LOW";
            click_back();
        } else if (step > 0 && o.gfx_settings <= 0) {
            o.gfx_settings += 1;
            b->title = "HIGH";
            click();
        }
        break;
    }
    case 3:
        if (acts(press)) toggle_box(b, o.camera_shake);
        break;
    case 4:
        if (acts(press)) toggle_box(b, o.tutorial);
        break;
    case 5: {
        const int step = selector_step(b, press, global::B_UNCLICK);
        if ((step < 0 && o.volume >= 1) || (step > 0 && o.volume <= COptions::max_volume - 1)) {
            o.volume += step;
            b->title = CInput::int2string(o.volume);
            global::mixer.set_volume(static_cast<float>(o.volume) / 10.0f);
            step < 0 ? click_back() : click();
        }
        break;
    }
    case 9:  // the "Controls" tab
        if (acts(press)) {
            global::menu_state = global::CONTROLS;
            if (global::controls_menu != nullptr) global::controls_menu->hover_button = 15;
            click();
        }
        break;
    default:  // 6 (music volume) and 8 (this tab) do nothing
        break;
    }
}

void reaction_controls(int press) {
    CWindow* w = global::controls_menu;
    if (!acts(press) || w == nullptr) return;
    const int c = w->hover_button;
    CButton* b = control(w, c);
    if (b == nullptr) return;
    if (c < 14) {  // a key field: the next key pressed becomes its binding
        if (CButton* before = CActive::read()) before->active = false;
        CActive::write(b);
        b->active = true;
        click();
        return;
    }
    switch (c) {
    case 14:  // the "General" tab, back to the name field
        drop_key_capture();
        global::menu_state = global::OPTIONS;
        if (global::options_menu != nullptr) global::options_menu->hover_button = 7;
        click();
        break;
    case 16:
        drop_key_capture();
        cancel_options();
        break;
    case 17:
        drop_key_capture();
        save_options();
        break;
    default:  // 15, this window's own tab
        break;
    }
}

bool bind_key(SDLKey key) {
    CButton* f = CActive::read();
    if (f == nullptr || global::controls_menu == nullptr || f->parent != global::controls_menu) return false;
    f->active = false;
    CActive::write(nullptr);
    if (f->id < 0 || f->id >= COptions::key_count) return false;
    *global::options.key_table[f->id] = key;
    f->title = CInput::key2string(key);
    return true;
}

void reaction_join(int press) {
    CWindow* w = global::join_menu;
    if (!acts(press) || w == nullptr) return;
    const int c = w->hover_button;
    field_focus(control(w, 0), c == 0, true, true);
    switch (c) {
    case 2: {  // Join
        net_guard lock(CNetplay::net_lock);
        global::level.name = "";  // the host names the level
        // A joined client has only local player 0.
        global::splitscreen = false;
        // The state is set before the client starts, so that a failure it
        // reports at once is not overwritten.
        global::menu_state = global::INFO;
        global::info_state = global::CONNECTING;
        CNetplay::initClient(w->buttons[0]->title);
        click();
        break;
    }
    case 1:
        global::menu_state = global::MAINMENU;
        click_back();
        break;
    default:
        break;
    }
}

void reaction_server(int press) {
    CWindow* w = global::server_menu;
    if (w == nullptr) return;
    const int c = w->hover_button;
    field_focus(control(w, 3), c == 3, acts(press), acts(press));
    CButton* b = control(w, c);
    if (b == nullptr) return;
    switch (c) {
    case 4:  // split screen, on the press itself
        if (press == global::B_RETURN || press == global::B_CLICK) {
            if (b->title != " ") {
                box_title(b, false);
                global::splitscreen = false;
                click_back();
            } else {
                box_title(b, true);
                global::splitscreen = true;
                click();
            }
        }
        break;
    case 6:
        if (acts(press)) start_match();
        break;
    case 5:
        if (acts(press)) {
            global::menu_state = global::MAINMENU;
            click_back();
        }
        break;
    case 1: {
        const int step = selector_step(b, press, global::B_UNCLICK);
        if (step < 0) {
            if (global::bot_num > 0) global::bot_num -= 1;
            click_back();
        } else if (step > 0) {
            if (global::bot_num < max_bots) global::bot_num += 1;
            click();
        }
        break;
    }
    case 2: {
        const int step = selector_step(b, press, global::B_UNCLICK);
        if (step < 0) {
            global::bot_level -= 1;
            if (global::bot_level < 0) global::bot_level = bot_levels - 1;
            click_back();
        } else if (step > 0) {
            global::bot_level = (global::bot_level + 1) % bot_levels;
            click();
        }
        break;
    }
    case 0:
        step_level(selector_step(b, press, global::B_UNCLICK));
        break;
    default:
        break;
    }
}

void reaction_info(int press) {
    if (!acts(press) || global::info_screen == nullptr || global::info_screen->hover_button != 0) return;
    net_guard lock(CNetplay::net_lock);
    if (global::info_state == global::CONNECTING) {
        global::menu_state = global::JOIN_MENU;
        global::game_state = global::OFF;
        global::info_state = global::NO_INFO;
        global::level.quit();
        CNetplay::stopClient();
        click();
    }
    if (global::info_state == global::FAILED) {
        // Back to the address, which may have been mistyped.
        global::menu_state = global::JOIN_MENU;
        global::game_state = global::OFF;
        global::info_state = global::NO_INFO;
        click();
    }
    if (global::info_state == global::DISCONNECTED || global::info_state == global::KICKED) {
        global::menu_state = global::MAINMENU;
        global::game_state = global::OFF;
        global::info_state = global::NO_INFO;
        click();
    }
}

void reaction_character(int press) {
    CWindow* w = global::character_menu;
    if (w == nullptr) return;
    const int c = w->hover_button;
    COptions& o = global::options;
    if (c == 0) {
        const int step = selector_step(control(w, 0), press, global::B_UNCLICK);
        if (step < 0) {
            o.model -= 1;
            if (o.model < 0) o.model = last_model;
            click_back();
        } else if (step > 0) {
            o.model += 1;
            if (o.model > last_model) o.model = 0;
            click();
        }
    } else if (c == 1 && acts(press)) {
        o.from_menu(global::options_menu);
        o.write();
        global::menu_state = global::MAINMENU;
        click();
    }
}

void reaction_weapons(int player, int press) {
    if (player < 0 || player > 1) return;
    net_guard lock(CNetplay::net_lock);
    global::CLocalPlayerData& data = global::local_pdata[player];
    CPlayer* ship = global::local_players[player];
    CWindow* w = data.weapons_menu;
    if (w == nullptr || ship == nullptr) return;
    const int c = w->hover_button;
    CButton* b = control(w, c);
    if (b == nullptr) return;
    if (c == 0 || c == 1) {
        const int step = selector_step(b, press, global::B_CLICK);
        // Every press takes the template again, also one that steps nothing.
        if (c == 0) {
            data.primary_selected = modulus_neg(data.primary_selected + step, 4);
            ship->primary = global::weapons_pri[data.primary_selected];
        } else {
            data.secondary_selected = modulus_neg(data.secondary_selected + step, 6);
            ship->secondary = global::weapons_sec[data.secondary_selected];
        }
        if (step < 0) click_back();
        if (step > 0) click();
    } else if (c == 2 && (press == global::B_RETURN || press == global::B_CLICK)) {
        if (ship->counter != 0) return;  // the respawn countdown still runs
        ship->attacking_primary = true;
        CNetplay::loadoutSend(ship->network_id);
        CNetplay::inputSend(ship->network_id);
    }
}

void switch_idle() {
    net_guard lock(CNetplay::net_lock);
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && !global::splitscreen) break;
        CPlayer* ship = global::local_players[i];
        // The client's thread may have ended the match meanwhile.
        if (ship == nullptr) continue;
        ship->idle = !ship->idle;
        CNetplay::inputSend(ship->network_id);
    }
}

}  // namespace menus
