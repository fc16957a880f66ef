// Colours and the drawing primitives of the renderers and widgets.

#include <cmath>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

namespace {

// Radians to the degrees OpenGL turns by.
float degrees(float ang) { return ang * 360.0f / 6.283f; }

float component(float v) { return v > 1.0f ? v / 255.0f : v; }

struct corners {
    float right, top, left, bottom;
};

// One textured quad about the current origin: (s_right, 1) at the upper
// right, (0, 0) at the lower left.
void textured_quad(const corners& c, float s_right) {
    glBegin(GL_QUADS);
    glTexCoord2f(s_right, 1.0f);
    glVertex2f(c.right, c.top);
    glTexCoord2f(s_right, 0.0f);
    glVertex2f(c.right, c.bottom);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(c.left, c.bottom);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(c.left, c.top);
    glEnd();
}

void begin_textured(float x, float y, float ang, s_color col, int tex, int blend) {
    gl::set_blend(blend);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    if (ang != 0.0f) glRotatef(degrees(ang), 0.0f, 0.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    set_color(col);
}

void end_textured() {
    gl::unbind_texture();
    glPopMatrix();
    gl::alpha_blend();
}

}  // namespace

s_color color(float r, float g, float b, float a) {
    return {component(r), component(g), component(b), component(a)};
}

void set_color(s_color col) {
    if (has_window()) glColor4f(col.r, col.g, col.b, col.a);
}

void draw_box(float x, float y, float w, float h, s_color col) {
    if (!has_window()) return;
    gl::unbind_texture();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    set_color(col);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    glVertex2f(w, h);
    glVertex2f(w, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.0f, h);
    glEnd();
    glPopMatrix();
}

void draw_tex(float x, float y, float w, float h, s_color col, int tex, int blend, float ang) {
    if (!has_window()) return;
    begin_textured(x, y, ang, col, tex, blend);
    textured_quad({w / 2, h / 2, -w / 2, -h / 2}, 1.0f);
    end_textured();
}

void draw_pixels(float x, float y, float w, float h, s_color col, int tex, int blend, float ang) {
    if (!has_window()) return;
    // Whole pixels keep the linear filter from blurring interface images.
    begin_textured(std::trunc(x), std::trunc(y), ang, col, tex, blend);
    textured_quad({std::trunc(w / 2), std::trunc(h / 2), std::trunc(-w / 2), std::trunc(-h / 2)}, 1.0f);
    end_textured();
}

void draw_bar(float x, float y, float w, float h, s_color col, int tex, float fill, int blend) {
    if (!has_window()) return;
    const float f = fill < 1.0f ? fill : 1.0f;
    const float filled = -w / 2 + w * f;
    begin_textured(x, y, 0.0f, col, tex, blend);
    textured_quad({std::trunc(filled), std::trunc(h / 2), std::trunc(-w / 2), std::trunc(-h / 2)}, f);
    end_textured();
}

}  // namespace CDisplay
