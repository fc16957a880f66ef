// Windows and buttons: construction, looks, mouse hit tests, keyboard focus
// and line editing. Drawing is in Graphics/widget_drawing.cpp.

#include <SDL.h>

#include "Interface/interface.hpp"

// The one button that holds the keyboard focus, or null. This pointer does not own the button; its
// window does.
CButton* CActive::ptr = nullptr;

namespace {

// A text field holds at most this many characters besides the cursor.
constexpr std::size_t max_field_chars = 39;
// The cursor sits inside the edited title as a real character at cursor_pos, so a title read
// during an edit includes it.
constexpr char cursor_char = '|';

// Character translation is needed only for typing, so it goes off with the focus. The button's own
// flags are left to the caller.
void release_focus() {
    CActive::ptr = nullptr;
    SDL_EnableUNICODE(0);
}

}  // namespace

// ---------------------------------------------------------------- CWindow

CWindow::CWindow(float ax, float ay, float aw, float ah, std::string atitle)
    : x(ax), y(ay), h(ah), w(aw), title(std::move(atitle)) {
    ++live;
}

CWindow::CWindow() { ++live; }

CWindow::~CWindow() {
    --live;
    // The window owns its buttons. The focus is released before the delete, because key handling
    // would otherwise go on using the freed button.
    for (CButton* b : buttons) {
        if (CActive::ptr == b) release_focus();
        delete b;
    }
}

namespace {
// The range fields are left alone, so range_gfx may come before or after.
void set_look(window_graphics& look, int tex, s_color col, std::string font, s_color f_col,
              float f_size, bool out, s_color o_col, bool shadow) {
    look.texture = tex;
    look.colour = col;
    look.font = std::move(font);
    look.f_colour = f_col;
    look.font_size = f_size;
    look.outline = out;
    look.o_colour = o_col;
    look.shadow = shadow;
}
}  // namespace

void CWindow::set_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size, bool out,
                      s_color o_col, bool shadow) {
    set_look(window, tex, col, std::move(font), f_col, f_size, out, o_col, shadow);
}
void CWindow::normal_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size,
                         bool out, s_color o_col, bool shadow) {
    set_look(normal, tex, col, std::move(font), f_col, f_size, out, o_col, shadow);
}
void CWindow::hover_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size,
                        bool out, s_color o_col, bool shadow) {
    set_look(hover, tex, col, std::move(font), f_col, f_size, out, o_col, shadow);
}
void CWindow::active_gfx(int tex, s_color col, std::string font, s_color f_col, float f_size,
                         bool out, s_color o_col, bool shadow) {
    set_look(active, tex, col, std::move(font), f_col, f_size, out, o_col, shadow);
}

void CWindow::range_gfx(int nr, int nw, int nh, int hr, int hw, int hh) {
    normal.range = nr;
    normal.range_w = nw;
    normal.range_h = nh;
    hover.range = hr;
    hover.range_w = hw;
    hover.range_h = hh;
}

// The id is the button's index in the list, taken before the push. Coordinates are relative to the
// window; check adds the window's position.
void CWindow::append(float bx, float by, float bw, float bh, std::string btitle, int tex, int press,
                     int type) {
    auto* b = new CButton(bx, by, bw, bh, std::move(btitle), this, static_cast<int>(buttons.size()));
    b->texture = tex;
    b->pressable = press;
    b->type = type;
    buttons.push_back(b);
}

void CWindow::add_button(float bx, float by, float bw, float bh, std::string btitle, int tex, int press) {
    append(bx, by, bw, bh, std::move(btitle), tex, press, CInput::NORMAL);
}
void CWindow::add_range(float bx, float by, float bw, float bh, std::string btitle, int tex, int press) {
    append(bx, by, bw, bh, std::move(btitle), tex, press, CInput::RANGE);
}
void CWindow::add_input(float bx, float by, float bw, float bh, std::string btitle, int tex, int press) {
    append(bx, by, bw, bh, std::move(btitle), tex, press, CInput::INPUT);
}

int CWindow::button_num() { return static_cast<int>(buttons.size()); }

// Finds the enabled control under the mouse, edges included; where two overlap, the one added
// first wins. A hit is also stored in hover_button. A button at x 20, 50 wide, in a window at x
// 100 is hit from 120 to 170.
int CWindow::check(int type) {
    if (!CInput::mouse_on()) return hover_button;
    const float mx = static_cast<float>(CInput::mousex());
    const float my = static_cast<float>(CInput::mousey());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const CButton* b = buttons[i];
        if (b->disabled) continue;
        const float bx = b->x + x;
        const float by = b->y + y;
        if (bx <= mx && mx <= bx + b->w && by <= my && my <= by + b->h) {
            hover_button = static_cast<int>(i);
            return hover_button;
        }
    }
    // A click beside the controls has to press nothing, so it gives -1; a mere move keeps the last
    // hovered control, which the keyboard also steers.
    return type == CInput::CLICK ? -1 : hover_button;
}

// ---------------------------------------------------------------- CButton

CButton::CButton(float ax, float ay, float aw, float ah, std::string atitle, CWindow* aparent, int aid)
    : x(ax), y(ay), h(ah), w(aw), id(aid), title(std::move(atitle)), parent(aparent) {}

// Gives 0 for the left half, 1 for the right half and -1 outside. The exact middle counts as
// right: a button from 100 to 140 gives 1 at 120.
int CButton::check_side() {
    const float bx = x + (parent ? parent->x : 0.0f);
    const float by = y + (parent ? parent->y : 0.0f);
    const float mx = static_cast<float>(CInput::mousex());
    const float my = static_cast<float>(CInput::mousey());
    if (my < by || my > by + h) return -1;
    if (bx + w / 2 <= mx && mx <= bx + w) return 1;
    if (bx <= mx && mx <= bx + w / 2) return 0;
    return -1;
}

void CButton::enable_edit() {
    // A second call would append another cursor.
    if (CActive::ptr == this) return;
    if (CActive::ptr) CActive::ptr->active = false;
    CActive::ptr = this;
    active = true;
    editing = true;
    // The old length is the cursor's index: "Ace" becomes "Ace|" with cursor_pos 3.
    cursor_pos = static_cast<unsigned int>(title.size());
    title += cursor_char;
    SDL_EnableUNICODE(1);
}

// Return and Escape in handle_input drop the focus but leave character translation on; the null
// case here then turns it off.
void CButton::disable_edit() {
    strip_cursor();
    active = false;
    // Another field that holds the focus keeps it.
    if (CActive::ptr == this || CActive::ptr == nullptr) release_focus();
}

void CButton::strip_cursor() {
    // Only a field being edited holds a cursor; any other "|" was typed.
    if (editing && cursor_pos < title.size() && title[cursor_pos] == cursor_char) title.erase(cursor_pos, 1);
    editing = false;
}

int CButton::handle_input(int key, unsigned short unicode) {
    // The menus may rewrite the title while it is edited: keep the cursor inside it.
    if (cursor_pos >= title.size()) cursor_pos = title.empty() ? 0 : static_cast<unsigned int>(title.size() - 1);
    const std::size_t len = title.size();  // cursor included

    switch (key) {
    case SDLK_BACKSPACE:
        // A length of 1 is the cursor alone. "Ac|e" becomes "A|e" and cursor_pos goes from 2 to 1.
        if (len > 1 && cursor_pos > 0) {
            title.erase(cursor_pos - 1, 1);
            --cursor_pos;
        }
        return 0;
    case SDLK_DELETE:
        if (len > 1 && cursor_pos + 1 < len) title.erase(cursor_pos + 1, 1);
        return 0;
    case SDLK_RETURN:
    case SDLK_ESCAPE:
        // chat_send reads the title right after this, so the cursor has to be out by then.
        strip_cursor();
        if (CActive::ptr) CActive::ptr->active = false;
        CActive::ptr = nullptr;
        return 0;
    case SDLK_LEFT:
        if (cursor_pos > 0) {
            // Swapping moves the cursor past its neighbour: "Ac|e" becomes "A|ce".
            std::swap(title[cursor_pos - 1], title[cursor_pos]);
            --cursor_pos;
            return 0;
        }
        break;
    case SDLK_RIGHT:
        if (cursor_pos + 1 < len) {
            std::swap(title[cursor_pos], title[cursor_pos + 1]);
            ++cursor_pos;
            return 0;
        }
        break;
    default:
        break;
    }
    // Printable ASCII only: names and chat lines go to the peers.
    if (unicode >= 32 && unicode <= 126 && len <= max_field_chars) {
        // len counts the cursor, so the last character goes in at len 39, making 39 characters
        // plus the cursor.
        title.insert(cursor_pos, 1, static_cast<char>(unicode));
        ++cursor_pos;
    }
    return 0;
}
