// Drawing of particles and figures in the world pass.

#include <GL/gl.h>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"

namespace {

constexpr GLuint no_texture = 0xFFFFFFFFu;
constexpr float degrees_per_radian = 360.0f / 6.283f;

void colour(const s_color& c) { glColor4f(c.r, c.g, c.b, c.a); }

void blend(int mode) {
    if (mode == ALPHA)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == ADD)
        glBlendFunc(GL_ONE, GL_ONE);
}

// The quad of entries 0 to 3 of `geometry`, each x stretched by `ratio`.
void quad(const std::vector<CVector>& geometry, const float tc[4][2], float ratio) {
    if (geometry.size() < 4) return;
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(tc[i][0], tc[i][1]);
        glVertex2f(geometry[i].x * ratio, geometry[i].y);
    }
    glEnd();
}

}  // namespace

void CParticle::draw() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    colour(draw_colour(gfx));
    float tc[4][2];
    if (gfx.texture != -1 && sprite_coords(gfx, tc)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gfx.texture));
        quad(gfx.geometry, tc, gfx.ratio);
    }
    glBindTexture(GL_TEXTURE_2D, no_texture);
}

void CParticle::display(float z) {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z + z);
    glRotatef(ang_pos * degrees_per_radian, 0, 0, 1);
    blend(gfx.blend);
    draw();
    glPopMatrix();
    blend(ALPHA);
}

void CFigure::draw() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    colour(gfx.colour);
    if (gfx.texture != -1) {
        const float whole[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gfx.texture));
        quad(gfx.geometry, whole, 1.0f);
    } else if (is_solid()) {
        for (int i = 0; i < edge_count(); ++i) {
            glBegin(GL_POLYGON);
            glVertex2f(0, 0);
            glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
            glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
            glEnd();
        }
    }
    glBindTexture(GL_TEXTURE_2D, no_texture);
}

void CFigure::draw_o() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2);
    colour(gfx.o_colour);
    if (!is_solid()) return;
    glBegin(GL_POLYGON);
    for (int i = 0; i + 1 < edge_count(); ++i) {
        glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
        glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
    }
    glEnd();
}

void CFigure::draw_grid() {
    glLineWidth(1);
    if (!is_solid()) return;
    for (int i = 0; i + 1 < edge_count(); ++i) {
        glBegin(GL_POLYGON);
        glVertex2f(0, 0);
        glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
        glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
        glEnd();
    }
}

void CFigure::display() {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    glRotatef(ang_pos * degrees_per_radian, 0, 0, 1);
    draw();
    if (gfx.outline) {
        draw_o();
        draw_grid();
    }
    glPopMatrix();
}
