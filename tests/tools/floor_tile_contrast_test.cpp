// The message log's text over every floor tile the shipped levels lay: the
// log lies over whatever floor the lower left corner of the view shows, so
// its text must stand out from each kind of tile, not only from a level's
// floor on average.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Loops/startup.hpp"
#include "global.hpp"
#include "level_floors.hpp"

namespace {

using artkit::Colour;
using artkit::FloorTile;
using artkit::LevelFloor;

std::vector<LevelFloor> shipped_floors() {
    std::vector<LevelFloor> floors;
    for (const char* level : {"arena", "crucible", "glacier"}) floors.push_back(artkit::floor_tiles(level));
    return floors;
}

// The log's lines are drawn in its font colour, and parts of them in the
// colours their codes give: a killer's name, a ship that fragged itself and
// a chat line. A line fades out as it ages, so a glyph's texel covers the
// floor by its own coverage times the line's opacity. As for a shot, every
// texel that covers at least half of the floor under it must differ from
// that floor in some channel by a quarter of the range; the least of them,
// at half cover, is the ink half mixed into the floor.
TEST(FloorTileContrast, LogTextStandsOutFromEveryFloorTile) {
    style_message_log();
    const s_color font = global::message_log.window.f_colour;
    struct Ink {
        const char* what;
        Colour colour;
    };
    const Ink inks[] = {
        {"log text", {font.r, font.g, font.b}},
        {"killer's name", {100 / 255.0, 1, 100 / 255.0}},
        {"self-fragger's name", {1, 100 / 255.0, 100 / 255.0}},
        {"chat line", {0, 1, 1}},
    };
    for (const LevelFloor& f : shipped_floors()) {
        ASSERT_GE(f.tiles.size(), 3u) << f.level;
        for (const FloorTile& tile : f.tiles) {
            std::printf("%s %-16s cell %2d x%-3d %.2f %.2f %.2f\n", f.level.c_str(), tile.object.c_str(), tile.cell,
                        tile.placed, tile.colour.r, tile.colour.g, tile.colour.b);
            const Colour under = tile.colour;
            for (const Ink& ink : inks) {
                const Colour half{(ink.colour.r + under.r) / 2, (ink.colour.g + under.g) / 2,
                                  (ink.colour.b + under.b) / 2};
                EXPECT_GE(artkit::channel_gap(half, under), 0.25) << ink.what << " on " << f.level << "'s " << tile.object;
            }
        }
    }
}

}  // namespace
