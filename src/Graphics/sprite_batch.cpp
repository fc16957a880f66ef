#include "Graphics/sprite_batch.hpp"

#include <cmath>
#include <vector>

#include "Basic/particle.hpp"
#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

namespace {

struct corner {
    float s, t;
    s_color col;
    float x, y, z;
};

// The queued run: its corners, texture and blend.
std::vector<corner> run;
int run_texture = -1;
int run_blend = ALPHA;

}  // namespace

void sprite_turn(float ang, float* c, float* s) {
    // display() turns by glRotatef(ang * degrees_per_radian); OpenGL takes
    // those degrees back to radians.
    constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;
    const double a = static_cast<double>(ang * degrees_per_radian) * radians_per_degree;
    *c = static_cast<float>(std::cos(a));
    *s = static_cast<float>(std::sin(a));
}

void batch_sprite(const CParticle& p) {
    if (!has_window()) return;
    const graphical& g = p.gfx;
    float tc[4][2];
    if (g.texture == -1 || g.geometry.size() < 4 || !sprite_coords(g, tc)) return;
    // display() sets ADD or ALPHA and leaves any other value at the alpha
    // blend it restores after every particle.
    const int blend = g.blend == ADD ? ADD : ALPHA;
    if (!run.empty() && (g.texture != run_texture || blend != run_blend)) flush_sprites();
    run_texture = g.texture;
    run_blend = blend;
    const s_color col = draw_colour(g);
    float c = 1.0f, s = 0.0f;
    sprite_turn(p.ang_pos, &c, &s);
    for (int i = 0; i < 4; ++i) {
        const float x = g.geometry[i].x * g.ratio, y = g.geometry[i].y;
        run.push_back({tc[i][0], tc[i][1], col, p.pos.x + c * x - s * y, p.pos.y + s * x + c * y, p.pos.z});
    }
}

void flush_sprites() {
    if (run.empty() || !has_window()) {
        run.clear();
        return;
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::set_blend(run_blend);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(run_texture));
    glBegin(GL_QUADS);
    for (const corner& v : run) {
        glColor4f(v.col.r, v.col.g, v.col.b, v.col.a);
        glTexCoord2f(v.s, v.t);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    gl::unbind_texture();
    gl::alpha_blend();
    run.clear();
}

}  // namespace CDisplay
