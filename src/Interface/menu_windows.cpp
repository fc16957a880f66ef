// Building the menu windows, the scoreboard and the loadout windows for the
// current window size, and the menu backdrop's scrolling strips.
//
// Coordinates are window pixels, origin bottom-left. Every origin is worked
// out in integers from the truncated halves of the window size and only then
// turned into a float, so an odd size lands on the same pixel every time.

#include <algorithm>
#include <cmath>

#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "Interface/menus.hpp"
#include "global.hpp"

namespace menus {

namespace {

// The smallest window the menu screens are laid out for at full size.
constexpr int layout_min_width = 1024;
constexpr int layout_min_height = 768;

// One look of a window or its buttons, by texture key ("" for none).
struct look_style {
    const char* texture;
    s_color colour;
    const char* font;
    s_color font_colour;
    s_color outline_colour;
};

s_color rgba(float r, float g, float b, float a) { return CDisplay::color(r, g, b, a); }

int texture_of(const char* key) {
    if (key == nullptr || key[0] == '\0') return -1;
    return CDisplay::set_texture(key);
}

// The four looks of a window: its own, then those of its buttons when idle,
// hovered and active. Outlines and shadows are off in every look.
struct look_set {
    look_style window, normal, hover, active;
    float font_size;
};

void apply_looks(CWindow* w, const look_set& s) {
    const auto set = [&](void (CWindow::*setter)(int, s_color, std::string, s_color, float, bool, s_color,
                                                 bool),
                         const look_style& l) {
        (w->*setter)(texture_of(l.texture), l.colour, l.font, l.font_colour, s.font_size, false,
                     l.outline_colour, false);
    };
    set(&CWindow::set_gfx, s.window);
    set(&CWindow::active_gfx, s.active);
    set(&CWindow::normal_gfx, s.normal);
    set(&CWindow::hover_gfx, s.hover);
}

// Main and escape menus.
look_set list_looks() {
    return {{"", rgba(0.1f, 0.1f, 0.2f, 0), "sans40", rgba(0.7f, 0.7f, 0.7f, 1), s_color::white},
            {"", rgba(0.2f, 0.2f, 0.2f, 0), "sans40", rgba(0.5f, 0.71f, 0.69f, 1), s_color::white},
            {"", rgba(0.5f, 0.5f, 0.5f, 0), "sans50", rgba(0, 1, 1, 1), rgba(0.2f, 0.2f, 0.2f, 1)},
            {"", rgba(0.1f, 0.1f, 0.2f, 0), "sans50", rgba(0.7f, 0.7f, 0.7f, 1), s_color::white},
            40.0f};
}

// Options, controls, join and new-game windows.
look_set form_looks(const char* window_font) {
    const s_color dark = rgba(0.2f, 0.2f, 0.2f, 1);
    return {{"", rgba(0.1f, 0.1f, 0.2f, 0), window_font, rgba(0.7f, 0.7f, 0.7f, 1), s_color::white},
            {"textbox", s_color::white, "sans40", rgba(0.5f, 0.71f, 0.69f, 1), s_color::white},
            {"textbox", s_color::white, "sans40", rgba(0, 1, 1, 1), dark},
            {"textbox_active", s_color::white, "sans40", rgba(0, 1, 1, 1), dark},
            60.0f};
}

// Info and ship selection windows.
look_set dialog_looks() {
    const s_color dark = rgba(0.2f, 0.2f, 0.2f, 1);
    return {{"", rgba(0.1f, 0.1f, 0.2f, 0), "sans40", rgba(0.5f, 0.71f, 0.69f, 1), s_color::white},
            {"", rgba(0.2f, 0.2f, 0.2f, 0), "sans40", rgba(0.5f, 0.71f, 0.69f, 1), s_color::white},
            {"", rgba(0.5f, 0.5f, 0.5f, 0), "sans40", rgba(0, 1, 1, 1), dark},
            {"", rgba(0.5f, 0.5f, 0.5f, 0), "sans40", rgba(0, 1, 1, 1), dark},
            60.0f};
}

look_set score_looks() {
    const s_color grey = rgba(0.7f, 0.7f, 0.7f, 1);
    const look_style button = {"", rgba(1, 1, 1, 0), "sans30", grey, s_color::white};
    return {{"scorebg", s_color::white, "sans30", grey, s_color::white}, button, button, button, 40.0f};
}

look_set loadout_looks() {
    const s_color grey = rgba(0.7f, 0.7f, 0.7f, 1);
    return {{"weaponmenu", s_color::white, "sans30", grey, s_color::white},
            {"", rgba(0.2f, 0.2f, 0.2f, 0), "sans30", s_color::white, s_color::white},
            {"", rgba(0.5f, 0.5f, 0.5f, 0), "sans30", rgba(0, 1, 1, 1), rgba(0.2f, 0.2f, 0.2f, 1)},
            {"", rgba(0.1f, 0.1f, 0.2f, 0), "sans30", grey, s_color::white},
            60.0f};
}

void range_arrows(CWindow* w) {
    w->range_gfx(CDisplay::set_texture("range"), 28, 42, CDisplay::set_texture("rangehover"), 28, 42);
}

CWindow* new_window(int x, int y, int w, int h) {
    return new CWindow(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       static_cast<float>(h), "");
}

std::string box_title(bool on) { return on ? "x" : " "; }

// Every window this file builds, through its named pointer.
CWindow** built_windows[] = {
    &global::main_menu,        &global::esc_menu,     &global::options_menu,
    &global::controls_menu,    &global::join_menu,    &global::score_table,
    &global::server_menu,      &global::info_screen,  &global::character_menu,
    &global::tutorial_menu,    &global::local_pdata[0].weapons_menu,
    &global::local_pdata[1].weapons_menu,
};

void build_main_menu(int hw, int hh) {
    CWindow* m = new_window(hw + 190, hh - 240, 300, 375);
    apply_looks(m, list_looks());
    // As wide as the window, so the larger font of a hovered item fits.
    m->add_button(0, 300, 300, 75, "New game", -1, 0);
    m->add_button(0, 225, 300, 75, "Join game", -1, 0);
    m->add_button(0, 150, 300, 75, "Select ship", -1, 0);
    m->add_button(0, 75, 300, 75, "Options", -1, 0);
    m->add_button(0, 0, 100, 75, "Quit", -1, 0);
    for (int i = 0; i < 4; ++i) m->buttons[static_cast<std::size_t>(i)]->justify = 0;
    global::main_menu = m;
}

void build_esc_menu(int hw, int hh) {
    CWindow* m = new_window(hw + 190, hh - 240, 300, 375);
    apply_looks(m, list_looks());
    m->add_button(0, 250, 300, 75, "Resume", -1, 0);
    m->add_button(0, 150, 300, 75, "Options", -1, 0);
    m->add_button(0, 50, 300, 75, "Main menu", -1, 0);
    for (CButton* b : m->buttons) b->justify = 0;
    global::esc_menu = m;
}

// The two tabs, Cancel and Save that end the options and controls windows.
void add_options_footer(CWindow* m) {
    const int first = m->button_num();
    m->add_button(700, 300, 230, 50, "General", CDisplay::set_texture("empty"), 0);
    m->add_button(700, 200, 230, 50, "Controls", CDisplay::set_texture("empty"), 0);
    m->add_button(690, 50, 130, 50, "Cancel", CDisplay::set_texture("back"), 0);
    m->add_button(840, 50, 130, 50, "Save", CDisplay::set_texture("apply"), 0);
    m->buttons[static_cast<std::size_t>(first)]->justify = 0;
    m->buttons[static_cast<std::size_t>(first + 1)]->justify = 0;
}

void build_options_menu(int hw, int hh) {
    const COptions& o = global::options;
    CWindow* m = new_window(hw - 512, hh - 300, 1024, 600);
    apply_looks(m, form_looks("sans30"));
    const int empty = CDisplay::set_texture("empty");
    const int checkbox = CDisplay::set_texture("checkbox");
    m->add_range(30, 400, 260, 30, "Res", empty, 0);
    m->add_button(30, 340, 40, 40, box_title(o.fullscreen), checkbox, 0);
    m->add_range(30, 250, 260, 30, "Detail", empty, 0);
    m->add_button(30, 190, 40, 40, box_title(o.camera_shake), checkbox, 0);
    m->add_button(30, 130, 40, 40, box_title(o.tutorial), checkbox, 0);
    m->add_range(350, 400, 200, 30, CInput::int2string(o.volume), empty, 0);
    m->add_range(350, 300, 200, 30, CInput::int2string(o.volume), empty, 0);
    m->add_button(350, 190, 270, 50, o.name, -1, 0);
    add_options_footer(m);
    range_arrows(m);
    global::options_menu = m;
}

void build_controls_menu(int hw, int hh) {
    const COptions& o = global::options;
    CWindow* m = new_window(hw - 512, hh - 300, 1024, 600);
    apply_looks(m, form_looks("sans40"));
    // Key fields: the six keys of each player in a column, then scores and chat.
    for (int i = 0; i < 14; ++i) {
        const int x = (i >= 6 && i < 12) ? 270 : 25;
        const int y = i < 12 ? 400 - 50 * (i % 6) : (i == 12 ? 100 : 50);
        m->add_button(static_cast<float>(x), static_cast<float>(y), 180, 40, CInput::key2string(*o.key_table[i]),
                      -1, 0);
    }
    add_options_footer(m);
    global::controls_menu = m;
}

void build_join_menu(int hw, int hh) {
    CWindow* m = new_window(hw + 130, hh - 300, 500, 600);
    apply_looks(m, form_looks("sans30"));
    m->add_button(30, 300, 300, 75, "", -1, 0);
    m->add_button(40, 50, 130, 50, "Back", CDisplay::set_texture("back"), 0);
    m->add_button(190, 50, 130, 50, "Join", CDisplay::set_texture("apply"), 0);
    global::join_menu = m;
}

void build_score_table(int hw, int hh) {
    CWindow* m = new_window(hw - 200, hh - 120, 400, 370);
    apply_looks(m, score_looks());
    m->add_button(0, 370, 200, 40, "Name", -1, 0);
    m->add_button(200, 370, 100, 40, "Score", -1, 0);
    m->add_button(300, 370, 100, 40, "Ping", -1, 0);
    global::score_table = m;
}

void build_server_menu(int hw, int hh) {
    CWindow* m = new_window(hw + 130, hh - 300, 800, 600);
    apply_looks(m, form_looks("sans30"));
    const int empty = CDisplay::set_texture("empty");
    m->add_range(30, 400, 330, 30, "Level", empty, 0);
    m->add_range(30, 300, 100, 30, "Bots", empty, 0);
    m->add_range(160, 300, 200, 30, "AI", empty, 0);
    m->add_button(150, 200, 80, 40, "20", -1, 0);
    m->add_button(30, 150, 40, 40, " ", CDisplay::set_texture("checkbox"), 0);
    // "Back" stands clear of "Start" (150 to 380), which must still end
    // inside a 1024-pixel screen; overlapping, Back would win the hit test.
    m->add_button(10, 50, 130, 50, "Back", CDisplay::set_texture("back"), 0);
    m->add_button(150, 35, 230, 80, "Start", CDisplay::set_texture("next"), 0);
    range_arrows(m);
    global::server_menu = m;
}

void build_info_screen(int hw, int hh) {
    CWindow* m = new_window(hw + 130, hh - 300, 400, 600);
    apply_looks(m, dialog_looks());
    m->add_button(40, 50, 130, 50, "Ok", CDisplay::set_texture("back"), 0);
    global::info_screen = m;
}

void build_character_menu(int hw, int hh) {
    CWindow* m = new_window(hw + 130, hh - 300, 400, 600);
    apply_looks(m, dialog_looks());
    m->add_range(30, 400, 330, 30, "Ship", CDisplay::set_texture("empty"), 0);
    m->add_button(190, 50, 130, 50, "Done", CDisplay::set_texture("apply"), 0);
    range_arrows(m);
    global::character_menu = m;
}

void build_loadout_controls(CWindow* m) {
    apply_looks(m, loadout_looks());
    m->add_range(10, 150, 240, 30, "", -1, 0);
    m->add_range(10, 90, 240, 30, "", -1, 0);
    m->add_button(20, 20, 290, 40, "Spawn!", -1, 0);
    range_arrows(m);
}

void place_strip(CInterfaceElem& strip, int x, int y, int w, int h) {
    strip.w = static_cast<float>(w);
    strip.h = static_cast<float>(h);
    strip.x = static_cast<float>(x);
    strip.y = static_cast<float>(y);
    strip.set_gfx(CDisplay::set_texture("bg_ships"), ALPHA);
    strip.colour[3] = 0.2f;
}

}  // namespace

float scale() {
    const float w = static_cast<float>(CDisplay::width()) / static_cast<float>(layout_min_width);
    const float h = static_cast<float>(CDisplay::height()) / static_cast<float>(layout_min_height);
    return std::clamp(std::min(w, h), 0.01f, 1.0f);
}

int layout_width() {
    return static_cast<int>(std::ceil(static_cast<float>(CDisplay::width()) / scale() - 0.001f));
}

int layout_height() {
    return static_cast<int>(std::ceil(static_cast<float>(CDisplay::height()) / scale() - 0.001f));
}

void free_windows() {
    // A text or key field of a window about to go must not keep the focus.
    if (CButton* focus = CActive::read()) {
        for (CWindow** w : built_windows) {
            if (*w != nullptr && focus->parent == *w) {
                focus->disable_edit();
                break;
            }
        }
    }
    for (CWindow** w : built_windows) {
        // The chat log is program-wide and never freed here.
        if (*w != &global::message_log) delete *w;
        *w = nullptr;
    }
    for (int slot : {global::MAINMENU, global::OPTIONS, global::ESC_MENU, global::JOIN_MENU,
                     global::SERVER_MENU, global::TUTORIAL, global::INFO, global::CONTROLS,
                     global::CHARACTER_SELECT})
        global::windows[slot] = nullptr;
}

void init_windows() {
    free_windows();
    // The menu windows and strips are placed in the menus' layout, which is
    // drawn smaller in a window below 1024 x 768; the scoreboard and the
    // loadout windows belong to the match and are placed in window pixels.
    const int hw = layout_width() / 2;
    const int hh = layout_height() / 2;
    const int width = CDisplay::width();
    const int height = CDisplay::height();

    build_main_menu(hw, hh);
    build_esc_menu(hw, hh);
    build_options_menu(hw, hh);
    build_controls_menu(hw, hh);
    build_join_menu(hw, hh);
    build_score_table(width / 2, height / 2);
    build_server_menu(hw, hh);
    build_info_screen(hw, hh);
    build_character_menu(hw, hh);

    // Both loadout windows exist with or without split screen.
    global::local_pdata[0].weapons_menu = new_window(25, height - 365, 331, 341);
    global::local_pdata[1].weapons_menu = new_window(width / 2 + 25, height - 365, 331, 341);
    build_loadout_controls(global::local_pdata[0].weapons_menu);
    build_loadout_controls(global::local_pdata[1].weapons_menu);

    // The tutorial screen is drawn without it; it only gives TUTORIAL a window.
    global::tutorial_menu = new_window(hw - 400, hh - 300, 800, 600);

    global::windows[global::MAINMENU] = global::main_menu;
    global::windows[global::OPTIONS] = global::options_menu;
    global::windows[global::ESC_MENU] = global::esc_menu;
    global::windows[global::JOIN_MENU] = global::join_menu;
    global::windows[global::SERVER_MENU] = global::server_menu;
    global::windows[global::TUTORIAL] = global::tutorial_menu;
    global::windows[global::CHAT] = &global::message_log;
    global::windows[global::INFO] = global::info_screen;
    global::windows[global::CONTROLS] = global::controls_menu;
    global::windows[global::CHARACTER_SELECT] = global::character_menu;

    place_strip(global::ships_scrollerA, hw - 2468, hh - 300, 2468, 300);
    place_strip(global::ships_scrollerB, hw, hh - 300, 2468, 300);
    const int top = layout_height();
    place_strip(global::small_scrollerA, hw - 1646, top - 250, 823, 100);
    place_strip(global::small_scrollerB, hw - 823, top - 250, 823, 100);
    place_strip(global::small_scrollerC, hw, top - 250, 823, 100);
}

}  // namespace menus
