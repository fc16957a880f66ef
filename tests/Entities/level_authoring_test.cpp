// Every level the game ships, loaded from the game folder and checked against
// the authoring rules: it reads without a warning, it is closed, its spawn
// points are enough, clear of the solids and facing open floor, its bots can
// patrol, and every solid is convex.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Basic/figure.hpp"
#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"
#include "world.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path game_dir = ZENTROVA_GAME_DIR;

struct P {
    double x, y;
};

// The world outline of a solid, as it collides: turned outline plus position.
std::vector<P> outline_of(CFigure* f) {
    f->triangles_future_compute();
    std::vector<P> pts;
    for (int i = 0; i < f->edge_count(); ++i)
        pts.push_back({f->pos.x + f->triangles_future[i]->a.x, f->pos.y + f->triangles_future[i]->a.y});
    return pts;
}

std::vector<std::vector<P>> level_solids() {
    std::vector<std::vector<P>> solids;
    for (CFigure* f : figures)
        if (f->type == global::MAP) solids.push_back(outline_of(f));
    return solids;
}

double cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Distance along the ray from p in direction d to the nearest edge of any
// solid, or -1 when it meets none.
double ray_hit(const std::vector<std::vector<P>>& solids, P p, P d) {
    double best = -1;
    for (const auto& poly : solids)
        for (size_t i = 0; i < poly.size(); ++i) {
            const P a = poly[i], b = poly[(i + 1) % poly.size()];
            const P e{b.x - a.x, b.y - a.y};
            const double den = d.x * e.y - d.y * e.x;
            if (std::fabs(den) < 1e-12) continue;
            const double t = ((a.x - p.x) * e.y - (a.y - p.y) * e.x) / den;
            const double s = ((a.x - p.x) * d.y - (a.y - p.y) * d.x) / den;
            if (t > 1e-9 && s >= -1e-9 && s <= 1 + 1e-9 && (best < 0 || t < best)) best = t;
        }
    return best;
}

double segment_distance(P p, P a, P b) {
    const double ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
    const double t = l2 == 0 ? 0 : std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / l2, 0.0, 1.0);
    return std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y);
}

bool inside(const std::vector<P>& poly, P p) {
    int sign = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const double c = cross(poly[i], poly[(i + 1) % poly.size()], p);
        if (std::fabs(c) < 1e-9) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

// Distance from p to the nearest solid, 0 inside one.
double clearance(const std::vector<std::vector<P>>& solids, P p) {
    double d = 1e9;
    for (const auto& poly : solids) {
        if (inside(poly, p)) return 0;
        for (size_t i = 0; i < poly.size(); ++i) d = std::min(d, segment_distance(p, poly[i], poly[(i + 1) % poly.size()]));
    }
    return d;
}

bool segments_cross(P a, P b, P c, P d) {
    return (cross(a, b, c) > 0) != (cross(a, b, d) > 0) && (cross(c, d, a) > 0) != (cross(c, d, b) > 0);
}

// Smallest distance between the segment a-b and any solid; 0 when it crosses one.
double sight_clearance(const std::vector<std::vector<P>>& solids, P a, P b) {
    double d = 1e9;
    for (const auto& poly : solids)
        for (size_t i = 0; i < poly.size(); ++i) {
            const P p = poly[i], q = poly[(i + 1) % poly.size()];
            if (segments_cross(a, b, p, q)) return 0;
            d = std::min({d, segment_distance(p, a, b), segment_distance(q, a, b), segment_distance(a, p, q),
                          segment_distance(b, p, q)});
        }
    return d;
}

std::vector<std::string> shipped_levels() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(game_dir / "levels"))
        if (e.path().extension() == ".lev") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs in the game folder, where the loader finds levels/.
class ShippedLevels : public testkit::WorldTest {
protected:
    void SetUp() override {
        testkit::WorldTest::SetUp();
        old_cwd = fs::current_path();
        fs::current_path(game_dir);
    }
    void TearDown() override {
        global::level.unload();
        fs::current_path(old_cwd);
        testkit::WorldTest::TearDown();
    }
    // Loads the level and returns what it printed.
    std::string load(const std::string& name) {
        testing::internal::CaptureStdout();
        const int r = global::level.load(name);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, 0) << name;
        return out;
    }
    // The upper end of the level's player range ("4-10" gives 10).
    int upper_players(const std::string& name) {
        global::level.get_info(name);
        const std::string& range = global::level.player_range;
        return std::atoi(range.substr(range.find('-') + 1).c_str());
    }
    fs::path old_cwd;
};

TEST_F(ShippedLevels, TheGameShipsItsThreeLevels) {
    const std::vector<std::string> names = shipped_levels();
    for (const char* n : {"arena", "crucible", "glacier"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    for (const std::string& n : names) {
        EXPECT_LE(n.size(), 15u) << n;
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-"), std::string::npos) << n;
    }
}

TEST_F(ShippedLevels, LoadWithoutAWordPrinted) {
    for (const std::string& name : shipped_levels()) {
        EXPECT_EQ(load(name), "") << name;
        EXPECT_GT(global::level.floors.size(), 0u) << name;
        EXPECT_GT(level_solids().size(), 4u) << name;
    }
}

// Rockets and discs never expire: from every place a ship starts or a bot
// flies, a ray in every direction meets a solid no further out than the
// level's rectangle.
TEST_F(ShippedLevels, AreClosed) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        const auto solids = level_solids();
        const double w = global::level.width, h = global::level.height;
        std::vector<CVector> points = global::level.spawn;
        points.insert(points.end(), global::level.waypoints.begin(), global::level.waypoints.end());
        ASSERT_FALSE(points.empty());
        int open = 0;
        for (const CVector& c : points)
            for (int deg = 0; deg <= 360; ++deg) {
                const double a = deg * M_PI / 180;
                const P d{std::cos(a), std::sin(a)};
                const double t = ray_hit(solids, {c.x, c.y}, d);
                const double x = c.x + t * d.x, y = c.y + t * d.y;
                const bool ok = t > 0 && x >= -0.01 && y >= -0.01 && x <= w + 0.01 && y <= h + 0.01;
                if (!ok && ++open <= 5) ADD_FAILURE() << "open at " << deg << " degrees from (" << c.x << ", " << c.y << ")";
            }
        EXPECT_EQ(open, 0);
    }
}

TEST_F(ShippedLevels, SpawnPointsForEveryPlayerClearOfTheSolids) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        const int players = upper_players(name);
        load(name);
        EXPECT_GE(players, 2);
        EXPECT_GE(static_cast<int>(global::level.spawn.size()), players);
        const auto solids = level_solids();
        for (const CVector& s : global::level.spawn) {
            EXPECT_GE(clearance(solids, {s.x, s.y}), 3.0) << "spawn point (" << s.x << ", " << s.y << ")";
            EXPECT_GE(s.z, 0.0f);
            EXPECT_LE(s.z, 360.0f);
        }
    }
}

// A ship starts facing open floor: no solid within 40 units straight ahead.
// A view shows 36.7 units above the ship in its middle, so a nearer solid
// ahead stands on the player's first screen, in the way of the first flight
// and the first shot. The arena's points in the middle of its long walls
// once faced its pillar head-on, 39.3 units off: the rule fails them.
double free_flight(const std::vector<std::vector<P>>& solids, const CVector& spawn) {
    const CVector nose = CVector(0, 1).rotate(spawn.z * static_cast<float>(M_PI) / 180.0f);
    return ray_hit(solids, {spawn.x, spawn.y}, {nose.x, nose.y});
}
constexpr double open_floor_ahead = 40;

TEST_F(ShippedLevels, EverySpawnPointFacesOpenFloor) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        const auto solids = level_solids();
        for (const CVector& s : global::level.spawn)
            EXPECT_GE(free_flight(solids, s), open_floor_ahead)
                << "spawn point (" << s.x << ", " << s.y << ") heading " << s.z;
    }
    load("arena");
    const auto solids = level_solids();
    for (const CVector former : {CVector(80, 15, 0), CVector(80, 105, 180)}) {
        EXPECT_NEAR(free_flight(solids, former), 39.3, 0.1) << former.y;
        EXPECT_LT(free_flight(solids, former), open_floor_ahead) << former.y;
    }
}

// Nothing of the top tile layer (walls, and the roofs, pipes and catwalks
// that hang over the floor) covers a spawn point: a ship starting there
// would be hidden from its own player.
TEST_F(ShippedLevels, NoSpawnPointUnderTheTopLayer) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        const CLevel& lv = global::level;
        ASSERT_NE(lv.above_mesh, nullptr);
        for (const CVector& s : lv.spawn)
            for (size_t i = 0; i < lv.walls.size(); ++i) {
                const VertexGL* q = lv.above_mesh + 4 * i;
                int sign = 0;
                bool inside = true;
                for (int k = 0; k < 4 && inside; ++k) {
                    const VertexGL &a = q[k], &b = q[(k + 1) % 4];
                    const float c = (b.x - a.x) * (s.y - a.y) - (b.y - a.y) * (s.x - a.x);
                    const int sk = c > 0 ? 1 : -1;
                    inside = sign == 0 || sk == sign;
                    sign = sk;
                }
                EXPECT_FALSE(inside) << "spawn point (" << s.x << ", " << s.y << ") under the tile at ("
                                     << (q[0].x + q[2].x) / 2 << ", " << (q[0].y + q[2].y) / 2 << ")";
            }
    }
}

// Orders 0..k, then 100 for the last, so bots go round; each waypoint sees
// the next one (the last sees the first) with room for a ship to pass.
TEST_F(ShippedLevels, WaypointsFormAPatrolLoop) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        std::vector<CVector> w = global::level.waypoints;
        ASSERT_GE(w.size(), 3u);
        std::sort(w.begin(), w.end(), [](const CVector& a, const CVector& b) { return a.z < b.z; });
        for (size_t i = 0; i + 1 < w.size(); ++i) EXPECT_EQ(w[i].z, static_cast<float>(i));
        EXPECT_EQ(w.back().z, 100.0f);
        const auto solids = level_solids();
        for (size_t i = 0; i < w.size(); ++i) {
            const CVector a = w[i], b = w[(i + 1) % w.size()];
            EXPECT_GE(sight_clearance(solids, {a.x, a.y}, {b.x, b.y}), 3.0)
                << "from order " << a.z << " to order " << b.z;
        }
    }
}

TEST_F(ShippedLevels, EverySolidIsConvex) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        for (const auto& poly : level_solids()) {
            ASSERT_GE(poly.size(), 3u);
            int sign = 0;
            bool convex = true;
            for (size_t i = 0; i < poly.size(); ++i) {
                const double c = cross(poly[i], poly[(i + 1) % poly.size()], poly[(i + 2) % poly.size()]);
                if (std::fabs(c) < 1e-6) continue;
                const int s = c > 0 ? 1 : -1;
                convex = convex && (sign == 0 || s == sign);
                sign = s;
            }
            EXPECT_TRUE(convex) << "solid at (" << poly[0].x << ", " << poly[0].y << ")";
            EXPECT_NE(sign, 0) << "a solid without area";
        }
    }
}

// Wall pieces of each theme's wall atlas and the sides they leave open in
// their own frame (1 right, 2 up, 4 left, 8 down): straight pieces and their
// accents, caps, corners, tees and crossings.
const std::map<std::string, std::map<int, int>> wall_pieces = {
    {"proto", {{0, 5}, {11, 5}, {12, 5}, {13, 5}, {15, 5}, {5, 1}, {6, 4}, {7, 3}, {8, 7}, {9, 15}, {10, 0}}},
    {"foundry", {{0, 5}, {1, 5}, {2, 5}, {10, 5}, {3, 1}, {13, 3}, {14, 7}, {15, 15}}},
    {"cryo", {{0, 5}, {1, 5}, {2, 5}, {15, 5}, {3, 1}, {12, 3}, {13, 7}, {14, 15}}},
};

// Walls are laid of 10 x 10 pieces turned to the way the wall goes: every
// open side of a piece meets another piece, and every closed side (a cap's
// end, the outside of a corner) meets none, so the walls read as joined runs
// with their ends closed. Each piece lies over the wall's solid.
TEST_F(ShippedLevels, WallPiecesJoinOnTheirOpenSidesAndEndOnTheirClosedOnes) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        const CLevel& lv = global::level;
        const auto theme = wall_pieces.find(lv.theme);
        ASSERT_NE(theme, wall_pieces.end()) << lv.theme;
        ASSERT_NE(lv.above_mesh, nullptr);
        struct Laid {
            CVector at, u, v;  // centre, and the piece's own right and up in the world
            int open;
        };
        std::vector<Laid> laid;
        for (size_t i = 0; i < lv.walls.size(); ++i) {
            const auto piece = theme->second.find(lv.walls[i]->type);
            if (piece == theme->second.end()) continue;  // overhangs
            // Corners of the quad: 0 is the cell's top right, 1 bottom right,
            // 2 bottom left, 3 top left.
            const VertexGL* q = lv.above_mesh + 4 * i;
            const CVector c0(q[0].x, q[0].y), c1(q[1].x, q[1].y), c3(q[3].x, q[3].y), c2(q[2].x, q[2].y);
            laid.push_back({(c0 + c2) * 0.5f, c0 - c3, c0 - c1, piece->second});
        }
        ASSERT_GE(laid.size(), 40u);
        auto piece_at = [&](const CVector& p) {
            for (const Laid& l : laid)
                if (std::hypot(l.at.x - p.x, l.at.y - p.y) < 1.0f) return true;
            return false;
        };
        const auto solids = level_solids();
        int wrong = 0;
        for (const Laid& l : laid) {
            EXPECT_NEAR(std::hypot(l.u.x, l.u.y), 10.0, 0.01);
            // Drawn where the wall is solid.
            EXPECT_EQ(clearance(solids, {l.at.x, l.at.y}), 0.0) << "piece at (" << l.at.x << ", " << l.at.y << ")";
            const CVector side[4] = {l.u, l.v, l.u * -1.0f, l.v * -1.0f};
            for (int k = 0; k < 4; ++k) {
                const bool open = l.open & (1 << k), met = piece_at(l.at + side[k]);
                if (open != met && ++wrong <= 5)
                    ADD_FAILURE() << "piece at (" << l.at.x << ", " << l.at.y << ") side " << k << (open ? " open" : " closed")
                                  << (met ? " meets a piece" : " meets nothing");
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Floors vary beyond the single tile: nowhere do nine floor tiles of 20 x 20
// in a 3 x 3 square show the same cell turned the same way (seamless ground
// such as snow may repeat in twos).
TEST_F(ShippedLevels, NoThreeByThreeSquareOfTheSameFloorTile) {
    for (const std::string& name : shipped_levels()) {
        SCOPED_TRACE(name);
        load(name);
        const CLevel& lv = global::level;
        ASSERT_NE(lv.below_mesh, nullptr);
        // Centre -> (cell, turn in degrees) of the first tile laid there.
        std::map<std::pair<int, int>, std::pair<int, int>> laid;
        for (size_t i = 0; i < lv.floors.size(); ++i) {
            const VertexGL* q = lv.below_mesh + 4 * i;
            const float ux = q[0].x - q[3].x, uy = q[0].y - q[3].y;
            if (std::fabs(std::hypot(ux, uy) - 20.0f) > 0.01f) continue;
            const int turn = static_cast<int>(std::lround(std::atan2(uy, ux) * 180 / M_PI) + 360) % 360;
            laid.emplace(std::pair{static_cast<int>(std::lround((q[0].x + q[2].x) / 2)),
                                   static_cast<int>(std::lround((q[0].y + q[2].y) / 2))},
                         std::pair{lv.floors[i]->type, turn});
        }
        ASSERT_GE(laid.size(), 40u);
        for (const auto& [at, look] : laid) {
            bool same = true;
            for (int i = 0; i < 3 && same; ++i)
                for (int j = 0; j < 3 && same; ++j) {
                    const auto other = laid.find({at.first + 20 * i, at.second + 20 * j});
                    same = other != laid.end() && other->second == look;
                }
            EXPECT_FALSE(same) << "cell " << look.first << " turned " << look.second << " from (" << at.first << ", "
                               << at.second << ")";
        }
    }
}

// The checks above would pass a level whose solids were all missing; this
// one shows the ray test finds a hole: with one border wall gone, rays leave.
TEST_F(ShippedLevels, ARemovedBorderWallOpensTheLevel) {
    load("crucible");
    auto solids = level_solids();
    const size_t before = solids.size();
    // The southern border: the solid whose top edge lies on y = 0 across the level.
    solids.erase(std::remove_if(solids.begin(), solids.end(),
                                [](const std::vector<P>& poly) {
                                    double lo = 1e9, hi = -1e9, top = -1e9;
                                    for (const P& p : poly) {
                                        lo = std::min(lo, p.x);
                                        hi = std::max(hi, p.x);
                                        top = std::max(top, p.y);
                                    }
                                    return hi - lo > 200 && std::fabs(top) < 0.01;
                                }),
                 solids.end());
    ASSERT_EQ(solids.size(), before - 1);
    EXPECT_LT(ray_hit(solids, {120, 18}, {0, -1}), 0);
    EXPECT_NEAR(ray_hit(level_solids(), {120, 18}, {0, -1}), 18.0, 0.01);
}

}  // namespace
