// The program-wide state, defined in one translation unit so that it is
// built in this order before main() and destroyed in reverse order after it:
// the sound manager first, since every weapon asks it for a sound source.
#include "global.hpp"

namespace global {

int running = 1;
int game_state = OFF;
int menu_state = MAINMENU;
int last_menu_state = MAINMENU;
enum_info info_state = NO_INFO;
bool show_hud = true;
bool show_score = false;
bool splitscreen = false;
int frag_limit = 10;
int fps = 0;
int load_progress = 0;
int last_hover = 0;
int particle_update_cooldown = 0;
bool reset_seconds = false;
bool win32 = false;

CWindow* windows[window_count] = {};
CWindow* main_menu = nullptr;
CWindow* esc_menu = nullptr;
CWindow* join_menu = nullptr;
CWindow* options_menu = nullptr;
CWindow* score_table = nullptr;
CWindow* server_menu = nullptr;
CWindow* tutorial_menu = nullptr;
CWindow* info_screen = nullptr;
CWindow* controls_menu = nullptr;
CWindow* character_menu = nullptr;

unsigned int selected_level = 0;
int bot_num = 0;
int bot_level = 0;
CPlayer* local_players[2] = {nullptr, nullptr};

// Objects with constructors, in construction order.
constinit AUDX_Manager mixer;
figure_cursor it;
particle_cursor it2;
CLocalPlayerData local_pdata[2];
CLog message_log(10, 10, 500, 210, "", 10, 600, 20);
COptions options;
CLevel level;
std::vector<std::string> levels;
CWeapon machinegun;
CWeapon rocketlauncher;
CWeapon plasmablaster;
CWeapon railgun;
CWeapon mines;
CWeapon shotgun;
CWeapon lasers;
CWeapon rebounder;
CWeapon charger;
CWeapon sling;
CWeapon weapons_pri[4];
CWeapon weapons_sec[6];
std::string descriptions_pri[4];
std::string descriptions_sec[6];
std::string char_descriptions[ship_models][3];
CShip ships[ship_models];
CInterfaceElem ships_scrollerA;
CInterfaceElem ships_scrollerB;
CInterfaceElem small_scrollerA;
CInterfaceElem small_scrollerB;
CInterfaceElem small_scrollerC;
CActionQueue incoming_actions;
std::deque<CNetworkAction*> outgoing_actions;
CPlayerWrap players[player_slots];
std::list<CPlayer*> players_sorted;

}  // namespace global
