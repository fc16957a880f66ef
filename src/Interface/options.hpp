#pragma once
// The player's options: key bindings of both local players and of the
// scoreboard and chat keys, window size and mode, graphics detail, camera
// shake, the tutorial screen, sound volume, name and ship. They persist in
// the plain-text settings file "conf" in the working directory.

#include <SDL_keysym.h>

#include <string>

#include "Basic/primitives.hpp"

class CWindow;

class COptions {
public:
    SDLKey up1, down1, left1, right1, primary1, secondary1;
    SDLKey up2, down2, left2, right2, primary2, secondary2;
    SDLKey scores;
    SDLKey chat_switch;
    SDLKey chat_send;  // not stored and not consulted: the chat line is sent with Return
    bool camera_shake;
    bool fullscreen;
    bool tutorial;
    int width, height;
    int gfx_settings;  // 0 low, 1 high
    int volume;        // 0 to 10
    std::string name;
    int model;         // ship model 0 to 7
    // Entry i points at the i-th key field above (up1 ... chat_send); the
    // controls window's key field i edits it.
    static constexpr int key_count = 15;
    SDLKey* key_table[key_count];
    // Sizes offered by the resolution selector (x width, y height); entry 5
    // is the desktop, 0 x 0 until to_menu fills it.
    static constexpr int resolution_count = 6;
    CVector resolutions[resolution_count];
    int last_resolution;  // index of the current size in resolutions

    // Limits a settings file is held to.
    static constexpr int min_width = 800;
    static constexpr int min_height = 600;
    static constexpr int max_side = 16384;
    static constexpr int max_volume = 10;

    COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    // The built-in defaults; key_table and resolutions stay as they are.
    void restore();
    // Loads "conf": 0 when it opened (whatever it held), -1 after restore()
    // when it did not. Reading stops at the first entry that is not a number;
    // values out of range are mended, never taken.
    int read();
    // Replaces "conf" as a whole (through "conf.tmp"); fails silently.
    void write();
    // Fills the options window's controls and sets the sound volume.
    void to_menu(CWindow* menu);
    // Titles the key fields of the controls window with the bound keys.
    void keys_to_menu(CWindow* controls);
    // Takes the options window's check boxes and name field back and applies
    // window mode, size, volume and key bindings.
    void from_menu(CWindow* menu);
    // Copies the movement and fire keys into the two local-player records.
    void pass_to_players();
};
