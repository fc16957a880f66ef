#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "global.hpp"

namespace {

namespace fs = std::filesystem;

// Loading a shipped level without a window, as a "/map" change does it:
// the previous level is unloaded, the files read, the meshes built.
void BM_LevelLoad(benchmark::State& state, const std::string& name) {
    const fs::path old_cwd = fs::current_path();
    fs::current_path(ZENTROVA_GAME_DIR);
    CVector::compute_luts();
    CLevel level;
    for (auto _ : state) {
        if (level.load(name) != 0) {
            state.SkipWithError("level file missing");
            break;
        }
    }
    state.counters["tiles"] =
        static_cast<double>(level.floors.size() + level.low_walls.size() + level.walls.size());
    state.counters["objects"] = static_cast<double>(level.free_lowest.size() + level.free_low.size() +
                                                    level.free_high.size() + level.free_highest.size());
    level.unload();
    fs::current_path(old_cwd);
}

// One benchmark per level the game ships.
const bool registered = [] {
    std::vector<std::string> names;
    CInput::getdir(std::string(ZENTROVA_GAME_DIR) + "/levels", names, ".lev");
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(("BM_LevelLoad/" + name).c_str(), BM_LevelLoad, name)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
