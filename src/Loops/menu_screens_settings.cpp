// The options, controls, info and tutorial screens.

#include <string>

#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Loops/menu_screens_common.hpp"
#include "global.hpp"

namespace screens {

namespace {

s_color heading_blue() { return CDisplay::color(122, 139, 163, 1); }
s_color key_grey() { return CDisplay::color(0.2f, 0.2f, 0.2f, 1); }
s_color caption_grey() { return CDisplay::color(0.8f, 0.8f, 0.8f, 1); }

// The winner phase counts as a running match, so the display settings stay locked until it is
// over.
bool match_running() { return global::game_state == global::GAME || global::game_state == global::WINNER; }

// "options" in the heading place of the two settings tabs.
void settings_heading() {
    // Mode 2 ends the word at the same point where heading() ends the two-colour headings, so it
    // lines up with the other screens.
    text(static_cast<float>(half_W() + 500), static_cast<float>(half_H() + 240), "options", "title60", 2,
         heading_blue());
}

// The highlight behind the tab that is control `tab` of the options window.
void tab_highlight(std::size_t tab) {
    // A missing window gives null here too, so the check below also covers the use of options_menu
    // after it.
    const CButton* b = control(global::options_menu, tab);
    if (!b) return;
    tex(static_cast<float>(half_W() + 220), global::options_menu->y + b->y + 10, 150, 65, s_color::white,
        "tabhighlight");
}

struct s_label {
    const char* text;
    float dx, dy;
};

// The offsets count from the window's own position. The origin is used unchecked, so callers test
// it for null first.
void labels(const CWindow* origin, const s_label* rows, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        text(origin->x + rows[i].dx, origin->y + rows[i].dy, rows[i].text, "sans30", 0, label_colour());
}

}  // namespace

void options_screen() {
    if (global::game_state == global::OFF) strips(true);
    // Control 8 of the options window is the tab of this screen, and control 9 that of
    // controls_screen().
    tab_highlight(8);
    settings_heading();

    CWindow* win = global::options_menu;
    if (!win) return;
    const bool in_match = match_running();
    // Written on every call, so controls 0 and 1 are enabled again by the first draw after the
    // match. It stands before win->draw() so that the window is drawn with the present state.
    for (std::size_t i : {0u, 1u})
        if (CButton* b = control(win, i)) b->disabled = in_match;
    static const s_label display_rows[] = {
        {"Resolution", 30, 450},
        {"Fullscreen", 80, 355},
    };
    static const s_label other_rows[] = {
        {"GFX details", 30, 300},  {"Camera shake", 80, 205}, {"Tutorials", 80, 145},
        {"SFX volume", 350, 450},  {"Music volume", 350, 350}, {"Player name", 350, 250},
    };
    // The captions of the display settings are left out during a match, under the same flag that
    // disables controls 0 and 1.
    if (!in_match) labels(win, display_rows, std::size(display_rows));
    labels(win, other_rows, std::size(other_rows));
    win->draw();
}

void controls_screen() {
    if (global::game_state == global::OFF) strips(true);
    tab_highlight(9);
    settings_heading();

    // The labels stand at the options window's origin, which the controls
    // window shares.
    static const s_label rows[] = {
        {"Player 1", 30, 460},    {"Player 2", 275, 460},  {"Booster", 460, 420},
        {"Handbrake", 460, 370},  {"Turn left", 460, 320}, {"Turn right", 460, 270},
        {"Primary", 460, 220},    {"Secondary", 460, 170}, {"Show/hide scores", 220, 120},
        {"Chat", 220, 70},
    };
    // The labels and the controls window hang on different pointers and are tested apart: if one
    // is missing, the other is still drawn.
    if (global::options_menu) labels(global::options_menu, rows, std::size(rows));
    if (global::controls_menu) global::controls_menu->draw();
}

void info_screen() {
    strips(true);
    pixels(static_cast<float>(half_W() - 270), static_cast<float>(half_H() + 20), 406, 513, s_color::white, "logo");

    const char* message = nullptr;
    const char* button = nullptr;
    // A state without a case leaves both pointers null: no message is written and the button keeps
    // its last title.
    switch (global::info_state) {
    case global::DISCONNECTED:
        message = "Server disconnected.";
        button = "Ok";
        break;
    case global::CONNECTING:
        message = "Connecting...";
        button = "Cancel";
        break;
    case global::KICKED:
        message = "Kicked by the server.";
        button = "Ok";
        break;
    case global::FAILED:
        message = "Could not reach the host.";
        button = "Ok";
        break;
    default:
        break;
    }
    if (message) {
        text(static_cast<float>(half_W() + 450), static_cast<float>(half_H() + 240), message, "sans40", 2,
             label_colour());
        // Set before the window is drawn below, so a change from CONNECTING to FAILED turns
        // "Cancel" into "Ok" in the same call as the new message.
        if (CButton* b = control(global::info_screen, 0)) b->title = button;
    }
    if (global::info_screen) global::info_screen->draw();
}

// The ship, keys and captions are laid out around (cx, cy), 150 left of the middle; the fire
// captions at cx + 300 thus start 150 right of it.
void tutorial_screen() {
    const float cx = static_cast<float>(half_W() - 150);
    const float cy = static_cast<float>(half_H());
    const float w = static_cast<float>(W()), h = static_cast<float>(H());

    // Opaque black goes down first: pixels() leaves out a picture whose texture did not load, and
    // whatever was drawn before would then show through.
    CDisplay::draw_box(0, 0, w, h, CDisplay::color(0, 0, 0, 1));
    pixels(static_cast<float>(half_W()), static_cast<float>(half_H()), w, h, s_color::white, "backdrop");
    pixels(cx, cy, 300, 300, s_color::white,
           "ship" + CInput::int2string(shown_model(global::options.model)) + "_backdrop");
    text(static_cast<float>(half_W() + 500), static_cast<float>(half_H() + 240), "controls", "title60", 2,
         heading_blue());

    // A null text marks an unused caption: the empty braces in the table below zero it, and the
    // drawing loop skips it.
    struct s_caption {
        const char* text;
        float dx, dy;
        int mode;
    };
    struct s_key {
        SDLKey key;
        float dx, dy;
        s_caption captions[2];
    };
    const COptions& o = global::options;
    // Built anew on each call from the first player's bindings, so a rebound key shows its new
    // name the next time the screen is drawn.
    const s_key keys[] = {
        {o.right1, 150, -100, {{"turn right", 150, -60, 1}, {"(double tap\nto strafe", 150, -140, 1}}},
        {o.left1, -150, -100, {{"turn left", -150, -60, 1}, {"(double tap\nto strafe", -150, -140, 1}}},
        {o.down1, 0, -150, {{"break (hold)", 0, -190, 1}, {}}},
        {o.up1, 0, 150, {{"boost", 0, 190, 1}, {}}},
        {o.primary1, 250, 90, {{"primary fire", 300, 90, 0}, {}}},
        {o.secondary1, 250, 20, {{"secondary fire", 300, 20, 0}, {}}},
    };
    for (const s_key& k : keys) {
        pixels(cx + k.dx, cy + k.dy, 80, 30, s_color::white, "key");
        // The key's name inside the key's picture, smaller when it is long.
        CDisplay::observe_box(&k, cx + k.dx - 40, cy + k.dy - 15, 80, 30);
        // The key picture is 80 by 30 around its centre and this box 70 by 20, which leaves a
        // margin of 5 on each side. For right1 the name has cx + 115 to cx + 185.
        CDisplay::write_boxed(CDisplay::s_box{cx + k.dx - 35, cy + k.dy - 10, 70, 20}, CInput::key2string(k.key),
                              "sans30", CDisplay::s_fit{}, key_grey(), false);
        CDisplay::observe_box(nullptr, 0, 0, 0, 0);
        for (const s_caption& c : k.captions)
            if (c.text) text(cx + c.dx, cy + c.dy, c.text, "sans30", c.mode, caption_grey());
    }
    text(cx + 230, cy - 250, "press any key to start", "sans30", 0, caption_grey());
}

}  // namespace screens
