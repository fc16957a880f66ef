#include "Loops/loading.hpp"

#include <SDL.h>
#include <malloc.h>

#include <chrono>
#include <string>

#include "Graphics/graphics.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"

double asset_load_seconds = 0.0;

int loading_progress(float elapsed) {
    if (elapsed <= 0.5f) return static_cast<int>(elapsed * 100.0f);
    if (elapsed < 2.0f) return 50;
    return static_cast<int>((elapsed - 1.5f) * 100.0f);
}

namespace {

// The loading screen's clock: time since it began and time gathered since
// the last frame.
struct splash_clock {
    uint32_t start = 0;
    uint32_t last_time = 0;
    uint32_t new_time = 0;
    double seconds = 0.0;
    float elapsed = 0.0f;

    // One reading of the clock; a frame once 0.02 s have gathered. `cap`
    // keeps the fade value at 100 while rows are still loading.
    void step(bool cap) {
        last_time = new_time;
        new_time = SDL_GetTicks();
        seconds += static_cast<uint32_t>(new_time - last_time) / 1000.0;
        elapsed = static_cast<float>(static_cast<uint32_t>(new_time - start) / 1000.0);
        global::load_progress = loading_progress(elapsed);
        if (cap && global::load_progress > 100) global::load_progress = 100;
        if (seconds >= 0.02f) {
            CDisplay::render_frame(world_render, hud_render, gui_render);
            seconds = 0.0;
        }
    }
};

// The large ship pictures of the help screen: one is shown at a time, and
// only there, so they are read when shown instead of held all the time.
bool shown_alone(const std::string& name) {
    const std::string tail = "_backdrop";
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int splash_loader(std::vector<CAsset> v) {
    splash_clock clock;
    clock.new_time = SDL_GetTicks();
    clock.start = SDL_GetTicks();
    global::menu_state = global::SPLASH;
    CDisplay::load_texture("gfx/splash.png", "splash", false);
    CDisplay::set_bg(CDisplay::color(212, 220, 232, 1));

    asset_load_seconds = 0.0;
    for (const CAsset& row : v) {
        const auto before = std::chrono::steady_clock::now();
        if (row.type == GFX && shown_alone(row.name))
            CDisplay::load_texture_on_demand(row.file, row.name);
        else if (row.type == GFX)
            CDisplay::load_texture(row.file, row.name, false);
        else if (row.type == SFX)
            global::mixer.load_sound(row.file, row.name);
        asset_load_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        clock.step(true);
    }
    // What reading the files took for a while (file data, decoded images)
    // is handed back to the system instead of staying in the heap.
    malloc_trim(0);
    while (clock.elapsed < 2.5f) clock.step(false);

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    global::menu_state = global::MAINMENU;
    return 0;
}
