// Resident memory of the built program as a player runs it: the game from
// build/game started in a scratch folder on the X display (DISPLAY; under
// Xvfb the picture is drawn by Mesa in software), driven with xdotool clicks
// and keys, its memory read from /proc. What it holds after a while at the title,
// after a walk through the menus, and in a bot match of fifteen ships in
// which the player chats and changes the level; the soak plays that match
// for thirty minutes and watches it grow.
//
// Besides the resident total each figure is split by where the pages lie:
// the main heap (the game's and the libraries' allocations, the software
// renderer's textures and frame data among them), other anonymous mappings
// (thread heaps and stacks, large blocks such as the sound layer's samples),
// the renderer's code (libLLVM and the Mesa driver), the other libraries and
// the program, and memory shared with the X server (the window's image).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "menu_spots.hpp"
#include "program_driver.hpp"

namespace {

namespace fs = std::filesystem;
using namespace menu_spots;

constexpr double kib_per_mib = 1024.0;

// Resident memory of a process by where it lies, in MiB.
struct s_split {
    double total = 0, heap = 0, anon = 0, renderer = 0, files = 0, shared = 0;
};

s_split resident_split(pid_t pid) {
    s_split s;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, where;
    bool shared_map = false;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        const bool header = line.find('-') < line.find(' ') && std::isxdigit(static_cast<unsigned char>(line[0]));
        if (header) {
            std::istringstream in(line);
            std::string range, perms, offset, dev, inode;
            in >> range >> perms >> offset >> dev >> inode;
            where.clear();
            std::getline(in >> std::ws, where);
            shared_map = perms.size() > 3 && perms[3] == 's';
            continue;
        }
        if (line.rfind("Rss:", 0) != 0) continue;
        const double mib = std::atof(line.c_str() + 4) / kib_per_mib;
        s.total += mib;
        if (where == "[heap]")
            s.heap += mib;
        else if (shared_map && (where.empty() || where.rfind("/SYSV", 0) == 0 || where.rfind("/dev/shm", 0) == 0 ||
                                where.rfind("/memfd:", 0) == 0))
            s.shared += mib;
        else if (where.empty() || where[0] == '[')
            s.anon += mib;
        else if (where.find("libLLVM") != std::string::npos || where.find("/dri/") != std::string::npos)
            s.renderer += mib;
        else
            s.files += mib;
    }
    return s;
}

// The program in a scratch folder of its own, which links to the game's data
// and holds a settings file with the window size.
class GameRun {
public:
    GameRun(int w, int h) {
        dir_ = fs::temp_directory_path() / ("zentrova_memory_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* data : {"gfx", "sfx", "levels"})
            fs::create_directory_symlink(fs::path(ZENTROVA_GAME_DIR) / data, dir_ / data);
        if (w != 1024 || h != 768) write_settings(w, h);
        program_.emplace(game(), dir_);
    }
    ~GameRun() {
        program_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    driver::Program& program() { return *program_; }
    s_split memory() const { return resident_split(program_->pid()); }

private:
    static std::string game() { return (fs::path(ZENTROVA_GAME_DIR) / "zentrova").string(); }
    // The default settings with another window size.
    void write_settings(int w, int h) const {
        std::ofstream conf(dir_ / "conf");
        const int keys[14] = {273, 274, 276, 275, 122, 120, 119, 115, 97, 100, 102, 103, 9, 116};
        for (int k : keys) conf << k << " key;\n";
        conf << w << ' ' << h << ";\n0 fullscreen;\n1 gfx_settings;\n1 camera_shake;\n5 volume;\n2 model;\n"
             << "Player name;\n1 tutorial;";
    }

    fs::path dir_;
    std::optional<driver::Program> program_;
};

// Polls the screen until `ready` holds; false after `seconds` or when the
// program ends.
template <typename Ready>
bool wait_for(driver::Program& game, double seconds, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && game.running()) {
        if (ready(game.shot())) return true;
        driver::pause(0.2);
    }
    return false;
}

template <typename Match>
int count_in(const driver::Shot& s, int x, int y, int w, int h, Match match) {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) n += match(s.at(xx, yy)) ? 1 : 0;
    return n;
}

bool cyan_px(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] > 190; }
bool orange_px(const unsigned char* p) { return p[0] > 200 && p[1] > 90 && p[1] < 190 && p[2] < 90; }

// Marks of the screens in a 1024 x 768 window, as the played-through tests
// read them: the cyan half of the title's word, the orange title of the
// new-game window, and the dark blue weapon panel of a flying ship.
bool title_logo(const driver::Shot& s) {
    return count_in(s, 782, 599, 88, 40, cyan_px) > 400 && count_in(s, 760, 258, 170, 10, orange_px) < 850;
}
bool new_game_window(const driver::Shot& s) { return count_in(s, 750, 600, 110, 40, orange_px) > 300; }
bool weapon_panel(const driver::Shot& s) {
    const int x = 1024 - 192, y = 50, w = 160, h = 12;
    const double mean = s.mean(x, y, w, h);
    const int dark_blue = count_in(s, x, y, w, h, [](const unsigned char* p) {
        return p[0] < 60 && p[2] < 75 && p[2] + 2 >= p[0];
    });
    return mean < 50.0 && dark_blue * 10 >= w * h * 9;
}

// The loading screen's light background gone from the corner: the title.
bool past_loading(const driver::Shot& s) { return s.w > 0 && s.at(20, 20)[0] < 60; }

// Starts the game and waits for its title: false when it does not show.
bool reach_title(driver::Program& game, int w, int h) {
    if (!game.wait_window(60) || game.width() != w || game.height() != h) return false;
    wait_for(game, 20.0, [](const driver::Shot& s) { return s.w > 0 && s.at(20, 20)[0] > 100; });
    if (!wait_for(game, 60.0, past_loading)) return false;
    if (w == 1024 && h == 768) return wait_for(game, 10.0, title_logo);
    driver::pause(2.0);  // the title fades in
    return game.running();
}

// Ship selection, options with the controls tab, and the join window, each
// left again for the title.
bool walk_menus(driver::Program& game) {
    const auto visit = [&](Spot open, const auto& inside) {
        game.click(open.x, open.y);
        driver::pause(1.5);
        inside();
        return wait_for(game, 10.0, title_logo);
    };
    return visit(main_menu_item(2), [&] { game.click(ship_done.x, ship_done.y); }) &&
           visit(main_menu_item(3),
                 [&] {
                     game.click(options_controls_tab.x, options_controls_tab.y);
                     driver::pause(1.5);
                     game.click(controls_cancel.x, controls_cancel.y);
                 }) &&
           visit(main_menu_item(1), [&] { game.click(join_back.x, join_back.y); });
}

// Closes the tutorial screen, moves the loadout window's cursor to its spawn
// button and confirms until the ship flies.
bool fly(driver::Program& game) {
    for (int i = 0; i < 8; ++i) {
        game.key("space");
        driver::pause(0.5);
        game.key("Down");
        game.key("Down");
        driver::pause(0.5);
        game.hold("z", 1.0);
        if (wait_for(game, 2.0, weapon_panel)) return true;
    }
    return false;
}

// A new game of the player and fourteen bots on the first level, flown.
bool start_match(driver::Program& game) {
    game.click(main_menu_item(0).x, main_menu_item(0).y);
    if (!wait_for(game, 20.0, new_game_window)) return false;
    for (int i = 0; i < 14; ++i) game.click(server_bots_more.x, server_bots_more.y);
    game.click(server_start.x, server_start.y);
    if (!wait_for(game, 20.0, [](const driver::Shot& s) { return !new_game_window(s); })) return false;
    return fly(game);
}

void chat(driver::Program& game, const std::string& line) {
    game.key("t");
    driver::pause(1.0);  // the chat line opens in the next frames
    game.type(line);
    game.key("Return");
    driver::pause(1.0);
}

// Keeps the player flying (a destroyed ship spawns again) and samples the
// memory every `every` seconds for `seconds`; the least sample.
double play(driver::Program& game, GameRun& run, double seconds, double every) {
    double least = 1e30;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && game.running()) {
        driver::pause(every);
        if (!weapon_panel(game.shot())) fly(game);
        least = std::min(least, run.memory().total);
    }
    return least;
}

void report(benchmark::State& state, const std::string& at, const s_split& m) {
    state.counters[at + "_MiB"] = m.total;
    std::printf("BM_ResidentMemory: %-14s %7.1f MiB: heap %6.1f, other anonymous %5.1f, renderer code %5.1f, "
                "other files %5.1f, shared %4.1f\n",
                at.c_str(), m.total, m.heap, m.anon, m.renderer, m.files, m.shared);
    std::fflush(stdout);
}

void split_counters(benchmark::State& state, const s_split& m) {
    state.counters["heap_MiB"] = m.heap;
    state.counters["anon_MiB"] = m.anon;
    state.counters["renderer_MiB"] = m.renderer;
    state.counters["files_MiB"] = m.files;
    state.counters["shared_MiB"] = m.shared;
}

// The title, and with `match` the menus and the match; an empty text, or
// what went otherwise than a player would see it.
std::string measure(benchmark::State& state, int w, int h, bool match) {
    GameRun run(w, h);
    driver::Program& game = run.program();
    if (!reach_title(game, w, h)) return "the game did not reach its title in a window of the size asked for";
    driver::pause(5.0);
    const s_split title = run.memory();
    report(state, "title", title);
    if (!match) {
        split_counters(state, title);
        return "";
    }
    if (!walk_menus(game)) return "a menu window did not lead back to the title";
    report(state, "menus", run.memory());
    if (!start_match(game)) return "the match of fifteen ships did not start with the player flying";
    play(game, run, 20.0, 5.0);
    for (const char* line : {"good luck, all", "/help", "/map glacier"}) chat(game, line);
    if (!fly(game)) return "the player does not fly on the level changed to";
    play(game, run, 40.0, 5.0);
    if (!game.running()) return "the game ended during the match";
    const s_split in_match = run.memory();
    report(state, "match", in_match);
    split_counters(state, in_match);
    return "";
}

// Arguments: the window's width and height; 0 for the title alone, 1 for
// the title, the menus and the match.
void BM_ResidentMemory(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under an X server (Xvfb) with the game built");
        return;
    }
    for (auto _ : state) {
        const std::string error = measure(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                          state.range(2) != 0);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ResidentMemory)
    ->Args({1024, 768, 1})
    ->Args({1920, 1080, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Thirty minutes of the match, a line a minute; an empty text, or what went
// wrong.
std::string soak(benchmark::State& state) {
    constexpr int minutes = 30, warm_up = 5;
    constexpr double allowed_growth_mib = 5.0;
    GameRun run(1024, 768);
    driver::Program& game = run.program();
    if (!reach_title(game, 1024, 768) || !start_match(game))
        return "the match of fifteen ships did not start with the player flying";
    for (const char* line : {"good luck, all", "/map glacier"}) chat(game, line);
    if (!fly(game)) return "the player does not fly on the level changed to";
    std::printf("BM_ResidentMemorySoak: minute  least (MiB)  heap  other anonymous\n");
    double warm = 0.0, least = 0.0;
    for (int minute = 1; minute <= minutes; ++minute) {
        least = play(game, run, 60.0, 5.0);
        if (!game.running()) return "the game ended during the match";
        const s_split m = run.memory();
        if (minute == warm_up) warm = least;
        std::printf("BM_ResidentMemorySoak: %6d  %11.1f  %5.1f  %5.1f\n", minute, least, m.heap, m.anon);
        std::fflush(stdout);
    }
    state.counters["min5_MiB"] = warm;
    state.counters["min30_MiB"] = least;
    state.counters["growth_MiB"] = least - warm;
    if (least - warm > allowed_growth_mib)
        return "the resident size grew by more than 5 MiB from minute 5 to minute 30";
    return "";
}

// The match of BM_ResidentMemory played on for thirty minutes. Each minute
// it prints the least resident size sampled during the minute (every five
// seconds); it fails when that least grows by more than 5 MiB from minute 5
// to minute 30.
void BM_ResidentMemorySoak(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under an X server (Xvfb) with the game built");
        return;
    }
    for (auto _ : state) {
        const std::string error = soak(state);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ResidentMemorySoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
