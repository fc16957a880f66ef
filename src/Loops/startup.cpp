/*
 * Brings the program up in a fixed order and returns 0, or -1 when there is no display. Settings
 * are read first, because the mixer volume, the window size and the fullscreen flag come from
 * them. The window is opened before the fonts are loaded and the splash loader goes through the
 * assets. Menu windows, ships, descriptions, the message log and weapons are set up after that.
 */
#include "Loops/startup.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/assets.hpp"
#include "Entities/descriptions.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/menus.hpp"
#include "Loops/loading.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

void style_message_log() {
    using CDisplay::color;
    CLog& log = global::message_log;
    const s_color back = color(0.1f, 0.1f, 0.2f, 0.0f);
    const s_color grey = color(0.7f, 0.7f, 0.7f, 1);
    log.set_gfx(-1, back, "sans20", s_color::white, 60, false, s_color::white, true);
    log.active_gfx(-1, back, "sans20", grey, 60, false, s_color::white, false);
    log.normal_gfx(-1, back, "sans20", grey, 60, false, s_color::white, false);
    log.hover_gfx(-1, back, "sans20", grey, 60, false, s_color::white, false);
    // Added only to an empty log, so a repeated call does not stack a second line, and buttons[0]
    // exists for the access below.
    if (log.buttons.empty()) log.add_button(0, -35, 500, 26, "", -1, 0);
    log.buttons[0]->justify = 0;
}

int init(int) {
    CDisplay::init_gfx();
    // The start of the graphics is judged by SDL's own video flag; a zero here ends the start
    // before settings or window are touched.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        std::printf("Zentrova cannot start: no display (%s)\n", SDL_GetError());
        return -1;
    }
    if (global::options.read() != 0) std::puts("No settings file \"conf\": using the default options.");
    global::options.pass_to_players();
    rng::seed(0);
    // Volume is stored in tenths: 7 becomes 0.7.
    global::mixer.set_volume(static_cast<float>(global::options.volume) / 10.0f);

    CDisplay::set_dim(global::options.width, global::options.height);
    CDisplay::open_window("Zentrova", global::options.fullscreen ? CDisplay::FULLSCREEN : CDisplay::WINDOWED);
    CDisplay::add_view(0, 0, 0, 0);
    CDisplay::add_view(0, 0, 0, 0);
    CDisplay::activate_view(0);

    for (const CFontRow& f : font_table()) CDisplay::load_font(f.file, f.key, f.points);
    const std::vector<CAsset> assets = make_asset_table();
    splash_loader(assets);

    CDisplay::set_bg(CDisplay::color(0.0353f, 0.0353f, 0.0353f, 1));
    menus::init_windows();
    global::local_pdata[0].hit_indicator = 0;
    global::local_pdata[1].hit_indicator = 0;
    make_ships();
    descriptions();
    style_message_log();
    CPhysics::gravity = 0.0f;
    CPhysics::damping = 0.0f;
    make_weapons();
    return 0;
}
