// Drawing of particles and figures in the world pass. Without a window
// (headless matches, tests, benchmarks) nothing here touches OpenGL.

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace {

// The quad of entries 0 to 3 of `geometry`, each x stretched by `ratio`.
void quad(const quad_corners& geometry, const float tc[4][2], float ratio) {
    // Returning before glBegin leaves no primitive open; entries past the fourth are ignored.
    if (geometry.size() < 4) return;
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(tc[i][0], tc[i][1]);
        // The stretch is applied in the particle's own axes, before the matrix turns it: with
        // ratio 0.5 a corner at (4, 4) is sent as (2, 4). batch_sprite computes the same product
        // and must stay in step.
        glVertex2f(geometry[i].x * ratio, geometry[i].y);
    }
    glEnd();
}

}  // namespace

void CParticle::draw() {
    if (!CDisplay::has_window()) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // A fade changes only the colour sent, never the particle's own.
    CDisplay::set_color(draw_colour(gfx));
    float tc[4][2];
    if (gfx.texture != -1 && sprite_coords(gfx, tc)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gfx.texture));
        quad(gfx.geometry, tc, gfx.ratio);
    }
    CDisplay::reset_texture();
}

void CParticle::display(float z) {
    if (!CDisplay::has_window()) return;
    glPushMatrix();
    // OpenGL applies the later call to the vertices first, so the quad turns about its own origin
    // and then moves. Swapped, it would swing around the world origin.
    glTranslatef(pos.x, pos.y, pos.z + z);
    glRotatef(ang_pos * CDisplay::degrees_per_radian, 0, 0, 1);
    CDisplay::gl::set_blend(gfx.blend);
    draw();
    glPopMatrix();
    CDisplay::gl::alpha_blend();
}

// Figures of fewer than three edges are not drawn at all.
void CFigure::draw() {
    if (!CDisplay::has_window() || !is_solid()) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    CDisplay::set_color(gfx.colour);
    if (gfx.texture != -1) {
        const float whole[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gfx.texture));
        // A textured figure is this one quad, whatever its edge count.
        quad(gfx.geometry, whole, 1.0f);
    } else {
        // One filled triangle per edge, each with its tip at the local origin.
        for (int i = 0; i < edge_count(); ++i) {
            glBegin(GL_POLYGON);
            glVertex2f(0, 0);
            glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
            glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
            glEnd();
        }
    }
    CDisplay::reset_texture();
}

void CFigure::draw_o() {
    if (!CDisplay::has_window() || !is_solid()) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2);
    CDisplay::set_color(gfx.o_colour);
    glBegin(GL_POLYGON);
    // The last edge is left out because GL_POLYGON closes itself: with four edges, entries 0 to 2
    // are sent and the closing side runs from the last b back to the first a.
    for (int i = 0; i + 1 < edge_count(); ++i) {
        glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
        glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
    }
    glEnd();
}

// Sets neither polygon mode nor colour: it relies on the GL_LINE and o_colour that draw_o leaves,
// so it must run after it.
void CFigure::draw_grid() {
    if (!CDisplay::has_window() || !is_solid()) return;
    glLineWidth(1);
    for (int i = 0; i + 1 < edge_count(); ++i) {
        glBegin(GL_POLYGON);
        glVertex2f(0, 0);
        glVertex2f(triangles[i]->a.x, triangles[i]->a.y);
        glVertex2f(triangles[i]->b.x, triangles[i]->b.y);
        glEnd();
    }
}

void CFigure::display() {
    if (!CDisplay::has_window() || !is_solid()) return;
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    glRotatef(ang_pos * CDisplay::degrees_per_radian, 0, 0, 1);
    draw();
    if (gfx.outline) {
        draw_o();
        draw_grid();
    }
    glPopMatrix();
}
