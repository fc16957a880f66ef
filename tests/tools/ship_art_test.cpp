// The generated ship sprites measured against the collision outlines of the
// ship table: what a player sees of a hull is what shots hit, every hull has
// a dark edge and a light rim that read on light and dark floors, and the
// sprites carry no texel-fine detail that would shimmer when they are drawn
// at a quarter of their size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Entities/ships.hpp"
#include "art_images.hpp"

namespace {

using artkit::Surface;
using artkit::Texel;
using artkit::texel;

// A ship sprite with its outline in pixel coordinates: 6 ship units across,
// the centre of rotation `offset` units behind the image centre, nose up.
struct ShipImage {
    Surface img;
    std::vector<CVector> poly;
    double px_per_unit = 0;

    explicit ShipImage(int model) {
        img = artkit::load("gfx/ships/ship" + std::to_string(model) + ".png");
        if (!img) return;
        const CShip& s = global::ships[model];
        px_per_unit = img->w / 6.0;
        for (int i = 0; i < s.tri_num; ++i)
            poly.emplace_back(static_cast<float>(img->w / 2.0 + s.pts[i].x * px_per_unit),
                              static_cast<float>(img->h / 2.0 - (s.pts[i].y - s.offset) * px_per_unit));
    }

    // Signed distance in pixels from the outline: negative inside.
    double distance(double x, double y) const {
        bool inside = false;
        double best = 1e9;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const double ax = poly[j].x, ay = poly[j].y, bx = poly[i].x, by = poly[i].y;
            if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
            const double dx = bx - ax, dy = by - ay;
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
        }
        return inside ? -best : best;
    }

    double area() const {
        double a = 0;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            a += poly[j].x * poly[i].y - poly[i].x * poly[j].y;
        return std::fabs(a) / 2;
    }
};

class ShipArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { make_ships(); }
};

// Drawn hull outside the outline, as a share of the outline's area: the sum
// of the alpha of every texel whose centre lies outside the outline.
TEST_F(ShipArt, HullsStayInsideTheirCollisionOutlines) {
    for (int m = 0; m < global::ship_models; ++m) {
        const ShipImage ship(m);
        ASSERT_TRUE(ship.img) << m;
        double outside = 0;
        for (int y = 0; y < ship.img->h; ++y)
            for (int x = 0; x < ship.img->w; ++x)
                if (ship.distance(x + 0.5, y + 0.5) > 0) outside += texel(ship.img.get(), x, y).a;
        const double share = outside / ship.area();
        std::printf("ship%d: %.2f %% of the outline's area drawn outside it\n", m, share * 100);
        EXPECT_LT(share, 0.04) << "ship" << m;
    }
}

// Seen over black, the outermost band of the hull (1 to 4 px inside the
// edge) is a dark line that keeps the silhouette on light floors, the band
// inside it (7.5 to 10 px) a light rim that keeps it on dark floors, lighter
// than the hull further in.
TEST_F(ShipArt, EveryHullHasADarkEdgeAndALightRim) {
    for (int m = 0; m < global::ship_models; ++m) {
        const ShipImage ship(m);
        ASSERT_TRUE(ship.img) << m;
        double edge = 0, rim = 0, inner = 0;
        int edge_n = 0, rim_n = 0, inner_n = 0;
        for (int y = 2; y < ship.img->h - 2; ++y)
            for (int x = 2; x < ship.img->w - 2; ++x) {
                const double d = ship.distance(x + 0.5, y + 0.5);
                const Texel t = texel(ship.img.get(), x, y);
                if (d < -1 && d > -4) {
                    edge += t.luma() * t.a;
                    ++edge_n;
                } else if (d < -7.5 && d > -10) {
                    rim += t.luma() * t.a;
                    ++rim_n;
                } else if (d < -12 && d > -20) {
                    inner += t.luma() * t.a;
                    ++inner_n;
                }
            }
        edge /= edge_n;
        rim /= rim_n;
        inner /= inner_n;
        std::printf("ship%d: edge %.3f, rim %.3f, hull inside it %.3f\n", m, edge, rim, inner);
        EXPECT_LT(edge, 0.2) << "ship" << m;
        EXPECT_GT(rim, 0.55) << "ship" << m;
        EXPECT_GT(rim, inner + 0.1) << "ship" << m;
    }
}

// Texel-fine detail inside the hull (metal grain, one-texel lines) breaks up
// when the sprite is drawn at 63 to 88 px without mipmaps. A texel is fine
// detail when it is lighter (or darker) than both its neighbours on a row or
// a column by more than 4 levels of 255: the ridge of a line one or two
// texels wide, or a grain of noise. Over the hull away from its edge, such
// texels stay rare.
TEST_F(ShipArt, HullsCarryNoTexelFineDetail) {
    for (int m = 0; m < global::ship_models; ++m) {
        const ShipImage ship(m);
        ASSERT_TRUE(ship.img) << m;
        SDL_Surface* s = ship.img.get();
        const float step = 4.5f / 255;
        auto ridge = [&](float a, float c, float b) {
            return (c - a > step && c - b > step) || (a - c > step && b - c > step);
        };
        int fine = 0, n = 0;
        for (int y = 1; y < s->h - 1; ++y)
            for (int x = 1; x < s->w - 1; ++x) {
                if (ship.distance(x + 0.5, y + 0.5) > -6) continue;
                const float c = texel(s, x, y).luma();
                fine += ridge(texel(s, x - 1, y).luma(), c, texel(s, x + 1, y).luma()) ||
                        ridge(texel(s, x, y - 1).luma(), c, texel(s, x, y + 1).luma());
                ++n;
            }
        const double share = static_cast<double>(fine) / n;
        std::printf("ship%d: %.2f %% of the hull's texels are texel-fine detail\n", m, share * 100);
        EXPECT_LT(share, 0.03) << "ship" << m;
    }
}

}  // namespace
