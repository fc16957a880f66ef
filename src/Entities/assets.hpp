#pragma once
// The fonts, textures and sounds the game registers at start-up, in load
// order. The asset generator (tools/assetgen) writes exactly the files these
// tables name, so the tables are the one list of the game's files.

#include <string>
#include <utility>
#include <vector>

// Kind of an asset-table row.
enum asset_type { GFX = 0, SFX = 1 };

// One row of the asset table: a texture or sound file and the key under which
// the program registers it.
class CAsset {
public:
    std::string name;
    std::string file;
    int type = GFX;

    CAsset(std::string file_, std::string name_, int type_)
        : name(std::move(name_)), file(std::move(file_)), type(type_) {}
};

// One font: the key the program asks for, the TrueType file and its size.
struct CFontRow {
    const char* key;
    const char* file;
    int points;
};

// The thirteen fonts, in load order.
const std::vector<CFontRow>& font_table();

// The asset table: 138 textures (GFX) followed by 65 sounds (SFX), in load order.
std::vector<CAsset> make_asset_table();

// Images the program reads by path, outside the asset table: the loading-screen
// image, the level-preview fallback and the fallback tile atlases.
const std::vector<std::string>& extra_image_files();
