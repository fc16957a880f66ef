// Drawing of windows, buttons, the message log and free interface elements.

#include <algorithm>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Interface/interface.hpp"

namespace {

using CDisplay::gl::unbind_texture;

// The rectangle (0, 0)..(w, h) in `col`, textured when `tex` is not -1.
void fill_rect(float w, float h, s_color col, int tex) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(col.r, col.g, col.b, col.a);
    if (tex != -1)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    else
        unbind_texture();
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    glVertex3f(w, h, 0);
    glTexCoord2f(1, 0);
    glVertex3f(w, 0, 0);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, h, 0);
    glEnd();
    unbind_texture();
}

// The outline of (0, 0)..(w, h), two pixels wide.
void outline_rect(float w, float h, s_color col) {
    unbind_texture();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2.0f);
    glColor4f(col.r, col.g, col.b, col.a);
    glBegin(GL_QUADS);
    glVertex3f(w, h, 0);
    glVertex3f(w, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, h, 0);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

s_color with_alpha(s_color c, float factor) {
    c.a *= factor;
    return c;
}

}  // namespace

// ---------------------------------------------------------------- CWindow

void CWindow::draw() {
    if (!CDisplay::has_window()) return;
    unbind_texture();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    fill_rect(w, h, window.colour, window.texture);
    if (window.outline) outline_rect(w, h, window.o_colour);
    CDisplay::write_ttf(10, h - 10, title, window.font, 0, window.f_colour, false, 1.0f);
    unbind_texture();
    draw_buttons();
    unbind_texture();
    glPopMatrix();
}

void CWindow::draw_buttons() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        CButton* b = buttons[i];
        if (b->active)
            b->draw(2);
        else if (static_cast<int>(i) == hover_button)
            b->draw(1);
        else
            b->draw(0);
    }
}

// ---------------------------------------------------------------- CButton

namespace {

// Whether a button shows a picture with a frame: its own texture or its
// look's, unless that is the blank "empty" picture.
bool framed(const CButton& b, const window_graphics& look) {
    const int tex = b.texture != -1 ? b.texture : look.texture;
    if (tex == -1) return false;
    const auto empty = CDisplay::textures.find("empty");
    return empty == CDisplay::textures.end() || static_cast<int>(empty->second) != tex;
}

// The title of button b laid into the button. It stays clear of the edges
// (and of a selector's arrows): beside the arrows, 10 pixels in from the side
// it is justified to, 8 pixels in from an edge it is centred between, and
// inside the frame of a framed button, whose corners are cut.
void draw_title(const CButton& b, const window_graphics& look) {
    const bool frame = framed(b, look);
    float side = frame ? (b.w >= 100 ? 12.0f : 4.0f) : 8.0f;
    const float rim = frame ? 6.0f : 1.0f;
    if (b.type == CInput::RANGE && b.parent) {
        const window_graphics& n = b.parent->normal;
        const float arrow = n.range != -1 ? static_cast<float>(std::max(n.range_w, b.parent->hover.range_w))
                                          : static_cast<float>(CDisplay::line_width(" <", look.font));
        side = arrow + 4.0f;
    }
    float left = b.justify == 0 ? std::max(side, 10.0f) : side;
    float right = b.w - (b.justify == 2 ? std::max(side, 10.0f) : side);
    if (b.justify == 1) {
        // Centred on the control's middle, as wide as the nearer side allows.
        const float mid = static_cast<float>(static_cast<int>(b.w / 2));
        const float half = std::min(mid - left, right - mid);
        left = mid - half;
        right = mid + half;
    }
    CDisplay::s_fit fit;
    fit.mode = b.justify;
    fit.keep_end = b.editing;
    CDisplay::write_boxed(CDisplay::s_box{left, rim, right - left, b.h - 2 * rim}, b.title, look.font, fit,
                          look.f_colour, false);
}

}  // namespace

void CButton::draw(int mode) {
    if (disabled || !parent || !CDisplay::has_window()) return;
    const window_graphics& look = mode == 1 ? parent->hover : mode == 2 ? parent->active : parent->normal;
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    if (mode == 2) glTranslatef(0.0f, static_cast<float>(pressable), 0.0f);
    if (texture != -1)
        fill_rect(w, h, s_color::white, texture);
    else
        fill_rect(w, h, look.colour, look.texture);
    if (look.outline) outline_rect(w, h, look.o_colour);

    CDisplay::observe_box(this, 0, 0, w, h);
    draw_title(*this, look);
    CDisplay::observe_box(nullptr, 0, 0, 0, 0);
    if (type == CInput::RANGE) draw_range(mode);
    unbind_texture();
    glPopMatrix();
}

void CButton::draw_range(int mode) {
    if (!parent || mode == 2 || !CDisplay::has_window()) return;
    const window_graphics& normal = parent->normal;
    const window_graphics& hover = parent->hover;
    auto arrows = [&](const window_graphics& left, const window_graphics& right) {
        CDisplay::draw_tex(static_cast<float>(left.range_w / 2), h / 2, static_cast<float>(left.range_w),
                           static_cast<float>(left.range_h), s_color::white, left.range, ALPHA, half_turn);
        CDisplay::draw_tex(w - static_cast<float>(right.range_w / 2), h / 2, static_cast<float>(right.range_w),
                           static_cast<float>(right.range_h), s_color::white, right.range, ALPHA, 0.0f);
    };
    auto text_arrows = [&](const window_graphics& look) {
        CDisplay::write_ttf(0, h / 2, " <", look.font, 0, look.f_colour, false, 1.0f);
        CDisplay::write_ttf(w, h / 2, "> ", look.font, 2, look.f_colour, false, 1.0f);
    };
    if (mode == 0) {
        if (normal.range == -1)
            text_arrows(normal);
        else
            arrows(normal, normal);
        return;
    }
    if (hover.range == -1) {
        text_arrows(hover);
    } else if (!CInput::mouse_on()) {
        arrows(hover, hover);
    } else {
        switch (check_side()) {
        case 0:
            arrows(hover, normal);
            break;
        case 1:
            arrows(normal, hover);
            break;
        default:
            arrows(normal, normal);
            break;
        }
    }
}

// ---------------------------------------------------------------- CLog

void CLog::draw() {
    if (!CDisplay::has_window()) return;
    unbind_texture();
    glPushMatrix();
    // While a line is typed the log moves up so that its input field, which
    // lies below it, takes the place of the log's bottom edge.
    const bool lifted = activated && !buttons.empty() && buttons[0]->y < 0;
    glTranslatef(x, lifted ? y - buttons[0]->y : y, 0.0f);

    const float fade = background_fade();
    fill_rect(w, h, activated ? active.colour : with_alpha(window.colour, fade), window.texture);
    if (activated ? active.outline : window.outline)
        outline_rect(w, h, activated ? active.o_colour : with_alpha(window.o_colour, fade));

    const s_color c = CDisplay::color(window.f_colour.r, window.f_colour.g, window.f_colour.b, window.f_colour.a);
    for (std::size_t i = 0; i < messages.size() && (activated || i < line_limit); ++i) {
        const float a = activated ? 1.0f : c.a * line_fade(i);
        if (a <= 0.0f) continue;  // faded out: nothing to see
        const float line_x = static_cast<float>(spacing / 2);
        const float line_y = static_cast<float>((2 * spacing) / 3 + spacing * static_cast<int>(i));
        // A line wider than its room is drawn smaller from its left end.
        float scale = 1.0f;
        if (line_room > 0) {
            const int wide = CDisplay::coded_width(messages[i].msg, window.font);
            if (static_cast<float>(wide) > line_room) scale = line_room / static_cast<float>(wide);
        }
        glPushMatrix();
        glTranslatef(line_x, line_y, 0.0f);
        glScalef(scale, scale, 1.0f);
        glTranslatef(-line_x, -line_y, 0.0f);
        CDisplay::write_coded(line_x, line_y, messages[i].msg, window.font, 0, s_color{c.r, c.g, c.b, a},
                              window.shadow, 1.0f);
        glPopMatrix();
    }
    if (activated) draw_buttons();
    unbind_texture();
    glPopMatrix();
}

// ---------------------------------------------------------------- CInterfaceElem

void CInterfaceElem::display() {
    if (!CDisplay::has_window()) return;
    CDisplay::gl::set_blend(blend);  // left in force for what follows
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    if (texture != -1) {
        // The whole texture, or one frame of a sheet of frames_h x frames_v
        // frames (top row first), anim_speed steps per frame.
        float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
        if (animation == 1 && frames_h > 0 && frames_v > 0) {
            const int frames = frames_h * frames_v;
            const int frame = ((anim_speed > 0 ? counter / anim_speed : 0) % frames + frames) % frames;
            const int col = frame % frames_h, row = frame / frames_h;
            s0 = static_cast<float>(col) / frames_h;
            s1 = static_cast<float>(col + 1) / frames_h;
            t0 = 1.0f - static_cast<float>(row + 1) / frames_v;
            t1 = 1.0f - static_cast<float>(row) / frames_v;
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBegin(GL_QUADS);
        glTexCoord2f(s1, t1);
        glVertex3f(x + w, y + h, 0);
        glTexCoord2f(s1, t0);
        glVertex3f(x + w, y, 0);
        glTexCoord2f(s0, t0);
        glVertex3f(x, y, 0);
        glTexCoord2f(s0, t1);
        glVertex3f(x, y + h, 0);
        glEnd();
    }
    unbind_texture();
}
