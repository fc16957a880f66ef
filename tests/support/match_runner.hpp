#pragma once
// A headless match for tests and benchmarks: a shipped level loaded through
// the real loader, filled player slots, and the real logic step run for as
// many steps as asked, without a window. Runs are deterministic: the random
// generator is seeded when the match starts.
//
//     matchkit::MatchRunner m;                 // arena, 4 ships, seed 0
//     ASSERT_EQ(m.start(), 0);
//     EXPECT_EQ(m.run(1000), "");              // "" or the first problem found
//
// After every step run() checks that no body holds a NaN or an infinity,
// that the numbers of figures and particles stay within the limits, and that
// nothing the match points at (slot ships, local players, the winner, the
// ranking) has left the figure list. Scenario helpers make the awkward
// moments of a match: kills, players leaving and joining, a failed level
// load, a level without spawn points, rewinds.
//
// The runner works in the game folder (where the levels are) and puts the
// working directory, the program-wide state it touches and the display's
// views back when it is destroyed. One runner at a time.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/graphics.hpp"

class CPlayer;

namespace matchkit {

// The folder the game runs in, with levels/ under it.
std::string game_dir();
// Names of the levels shipped in the game folder, sorted.
std::vector<std::string> shipped_levels();
// The shipped level with the largest area (the one for 8 to 16 players).
std::string largest_level();
// What start-up sets before any match, without a window: the lookup
// tables, physics with no gravity or damping at normal speed, the ships and
// weapons, the saved options and the two views of a window.
void start_up();
// Loads every texture of the asset table and every font of the font table
// from the game folder into the open window, as start-up does. The number
// of textures that failed to load.
int load_game_assets();

// Sets the controls of the ship in `slot` before logic step `step` (counted
// from the start of the match).
using Script = std::function<void(CPlayer& ship, int slot, int step)>;

// Flying about: every ship thrusts, turns in long arcs, double-taps a strafe
// now and then, boosts, and asks to respawn while it waits. Ships fire their
// primary weapon when `fire_primary`, their secondary when `fire_secondary`.
Script wander(bool fire_primary = false, bool fire_secondary = false);
// Holds every control off except the respawn request.
Script idle();
// `s` for the players only: the bots of this instance fly on their own.
Script players_only(Script s);

struct Config {
    std::string level = "arena";
    std::string dir;           // working directory with levels/; empty: game_dir()
    int ships = 4;             // slots filled from 0; slot 0 is local player 0
    bool splitscreen = false;  // slot 1 is then local player 1 ("Split", model 2)
    bool local_bots = false;   // slots from 2 on are marked as bots of this instance
    bool host = true;          // this instance hosts the match
    unsigned seed = 0;
    int frag_limit = 10;
    // Limits of the per-step check.
    std::size_t max_figures = 2000;
    std::size_t max_particles = 60000;
};

// Sixteen ships on the largest shipped level, fourteen of them bots of this
// instance (slots 2 to 15), in a match that does not end on the way.
Config bot_match();

class MatchRunner {
public:
    explicit MatchRunner(Config config = {});
    ~MatchRunner();
    MatchRunner(const MatchRunner&) = delete;
    MatchRunner& operator=(const MatchRunner&) = delete;

    // Loads the level, creates the local players as the new-game window does,
    // fills the slots, resets the match and its clock and enters GAME.
    // The result of the level load: 0, or -1 when it failed (nothing else
    // is then done).
    int start();

    // Runs n logic steps, each after the script has set the controls.
    // Returns "" or a description of the first problem a check found, after
    // which it stops.
    std::string run(int n);
    // One logic step without the checks.
    void step();
    // The checks of run() on the present state.
    std::string check() const;

    void set_script(Script s) { script_ = std::move(s); }
    int steps() const { return steps_; }
    const Config& config() const { return config_; }

    // --- Slots and ships ---
    CPlayer* ship(int slot) const;
    // A new ship in `slot`, active, with an empty history.
    CPlayer* fill_slot(int slot, const std::string& name, int model, bool local_bot = false);
    // The player leaves: the slot becomes inactive; its ship stays until the
    // next logic step frees it.
    void empty_slot(int slot);
    // Puts the waiting ship in `slot` on a spawn point at once.
    void spawn(int slot);
    void spawn_all();
    // Destroys the ship in `slot`, counted as a frag of `attacker` (a slot,
    // or -1 for a suicide). The wreck burns and explodes in later steps.
    void kill(int slot, int attacker = -1);

    // --- Scenarios ---
    // Asks for a level as the client's network thread does (name and
    // need_resetting set, optionally in AWAITING_LEVEL).
    void request_level(const std::string& name, bool awaiting);
    // The loaded level loses its spawn points.
    void remove_spawn_points();
    // Runs `act` with the ship in `slot` rewound by `age` steps.
    void rewind(int slot, int age, const std::function<void()>& act);

    // --- Counting ---
    static std::size_t figure_count(int type);
    static std::size_t particle_count(int type);

private:
    Config config_;
    Script script_;
    int steps_ = 0;
    std::filesystem::path old_cwd_;
    // Program-wide settings put back at the end.
    float gravity_ = 0.0f;
    float damping_ = 0.0f;
    int frag_limit_ = 0;
    int menu_state_ = 0;
    std::vector<CDisplay::s_view> views_;
};

}  // namespace matchkit
