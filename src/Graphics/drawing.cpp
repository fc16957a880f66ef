// Colours and the drawing primitives of the renderers and widgets.

#include <cmath>
#include <vector>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

namespace {

// Radians to the degrees OpenGL turns by.
float degrees(float ang) { return ang * 360.0f / drawn_turn; }

struct corners {
    float right, top, left, bottom;
};

// One textured quad about the current origin: (s_right, 1) at the upper
// right, (0, 0) at the lower left. Where the texture's shape shows whole
// cells that cannot change the picture under `blend`, only the rest is sent.
void textured_quad(const corners& c, float s_right, int tex, int blend) {
    static std::vector<cell_run> runs;
    int columns = 0, rows = 0;
    glBegin(GL_QUADS);
    if (!visible_runs(tex, blend, 0.0f, s_right, 0.0f, 1.0f, runs, &columns, &rows)) {
        glTexCoord2f(s_right, 1.0f);
        glVertex2f(c.right, c.top);
        glTexCoord2f(s_right, 0.0f);
        glVertex2f(c.right, c.bottom);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(c.left, c.bottom);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(c.left, c.top);
    }
    // Grid lines are computed the same way for every run, so neighbouring
    // runs meet without a gap or an overlap.
    const auto at = [](float a, float b, int i, int n) {
        return i == n ? b : a + (b - a) * static_cast<float>(i) / static_cast<float>(n);
    };
    for (const cell_run& r : runs) {
        const float x0 = at(c.left, c.right, r.u0, columns), x1 = at(c.left, c.right, r.u1, columns);
        const float y0 = at(c.bottom, c.top, r.v0, rows), y1 = at(c.bottom, c.top, r.v1, rows);
        const float s0 = at(0.0f, s_right, r.u0, columns), s1 = at(0.0f, s_right, r.u1, columns);
        const float t0 = at(0.0f, 1.0f, r.v0, rows), t1 = at(0.0f, 1.0f, r.v1, rows);
        glTexCoord2f(s1, t1);
        glVertex2f(x1, y1);
        glTexCoord2f(s1, t0);
        glVertex2f(x1, y0);
        glTexCoord2f(s0, t0);
        glVertex2f(x0, y0);
        glTexCoord2f(s0, t1);
        glVertex2f(x0, y1);
    }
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

void set_color(s_color col) {
    if (has_window()) glColor4f(col.r, col.g, col.b, col.a);
}

void fill_view(unsigned int view, s_color col) {
    if (!has_window() || view >= views.size()) return;
    const s_view& v = views[view];
    if (v.w <= 0 || v.h <= 0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x, v.y, v.w, v.h);
    glClearColor(col.r, col.g, col.b, col.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bg_col.r, bg_col.g, bg_col.b, bg_col.a);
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
    textured_quad({w / 2, h / 2, -w / 2, -h / 2}, 1.0f, tex, blend);
    end_textured();
}

void draw_pixels(float x, float y, float w, float h, s_color col, int tex, int blend, float ang) {
    if (!has_window()) return;
    // Whole pixels keep the linear filter from blurring interface images.
    begin_textured(std::trunc(x), std::trunc(y), ang, col, tex, blend);
    textured_quad({std::trunc(w / 2), std::trunc(h / 2), std::trunc(-w / 2), std::trunc(-h / 2)}, 1.0f, tex, blend);
    end_textured();
}

void draw_bar(float x, float y, float w, float h, s_color col, int tex, float fill, int blend) {
    if (!has_window()) return;
    const float f = fill < 1.0f ? fill : 1.0f;
    const float filled = -w / 2 + w * f;
    begin_textured(x, y, 0.0f, col, tex, blend);
    textured_quad({std::trunc(filled), std::trunc(h / 2), std::trunc(-w / 2), std::trunc(-h / 2)}, f, tex, blend);
    end_textured();
}

}  // namespace CDisplay
