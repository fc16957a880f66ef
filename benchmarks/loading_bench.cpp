#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "Entities/assets.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

namespace {

namespace fs = std::filesystem;

// The work of the loading screen apart from its minimum duration: every
// texture and sound of the asset table, loaded from the game folder into an
// open window and a sound device (a loopback one, so that the sounds are
// decoded on machines without audio). Needs an X display (DISPLAY), as the
// textures go to OpenGL.
void BM_LoadAllAssets(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display");
        return;
    }
    const fs::path old_cwd = fs::current_path();
    fs::current_path(ZENTROVA_GAME_DIR);
    CDisplay::init_gfx();
    CDisplay::set_dim(1024, 768);
    CDisplay::open_window("Zentrova benchmark", CDisplay::WINDOWED);
    global::mixer.test_open_loopback(44100);
    const std::vector<CAsset> table = make_asset_table();
    for (auto _ : state) {
        for (const CAsset& row : table) {
            if (row.type == GFX)
                CDisplay::load_texture(row.file, row.name, false);
            else
                global::mixer.load_sound(row.file, row.name);
        }
    }
    state.counters["rows"] = static_cast<double>(table.size());
    CDisplay::close_gfx();
    fs::current_path(old_cwd);
}
BENCHMARK(BM_LoadAllAssets)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
