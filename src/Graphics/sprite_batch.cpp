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

// The turn display() applies: ang_pos taken to degrees with the same factor.
constexpr float degrees_per_radian = 360.0f / 6.283f;
constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

// Sprites this large (in square world units, some ten thousand pixels on
// screen) are worth sending as the cells their texture can show.
constexpr float carve_area = 100.0f;

// Queues only the cells of the quad that can change the picture; false
// when the sprite is to be queued whole.
bool queue_carved(const CParticle& p, const float tc[4][2], int blend, s_color col, float c, float s) {
    const graphical& g = p.gfx;
    const CVector* k = g.geometry.data();
    // An upright rectangle before its turn, with the sheet frame laid on it
    // the usual way round.
    if (k[0].x != k[1].x || k[2].x != k[3].x || k[0].y != k[3].y || k[1].y != k[2].y) return false;
    if (tc[1][0] != tc[0][0] || tc[3][0] != tc[2][0] || tc[1][1] != tc[2][1] || tc[3][1] != tc[0][1]) return false;
    const float left = k[2].x * g.ratio, right = k[1].x * g.ratio, bottom = k[2].y, top = k[3].y;
    if (std::fabs((right - left) * (top - bottom)) < carve_area) return false;
    static std::vector<cell_run> runs;
    int columns = 0, rows = 0;
    if (!visible_runs(g.texture, blend, tc[2][0], tc[0][0], tc[2][1], tc[0][1], runs, &columns, &rows)) return false;
    const auto lerp = [](float a, float b, int i, int n) {
        return i == n ? b : a + (b - a) * static_cast<float>(i) / static_cast<float>(n);
    };
    const auto corner_at = [&](int u, int v) {
        const float x = lerp(left, right, u, columns), y = lerp(bottom, top, v, rows);
        return corner{lerp(tc[2][0], tc[0][0], u, columns), lerp(tc[2][1], tc[0][1], v, rows), col,
                      p.pos.x + c * x - s * y, p.pos.y + s * x + c * y, p.pos.z};
    };
    for (const cell_run& r : runs) {
        run.push_back(corner_at(r.u1, r.v1));
        run.push_back(corner_at(r.u1, r.v0));
        run.push_back(corner_at(r.u0, r.v0));
        run.push_back(corner_at(r.u0, r.v1));
    }
    return true;
}

}  // namespace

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
    const double a = static_cast<double>(p.ang_pos * degrees_per_radian) * radians_per_degree;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    if (queue_carved(p, tc, blend, col, c, s)) return;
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
