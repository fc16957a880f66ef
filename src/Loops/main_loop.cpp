#include "Loops/main_loop.hpp"

#include <SDL.h>
#include <malloc.h>

#include <mutex>

#include "Basic/primitives.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/menus.hpp"
#include "Loops/input_handling.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/logic.hpp"
#include "Loops/startup.hpp"
#include "Loops/world_render.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace {

// One logic step in milliseconds (10 at 100 steps per second).
constexpr uint64_t step_ms = static_cast<uint64_t>(1000.0f / global::LPS);

}  // namespace

void CStepClock::start(uint32_t now) {
    backlog_ms = 0;
    last_time = now;
    new_time = now;
}

void CStepClock::advance(uint32_t now) {
    last_time = new_time;
    new_time = now;
    backlog_ms += static_cast<uint32_t>(new_time - last_time);
    if (global::reset_seconds) {
        backlog_ms = 0;
        global::reset_seconds = false;
    }
}

bool CStepClock::step_due() const { return backlog_ms >= step_ms; }

int CStepClock::steps_owed() const { return backlog_ms >= step_ms ? static_cast<int>(backlog_ms / step_ms - 1) : 0; }

int CStepClock::steps_owed_at(uint32_t now) const {
    const uint64_t backlog = backlog_ms + static_cast<uint32_t>(now - new_time);
    return backlog >= step_ms ? static_cast<int>(backlog / step_ms - 1) : 0;
}

void CStepClock::consume() { backlog_ms -= step_ms; }

void tell_steps_owed(const CStepClock& clock, uint32_t (*ticks)()) {
    CNetplay::set_steps_owed(clock.steps_owed_at(ticks()));
}

void main_step() {
    CNetplay::yield_to_network();
    std::lock_guard<std::recursive_mutex> lock(CNetplay::net_lock);
    global::running = input() ? 1 : 0;
    program_logic();
    if (CDisplay::check_resolution() == 1) menus::init_windows();
    if (CNetplay::is_server())
        CNetplay::processIncomingActions();
    else
        CNetplay::clientActions();
}

void main_frame() {
    CNetplay::yield_to_network();
    std::lock_guard<std::recursive_mutex> lock(CNetplay::net_lock);
    CDisplay::render_frame(world_render, hud_render, gui_render);
}

int run_program() {
    // Blocks of a quarter megabyte or more (textures in the software
    // renderer, decoded images, level meshes) get mappings of their own,
    // handed back to the system as soon as they are freed. Left to itself
    // the allocator raises this bound to the largest block freed so far, so
    // after the first image such blocks land in the heap, where the gaps
    // they leave between long-lived small blocks are never handed back.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    CVector::compute_luts();
    if (init(0) != 0) return -1;

    global::running = 1;
    CStepClock clock;
    clock.start(SDL_GetTicks());
    int tick_counter = 0;
    int fps_counter = 0;
    while (global::running != 0) {
        clock.advance(SDL_GetTicks());
        while (clock.step_due()) {
            // A host that stood still catches up at once: its clock is not
            // behind the wall clock by the steps it still owes, counted to
            // now (steps held up as it catches up add to them).
            tell_steps_owed(clock, SDL_GetTicks);
            main_step();
            clock.consume();
            ++tick_counter;
        }
        if (static_cast<float>(tick_counter) >= global::LPS) {
            global::fps = fps_counter;
            tick_counter = 0;
            fps_counter = 0;
        }
        main_frame();
        ++fps_counter;
    }

    if (CNetplay::is_server())
        CNetplay::stopServer();
    else
        CNetplay::stopClient();
    CNetplay::reap_network_thread();
    // A match left by closing the window gives its ships, bodies and level
    // back before the display goes.
    global::level.quit();
    global::level.unload();
    CDisplay::close_gfx();
    return 0;
}
