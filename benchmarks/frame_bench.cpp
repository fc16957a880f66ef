// Frames of a 16-ship firefight on the largest shipped level in a real
// 1024 x 768 window: the world and the heads-up display of one view. Needs an
// X server (DISPLAY); under Xvfb the picture is drawn by Mesa in software.
// The match advances one logic step between frames, outside the timing.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "workloads.hpp"

namespace {

// The game window as start-up opens it: two views, the first one active.
bool open_game_window(int w, int h) {
    if (std::getenv("DISPLAY") == nullptr) return false;
    CDisplay::init_gfx();
    CDisplay::set_bg({0, 0, 0, 1});
    CDisplay::set_dim(w, h);
    CDisplay::open_window("Zentrova frame benchmark", CDisplay::WINDOWED);
    if (!CDisplay::has_window()) return false;
    CDisplay::add_view(0, 0, 0, 0);
    CDisplay::add_view(0, 0, 0, 0);
    CDisplay::activate_view(0);
    return matchkit::load_game_assets() == 0;
}

// Fragments that reach the framebuffer in a frame, counted by the GL (no
// depth test is on, so every fragment not cut away by the scissor counts;
// clears do not): the fill work of a frame, whatever the machine's load.
class fragment_count {
public:
    fragment_count() {
        gen_ = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
        begin_ = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
        end_ = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
        result_ = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
        del_ = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
        if (gen_ != nullptr && begin_ != nullptr && end_ != nullptr && result_ != nullptr && del_ != nullptr)
            gen_(1, &query_);
    }
    ~fragment_count() {
        if (query_ != 0) del_(1, &query_);
    }
    fragment_count(const fragment_count&) = delete;
    fragment_count& operator=(const fragment_count&) = delete;

    bool works() const { return query_ != 0; }
    void begin() {
        if (query_ != 0) begin_(GL_SAMPLES_PASSED, query_);
    }
    // Ends the count and adds it to the total.
    void end() {
        if (query_ == 0) return;
        end_(GL_SAMPLES_PASSED);
        GLuint64 n = 0;
        result_(query_, GL_QUERY_RESULT, &n);
        total_ += n;
    }
    double total() const { return static_cast<double>(total_); }

private:
    PFNGLGENQUERIESPROC gen_ = nullptr;
    PFNGLBEGINQUERYPROC begin_ = nullptr;
    PFNGLENDQUERYPROC end_ = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC result_ = nullptr;
    PFNGLDELETEQUERIESPROC del_ = nullptr;
    GLuint query_ = 0;
    GLuint64 total_ = 0;
};

void BM_FirefightFrame(benchmark::State& state) {
    if (!open_game_window(matchkit::frame_width, matchkit::frame_height)) {
        state.SkipWithError("no window: run under an X server (Xvfb) with the game's assets built");
        CDisplay::close_gfx();
        return;
    }
    {
        matchkit::MatchRunner m(matchkit::frame_fight_match());
        const int detail = static_cast<int>(state.range(0));
        if (matchkit::start_frame_fight(m, detail) != 0) {
            state.SkipWithError("the level did not load");
        } else {
            // The match measured is always the same (tests/support/workloads.hpp).
            matchkit::HeldCount all = matchkit::frame_fight_particles(detail);
            matchkit::HeldCount near = matchkit::frame_fight_near_view(detail);
            fragment_count fragments;
            const int parts = static_cast<int>(state.range(1));
            const CDisplay::worldfunc world = parts >= 1 ? world_render : nullptr;
            const CDisplay::hudfunc hud = parts >= 2 ? hud_render : nullptr;
            for (auto _ : state) {
                fragments.begin();
                CDisplay::render_frame(world, hud, nullptr);
                glFinish();
                state.PauseTiming();
                fragments.end();
                near.add(static_cast<double>(matchkit::particles_near_view()));
                all.add(static_cast<double>(particles.size()));
                m.step();
                state.ResumeTiming();
            }
            state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
            const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
            state.counters["particles"] = all.mean();
            state.counters["near_view"] = near.mean();
            if (fragments.works()) state.counters["fragments"] = fragments.total() / n;
            std::string drift = all.drift();
            if (drift.empty()) drift = near.drift();
            if (!drift.empty()) state.SkipWithError(("the match left its workload: " + drift).c_str());
        }
    }
    CDisplay::close_gfx();
}
// Arguments: the detail setting (0 low, 1 high); what is drawn: 0 only the
// cleared window, 1 the world, 2 the world and the heads-up display.
BENCHMARK(BM_FirefightFrame)
    ->ArgsProduct({{1, 0}, {2, 1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(matchkit::measured_frames);

// The soak of the frame set-up: a 30-minute split-screen bot match at full
// speed on the largest shipped level, drawn (world, heads-up display and
// interface, both views) every 20th logic step. After every simulated
// minute it prints the heap in use and the resident size at the minute's
// end and the least heap in use after any frame of the minute; it fails
// when that least grows by more than 5 MiB from minute 5 to the last minute
// (peaks of a moment come and go, a leak raises the least).
double heap_mib() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

double resident_mib() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096.0 / (1024.0 * 1024.0);
}

void BM_FirefightFrameSoak(benchmark::State& state) {
    if (!open_game_window(1024, 768)) {
        state.SkipWithError("no window: run under an X server (Xvfb) with the game's assets built");
        CDisplay::close_gfx();
        return;
    }
    for (auto _ : state) {
        matchkit::Config c = matchkit::bot_match();
        c.splitscreen = true;
        c.seed = 3;
        matchkit::MatchRunner m(c);
        if (m.start() != 0) {
            state.SkipWithError("the level did not load");
            break;
        }
        global::options.gfx_settings = 1;
        global::level.reload_vbo();
        m.set_script(matchkit::players_only(matchkit::wander(true, true)));
        constexpr int minutes = 30, warm_up = 5, per_minute = 60 * static_cast<int>(global::LPS), every = 20;
        double warm = 0.0, floor = 0.0, last = 0.0, rss_warm = 0.0, rss_last = 0.0;
        std::printf("BM_FirefightFrameSoak: minute  heap at end (MiB)  least (MiB)  resident (MiB)  particles\n");
        for (int minute = 1; minute <= minutes; ++minute) {
            floor = 1e30;
            for (int i = 0; i < per_minute; ++i) {
                m.step();
                if (i % every == 0) {
                    CDisplay::render_frame(world_render, hud_render, gui_render);
                    glFinish();
                    floor = std::min(floor, heap_mib());
                }
            }
            last = heap_mib();
            rss_last = resident_mib();
            if (minute == warm_up) {
                warm = floor;
                rss_warm = rss_last;
            }
            std::printf("BM_FirefightFrameSoak: %6d  %17.2f  %11.2f  %14.2f  %9zu\n", minute, last, floor,
                        rss_last, particles.size());
            std::fflush(stdout);
        }
        state.counters["least_min5_MiB"] = warm;
        state.counters["least_end_MiB"] = floor;
        state.counters["growth_MiB"] = floor - warm;
        state.counters["rss_min5_MiB"] = rss_warm;
        state.counters["rss_end_MiB"] = rss_last;
        if (floor - warm > 5.0) {
            state.SkipWithError("the heap grew by more than 5 MiB from minute 5 to the end of the match");
            break;
        }
    }
    CDisplay::close_gfx();
}
BENCHMARK(BM_FirefightFrameSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
