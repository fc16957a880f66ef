/*
 * Moves the player's settings between memory, the text file, the two menu windows and the code
 * that acts on them. File entries are found by position alone, so read and write have to keep the
 * same order. The constructor sets the defaults first, so a read that stops early leaves usable
 * values in the fields it did not reach. Reading applies nothing; from_menu hands the values to
 * the display, the mixer and the local players.
 */
#include "Interface/options.hpp"

#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <sstream>

#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "global.hpp"

namespace {

constexpr const char* settings_file = "conf";

// SDL 1.2 key symbols run from 1 to SDLK_LAST - 1.
constexpr long first_key = 1;
constexpr long last_key = 322;

// Reads one decimal integer, leading white space skipped, an optional sign;
// values beyond the int range saturate. False (nothing taken) when no digit
// follows.
bool read_number(std::istream& in, long& out) {
    in >> std::ws;
    bool negative = false;
    int c = in.peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        in.get();
        c = in.peek();
    }
    if (c < '0' || c > '9') return false;
    long value = 0;
    const long limit = std::numeric_limits<int>::max();
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > limit) value = limit + 1;  // saturates; the clamp below brings it in
        in.get();
        c = in.peek();
    }
    if (negative) value = -value;
    if (value > limit) value = limit;
    if (value < -limit - 1) value = -limit - 1;
    out = value;
    return true;
}

long clamp_long(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The name entry: the text up to the next ';' or line end. A name is one
// word; an entry that starts blank holds no name, and never reaches into the
// next line.
bool read_name(std::istream& in, std::string& name) {
    // The model's line ends first; the name starts the next line.
    while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r') in.get();
    // Only one line end is taken; skipping more would let an empty name line pull in the tutorial
    // entry.
    if (in.peek() == '\n') in.get();
    std::string entry;
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != ';' && c != '\n'; c = in.get())
        entry += static_cast<char>(c);
    if (!in.good() && entry.empty()) return false;
    // write puts an empty name out as " name;", and the leading blank keeps that tag from becoming
    // the name. Returning true lets the tutorial entry still be read.
    if (entry.empty() || entry[0] == ' ' || entry[0] == '\t' || entry[0] == '\r') return true;
    // The first word is the name: "Player name" gives "Player".
    std::istringstream words(entry);
    words >> name;
    return true;
}

}  // namespace

// key_table points at this object's own fields, so a copy's table would edit the original; the
// deleted copy operations prevent that. Its order is also the order of the key lines in the file.
COptions::COptions()
    : key_table{&up1,    &down1,   &left1,   &right1,      &primary1,    &secondary1, &up2,
                &down2,  &left2,   &right2,  &primary2,    &secondary2,  &scores,     &chat_switch,
                &chat_send},
      resolutions{CVector(1024, 600), CVector(1024, 768), CVector(1280, 720),
                  CVector(1280, 800), CVector(1366, 768), CVector(0, 0)} {
    restore();
}

// read repeats the key defaults, gfx_settings 1 and model 2 for values it cannot use, so a changed
// default has to change there too.
void COptions::restore() {
    up1 = SDLK_UP;
    down1 = SDLK_DOWN;
    left1 = SDLK_LEFT;
    right1 = SDLK_RIGHT;
    primary1 = SDLK_z;
    secondary1 = SDLK_x;
    up2 = SDLK_w;
    down2 = SDLK_s;
    left2 = SDLK_a;
    right2 = SDLK_d;
    primary2 = SDLK_f;
    secondary2 = SDLK_g;
    scores = SDLK_TAB;
    chat_switch = SDLK_t;
    chat_send = SDLK_RETURN;
    width = 1024;
    height = 768;
    fullscreen = false;
    gfx_settings = 1;
    name = "Player";
    model = 2;
    volume = 5;
    camera_shake = true;
    tutorial = true;
    last_resolution = 1;  // 1024 x 768, the default size
}

int COptions::read() {
    std::ifstream in(settings_file);
    if (!in.is_open()) {
        restore();
        return -1;
    }
    // Default of each stored key, to mend a code outside SDL's range.
    const SDLKey key_defaults[14] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_z,   SDLK_x,
                                     SDLK_w,  SDLK_s,    SDLK_a,    SDLK_d,     SDLK_f,   SDLK_g,
                                     SDLK_TAB, SDLK_t};
    // The lambda lets a bad entry end the parsing with a plain return while the size lookup below
    // still runs.
    [&] {
        long v = 0;
        // chat_send, entry 14, has no line in the file. For the line "273 up;" 273 is stored and
        // the text up to ';' is skipped.
        for (int i = 0; i < 14; ++i) {
            if (!read_number(in, v)) return;
            *key_table[i] = (v >= first_key && v <= last_key) ? static_cast<SDLKey>(v) : key_defaults[i];
            CInput::skip_to(in, ';');
        }
        long h = 0;
        // Both numbers are read before either is stored, so a broken pair changes neither. A
        // stored 640 480 becomes 800 x 600.
        if (!read_number(in, v) || !read_number(in, h)) return;
        width = static_cast<int>(clamp_long(v, min_width, max_side));
        height = static_cast<int>(clamp_long(h, min_height, max_side));
        CInput::skip_to(in, ';');
        // A switch other than 0 or 1 ends the reading, while an out-of-range detail, volume or
        // model is mended and reading goes on.
        if (!read_number(in, v) || (v != 0 && v != 1)) return;
        fullscreen = v == 1;
        CInput::skip_to(in, ';');
        if (!read_number(in, v)) return;
        gfx_settings = (v == 0 || v == 1) ? static_cast<int>(v) : 1;
        CInput::skip_to(in, ';');
        if (!read_number(in, v) || (v != 0 && v != 1)) return;
        camera_shake = v == 1;
        CInput::skip_to(in, ';');
        if (!read_number(in, v)) return;
        volume = static_cast<int>(clamp_long(v, 0, max_volume));
        CInput::skip_to(in, ';');
        if (!read_number(in, v)) return;
        model = (v >= 0 && v < global::ship_models) ? static_cast<int>(v) : 2;
        CInput::skip_to(in, ';');
        if (!read_name(in, name)) return;
        if (!read_number(in, v) || (v != 0 && v != 1)) return;
        tutorial = v == 1;
    }();

    // The last match wins, so a desktop equal to a listed size selects entry 5 once to_menu has
    // filled it. With no match last_resolution keeps its value.
    for (int i = 0; i < resolution_count; ++i)
        if (static_cast<float>(width) == resolutions[i].x && static_cast<float>(height) == resolutions[i].y)
            last_resolution = i;
    return 0;
}

void COptions::write() {
    const std::string temp = std::string(settings_file) + ".tmp";
    {
        // The enclosing block closes the file before the rename below.
        std::ofstream out(temp, std::ios::trunc);
        if (!out.is_open()) return;
        // read skips these words up to the ';', so only the ';' and the order matter to it.
        const char* key_tags[14] = {" up;", " down;", " left;", " right;", " jump;", " attack1;",
                                    " up;", " down;", " left;", " right;", " jump;", " attack1;",
                                    " scores;", " chat;"};
        for (int i = 0; i < 14; ++i) out << static_cast<int>(*key_table[i]) << key_tags[i] << '\n';
        out << width << ' ' << height << ";\n";
        out << (fullscreen ? 1 : 0) << " fullscreen;\n";
        out << gfx_settings << " gfx_settings;\n";
        out << (camera_shake ? 1 : 0) << " camera_shake;\n";
        out << volume << " volume;\n";
        out << model << " model;\n";
        out << name << " name;\n";
        out << (tutorial ? 1 : 0) << " tutorial;";
        // Flushing first makes a full disk show up in the test below, and the old settings stay.
        out.flush();
        if (!out.good()) {
            out.close();
            std::remove(temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), settings_file) != 0) std::remove(temp.c_str());
}

namespace {

// The options window's controls.
enum options_control {
    // The values are positions in the window's button list and hold only while the window is built
    // in that order.
    RESOLUTION = 0,
    FULLSCREEN_BOX = 1,
    DETAIL = 2,
    SHAKE_BOX = 3,
    TUTORIAL_BOX = 4,
    VOLUME = 5,
    NAME_FIELD = 7,
};

// Null for no window or an index past its controls, which turns the helpers below into no-ops.
CButton* control(CWindow* menu, int i) {
    if (menu == nullptr || i < 0 || static_cast<std::size_t>(i) >= menu->buttons.size()) return nullptr;
    return menu->buttons[static_cast<std::size_t>(i)];
}

void set_title(CWindow* menu, int i, const std::string& title) {
    if (CButton* b = control(menu, i)) b->title = title;
}

void take_box(CWindow* menu, int i, bool& flag) {
    if (CButton* b = control(menu, i)) {
        if (b->title == " ") flag = false;
        if (b->title == "x") flag = true;
    }
}

}  // namespace

void COptions::to_menu(CWindow* menu) {
    set_title(menu, FULLSCREEN_BOX, fullscreen ? "x" : " ");
    if (gfx_settings == 0) set_title(menu, DETAIL, "LOW");
    if (gfx_settings == 1) set_title(menu, DETAIL, "HIGH");
    set_title(menu, SHAKE_BOX, camera_shake ? "x" : " ");
    set_title(menu, TUTORIAL_BOX, tutorial ? "x" : " ");
    set_title(menu, RESOLUTION, CInput::int2string(width) + "x" + CInput::int2string(height));
    set_title(menu, VOLUME, CInput::int2string(volume));
    global::mixer.set_volume(static_cast<float>(volume) / 10.0f);
    // The fixed sizes stay in their listed order, the desktop last.
    resolutions[resolution_count - 1] = CDisplay::get_native();
}

void COptions::keys_to_menu(CWindow* controls) {
    // Controls 0 to 13 are the key fields, in the order of key_table.
    constexpr int key_fields = 14;
    for (int i = 0; i < key_fields; ++i) set_title(controls, i, CInput::key2string(*key_table[i]));
}

void COptions::from_menu(CWindow* menu) {
    take_box(menu, FULLSCREEN_BOX, fullscreen);
    take_box(menu, SHAKE_BOX, camera_shake);
    take_box(menu, TUTORIAL_BOX, tutorial);
    // The name as "conf" will read it back: without blanks at either end; a
    // blank field keeps the old name.
    if (CButton* b = control(menu, NAME_FIELD)) {
        // The edit has to be over by now, since an edited title also holds the cursor character.
        const std::string& typed = b->title;
        const std::size_t first = typed.find_first_not_of(" \t\r\n");
        // For "  Ace " the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters are
        // taken.
        if (first != std::string::npos) name = typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
    }
    CDisplay::set_fullscreen(fullscreen);
    CDisplay::set_dim(width, height);
    global::mixer.set_volume(static_cast<float>(volume) / 10.0f);
    pass_to_players();
}

// Flight input reads these records, not the options, so a rebound key steers a ship only after
// this call; the scoreboard and chat keys are read from the options directly.
void COptions::pass_to_players() {
    global::CLocalPlayerData& p0 = global::local_pdata[0];
    p0.up = up1;
    p0.down = down1;
    p0.left = left1;
    p0.right = right1;
    p0.primary = primary1;
    p0.secondary = secondary1;
    global::CLocalPlayerData& p1 = global::local_pdata[1];
    p1.up = up2;
    p1.down = down2;
    p1.left = left2;
    p1.right = right2;
    p1.primary = primary2;
    p1.secondary = secondary2;
}
