// The asset and font tables, and the files the build generates for them.

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "Entities/assets.hpp"
#include "Entities/ships.hpp"

namespace {

namespace fs = std::filesystem;

// Root directory to which the relative paths of the asset, font and level checks are joined. It
// comes from a macro, so the build has to define it.
const fs::path game_dir = ZENTROVA_GAME_DIR;

// Textures the game draws additively (texel RGB is added, alpha ignored).
const std::set<std::string> additive = {
    "light",      "flame",     "exhaust",    "rocket_flame", "plasma",      "laser",
    "spark",      "charger",   "sling",      "laserfrag",    "healer",      "mineover",
    "healthbg",   "healthmain", "explode",   "explode_pos",  "exp_sling",   "plasmablast",
    "shock",      "spawn",     "plasmaanim", "disc_shot",    "bounceanim",  "boost",
    "disc_blast", "heatover"};

// Sprite sheets: rows x columns of square cells.
const std::map<std::string, std::pair<int, int>> sheets = {
    {"boost", {1, 16}},      {"plasmaanim", {1, 16}}, {"disc_shot", {1, 16}},
    {"bounceanim", {1, 16}}, {"spawn", {1, 11}},      {"plasmablast", {1, 11}},
    {"disc_blast", {1, 11}}, {"shock", {1, 12}},      {"explode", {4, 4}},
    {"explode_pos", {4, 4}}, {"exp_sling", {4, 4}}};

// Sprites drawn on particle quads at any size and angle: textures wrap, so
// their outermost pixels (of every cell, for sheets) must be clear. Besides
// these, every additive texture but the "heatover" frame.
const std::set<std::string> clear_edged = {
    "particle", "smoke", "white_smoke", "missile", "mine", "minebg", "blob", "disc", "bullet", "nail",
    "block", "disc_part1", "disc_part2", "box", "health", "crosshair", "got_hit"};

// Sounds the game loops.
const std::set<std::string> loops = {"rocket_fly", "disc_fly", "grind", "heal"};

// Lets a unique_ptr own an SDL surface. A failed ASSERT returns from the test at once, and the
// surface is still freed on that way out.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Returns the alpha of one pixel. The surface must have 4 bytes per pixel and (x, y) must lie
// inside it, as neither is checked here. Rows are stepped by pitch, which counts bytes and may
// include padding, and the format's mask and shift make the result independent of channel order.
uint8_t alpha_at(SDL_Surface* s, int x, int y) {
    const uint32_t p = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    return static_cast<uint8_t>((p & s->format->Amask) >> s->format->Ashift);
}

// Reads the PNG header: width, height, bit depth, colour type, interlace.
struct PngHeader {
    uint32_t w = 0, h = 0;
    // The defaults are also the answer for an unreadable file: depth 0 and colour -1 match no
    // valid PNG, so the comparisons in the tests fail.
    int depth = 0, colour = -1, interlace = -1;
};

// Reads the first 33 bytes: the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13
// data, 4 checksum). A missing or short file, a wrong signature or another first chunk returns the
// default header instead of an error.
PngHeader png_header(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    unsigned char b[33] = {};
    f.read(reinterpret_cast<char*>(b), sizeof b);
    PngHeader h;
    if (!f || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return h;
    // PNG numbers are big-endian: bytes 00 00 01 25 give 256 + 37 = 293. The bytes are widened to
    // uint32_t before the shift, because a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    auto be = [&](int o) { return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3]; };
    // Offset 16 is past the signature (8), the chunk length (4) and the chunk type (4).
    h.w = be(16);
    h.h = be(20);
    h.depth = b[24];
    h.colour = b[25];
    // Bytes 26 and 27, the compression and filter methods, are skipped.
    h.interlace = b[28];
    return h;
}

TEST(AssetTable, RowsInLoadOrder) {
    const std::vector<CAsset> rows = make_asset_table();
    // This has to stop the test on a mismatch, since the fixed indices below go up to 202.
    ASSERT_EQ(rows.size(), 203u);
    // Textures fill rows 0 to 137 and sounds rows 138 to 202, with no mixing. Adding a texture
    // therefore moves this boundary and the pinned indices after it.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].type, i < 138 ? GFX : SFX) << i;
    EXPECT_EQ(rows[0].name, "particle");
    EXPECT_EQ(rows[0].file, "gfx/particle.png");
    EXPECT_EQ(rows[5].name, "flame");
    EXPECT_EQ(rows[5].file, "gfx/flameexp.png");
    EXPECT_EQ(rows[7].name, "box");
    EXPECT_EQ(rows[7].file, "gfx/standard.png");
    EXPECT_EQ(rows[64].name, "explode_pos");
    EXPECT_EQ(rows[65].file, "gfx/gibs/gib1.png");
    EXPECT_EQ(rows[71].name, "bottom_back");
    EXPECT_EQ(rows[71].file, "gfx/gui/bottombackground.png");
    EXPECT_EQ(rows[87].name, "ship0_backdrop");
    EXPECT_EQ(rows[87].file, "gfx/gui/ship0.png");
    EXPECT_EQ(rows[95].file, "gfx/char/char0.png");
    EXPECT_EQ(rows[103].name, "rocket_icon");
    EXPECT_EQ(rows[103].file, "gfx/icons/rocket.png");
    EXPECT_EQ(rows[114].file, "gfx/ships/ship0.png");
    EXPECT_EQ(rows[137].name, "ship7shadow2");
    EXPECT_EQ(rows[138].name, "plasma");
    EXPECT_EQ(rows[138].file, "sfx/plasma.ogg");
    EXPECT_EQ(rows[169].name, "mine_exp");
    EXPECT_EQ(rows[169].file, "sfx/shockdest.ogg");
    EXPECT_EQ(rows[202].name, "exp_sling_small");

    // Keys are unique within each kind; texture and sound keys may coincide.
    std::set<std::string> keys[2], files;
    for (const CAsset& r : rows) {
        // The row's type picks the key set, so a texture and a sound may share a key. The file set
        // is common to both kinds, so no path may appear twice in the table.
        EXPECT_TRUE(keys[r.type].insert(r.name).second) << r.name;
        EXPECT_TRUE(files.insert(r.file).second) << r.file;
    }
    for (const char* both : {"plasma", "sling", "spawn", "disc_shot", "exp_sling"}) {
        EXPECT_TRUE(keys[GFX].count(both) && keys[SFX].count(both)) << both;
    }
    // Every family formed from a word and a model number is complete.
    for (int m = 0; m < 8; ++m) {
        const std::string n = std::to_string(m);
        for (const std::string& k : {"ship" + n, "ship" + n + "shadow", "ship" + n + "shadow2",
                                     "ship" + n + "_backdrop", "char" + n})
            EXPECT_TRUE(keys[GFX].count(k)) << k;
        for (const std::string& k : {"engine" + n, "exhaust" + n, "boost" + n}) EXPECT_TRUE(keys[SFX].count(k)) << k;
    }
}

TEST(AssetTable, FontTable) {
    // The number in a key is not the point size: "sans35" opens at 30 points and "title20" at 23.
    // Changing a size means changing this map as well as the table.
    const auto& fonts = font_table();
    ASSERT_EQ(fonts.size(), 13u);
    const std::map<std::string, std::pair<std::string, int>> expected = {
        {"mono15", {"gfx/mono.ttf", 18}},       {"sans50", {"gfx/sans_light.ttf", 50}},
        {"sans40", {"gfx/sans_light.ttf", 40}}, {"sans35", {"gfx/sans_light.ttf", 30}},
        {"sans30", {"gfx/sans_light.ttf", 25}}, {"sans20", {"gfx/sans_regular.ttf", 18}},
        {"sans10", {"gfx/sans_light.ttf", 10}}, {"title10", {"gfx/title.ttf", 11}},
        {"title12", {"gfx/title.ttf", 12}},     {"title20", {"gfx/title.ttf", 23}},
        {"title30", {"gfx/title.ttf", 30}},     {"title50", {"gfx/title.ttf", 50}},
        {"title60", {"gfx/title.ttf", 60}}};
    EXPECT_STREQ(fonts.front().key, "mono15");
    EXPECT_STREQ(fonts.back().key, "title60");
    for (const CFontRow& f : fonts) {
        // Has to come before the at() calls, which would throw on a key missing from the map.
        ASSERT_TRUE(expected.count(f.key)) << f.key;
        EXPECT_EQ(expected.at(f.key).first, f.file) << f.key;
        EXPECT_EQ(expected.at(f.key).second, f.points) << f.key;
    }
}

class AssetFiles : public ::testing::Test {
protected:
    // Joins the texture rows with the image files outside the table. Those have no key, so their
    // path stands in for one.
    static std::vector<std::pair<std::string, std::string>> images() {
        std::vector<std::pair<std::string, std::string>> v;  // key, file
        for (const CAsset& r : make_asset_table())
            if (r.type == GFX) v.emplace_back(r.name, r.file);
        for (const std::string& f : extra_image_files()) v.emplace_back(f, f);
        return v;
    }
};

TEST_F(AssetFiles, EveryImageIsEightBitRgbaAndFollowsItsBlendRule) {
    const auto list = images();
    ASSERT_FALSE(list.empty());
    for (const auto& [key, file] : list) {
        SCOPED_TRACE(file);
        const fs::path path = game_dir / file;
        ASSERT_TRUE(fs::is_regular_file(path));
        // The header is parsed from the file itself, because a decoded surface does not tell the
        // stored bit depth or interlacing.
        const PngHeader h = png_header(path);
        EXPECT_EQ(h.depth, 8);
        EXPECT_EQ(h.colour, 6);  // RGBA
        EXPECT_EQ(h.interlace, 0);
        Surface s(IMG_Load(path.c_str()));
        ASSERT_TRUE(s) << IMG_GetError();
        // The pixel loops below read each pixel as one 32-bit value, so another layout must end
        // the test here.
        ASSERT_EQ(s->format->BytesPerPixel, 4);
        ASSERT_NE(s->format->Amask, 0u);
        EXPECT_EQ(s->w, static_cast<int>(h.w));

        if (additive.count(key)) {
            // Drawn with (ONE, ONE): wherever alpha is 0 the colour must be black.
            int bright = 0;
            // Offending pixels are counted rather than reported one by one, which gives a single
            // failure per image.
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) {
                    const uint32_t p = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
                    if ((p & s->format->Amask) == 0 && (p & (s->format->Rmask | s->format->Gmask | s->format->Bmask)) != 0)
                        ++bright;
                }
            EXPECT_EQ(bright, 0) << "coloured pixels under alpha 0 in an additive texture";
        }
        // A plain image counts as a sheet of one cell, so the edge check below serves both kinds.
        int rows = 1, cols = 1;
        if (sheets.count(key)) {
            std::tie(rows, cols) = sheets.at(key);
            EXPECT_EQ(s->w % cols, 0);
            EXPECT_EQ(s->h % rows, 0);
            // With 1 row and 16 columns, as for "boost", the image must be 16 times as wide as it
            // is high.
            EXPECT_EQ(s->w / cols, s->h / rows) << "cells must be square";
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool ship = file.rfind("gfx/ships/", 0) == 0;
        if (ship || clear_edged.count(key) || (additive.count(key) && key != "heatover")) {
            const int cw = s->w / cols, ch = s->h / rows;
            int opaque = 0;
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) {
                    // Position within the cell. With cells 64 wide, x = 63 gives 63 and x = 64
                    // gives 0, so both sides of an inner cell border count as edges.
                    const int cx = x % cw, cy = y % ch;
                    if ((cx == 0 || cy == 0 || cx == cw - 1 || cy == ch - 1) && alpha_at(s.get(), x, y) != 0) ++opaque;
                }
            EXPECT_EQ(opaque, 0) << "the sprite touches its edge";
        }
    }
}

TEST_F(AssetFiles, ImageSizesTheHudAndMenusAssume) {
    struct Size {
        const char* file;
        int w, h;
    };
    // Panels drawn at their native size, and shapes the program assumes.
    for (const Size& z : {Size{"gfx/hudright.png", 293, 139}, Size{"gfx/heatbackground.png", 113, 24},
                          Size{"gfx/heatoverlay.png", 113, 24}, Size{"gfx/speedbar.png", 225, 13},
                          Size{"gfx/weaponmenu.png", 331, 341}, Size{"gfx/weaponbutton.png", 28, 42},
                          Size{"gfx/spawnbutton.png", 293, 40}, Size{"gfx/chatbg.png", 509, 246},
                          Size{"gfx/scoreboardtop.png", 402, 87}, Size{"gfx/gui/cornerscore.png", 200, 60},
                          Size{"gfx/gui/logo.png", 406, 513}, Size{"gfx/gui/brelux.png", 28, 391},
                          Size{"gfx/stat.png", 235, 15}, Size{"gfx/namebar.png", 84, 50},
                          Size{"gfx/healthbar.png", 84, 50}, Size{"gfx/char/char0.png", 300, 500}}) {
        // An unreadable file yields a 0 x 0 header, so a missing image fails the size checks too.
        const PngHeader h = png_header(game_dir / z.file);
        EXPECT_EQ(static_cast<int>(h.w), z.w) << z.file;
        EXPECT_EQ(static_cast<int>(h.h), z.h) << z.file;
    }
    // Tile atlases need even sizes for their half-resolution twins; 4 x 4 square cells.
    for (const char* f : {"gfx/floors.png", "gfx/walls.png"}) {
        const PngHeader h = png_header(game_dir / f);
        // Four cells across, each of which must halve to whole pixels, need a width divisible by 4
        // * 2 = 8.
        EXPECT_EQ(h.w % 8, 0u) << f;
        EXPECT_EQ(h.w, h.h) << f;
    }
    // The strip of ship silhouettes keeps the aspect of its two draw sizes.
    const PngHeader strip = png_header(game_dir / "gfx/gui/bgships.png");
    // The cast avoids integer division, which would cut the ratio of about 8.23 down to 8.
    EXPECT_NEAR(static_cast<double>(strip.w) / strip.h, 2468.0 / 300.0, 0.05);
    // Square sprites.
    for (const char* f : {"gfx/ships/ship0.png", "gfx/ships/ship0shadow.png", "gfx/ships/ship0shadow2.png",
                          "gfx/gui/ship0.png", "gfx/light.png", "gfx/icons/rocket.png", "gfx/got_hit.png"}) {
        const PngHeader h = png_header(game_dir / f);
        EXPECT_EQ(h.w, h.h) << f;
    }
    // "empty" is fully transparent.
    Surface empty(IMG_Load((game_dir / "gfx/empty.png").c_str()));
    ASSERT_TRUE(empty);
    // ASSERT stops at the first pixel that is not clear, so a wrong image does not flood the
    // output.
    for (int y = 0; y < empty->h; ++y)
        for (int x = 0; x < empty->w; ++x) ASSERT_EQ(alpha_at(empty.get(), x, y), 0);
}

// The images a theme's object files name with the additive blend ("type: add").
std::set<std::string> additive_theme_images(const fs::path& theme) {
    // Scans each object file word by word. The word after "type:" becomes the current type and
    // stays so until the next "type:", and .png words met while it is "add" are collected. An
    // image named before its type line is therefore not picked up. The type starts empty again for
    // each file.
    std::set<std::string> out;
    // A theme without object files has no additive images; iterating over a missing directory
    // would throw.
    if (!fs::is_directory(theme / "mobj")) return out;
    for (const auto& e : fs::directory_iterator(theme / "mobj")) {
        std::ifstream f(e.path());
        std::string word, type;
        bool after_type = false;
        while (f >> word) {
            if (after_type) {
                type = word;
                after_type = false;
            } else if (word == "type:") {
                after_type = true;
            } else if (type == "add" && word.size() > 4 && word.substr(word.size() - 4) == ".png") {
                // The length test before this keeps size() - 4 from wrapping below zero, which
                // would make substr throw. Words are stored as written, and the caller looks them
                // up by bare file name.
                out.insert(word);
            }
        }
    }
    return out;
}

// Theme images: readable 8-bit RGBA; atlases square with sizes the half-size
// copy divides evenly; glows drawn additively black wherever they are clear,
// sprite sheets in whole square frames. Every level has a square preview.
TEST(LevelImages, ThemeImagesAndPreviews) {
    int themes = 0, images = 0, glows = 0;
    for (const auto& t : fs::directory_iterator(game_dir / "levels")) {
        // Skips the level files themselves and any folder without its own images.
        if (!fs::is_directory(t.path() / "gfx")) continue;
        SCOPED_TRACE(t.path().filename().string());
        ++themes;
        const std::set<std::string> add = additive_theme_images(t.path());
        for (const auto& e : fs::directory_iterator(t.path() / "gfx")) {
            const std::string file = e.path().filename().string();
            SCOPED_TRACE(file);
            ++images;
            const PngHeader h = png_header(e.path());
            EXPECT_EQ(h.depth, 8);
            EXPECT_EQ(h.colour, 6);
            EXPECT_EQ(h.w % 2, 0u);
            EXPECT_EQ(h.h % 2, 0u);
            if (file == "floors.png" || file == "walls.png") {
                EXPECT_EQ(h.w, h.h);
                EXPECT_EQ(h.w % 8, 0u);
                EXPECT_GE(h.w, 512u);
            }
            // Only images named with the additive blend are decoded; for the rest the header
            // checks are enough.
            if (!add.count(file)) continue;
            ++glows;
            Surface s(IMG_Load(e.path().c_str()));
            ASSERT_TRUE(s);
            int bright = 0;
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) {
                    // One 32-bit read per pixel fits the 8-bit RGBA format expected of the header
                    // above.
                    const uint32_t p = *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
                    bright += (p & s->format->Amask) == 0 && (p & (s->format->Rmask | s->format->Gmask | s->format->Bmask)) != 0;
                }
            EXPECT_EQ(bright, 0) << "coloured pixels under alpha 0 in an additive sprite";
        }
    }
    // Lower limits keep the test from passing merely because the loops found nothing to check.
    EXPECT_GE(themes, 2);
    EXPECT_GE(images, 20);
    EXPECT_GE(glows, 4);
    // Sprite sheets the object files play as frames of a grid.
    const std::map<std::string, std::pair<int, int>> grids = {
        {"proto/gfx/pulse.png", {1, 8}},     {"proto/gfx/fan.png", {4, 4}},       {"foundry/gfx/molten.png", {4, 4}},
        {"foundry/gfx/warnlight.png", {4, 4}}, {"foundry/gfx/embers.png", {1, 8}}, {"cryo/gfx/radar.png", {4, 4}},
        {"cryo/gfx/snowfall.png", {4, 4}}};
    for (const auto& [file, grid] : grids) {
        const PngHeader h = png_header(game_dir / "levels" / file);
        EXPECT_EQ(h.w / grid.second, h.h / grid.first) << file;
        // The remainders are unsigned, so their sum is 0 only when both are 0.
        EXPECT_EQ(h.w % grid.second + h.h % grid.first, 0u) << file;
    }
    for (const auto& e : fs::directory_iterator(game_dir / "levels")) {
        if (e.path().extension() != ".lev") continue;
        // The preview sits beside the level under the same stem, so x.lev needs x.png.
        // replace_extension changes the path in place, hence the copy.
        const PngHeader h = png_header(fs::path(e.path()).replace_extension(".png"));
        EXPECT_EQ(h.w, 512u) << e.path();
        EXPECT_EQ(h.h, 512u) << e.path();
    }
}

// The ship sprites are drawn from the outline that collides: inside each
// corner the hull is opaque, well outside it the sprite is clear and the halo
// still shows just outside it.
TEST_F(AssetFiles, ShipSpritesMatchTheirOutlines) {
    // Sets up global::ships, whose outlines and offsets are read below, so it must come first.
    make_ships();
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        const std::string n = std::to_string(m);
        Surface ship(IMG_Load((game_dir / ("gfx/ships/ship" + n + ".png")).c_str()));
        Surface halo(IMG_Load((game_dir / ("gfx/ships/ship" + n + "shadow.png")).c_str()));
        ASSERT_TRUE(ship && halo);
        const CShip& s = global::ships[m];
        // Averages the outline points to get a centre from which inward and outward are measured.
        // The sum relies on a default CVector being zero.
        CVector c;
        for (int i = 0; i < s.tri_num; ++i) c += s.pts[i];
        c = c / static_cast<float>(s.tri_num);
        // Ship units to pixels: 6 units across, centre of rotation `offset` below the image centre.
        auto pixel = [&](SDL_Surface* img, CVector p, int& x, int& y) {
            // Pixels per ship unit: an image 600 wide gives 100.
            const float k = img->w / 6.0f;
            // floor, unlike a plain cast, sends -0.3 to -1, so a point just off the left edge is
            // rejected instead of landing in column 0.
            x = static_cast<int>(std::floor(img->w / 2.0f + p.x * k));
            // Image rows grow downwards while ship y grows upwards, hence the subtraction. With
            // 100 pixels per unit, a height of 600 and an offset of 0.5, the ship's origin falls
            // on row 300 + 50 = 350.
            y = static_cast<int>(std::floor(img->h / 2.0f - (p.y - s.offset) * k));
            // False means the point is off the image. A corner pushed outwards can leave it, and
            // the checks below then skip that point.
            return x >= 0 && y >= 0 && x < img->w && y < img->h;
        };
        int x, y;
        ASSERT_TRUE(pixel(ship.get(), c, x, y));
        EXPECT_GT(alpha_at(ship.get(), x, y), 240);
        for (int i = 0; i < s.tri_num; ++i) {
            // Unit vector from the centre through the corner, so the factors 0.2, 0.8 and 0.1
            // below are distances in ship units. At 100 pixels per unit they are 20, 80 and 10
            // pixels.
            const CVector out = (s.pts[i] - c).norm();
            if (pixel(ship.get(), s.pts[i] - out * 0.2f, x, y)) {
                EXPECT_GT(alpha_at(ship.get(), x, y), 200) << i;
            }
            if (pixel(ship.get(), s.pts[i] + out * 0.8f, x, y)) {
                EXPECT_LT(alpha_at(ship.get(), x, y), 100) << i;
            }
            if (pixel(halo.get(), s.pts[i] + out * 0.1f, x, y)) {
                EXPECT_GT(alpha_at(halo.get(), x, y), 128) << i;
            }
        }
    }
}

TEST_F(AssetFiles, EverySoundIsMonoVorbisOfAPlausibleLength) {
    int count = 0;
    for (const CAsset& r : make_asset_table()) {
        if (r.type != SFX) continue;
        ++count;
        SCOPED_TRACE(r.file);
        const fs::path path = game_dir / r.file;
        ASSERT_TRUE(fs::is_regular_file(path));
        OggVorbis_File vf;
        // On success the handle owns the open file until ov_clear, so the checks from here to
        // there use EXPECT, which does not leave the test early.
        ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << "not an Ogg Vorbis file";
        const vorbis_info* vi = ov_info(&vf, -1);
        EXPECT_EQ(vi->channels, 1);
        EXPECT_EQ(vi->rate, 44100);
        // With -1 this is the length of the whole file in seconds. Its error codes are negative
        // and so fail the lower limit.
        const double seconds = ov_time_total(&vf, -1);
        EXPECT_GE(seconds, 0.02);
        EXPECT_LE(seconds, 6.0);
        // Engine and exhaust sounds carry a model number in their key, so they are matched by
        // prefix rather than listed.
        const bool loops_ = loops.count(r.name) || r.name.rfind("engine", 0) == 0 || r.name.rfind("exhaust", 0) == 0;
        if (loops_) {
            EXPECT_GE(seconds, 0.45);
        }
        // Not silent.
        char buf[4096];
        int section = 0;
        long got;
        int peak = 0;
        // Asks for little-endian, 2-byte, signed samples. ov_read returns 0 at the end of the
        // stream and a negative value on an error, and either ends the loop.
        while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0)
            for (long i = 0; i + 1 < got; i += 2) {
                int16_t v;
                // Copying the bytes avoids reading a char buffer through an int16_t pointer.
                std::memcpy(&v, buf + i, 2);
                // Widened to int first, because 32768, the magnitude of the lowest sample, does
                // not fit in 16 bits.
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            }
        // Full scale is 32768, so the loudest sample must exceed about 9 percent of it.
        EXPECT_GT(peak, 3000);
        ov_clear(&vf);
    }
    // Every sound row was checked.
    const auto rows = make_asset_table();
    EXPECT_EQ(count, std::count_if(rows.begin(), rows.end(), [](const CAsset& r) { return r.type == SFX; }));
}

TEST_F(AssetFiles, EveryFontOpensAndRendersTheName) {
    ASSERT_EQ(TTF_Init(), 0);
    for (const CFontRow& row : font_table()) {
        SCOPED_TRACE(row.key);
        TTF_Font* f = TTF_OpenFont((game_dir / row.file).c_str(), row.points);
        ASSERT_NE(f, nullptr) << TTF_GetError();
        Surface s(TTF_RenderText_Shaded(f, "Zentrova", SDL_Color{255, 255, 255, 0}, SDL_Color{0, 0, 0, 0}));
        ASSERT_TRUE(s);
        // A rough sign that glyphs were really drawn: at 18 points the eight letters must be wider
        // than 36 pixels.
        EXPECT_GT(s->w, row.points * 2);
        TTF_CloseFont(f);
    }
    // The names font is monospaced.
    TTF_Font* mono = TTF_OpenFont((game_dir / "gfx/mono.ttf").c_str(), 18);
    ASSERT_NE(mono, nullptr);
    int w1 = 0, w2 = 0, h = 0;
    // Four narrow and four wide letters measure the same only if both have the same advance.
    TTF_SizeText(mono, "iiii", &w1, &h);
    TTF_SizeText(mono, "WWWW", &w2, &h);
    EXPECT_EQ(w1, w2);
    TTF_CloseFont(mono);
    // Shuts the font library down only after every font opened above has been closed.
    TTF_Quit();
    // file_size throws when a file is missing, so the test fails for an absent licence as well as
    // for a nearly empty one.
    for (const char* lic : {"gfx/LICENSE-DejaVu.txt", "gfx/LICENSE-Play.txt", "gfx/LICENSE-Lato.txt"})
        EXPECT_GT(fs::file_size(game_dir / lic), 100u) << lic;
}

}  // namespace
