#pragma once
// Program-wide state shared by every subsystem: the game's enumerations, the
// per-local-player record and the variables of namespace `global`.
//
// Every variable is defined in global.cpp, in one translation unit, so that
// they are built in a known order before main() (the sound manager first,
// since the weapon templates ask it for sources) and destroyed in reverse
// order after it. Nothing built there touches another translation unit's
// containers (`figures`, `particles`, the texture and font maps).

#include <SDL_keysym.h>

#include <deque>
#include <list>
#include <queue>
#include <string>
#include <vector>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Entities/assets.hpp"
#include "Entities/level.hpp"
#include "Entities/player_wrap.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Interface/interface.hpp"
#include "Interface/options.hpp"
#include "Netplay/actions.hpp"
#include "Sound/sound.hpp"

class CPlayer;

namespace global {

// --- Enumerations (plain, their values are used as int) ---------------------

// game_state and menu_state; `windows` is indexed by menu_state.
enum enum_state {
    MAINMENU = 0,
    GAME = 1,
    CLOSING = 2,
    OPTIONS = 3,
    GAME_OVER = 4,
    WINNER = 5,
    LOSER = 6,
    ESC_MENU = 7,
    OFF = 8,
    JOIN_MENU = 9,
    RESTARTING = 10,
    SERVER_MENU = 11,
    AWAITING_LEVEL = 12,
    TUTORIAL = 13,
    CHAT = 14,
    INFO = 15,
    CONTROLS = 16,
    CHARACTER_SELECT = 17,
    SPLASH = 18,
};

// The press handed to a menu reaction.
enum enum_button_press { B_RETURN = 0, B_LEFT = 1, B_RIGHT = 2, B_CLICK = 3, B_UNCLICK = 4 };

// Which text the INFO screen shows.
enum enum_info { NO_INFO = 0, CONNECTING = 1, DISCONNECTED = 2, FAILED = 3, KICKED = 4 };

// Kind of an asset-table row (declared with CAsset).
using ::asset_type;
using ::GFX;
using ::SFX;

// Kind of a pickup.
enum enum_pickups { AMMO = 0, HEALTH = 1 };

// Graphics detail. options.gfx_settings stores 0 (low) or 1 (high): compare
// it with LOW, never with HIGH.
enum enum_graphic_detail { LOW = 0, MEDIUM = 1, HIGH = 2 };

// weapon_type of a primary weapon: index into weapons_pri.
enum enum_primary_types { MACHINEGUN = 0, BLASTER = 1, LASERS = 2, CHARGER = 3 };

// weapon_type of a secondary weapon: index into weapons_sec.
enum enum_secondary_types { LAUNCHER = 0, RAILGUN = 1, MINES = 2, SHOTGUN = 3, REBOUNDER = 4, SLING = 5 };

// Kind of a queued network action.
enum enum_action {
    RESPAWN = 0,
    RESET_ALL = 1,
    INPUT_ACTION = 2,
    REGULAR_SHOT = 3,
    HITSCAN_SHOT = 4,
    SYNC = 5,
    HITSCAN_SHOT_POSITION = 6,
    HITSCAN_SHOT_PLAYER = 7,
    SPECIAL_MOVE = 8,
};

// Kind of every figure, particle and projectile (CFigure::type,
// CParticle::type, CWeapon::bullet_type); a projectile's kind is also the
// damage kind handed to CPlayer::damage. Values by position from 0.
enum enum_type {
    PLAYER,              // 0: a ship and its main sprite
    KILLER,
    ENEMY,
    FUMES,
    FAST_BULLET,
    MAP,                 // 5: a solid of the level
    FIRECONE,
    SMOKE,
    EXPLOSION,
    EXP_SMOKE,
    FLAME,               // 10
    DEBRIS,              // 11: a wreck piece
    DEBRIS_FLAME,
    DEBRIS_SMOKE,
    ROCKET,              // 14
    ROCKET_FLAME,
    PICKUP,              // 16
    HITSCAN,             // 17: instant-ray weapons
    MACHINEGUN_TRACE,    // 18
    POSITION,
    ROCKET_NEW,          // 20
    ROCKET_SMOKE,
    SHADOW,              // 22
    EXP_LIGHT,
    PLASMA,              // 24
    MINI_PLASMA,
    PLASMA_LIGHT,
    PLASMA_EXP_LIGHT,
    PLASMA_EXPLOSION,
    RAILGUN_TRACE,
    SPARK,               // 30
    NAIL,
    YELLOW_LIGHT,        // 32
    CONCRETE,            // 33
    MACHINEGUN_LIGHT,
    PLASMA_ANIM,
    MUZZLE_FLASH,
    MINE,                // 37
    MINE_LIGHT,
    MINE_EXPLOSION,
    GOO,                 // 40
    GOO_LIGHT,
    GOO_FRAGS,
    GOO_SMALL,
    LASER,               // 44
    DUALSHOT,
    LASER_FRAGS,
    SPAWN,
    BOOST_ANIM,
    PLAYER2,
    SPAWN_LIGHT,         // 50
    DISC,                // 51
    INDICATOR_0,
    INDICATOR_1,
    BOUNCE_ANIM,
    DISC_EXPLOSION,
    DISC_PART,
    OUTLINE,             // 57
    HEALER,
    SMALL_SPARK,
    CHARGER_TRACE,       // 60
    CHARGE_SPARK,
    CHARGER_TRACE_SHORT,
    POSITRON,            // 63
    NEGATRON,            // 64
    SLING_EXPLOSION,     // 65
    POSITRON_LIGHT,      // 66
};
inline constexpr int type_count = POSITRON_LIGHT + 1;

// --- Per local player --------------------------------------------------------

// One local player's view and controls (index 0, and 1 in split screen).
class CLocalPlayerData {
public:
    CVector camera;          // negated position of the followed ship, z = -55
    int camera_shake = 0;    // steps of shaking left
    CVector camera_off;      // current shake offset added to camera
    int camera_follow = 0;   // slot watched while the own ship waits
    CWindow* weapons_menu = nullptr;  // the loadout window
    int primary_selected = 0;    // index into weapons_pri
    int secondary_selected = 0;  // index into weapons_sec
    int hit_indicator = 0;   // steps of the crosshair tint after a hit scored
    int hurt_indicator = 0;  // strength of the red vignette after being hit
    SDLKey up = SDLK_UNKNOWN;
    SDLKey down = SDLK_UNKNOWN;
    SDLKey left = SDLK_UNKNOWN;
    SDLKey right = SDLK_UNKNOWN;
    SDLKey primary = SDLK_UNKNOWN;
    SDLKey secondary = SDLK_UNKNOWN;
};

// --- Variables (global.cpp) ---------------------------------------------------

// Logic steps per second of the main loop; every timer assumes 100.
inline constexpr float LPS = 100.0f;
inline constexpr int window_count = 20;
// `player_slots` (the count of player slots) is declared in Entities/player_wrap.hpp.

extern int running;          // main-loop flag
extern int game_state;       // enum_state: OFF, GAME, WINNER, CLOSING, AWAITING_LEVEL
extern int menu_state;       // enum_state: the open menu, OFF for none
extern int last_menu_state;  // menu_state before input handling last changed it
extern enum_info info_state;
extern bool show_hud;
extern bool show_score;
extern bool splitscreen;
extern int frag_limit;
extern int fps;
extern int load_progress;
extern int last_hover;
extern int particle_update_cooldown;
extern bool reset_seconds;
extern bool win32;

extern CWindow* windows[window_count];
extern CWindow* main_menu;
extern CWindow* esc_menu;
extern CWindow* join_menu;
extern CWindow* options_menu;
extern CWindow* score_table;
extern CWindow* server_menu;
extern CWindow* tutorial_menu;
extern CWindow* info_screen;
extern CWindow* controls_menu;
extern CWindow* character_menu;

extern unsigned int selected_level;
extern int bot_num;
extern int bot_level;
extern CPlayer* local_players[2];

// The one sound manager; constant-initialised, so it exists before every
// other static object and opens its device only on first use.
extern constinit AUDX_Manager mixer;
// Shared cursors of the logic step's figure and particle passes and of the
// world renderer; every other walk uses a cursor of its own.
extern figure_cursor it;
extern particle_cursor it2;
extern CLocalPlayerData local_pdata[2];
extern CLog message_log;
extern COptions options;
// The loaded level with the match clock.
extern CLevel level;
extern std::vector<std::string> levels;
extern CWeapon machinegun, rocketlauncher, plasmablaster, railgun, mines, shotgun, lasers, rebounder,
    charger, sling;
extern CWeapon weapons_pri[4];
extern CWeapon weapons_sec[6];
extern std::string descriptions_pri[4];
extern std::string descriptions_sec[6];
extern std::string char_descriptions[ship_models][3];
// `ships` (the ship table) is declared in Entities/ships.hpp.
extern CInterfaceElem ships_scrollerA, ships_scrollerB, small_scrollerA, small_scrollerB, small_scrollerC;
extern CActionQueue incoming_actions;
extern std::deque<CNetworkAction*> outgoing_actions;
extern CPlayerWrap players[player_slots];
extern std::list<CPlayer*> players_sorted;

}  // namespace global
