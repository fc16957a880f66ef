// The level file, the object files and unloading a level.
//
// Both file kinds are read the same way: a label is skipped up to and
// including its ':', numbers and words are read by formatted extraction, and
// a list is `item SEP item ... item ;`. Every file comes from disk or names
// one sent by a peer, so nothing in it is trusted: a fault prints one line
// naming the file and the field, and what was read so far stays consistent.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "global.hpp"

namespace {

// What the current load has already reported, so that a fault shared by many
// placed objects prints one line.
struct load_notes {
    std::set<std::string> faulty_files;
    bool too_deep = false;
    bool too_many_tiles = false;
    int objects = 0;  // object files placed
};
load_notes notes;

// A number from a file cut to int towards zero; out of range values clamp,
// NaN gives 0.
int to_int(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One open level or object file with its fault report.
class file_reader {
public:
    explicit file_reader(std::string file) : path(std::move(file)), in(path) {}

    bool is_open() const { return in.is_open(); }
    // Skips everything up to and including the next ':'.
    void label() { CInput::skip_to(in, ':'); }
    // Before a list item: true when the list ends here, at a ';' (consumed)
    // or at the end of the file.
    bool list_ends() {
        in >> std::ws;
        if (!in.good()) return true;
        if (in.peek() != ';') return false;
        in.get();
        return true;
    }
    // After a list item: reads its separator; true when the list goes on.
    bool next_item() {
        char separator = 0;
        return static_cast<bool>(in >> separator) && separator != ';';
    }
    // True when the reads so far succeeded; otherwise reports the field
    // (and the list item, when item >= 0) once for this file.
    bool check(const char* field, int item = -1) {
        if (!in.fail()) return true;
        if (notes.faulty_files.insert(path).second) {
            if (item >= 0)
                std::printf("%s: item %d of '%s' could not be read; the rest of the file is ignored\n",
                            path.c_str(), item, field);
            else
                std::printf("%s: '%s' could not be read; the rest of the file is ignored\n", path.c_str(),
                            field);
        }
        return false;
    }
    // A fault that leaves the stream readable, reported once for this file.
    void note(const std::string& what) {
        if (notes.faulty_files.insert(path + "\n" + what).second)
            std::printf("%s: %s\n", path.c_str(), what.c_str());
    }

    std::string path;
    std::ifstream in;
};

// A number as a line shows it.
std::string shown(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// The level file's fields before its lists: size, tilt, the skipped title,
// player range and background labels, the colours, music and theme.
void read_heading(file_reader& f, CLevel& level) {
    std::istream& in = f.in;
    f.label();
    in >> level.width >> level.height;
    f.check("size");
    f.label();
    in >> level.tilt;
    f.check("tilt");
    // Past the labels of the title, the player range and the background.
    f.label();
    f.label();
    f.label();
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    if (in >> r >> g >> b >> a) level.background_col = CDisplay::color(r, g, b, a);
    f.check("background");
    f.label();
    if (in >> r >> g >> b >> a) level.shadow_col = CDisplay::color(r, g, b, a);
    f.check("shadow");
    f.label();
    in >> level.music;
    f.check("music");
    f.label();
    in >> level.theme;
    // A theme that cannot be a folder name is one without a folder.
    if (f.check("theme")) name_for_path("Theme", level.theme);
}

// The list after the next label: read_item(i) reads item i and returns
// false when it could not be read, which ends the list.
template <class ReadItem>
void read_list(file_reader& f, const char* field, ReadItem read_item) {
    f.label();
    f.check(field);
    for (int i = 0; !f.list_ends(); ++i) {
        if (!read_item(i)) break;
        if (!f.next_item()) break;
    }
}

// Counts one more object placed by this load: false when it is nested too
// deep or the load has placed its most objects already (each told once).
bool count_object(const std::string& path, int depth) {
    if (depth > CLevel::max_object_depth) {
        if (!notes.too_deep)
            std::printf("%s: objects nested deeper than %d levels are not loaded\n", path.c_str(),
                        CLevel::max_object_depth);
        notes.too_deep = true;
        return false;
    }
    if (notes.objects == CLevel::max_objects) {
        std::printf("Level places more than %d objects; the rest are not loaded\n", CLevel::max_objects);
        ++notes.objects;
    }
    if (notes.objects > CLevel::max_objects) return false;
    ++notes.objects;
    return true;
}

// The object's particle at (x, y, z) before its file has said what it is:
// still, untextured, unanimated.
std::unique_ptr<CParticle> blank_piece(float x, float y, float z) {
    auto piece = std::make_unique<CParticle>();
    piece->pos = CVector(x, y, z);
    piece->vel = CVector();
    piece->ang_pos = 0.0f;
    piece->ang_vel = 0.0f;
    piece->gfx.texture = -1;
    piece->counter = 0;
    piece->gfx.animation = NO_ANIM;
    piece->ang_from_dir = false;
    piece->gfx.ratio = 1.0f;
    return piece;
}

// The outline of a solid: its scale, then the list of (a b) points, scaled.
std::vector<std::array<float, 2>> read_outline(file_reader& f) {
    std::istream& in = f.in;
    float scale = 0.0f;
    f.label();
    in >> scale;
    f.check("scale");
    f.label();
    f.check("points");
    std::vector<std::array<float, 2>> points;
    for (int i = 0; !f.list_ends(); ++i) {
        float a = 0.0f, b = 0.0f;
        CInput::skip_to(in, '(');
        in >> a >> b;
        if (!f.check("points", i)) break;
        points.push_back({scale * a, scale * b});
        CInput::skip_to(in, ')');
        if (!f.next_item()) break;
    }
    return points;
}

// The immovable wall of an object at (x, y), turned by rad, appended to
// `figures`; an outline of fewer than 3 points makes none.
void add_solid(file_reader& f, const std::vector<std::array<float, 2>>& points, float x, float y, float rad) {
    if (points.size() < 3) {
        f.note("a solid needs at least 3 points, this one has " + std::to_string(points.size()) +
               "; no solid is made");
        return;
    }
    const int n = static_cast<int>(points.size());
    auto outline = std::make_unique<float[][2]>(points.size());
    for (int i = 0; i < n; ++i) {
        outline[i][0] = points[i][0];
        outline[i][1] = points[i][1];
    }
    auto* figure = new CFigure(x, y, n, outline.get());
    figure->set_phy(true, 0.0f, 0.2f, 10.0f, 20.0f, 1.0f, 0.0f);
    figure->props.friction = 1.0f;
    figure->set_gfx(-1, s_color{0.5f, 0.2f, 0.2f, 1.0f}, false, s_color{0.0f, 0.0f, 0.0f, 1.0f});
    figure->type = global::MAP;
    figure->set_ang_pos(rad);
    float radius = 0.0f;
    for (const auto& p : points) radius = max(radius, std::sqrt(p[0] * p[0] + p[1] * p[1]));
    figure->props.radius = radius;
    figures.push_back(figure);
}

// The animation named `anim` with its numbers from the file: "static" or a
// sheet mode (rows, columns, steps per frame), a fade mode with its pause.
void read_animation(std::istream& in, const std::string& anim, CParticle& piece) {
    if (anim == "static") {
        piece.set_anim(0, 0, 0, NO_ANIM);
        return;
    }
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    in >> a >> b >> c;
    const bool fade = anim == "fade_loop" || anim == "fade_forth" || anim == "fade_back";
    if (fade) in >> d;
    int kind = NO_ANIM;
    if (anim == "loop") kind = LOOP;
    if (anim == "forth") kind = FORTH;
    if (anim == "fade_loop") kind = FADE_LOOP;
    if (anim == "fade_forth") kind = FADE_FORTH;
    if (anim == "fade_back") kind = FADE_BACK;
    piece.set_anim(to_int(a), to_int(b), to_int(c), kind);
    if (fade) {
        piece.gfx.anim_pause = to_int(d);
        piece.gfx.anim_pause_counter = kind == FADE_FORTH ? to_int(d) : 0;
        if (kind != FADE_LOOP) piece.gfx.anim_counter = 0;
    }
}

// What an object's file says of its look before the sprite or tile fields.
struct object_look {
    int layer = 0;
    std::string type;  // "alpha" or "add": a free sprite; anything else: a tile
    bool keep = false;  // read without fault: the piece may be placed
};

// Layer, type, animation and radius; a radius outside 0..max_radius is cut.
object_look read_look(file_reader& f, CParticle& piece) {
    std::istream& in = f.in;
    object_look look;
    std::string anim;
    f.label();
    in >> look.layer;
    f.label();
    in >> look.type;
    f.label();
    in >> anim;
    read_animation(in, anim, piece);
    in >> piece.props.radius;
    look.keep = f.check("layer, type, animation or radius");
    float& radius = piece.props.radius;
    constexpr float most = CLevel::max_radius;
    if (look.keep && !(radius >= 0.0f && radius <= most)) {
        const float fixed = radius > most ? most : 0.0f;
        f.note("radius " + shown(radius) + " is outside 0.." + shown(most) + ", " + shown(fixed) + " is used");
        radius = fixed;
    }
    return look;
}

// A free sprite (the piece is released to the level when kept): aspect and image of the theme, turned by rad, kept on free
// layer 0 to 3.
void place_sprite(CLevel& level, file_reader& f, std::unique_ptr<CParticle>& piece, const object_look& look,
                  float rad) {
    std::istream& in = f.in;
    float aspect = 1.0f;
    std::string image;
    in >> aspect >> image;
    const bool keep = f.check("sprite");
    if (image == "none" || !name_for_path("Image", image)) {
        piece->set_gfx(-1, s_color::white, ALPHA);
    } else {
        const int tex = CDisplay::set_texture("levels/" + level.theme + "/gfx/" + image);
        piece->set_gfx(tex, s_color::white, look.type == "add" ? ADD : ALPHA);
        piece->type = global::MAP;
    }
    piece->gfx.ratio = aspect;
    piece->ang_pos = rad;
    std::vector<CParticle*>* lists[] = {&level.free_lowest, &level.free_low, &level.free_high,
                                        &level.free_highest};
    if (keep && look.layer >= 0 && look.layer <= 3) lists[look.layer]->push_back(piece.release());
}

// A tile (the piece is released to the level when kept): its (row column) in the theme's 4 x 4 atlas, the turn built into
// its corners, kept on tile layer 1 to 3 while the level holds fewer than
// max_tiles.
void place_tile(CLevel& level, file_reader& f, std::unique_ptr<CParticle>& piece, int layer, float rad) {
    std::istream& in = f.in;
    CInput::skip_to(in, '(');
    piece->set_gfx(-1, s_color::white, ALPHA);
    int row = 0, column = 0;
    in >> row >> column;
    const bool keep = f.check("tile");
    const long long index = static_cast<long long>(row) * 4 + column;
    if (keep && (index < 0 || index > 15))
        f.note("tile (" + std::to_string(row) + " " + std::to_string(column) + ") lies outside the 4 x 4 atlas");
    piece->type = static_cast<int>(
        std::clamp<long long>(index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // A tile keeps angle 0: the turn is built into its corners and so
    // into its mesh.
    for (CVector& corner : piece->gfx.geometry) corner = corner.rotate(rad);
    std::vector<CParticle*>* lists[] = {nullptr, &level.floors, &level.low_walls, &level.walls};
    if (!keep || layer < 1 || layer > 3) return;
    const std::size_t tiles = level.floors.size() + level.low_walls.size() + level.walls.size();
    if (tiles < static_cast<std::size_t>(CLevel::max_tiles)) {
        lists[layer]->push_back(piece.release());
    } else if (!notes.too_many_tiles) {
        notes.too_many_tiles = true;
        std::printf("Level holds more than %d tiles; the rest are dropped\n", CLevel::max_tiles);
    }
}

}  // namespace

bool name_for_path(const char* what, const std::string& name) {
    if (level_name_fit(name)) return true;
    std::string visible = name;
    for (char& c : visible)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    const std::string line = std::string(what) + " '" + visible + "' cannot be a file name; it is skipped";
    if (notes.faulty_files.insert(line).second) std::printf("%s\n", line.c_str());
    return false;
}

bool level_name_fit(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

int CLevel::load(std::string level_name) {
    // The level in play stays until the new file is open: a level that is
    // missing or refused leaves the running match its walls and pickups.
    if (!level_name_fit(level_name)) return -1;
    file_reader f("levels/" + level_name + ".lev");
    if (!f.is_open()) return -1;
    unload();
    notes = load_notes();
    name = level_name;
    need_resetting = false;
    need_quit = false;
    std::istream& in = f.in;

    read_heading(f, *this);
    read_list(f, "spawn", [&](int i) {
        float x = 0.0f, y = 0.0f, heading = 0.0f;
        in >> x >> y >> heading;
        if (!f.check("spawn", i)) return false;
        spawn.emplace_back(x, y, heading);
        return true;
    });
    read_list(f, "waypoints", [&](int i) {
        float x = 0.0f, y = 0.0f, order = 0.0f;
        in >> x >> y >> order;
        if (!f.check("waypoints", i)) return false;
        waypoints.emplace_back(x, y, order);
        return true;
    });
    read_list(f, "pickups", [&](int i) {
        float x = 0.0f, y = 0.0f, respawn = 0.0f, type = 0.0f;
        in >> x >> y >> respawn >> type;
        if (!f.check("pickups", i)) return false;
        load_pickup(x, y, to_int(respawn), to_int(type));
        return true;
    });

    load_free();

    read_list(f, "objects", [&](int i) {
        std::string object;
        float x = 0.0f, y = 0.0f, z = 0.0f, angle = 0.0f;
        in >> object >> x >> y >> z >> angle;
        if (!f.check("objects", i)) return false;
        load_object(object, x, y, z, angle);
        return true;
    });
    f.in.close();

    load_to_vbo();
    global::message_log.add("Loaded map: " + name);
    global::message_log.add("Type '/help' for list of commands.");
    return 0;
}

void CLevel::get_info(std::string level_name) {
    if (!level_name_fit(level_name)) return;
    file_reader f("levels/" + level_name + ".lev");
    if (!f.is_open()) return;
    f.label();
    f.label();
    f.label();
    std::string line;
    if (std::getline(f.in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        title = line.empty() ? line : line.substr(1);
    }
    f.label();
    std::string players;
    if (f.in >> players) player_range = players;

    if (CDisplay::load_texture("levels/" + level_name + ".png", "preview", false) == -1)
        CDisplay::load_texture("gfx/logo.png", "preview", false);
}

void CLevel::load_pickup(float x, float y, int respawn, int type) {
    if (type != global::AMMO && type != global::HEALTH) {
        std::printf("Pickup at (%g, %g) has type %d, neither ammunition (0) nor health (1); skipped\n", x, y,
                    type);
        return;
    }
    // The host sends each timer as 16 bits: 655 seconds at most.
    constexpr int most = 655;
    const int least = type == global::HEALTH ? 1 : 0;
    if (respawn < least || respawn > most) {
        const int fixed = respawn < least ? least : most;
        std::printf("Pickup at (%g, %g): respawn %d is outside %d..%d, %d is used\n", x, y, respawn, least, most,
                    fixed);
        respawn = fixed;
    }
    auto* pickup = new CPickup(x, y, respawn, type);
    pickup->ang_pos = -static_cast<float>(tilt) * full_turn / 360.0f;
    pickups.push_back(pickup);
}

void CLevel::load_object(std::string dir, float x, float y, float z, float r, int depth) {
    // Refused names are skipped like missing files (the theme was reported
    // when it was read).
    if (!level_name_fit(theme) || !name_for_path("Object", dir)) return;
    const std::string path = "levels/" + theme + "/mobj/" + dir + ".mobj";
    if (!count_object(path, depth)) return;
    file_reader f(path);
    if (!f.is_open()) {
        f.note("object file not found");
        return;
    }
    std::istream& in = f.in;
    const float rad = r / 360.0f * full_turn;
    std::unique_ptr<CParticle> piece = blank_piece(x, y, z);

    int solid = 0;
    f.label();
    in >> solid;
    if (!f.check("solid")) return;
    if (solid != 0) add_solid(f, read_outline(f), x, y, rad);

    const object_look look = read_look(f, *piece);
    if (look.keep && (look.type == "alpha" || look.type == "add"))
        place_sprite(*this, f, piece, look, rad);
    else if (look.keep)
        place_tile(*this, f, piece, look.layer, rad);

    // The children: name and offset (x y z), turned with the object.
    int children = 0;
    f.label();
    in >> children;
    if (!f.check("children")) return;
    for (int i = 0; i < children; ++i) {
        std::string child;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        in >> child >> a >> b >> c;
        if (!f.check("children", i)) break;
        const CVector offset = CVector(a, b, c).rotate(rad);
        load_object(child, x + offset.x, y + offset.y, z + offset.z, r, depth + 1);
    }
}
