#include "game_screen.hpp"

#include "Entities/assets.hpp"
#include "Entities/descriptions.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/menus.hpp"
#include "global.hpp"
#include "world.hpp"

namespace testkit {

namespace fs = std::filesystem;

std::string size_name(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

GameScreenTest::GameScreenTest() {
    width = GetParam().w;
    height = GetParam().h;
}

void GameScreenTest::SetUp() {
    DisplayWindowTest::SetUp();
    if (HasFatalFailure()) return;
    old_cwd_ = fs::current_path();
    fs::current_path(ZENTROVA_GAME_DIR);
    for (const CFontRow& f : font_table()) CDisplay::load_font(f.file, f.key, f.points);
    for (const CAsset& row : make_asset_table())
        if (row.type == GFX) {
            ASSERT_EQ(CDisplay::load_texture(row.file, row.name, false), 0) << row.file;
        }
    make_ships();
    descriptions();
}

void GameScreenTest::TearDown() {
    menus::free_windows();
    global::level.winner = nullptr;
    global::game_state = global::OFF;
    global::menu_state = global::MAINMENU;
    global::info_state = global::NO_INFO;
    global::levels.clear();
    WorldTest::clear_world();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    DisplayWindowTest::TearDown();
}

}  // namespace testkit
