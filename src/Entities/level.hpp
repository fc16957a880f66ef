#pragma once
// The level: its file and object files, the tile meshes and free-layer
// sprites, the pickups, and the match state kept with it (clock, winner and
// the two requests of the client's network thread).
//
// Files, all relative to the working directory:
//   levels/<name>.lev               the level file
//   levels/<theme>/mobj/<obj>.mobj  object files
//   levels/<theme>/gfx/*.png        theme images; floors.png and walls.png are
//                                   the tile atlases (gfx/floors.png and
//                                   gfx/walls.png when the theme has none)
//   levels/<name>.png               preview (gfx/logo.png when missing)

#include <cstdint>
#include <string>
#include <vector>

#include "Basic/particle.hpp"
#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"
#include "Sound/sound.hpp"

class CPlayer;
class CPickup;

// A level name that may become the path levels/<name>.lev: not empty, no
// folder separators, no control characters.
bool level_name_fit(const std::string& name);
// A theme, object or image name read from a level or object file, fit to
// become part of a path as level_name_fit says; an unfit one is reported
// with one line per load ("<what> '<name>' cannot be a file name; it is
// skipped") and false returned.
bool name_for_path(const char* what, const std::string& name);

class CLevel {
public:
    float width = 0.0f;   // size in world units
    float height = 0.0f;
    int tilt = 0;         // turn of the whole view in degrees; pickups are turned by -tilt
    s_color shadow_col;   // colour of the ship shadows
    s_color background_col;
    // Set by the client's network thread: load `name` and reset the match on
    // the next logic step. Cleared by load.
    bool need_resetting = false;
    // Set by the client's network thread on disconnection or kick; quit()
    // and load clear it.
    bool need_quit = false;
    std::string music;
    std::string name;          // file name without folder and ".lev"
    std::string theme;         // folder under levels/
    std::string title;         // written by get_info only
    std::string player_range;  // written by get_info only
    uint8_t time_ticks = 0;     // match clock: steps 0..99 of the current second
    uint16_t time_seconds = 0;  // match clock: whole seconds
    std::vector<CVector> spawn;      // x, y, heading in degrees (z)
    std::vector<CVector> waypoints;  // x, y, patrol order (z)
    // Free-layer sprites of object layers 0, 1, 2 and 3; owned.
    std::vector<CParticle*> free_lowest;
    std::vector<CParticle*> free_low;
    std::vector<CParticle*> free_high;
    std::vector<CParticle*> free_highest;
    // Tiles of object layers 3, 2 and 1; owned. A tile's `type` holds its
    // atlas index (row * 4 + column).
    std::vector<CParticle*> walls;
    std::vector<CParticle*> low_walls;
    std::vector<CParticle*> floors;
    // The pickups in file order; the particle set owns them.
    std::vector<CPickup*> pickups;
    // Tile meshes of floors, low_walls and walls, four vertices per tile;
    // owned, null when there is none.
    VertexGL* below_mesh = nullptr;
    VertexGL* middle_mesh = nullptr;
    VertexGL* above_mesh = nullptr;
    CPlayer* winner = nullptr;  // not owned

    // Tiles the level keeps at most: four vertices each fill the level
    // vertex buffer exactly. Tiles beyond are dropped in load order.
    static constexpr int max_tiles = 32768;
    // Children nested deeper than this are not loaded.
    static constexpr int max_object_depth = 16;
    // Objects one load places at most (children that branch back to their
    // ancestors would otherwise multiply without end).
    static constexpr int max_objects = 65536;
    // Tile and sprite radii beyond this are cut to it (a shipped level is a
    // few hundred units across).
    static constexpr float max_radius = 10000.0f;

    // --- Level file (level.cpp) ---
    // Reads levels/<level_name>.lev in place of the current level. 0, or -1
    // when the file does not open or the name is unfit for a path; the
    // current level then stays as it is.
    int load(std::string level_name);
    // Reads title and player range and loads the preview as texture "preview".
    void get_info(std::string level_name);
    // One pickup (type 0 ammunition box, 1 health station) at (x, y).
    void load_pickup(float x, float y, int respawn, int type);
    // Reads levels/<theme>/mobj/<dir>.mobj and places the object at
    // (x, y, z), turned by r degrees; children follow at depth + 1.
    void load_object(std::string dir, float x, float y, float z, float r, int depth = 0);

    // --- Meshes and theme images (level_mesh.cpp) ---
    // Loads the two atlases and appends the three tile meshes to the level
    // vertex buffer, whose write position must be at 0.
    void load_to_vbo();
    // Loads every theme image under its path.
    void load_free();
    void unload_free();
    // Rebuilds the meshes (after a change of the graphics detail).
    void reload_vbo();
    // Frees everything a level built; safe when nothing is loaded and twice.
    void unload();

    // --- Match flow (built with the match) ---
    void set();
    void reset();
    void reset_time();
    void respawn_player(CPlayer* p);
    void set_winner(CPlayer* p);
    void quit();
};

// Ammunition box (AMMO) or health station (HEALTH), a particle of the global
// set, which owns it.
class CPickup : public CParticle {
public:
    // Box: present and collectable. Station: always true.
    bool visible = true;
    // Box: steps since it was taken, counting up to respawn_max while hidden.
    // Station: remaining charge, 100 units per hit point; may fall below 0.
    int spawn_timer = 0;
    int respawn_max = 0;  // the file's respawn value * 100
    int pickup_type = 0;  // global::enum_pickups
    AUDX_Source sound_src;  // the station's looping heal sound

    // Inserts itself into `particles`.
    CPickup(float x, float y, int respawn, int type);
    ~CPickup() override = default;

    // One logic step; always 0 (a pickup is never removed by its update).
    int update_pickup();
    // Visible again, counter 0; the timer and the sound are kept.
    void reset();
};
