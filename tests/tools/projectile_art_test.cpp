// The projectiles as the game draws them over the floors of the shipped
// levels: every sprite of a shot in flight, and the bolt driver's trail, must
// stand apart from every floor tile a level lays, dark or light.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art_images.hpp"
#include "level_floors.hpp"

namespace {

using artkit::Colour;
using artkit::Texel;

// A sprite as drawn: over a floor of colour `under`, the colour on screen
// and how much of it is the sprite's (coverage for alpha blending, added
// light for additive blending).
struct Drawn {
    std::vector<Colour> light;  // additive: the light added; alpha: straight colour
    std::vector<double> cover;  // alpha: coverage; additive: brightest added channel
    bool add = false;

    Colour over(size_t i, Colour under) const {
        const Colour c = light[i];
        if (add) return {std::min(1.0, under.r + c.r), std::min(1.0, under.g + c.g), std::min(1.0, under.b + c.b)};
        const double a = cover[i];
        return {c.r * a + under.r * (1 - a), c.g * a + under.g * (1 - a), c.b * a + under.b * (1 - a)};
    }
};

Drawn sprite(const std::string& file, bool add, double tint) {
    Drawn d;
    d.add = add;
    artkit::Surface s = artkit::load(file);
    if (!s) return d;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Texel t = artkit::texel(s.get(), x, y);
            if (add) {
                const Colour c{t.r * tint, t.g * tint, t.b * tint};
                d.light.push_back(c);
                d.cover.push_back(std::max({c.r, c.g, c.b}));
            } else {
                d.light.push_back({t.r * tint, t.g * tint, t.b * tint});
                d.cover.push_back(t.a);
            }
        }
    return d;
}

// The bolt driver's trail as it is laid: "light" particles 1.2 units across,
// stretched to 4.8 along the path, one unit apart, at a quarter of full
// white, added up. Sampled at 20 texels per unit over 12 units of trail,
// 1.2 units across it.
Drawn rail_trail() {
    Drawn d;
    d.add = true;
    artkit::Surface s = artkit::load("gfx/light.png");
    if (!s) return d;
    const int per_unit = 20, len = 12 * per_unit, wide = static_cast<int>(1.2 * per_unit);
    auto sample = [&](double u, double v) {  // u, v in [-1, 1]
        const int x = std::clamp(static_cast<int>((u + 1) / 2 * s->w), 0, s->w - 1);
        const int y = std::clamp(static_cast<int>((v + 1) / 2 * s->h), 0, s->h - 1);
        return artkit::texel(s.get(), x, y);
    };
    for (int j = 0; j < wide; ++j)
        for (int i = 0; i < len; ++i) {
            const double along = (i + 0.5) / per_unit, across = (j + 0.5) / per_unit - 0.6;
            Colour sum;
            for (int k = -4; k <= 16; ++k) {
                const double u = (along - k) / 2.4, v = across / 0.6;
                if (std::fabs(u) >= 1 || std::fabs(v) >= 1) continue;
                const Texel t = sample(u, v);
                sum.r += 0.25 * t.r;
                sum.g += 0.25 * t.g;
                sum.b += 0.25 * t.b;
            }
            // Only the middle of the trail, away from its two ends.
            if (along < 3 || along > 9) continue;
            d.light.push_back(sum);
            d.cover.push_back(std::max({sum.r, sum.g, sum.b}));
        }
    return d;
}

// The texels a player sees of a sprite: those of an alpha-blended sprite
// that cover at least half of what lies under them, and those of an
// additive one that add at least a quarter of the full range. Each of them
// must differ from the floor in some colour channel by a quarter of the
// range: a dark or mid-grey sprite sinks into one floor or another, and
// added light that runs into white on a light floor is lost there.
// Returns the share of the seen texels that do not differ so.
double share_blending_in(const Drawn& d, Colour floor, int* visible) {
    int n = 0, weak = 0;
    for (size_t i = 0; i < d.cover.size(); ++i) {
        if (d.cover[i] < (d.add ? 0.25 : 0.5)) continue;
        const Colour c = d.over(i, floor);
        const double diff = std::max({std::fabs(c.r - floor.r), std::fabs(c.g - floor.g), std::fabs(c.b - floor.b)});
        ++n;
        weak += diff < 0.25;
    }
    *visible = n;
    return n ? static_cast<double>(weak) / n : 1.0;
}

TEST(ProjectileArt, EveryShotStandsApartFromEveryFloor) {
    std::vector<artkit::LevelFloor> floors;
    for (const char* level : {"arena", "crucible", "glacier"}) {
        floors.push_back(artkit::floor_tiles(level));
        ASSERT_GE(floors.back().placed(), 40) << level;
    }
    // The fewest texels each must show: the trail's are a line at least
    // 0.2 units wide over its 6 units (at 20 texels a unit).
    struct Shot {
        const char* name;
        Drawn drawn;
        int fewest = 40;
    };
    const Shot shots[] = {
        {"machine-gun tracer", sprite("gfx/bullet.png", false, 1)},
        {"rocket", sprite("gfx/missile.png", false, 1)},
        {"plasma bolt", sprite("gfx/plasma.png", true, 1)},
        {"laser", sprite("gfx/laser.png", true, 1)},
        {"mine", sprite("gfx/mine.png", false, 1)},
        {"mine light", sprite("gfx/mineover.png", true, 1)},
        {"acid pellet", sprite("gfx/blob.png", false, 1)},
        {"rebounder disc", sprite("gfx/disc.png", false, 1)},
        {"positron", sprite("gfx/slingpart.png", true, 1)},
        {"bolt driver trail", rail_trail(), 6 * 20 * 4},
    };
    // Each kind of floor tile the level lays, one by one.
    for (const artkit::LevelFloor& f : floors)
        for (const artkit::FloorTile& tile : f.tiles)
            for (const Shot& shot : shots) {
                int visible = 0;
                const double weak = share_blending_in(shot.drawn, tile.colour, &visible);
                EXPECT_GE(visible, shot.fewest) << shot.name << " on " << f.level;
                EXPECT_EQ(weak, 0.0) << shot.name << " on " << f.level << "'s " << tile.object << ": " << weak * 100
                                     << " % of its visible texels blend into the floor";
            }
}

}  // namespace
