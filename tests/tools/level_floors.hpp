#pragma once
// The floors of the shipped levels as the game lays them: every floor tile
// that a level's objects (and their children) place, read from the level's
// files, with the colour that tile shows on screen: the mean of its atlas
// cell, each texel weighted by its cover (where a tile is clear, what lies
// under it shows, not the tile).

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "art_images.hpp"

namespace artkit {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// The largest difference of one colour channel between a and b, in [0, 1].
inline double channel_gap(Colour a, Colour b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// One kind of floor tile a level lays: its atlas cell, the object that
// names it, how often the level places it, and its colour on screen.
struct FloorTile {
    int cell = 0;
    std::string object;
    int placed = 0;
    Colour colour;
};

struct LevelFloor {
    std::string level;
    std::vector<FloorTile> tiles;
    int placed() const {
        int n = 0;
        for (const FloorTile& t : tiles) n += t.placed;
        return n;
    }
};

namespace floors_detail {

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text after `label` up to `end` (the end of its line by default).
inline std::string field(const std::string& text, const std::string& label, char end = '\n') {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const size_t from = at + label.size();
    return text.substr(from, text.find(end, from) - from);
}

// Counts the floor tiles an object lays, with its children, into `cells`
// (cell -> object name and count).
inline void count_floor(const std::filesystem::path& mobj_dir, const std::string& name,
                        std::map<int, FloorTile>& cells, int depth = 0) {
    if (depth > 8) return;
    const std::string text = read_text(mobj_dir / (name + ".mobj"));
    if (text.empty()) return;
    std::istringstream layer(field(text, "layer:"));
    std::istringstream type(field(text, "type:"));
    int l = -1;
    std::string t;
    layer >> l;
    type >> t;
    const size_t anim = text.find("anim:");
    const size_t open = text.find('(', anim == std::string::npos ? 0 : anim);
    if (l == 1 && t != "alpha" && t != "add" && open != std::string::npos) {
        std::istringstream cell(text.substr(open + 1));
        int row = -1, col = -1;
        cell >> row >> col;
        if (row >= 0 && row < 4 && col >= 0 && col < 4) {
            FloorTile& tile = cells[row * 4 + col];
            tile.cell = row * 4 + col;
            if (tile.object.empty()) tile.object = name;
            ++tile.placed;
        }
    }
    std::istringstream kids(field(text, "children:", '\0'));
    int n = 0;
    kids >> n;
    for (int i = 0; i < n; ++i) {
        std::string child;
        float dx, dy, dz;
        if (!(kids >> child >> dx >> dy >> dz)) break;
        count_floor(mobj_dir, child, cells, depth + 1);
    }
}

}  // namespace floors_detail

// The floor tiles of a shipped level, one entry per atlas cell it lays.
inline LevelFloor floor_tiles(const std::string& level) {
    using namespace floors_detail;
    LevelFloor f{level, {}};
    const std::filesystem::path dir = game_dir / "levels";
    const std::string lev = read_text(dir / (level + ".lev"));
    std::istringstream theme_in(field(lev, "theme:"));
    std::string theme;
    theme_in >> theme;
    std::map<int, FloorTile> cells;
    std::string objects = field(lev, "objects:", ';');
    std::replace(objects.begin(), objects.end(), ',', '\n');
    std::istringstream rows(objects);
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream r(row);
        std::string name;
        if (r >> name) count_floor(dir / theme / "mobj", name, cells);
    }
    Surface atlas = load("levels/" + theme + "/gfx/floors.png");
    if (!atlas) return f;
    const int c = atlas->w / 4;
    for (auto& [cell, tile] : cells) {
        // Row 0 is the bottom row of the image.
        const int ox = (cell % 4) * c, oy = (3 - cell / 4) * c;
        Colour m;
        double cover = 0;
        for (int y = 0; y < c; ++y)
            for (int x = 0; x < c; ++x) {
                const Texel t = texel(atlas.get(), ox + x, oy + y);
                m.r += t.r * t.a;
                m.g += t.g * t.a;
                m.b += t.b * t.a;
                cover += t.a;
            }
        if (cover > 0) tile.colour = {m.r / cover, m.g / cover, m.b / cover};
        f.tiles.push_back(tile);
    }
    return f;
}

}  // namespace artkit
