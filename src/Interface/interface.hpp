#pragma once
// Menu widgets (windows, buttons, text fields, the message log, free
// interface elements) and the input helpers: mouse and Alt state, key names,
// directory listing, number conversion and a text-file helper.

#include <SDL_keysym.h>

#include <deque>
#include <istream>
#include <string>
#include <vector>

#include "Graphics/draw_types.hpp"

namespace CInput {

// Kind of a button (CButton::type).
enum button_type { NORMAL = 0, RANGE = 1, CHECKBOX = 2, INPUT = 3 };
// Argument of CWindow::check.
enum mouse_input { MOVE = 0, CLICK = 1 };

// Mouse position in window pixels, origin bottom-left, y up.
void set_mouse(int x, int y);
int mousex();
int mousey();
// Whether the mouse is in use (cursor shown, hover and click tests apply).
void enable_mouse();
void disable_mouse();
bool mouse_on();
// Whether an Alt key is held.
void alt_press();
void alt_release();
bool alt_state();

// SDL's name of a key ("unknown key" for a code outside SDL's range).
std::string key2string(SDLKey key);
// Lists the entries of `dir` whose names end with `ext`, without it, in the
// order the directory yields them. -1 (and an empty list) when it cannot be
// opened, else 0.
int getdir(std::string dir, std::vector<std::string>& files, std::string ext);
// The decimal integer at the start of `s` (white space and a sign allowed);
// 0 when there is none, clamped to the int range.
int string2int(std::string s);
std::string int2string(int number);
// Reads on, white space skipped, until `c` has been read or the stream fails.
void skip_to(std::istream& stream, char c);

}  // namespace CInput

class CWindow;

// One look of a window or of its buttons in one state.
struct window_graphics {
    s_color colour{};     // fill, and tint of the texture
    s_color o_colour{};   // outline
    s_color f_colour{};   // title
    int texture = -1;     // background texture, -1 for a flat fill
    int range = -1;       // arrow texture of range buttons, -1 for text arrows
    int range_w = 0;
    int range_h = 0;
    std::string font;     // font key of the title
    float font_size = 0.0f;
    bool outline = false;
    bool shadow = false;  // text shadow (message log lines)
};

// One control of a window: plain button, check box, text field or selector.
class CButton {
public:
    CButton(float x, float y, float w, float h, std::string title, CWindow* parent, int id);

    float x, y;
    float h, w;
    int id;
    std::string title;
    bool active = false;
    CWindow* parent;
    int type = CInput::NORMAL;
    int justify = 1;
    unsigned int cursor_pos = 0;
    int texture = -1;
    int pressable = 0;
    bool disabled = false;
    // The title holds the cursor character at cursor_pos: set by enable_edit,
    // cleared by disable_edit and by Return or Escape.
    bool editing = false;

    // 0 over the left half, 1 over the right half (middle included), -1 outside.
    int check_side();
    // One key of line editing while the field holds the keyboard focus.
    int handle_input(int key, unsigned short unicode);
    // Take and give up the keyboard focus as a text field.
    void enable_edit();
    void disable_edit();
    // Removes the cursor character while the field is edited; ends the edit.
    void strip_cursor();
    // Draws the button in look 0 (normal), 1 (hover) or 2 (active).
    void draw(int mode);
    void draw_range(int mode);
};

// A menu window with its looks and buttons. It owns its buttons.
class CWindow {
public:
    CWindow(float x, float y, float w, float h, std::string title);
    CWindow();
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Windows alive at the moment (the chat log among them): a rebuild of the
    // menus must leave this where it was.
    static int live_count() { return live; }

    float x = 0.0f, y = 0.0f;
    float h = 0.0f, w = 0.0f;
    std::string title;
    std::vector<CButton*> buttons;
    window_graphics normal;
    window_graphics hover;
    window_graphics window;
    window_graphics active;
    int hover_button = 0;

    void set_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size, bool out,
                 s_color o_col, bool shadow);
    void normal_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size, bool out,
                    s_color o_col, bool shadow);
    void hover_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size, bool out,
                   s_color o_col, bool shadow);
    void active_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size, bool out,
                    s_color o_col, bool shadow);
    void range_gfx(int nr, int nw, int nh, int hr, int hw, int hh);

    void add_button(float x, float y, float w, float h, std::string title, int tex, int press);
    void add_range(float x, float y, float w, float h, std::string title, int tex, int press);
    void add_input(float x, float y, float w, float h, std::string title, int tex, int press);
    int button_num();

    // Mouse hit test (MOVE or CLICK): the first enabled button under the mouse.
    int check(int type);
    void draw();

protected:
    // Draws the buttons: active ones in look 2, the hovered one in 1, others in 0.
    void draw_buttons();

private:
    static inline int live = 0;  // main thread only
    void append(float x, float y, float w, float h, std::string title, int tex, int press, int type);
};

// The button that receives keyboard input, or nullptr.
class CActive {
public:
    CActive() = delete;
    static CButton* ptr;
    static CButton* read() { return ptr; }
    static void write(CButton* b) { ptr = b; }
};

// One line of the message log.
class CMessage {
public:
    CMessage(std::string m, int t) : msg(std::move(m)), timer(t) {}
    std::string msg;
    int timer;
};

// The message log: the newest lines, each fading out on its own.
class CLog : public CWindow {
public:
    // Lines the log keeps.
    static constexpr std::size_t kept_lines = 10;

    CLog(float x, float y, float w, float h, std::string title, int max, int max_fadeout, int spacing);

    std::deque<CMessage> messages;  // newest first
    int max;
    int fadeout = 0;
    int max_fadeout;
    int spacing;
    bool activated = false;
    // The widest a line is drawn, in pixels: a wider one is drawn smaller.
    // 0: no limit.
    float line_room = 0;
    // The most lines drawn while no line is typed, the newest first: fewer
    // where the log's room is needed by what stands over it.
    std::size_t line_limit = kept_lines;

    void add(std::string s);
    void update();
    void draw();

    // Opacity factor of line i (its own remaining fraction times those of
    // all newer lines) while the log is not activated.
    float line_fade(std::size_t i) const;
    // Opacity factor of the background and outline.
    float background_fade() const;
};

// A free textured rectangle outside any window (the menus' scrolling strips).
class CInterfaceElem {
public:
    CInterfaceElem() = default;
    CInterfaceElem(float x, float y, float w, float h);

    float x = 0.0f, y = 0.0f;
    float h = 0.0f, w = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int texture = 0;
    int animation = 0;
    int frames_h = 0;
    int frames_v = 0;
    int anim_speed = 0;
    int blend = 0;
    int counter = 0;

    void set_gfx(int tex, int b);
    void set_anim(int rows, int cols, int speed);
    void display();
};
