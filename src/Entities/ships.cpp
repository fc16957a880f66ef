/*
 * Turns literal numbers into the entries of global::ships, one set_ship call per model. Each call
 * rebuilds its entry from defaults, so nothing of an earlier fill survives, and takes the
 * outline's point count from the list itself. Entries are addressed by fixed index, so the order
 * of the calls does not matter.
 */
#include "Entities/ships.hpp"

#include <initializer_list>

namespace {

struct point {
    float x, y;
};

// The outline may hold at most 12 points, the size of pts; the longest here, that of ships[3], has
// 11.
void set_ship(CShip& s, int armor, float mass, float max_speed, float accel, float offset,
              point exh0, point exh1, point shoot, std::initializer_list<point> outline) {
    // Clears the pts entries beyond a shorter outline back to their defaults.
    s = CShip();
    s.armor = armor;
    s.mass = mass;
    s.max_speed = max_speed;
    s.accel = accel;
    s.offset = offset;
    s.exh[0] = CVector(exh0.x, exh0.y);
    s.exh[1] = CVector(exh1.x, exh1.y);
    s.shoot = CVector(shoot.x, shoot.y);
    s.tri_num = static_cast<int>(outline.size());
    int i = 0;
    for (const point& p : outline) s.pts[i++] = CVector(p.x, p.y);
}

}  // namespace

// Each outline is symmetric about x = 0 and runs clockwise with y up, starting at the right end of
// its low-y edge. Exhaust and muzzle points are subtracted from the position instead: at heading 0
// an exhaust y of 1.9 lies 1.9 behind the centre, a muzzle y of -2 lies 2 ahead.
void make_ships() {
    using global::ships;
    set_ship(ships[0], 180, 500, 0.425f, 0.00135f, 0, {-0.65f, 1.9f}, {0.65f, 1.9f}, {0, -2},
             {{0.75f, -2}, {-0.75f, -2}, {-1.5f, -1.25f}, {-1, 1.5f}, {-0.5f, 2}, {0.5f, 2},
              {1, 1.5f}, {1.5f, -1.25f}});
    set_ship(ships[1], 100, 280, 0.6f, 0.0018f, 0.5f, {-0.25f, 1.5f}, {0.25f, 1.5f}, {0, -2},
             {{0.5f, -1.5f}, {-0.5f, -1.5f}, {-1.75f, -1}, {-0.5f, 2.5f}, {0.5f, 2.5f},
              {1.75f, -1}});
    set_ship(ships[2], 100, 330, 0.55f, 0.0018f, 0.5f, {-0.5f, 1.4f}, {0.5f, 1.4f}, {0, -2},
             {{0.75f, -1.5f}, {-0.75f, -1.5f}, {-1.75f, 0}, {-1.75f, 0.5f}, {-1, 0.6f},
              {-0.5f, 2.5f}, {0.5f, 2.5f}, {1, 0.6f}, {1.75f, 0.5f}, {1.75f, 0}});
    set_ship(ships[3], 200, 550, 0.425f, 0.00125f, 0.5f, {0.6f, 1.4f}, {-0.6f, 1.4f}, {0, -1},
             {{1, -1.75f}, {-1, -1.75f}, {-1.75f, -0.5f}, {-1.75f, 1.75f}, {-1.1f, 2.5f},
              {-0.6f, 2.5f}, {0, 2.5f}, {0.6f, 2.5f}, {1.1f, 2.5f}, {1.75f, 1.75f},
              {1.75f, -0.5f}});
    set_ship(ships[4], 200, 490, 0.475f, 0.001f, 0, {-1, 0.5f}, {1, 0.5f}, {0, -2},
             {{0.6f, -1.25f}, {-0.6f, -1.25f}, {-2, -0.25f}, {-2.25f, 0.35f}, {-1.25f, 1},
              {-0.6f, 1.35f}, {0.6f, 1.35f}, {1.25f, 1}, {2.25f, 0.35f}, {2, -0.25f}});
    set_ship(ships[5], 180, 450, 0.475f, 0.0012f, 0.5f, {-0.6f, 1.2f}, {0.6f, 1.2f}, {0, -2},
             {{0.75f, -1.3f}, {-0.75f, -1.3f}, {-1.5f, -1}, {-2, 0.2f}, {-1.75f, 0.5f},
              {0, 2.5f}, {1.75f, 0.5f}, {2, 0.2f}, {1.5f, -1}});
    // Both exhaust points coincide on the centre line, here and in ships[7].
    set_ship(ships[6], 140, 350, 0.49f, 0.0021f, 0.5f, {0, 1.75f}, {0, 1.75f}, {0, -2},
             {{0.25f, -2.75f}, {-0.25f, -2.75f}, {-1.6f, -1}, {-0.3f, 2.75f}, {0.3f, 2.75f},
              {1.6f, -1}});
    set_ship(ships[7], 160, 350, 0.47f, 0.002f, 0.25f, {0, 1}, {0, 1}, {0, -2},
             {{0.25f, -1.5f}, {-0.25f, -1.5f}, {-1, -1.75f}, {-1.25f, -1}, {-0.5f, 2},
              {0, 2.25f}, {0.5f, 2}, {1.25f, -1}, {1, -1.75f}});
}
