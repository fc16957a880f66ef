// The ship selection, new-game and join screens.

#include <algorithm>
#include <string>

#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Loops/menu_screens_common.hpp"
#include "global.hpp"

namespace screens {

namespace {

// Where the pilot's texts must end, from the window's middle: a little
// left of the maker's strip of the backdrop (centred at +140, 28 wide).
constexpr int story_room_end = 118;
// Height over the layout's bottom edge of the highest line of the
// backdrop's bottom frame.
constexpr float frame_lines_top = 100;

s_color cyan() { return CDisplay::color(0, 1, 1, 1); }
// Components above 1 are read on the 0..255 scale, so this is about (1, 0.78, 0.16), while the
// alpha of 1 stays fully opaque.
s_color gold() { return CDisplay::color(255, 200, 40, 1); }

// Builds a texture key around the model number: ("ship", 3, "_backdrop") gives "ship3_backdrop",
// and without a suffix it is "ship3".
std::string model_key(const char* prefix, int model, const char* suffix = "") {
    return prefix + CInput::int2string(model) + suffix;
}

// Level 1 and every value outside 0..3 read as "Medium", so an odd setting still gets a name.
const char* ai_level_name(int level) {
    switch (level) {
    case 0:
        return "Easy";
    case 2:
        return "Hard";
    case 3:
        return "Insane";
    default:
        return "Medium";
    }
}

}  // namespace

// Portraits, stat labels and bars are placed from the position of the window's first control, so
// moving that control moves them with it.
void ship_select_screen() {
    strips(false);
    heading("#(031,255,221)select#(122,139,163)ship");

    CWindow* win = global::character_menu;
    CButton* selector = control(win, 0);
    // Without the window or its first control there is no anchor, and the screen ends with just
    // the strips and heading.
    if (!selector) return;
    const float sx = win->x + selector->x;
    const float sy = win->y + selector->y;
    const int model = shown_model(global::options.model);

    tex(sx + 200, sy - 250, 700, 700, s_color::white.with_alpha(0.3f), model_key("ship", model, "_backdrop"));
    tex(sx + 165, sy - 100, 200, 200, s_color::white, model_key("ship", model));

    // The neighbours wrap round: with eight models, model 0 has 7 before it and model 7 has 0
    // after it.
    const int prev_char = model - 1 < 0 ? global::ship_models - 1 : model - 1;
    const int next_char = model + 1 >= global::ship_models ? 0 : model + 1;
    tex(sx - 600, sy - 125, 150, 250, s_color::white.with_alpha(0.2f), model_key("char", prev_char));
    tex(sx - 400, sy - 125, 150, 250, s_color::white.with_alpha(0.2f), model_key("char", next_char));
    // Drawn after its neighbours because it overlaps both: it spans sx - 650 to sx - 350, while
    // the left one runs to sx - 525 and the right one starts at sx - 475.
    tex(sx - 500, sy - 125, 300, 500, s_color::white, model_key("char", model));

    win->draw();
    selector->title = global::char_descriptions[model][0];
    // The pilot's texts stand between the portrait and the maker's strip of
    // the backdrop, and above the lines of the backdrop's bottom frame; text
    // too wide or too long for that room is drawn smaller.
    const float left = sx - 370;
    // The maker's strip begins at 140 - 14 = 126 right of the middle, so ending at 118 leaves 8
    // pixels free.
    const float room = static_cast<float>(half_W() + story_room_end) - left;
    const float half_line = static_cast<float>(CDisplay::line_height("sans20") / 2);
    // The higher of two floors: 24 over the window's lower edge, or 112, which is 12 over the
    // frame's highest line.
    const float bottom = std::max(win->y + 24, frame_lines_top + 12);
    CDisplay::s_fit fit;
    fit.mode = 0;
    fit.from_top = true;
    CDisplay::write_boxed(CDisplay::s_box{left, sy + half_line + 2, room, 48}, global::char_descriptions[model][1],
                          "sans20", fit, cyan(), false);
    // This box reaches up to sy + half_line and the one above starts 2 pixels higher, so the two
    // boxes do not overlap.
    CDisplay::write_boxed(CDisplay::s_box{left, bottom, room, sy + half_line - bottom},
                          global::char_descriptions[model][2], "sans20", fit, label_colour(), false);
    text(sx, sy - 200, "armor\nspeed\nhandling\nmass", "sans20", 0, label_colour());

    const CShip& ship = global::ships[model];
    // Maps each stat from a fixed range to 0..1: armor 50..230, speed 0.35..0.6, acceleration
    // 0.00075..0.00225, mass 200..600. Armor 140 gives 90 / 180 = 0.5. The order must match the
    // label lines above.
    const float fills[4] = {
        static_cast<float>(ship.armor - 50) / 180.0f,
        (ship.max_speed - 0.35f) / 0.25f,
        (ship.accel - 0.00075f) / 0.0015f,
        (ship.mass - 200.0f) / 400.0f,
    };
    for (int i = 0; i < 4; ++i) {
        // Without the "stat" texture the loop ends, and the labels stand without bars.
        const int id = CDisplay::set_texture("stat");
        if (id == -1) break;
        CDisplay::draw_bar(sx + 200, sy - static_cast<float>(200 + 20 * i), 235, 15, s_color::white, id, fills[i],
                           ALPHA);
    }
}

void new_game_screen() {
    tex(static_cast<float>(half_W() - 212), static_cast<float>(half_H()), 600, 600, s_color::white.with_alpha(0.3f),
        "preview");
    heading("#(255,121,031)new#(122,139,163)game");

    CWindow* win = global::server_menu;
    if (!win) return;
    win->draw();
    const float x = win->x, y = win->y;
    const s_color label = label_colour();
    text(x + 80, y + 165, "Splitscreen", "sans30", 0, label);
    text(x + 30, y + 450, "Select map:", "sans30", 0, label);
    if (CButton* level = control(win, 0)) {
        // An index past the end of a non-empty list leaves the title as it stood.
        if (global::levels.empty())
            level->title = "(no levels)";
        else if (global::selected_level < global::levels.size())
            level->title = global::levels[global::selected_level];
    }
    text(x + 30, y + 350, "Bots:", "sans30", 0, label);
    if (CButton* bots = control(win, 1)) bots->title = CInput::int2string(global::bot_num);
    text(x + 160, y + 350, "AI level:", "sans30", 0, label);
    if (CButton* ai = control(win, 2)) ai->title = ai_level_name(global::bot_level);
    text(x + 30, y + 215, "Frag limit", "sans30", 0, label);
    // Under the map drawn on the preview, above the window's bottom edge.
    CDisplay::s_fit fit;
    fit.mode = 0;
    // Both boxes run from x - 600 to x - 50, so a long title or range is fitted into 550 pixels
    // and stops short of the window.
    CDisplay::write_boxed(CDisplay::s_box{x - 600, y + 37, 550, 36}, global::level.title, "title30", fit, gold(),
                          false);
    CDisplay::write_boxed(CDisplay::s_box{x - 600, y + 12, 550, 26}, global::level.player_range + " players",
                          "title20", fit, gold(), false);
}

void join_screen() {
    strips(true);
    pixels(static_cast<float>(half_W() - 270), static_cast<float>(half_H() + 20), 406, 513, s_color::white, "logo");
    heading("#(226,055,055)join#(122,139,163)game");
    CWindow* win = global::join_menu;
    if (!win) return;
    win->draw();
    text(win->x + 30, win->y + 400, "IP address:", "sans30", 0, label_colour());
}

}  // namespace screens
