#pragma once
// The drawing and synthesis recipes, keyed by asset key (or, for images read
// by path outside the asset table, by file path).

#include <functional>
#include <map>
#include <string>

#include "image.hpp"
#include "sound.hpp"

namespace assetgen {

struct Registry {
    std::map<std::string, std::function<ImagePtr()>> images;
    std::map<std::string, std::function<Samples()>> sounds;
};

void add_ship_art(Registry& r);      // ships, shadows, backdrops, portraits, strips
void add_effects(Registry& r);       // glows, flames, sheets
void add_objects(Registry& r);       // projectiles, pickups, debris, icons
void add_interface(Registry& r);     // HUD, windows, buttons, menu art, atlases
void add_sounds(Registry& r);
void add_levels(Registry& r);       // theme atlases and sprites, level previews (keyed by path)

}  // namespace assetgen
