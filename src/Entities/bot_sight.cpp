// What a bot sees and foresees: sight lines past ships and solids, and a
// simple model of a ship's controls flown ahead on the live figure and undone.
#include <cmath>

#include "Entities/bot.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

namespace {

// The four kinematic values a prediction changes, put back afterwards.
class SavedMotion {
public:
    explicit SavedMotion(CFigure* f)
        : fig(f), pos(f->pos), vel(f->vel), ang(f->get_ang_pos()), spin(f->get_ang_vel()) {}
    void restore() const {
        fig->pos = pos;
        fig->vel = vel;
        fig->set_ang_pos(ang);
        fig->set_ang_vel(spin);
        fig->triangles_future_compute();
    }

private:
    CFigure* fig;
    CVector pos, vel;
    float ang, spin;
};

// One step of the simple control model: fixed turning couples, thrust while
// the handbrake is off, speed capped at 0.6, then the ordinary integration.
void model_step(CPlayer* s) {
    const float h = s->get_ang_pos();
    s->set_ang_vel(s->get_ang_vel() * 0.95f);
    const CVector nose = CVector(0.0f, 1.5f).rotate(h);
    const CVector tail = CVector(0.0f, -1.5f).rotate(h);
    if (s->left) {
        s->apply_force(nose, CVector(-0.25f, 0.0f).rotate(h));
        s->apply_force(tail, CVector(0.25f, 0.0f).rotate(h));
    }
    if (s->right) {
        s->apply_force(nose, CVector(0.25f, 0.0f).rotate(h));
        s->apply_force(tail, CVector(-0.25f, 0.0f).rotate(h));
    }
    if (!s->handbrake) {
        s->apply_force(tail, CVector(0.0f, 0.5f).rotate(h));
        s->vel = s->vel * 0.995f;
    }
    if (s->vel.len() > 0.6f) s->vel = s->vel.norm() * 0.6f;
    s->update(1.0f);
}

float planar_distance(CVector a, CVector b) { return CVector(a.x - b.x, a.y - b.y).len(); }

}  // namespace

bool CBot::los_clear(CVector target) {
    const CVector from(pos.x, pos.y);
    const CVector to(target.x, target.y);
    const CVector n = (to - from).norm();
    // The line through the bot along n. Distances from it come from the
    // cross product.
    const CPhysics::CLine line = CPhysics::line_along(from, n);
    CVector closest = to;
    float best = (to - from).len();
    for (CFigure* f : figures) {
        const CVector fp(f->pos.x, f->pos.y);
        const float d = std::fabs(n.x * (fp.y - from.y) - n.y * (fp.x - from.x));
        if (f->type == global::PLAYER && f != this) {
            // Ships block on either side of the bot, wrecks too.
            if (d < 3.0f && (from - fp).len() < best) {
                closest = fp;
                best = (from - fp).len();
            }
        } else if (f->type == global::MAP && d < f->props.radius) {
            const CVector p = CPhysics::line_figure_intersect(f, line.a, line.b, line.c, from);
            if (p.x == 0.0f && p.y == 0.0f) continue;
            const CVector q(p.x, p.y);
            const bool ahead = ((from - q).norm() - n).len() >= 1.0f;
            if ((from - q).len() < best && ahead) {
                closest = q;
                best = (from - q).len();
            }
        }
    }
    return closest == to;
}

CVector CBot::pos_pred(CPlayer* player, int ticks) {
    if (ticks <= 0) return player->pos;
    const SavedMotion saved(player);
    for (int i = 0; i < ticks; ++i) model_step(player);
    const CVector result = player->pos;
    saved.restore();
    return result;
}

bool CBot::mine_danger(int ticks) {
    const CParticle* mine = nullptr;
    float best = 20.0f;
    for (const CParticle* p : particles) {
        if (p->type != global::MINE) continue;
        const float d = planar_distance(p->pos, pos);
        if (d < best) {
            best = d;
            mine = p;
        }
    }
    if (mine == nullptr) return false;
    const SavedMotion saved(this);
    for (int i = 0; i < ticks; ++i) {
        model_step(this);
        if (planar_distance(mine->pos, pos) < 6.0f) {
            saved.restore();
            // Turn away from the mine: left when it lies to the right.
            left = error_angle(mine->pos, get_ang_pos()) < half_turn;
            right = !left;
            return true;
        }
    }
    saved.restore();
    return false;
}

float CBot::ang_pred() {
    const float w = get_ang_vel();
    float result = w;
    float v = w;
    for (int i = 0; i < 10; ++i) {
        v = (1.0f - CPhysics::damp()) * (v * 0.95f);
        result += v;
    }
    return result;
}
