// The level's tile meshes in the level vertex buffer and its theme images.
//
// Each tile layer becomes one mesh of four vertices per tile, appended to the
// vertex buffer in the order floors, low walls, walls; the world renderer
// draws the three ranges it computes from the sizes of the tile lists.

#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "global.hpp"

namespace {

// Loads atlas `key` from the theme, or from gfx/ when the theme has none
// (or a name that cannot be a folder's).
void load_atlas(const std::string& theme, const std::string& key) {
    if (!level_name_fit(theme) || CDisplay::load_texture("levels/" + theme + "/gfx/" + key + ".png", key, true) == -1)
        CDisplay::load_texture("gfx/" + key + ".png", key, true);
}

// Four vertices per tile, texture coordinates inset by e into the tile's
// atlas cell so that neighbouring cells never bleed in. Null for no tiles.
VertexGL* build_mesh(const std::vector<CParticle*>& tiles, float e) {
    if (tiles.empty()) return nullptr;
    auto* mesh = new VertexGL[tiles.size() * 4];
    VertexGL* v = mesh;
    for (const CParticle* p : tiles) {
        const int t = p->type;
        const float u0 = static_cast<float>(t % 4) / 4.0f;
        const float v0 = static_cast<float>(t / 4) / 4.0f;
        const float tx[4] = {u0 + 0.25f - e, u0 + 0.25f - e, u0 + e, u0 + e};
        const float ty[4] = {v0 + 0.25f - e, v0 + e, v0 + e, v0 + 0.25f - e};
        for (int k = 0; k < 4; ++k, ++v) {
            const CVector corner = k < static_cast<int>(p->gfx.geometry.size()) ? p->gfx.geometry[k] : CVector();
            v->x = p->pos.x + corner.x;
            v->y = p->pos.y + corner.y;
            v->tx = tx[k];
            v->ty = ty[k];
        }
    }
    return mesh;
}

void free_meshes(CLevel& level) {
    delete[] level.below_mesh;
    delete[] level.middle_mesh;
    delete[] level.above_mesh;
    level.below_mesh = nullptr;
    level.middle_mesh = nullptr;
    level.above_mesh = nullptr;
}

}  // namespace

void CLevel::load_to_vbo() {
    load_atlas(theme, "floors");
    load_atlas(theme, "walls");
    free_meshes(*this);  // a second call without reload_vbo must not leak
    // The half-size atlases of low detail have half as many texels per cell.
    const float e = global::options.gfx_settings == global::LOW ? 1.0f / 256.0f : 1.0f / 512.0f;
    below_mesh = build_mesh(floors, e);
    middle_mesh = build_mesh(low_walls, e);
    above_mesh = build_mesh(walls, e);
    CDisplay::load_into_vbo(below_mesh, static_cast<int>(floors.size()) * 4);
    CDisplay::load_into_vbo(middle_mesh, static_cast<int>(low_walls.size()) * 4);
    CDisplay::load_into_vbo(above_mesh, static_cast<int>(walls.size()) * 4);
}

void CLevel::load_free() {
    if (!level_name_fit(theme)) return;
    const std::string folder = "levels/" + theme + "/gfx/";
    std::vector<std::string> images;
    CInput::getdir(folder, images, ".png");
    for (const std::string& image : images) {
        const std::string path = folder + image + ".png";
        CDisplay::load_texture(path, path, false);
    }
}

void CLevel::unload_free() {
    if (!level_name_fit(theme)) return;
    const std::string folder = "levels/" + theme + "/gfx/";
    std::vector<std::string> images;
    CInput::getdir(folder, images, ".png");
    for (const std::string& image : images) CDisplay::unload_texture(folder + image + ".png");
}

void CLevel::reload_vbo() {
    free_meshes(*this);
    CDisplay::reset_vbo();
    load_to_vbo();
}

void CLevel::unload() {
    free_meshes(*this);
    CDisplay::reset_vbo();
    unload_free();
    for (auto* list : {&walls, &low_walls, &floors, &free_high, &free_highest, &free_low, &free_lowest}) {
        for (CParticle* p : *list) delete p;
        list->clear();
    }
    for (figure_cursor i = figures.begin(); i != figures.end(); ++i)
        if ((*i)->type == global::MAP) erase_figure(&i);
    for (particle_cursor i = particles.begin(); i != particles.end(); ++i)
        if ((*i)->type == global::PICKUP) erase_particle(&i);
    spawn.clear();
    waypoints.clear();
    pickups.clear();
}
