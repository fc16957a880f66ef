// The heads-up display of one view: overlay, name bars over the other ships,
// the own ship's health bar with the crosshair and its heat and ammunition
// arcs, the personal message and the hurt corners.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/world_render.hpp"
#include "global.hpp"

namespace {

float radians(float degrees) { return degrees * full_turn / 360.0f; }

void pixels(float x, float y, float w, float h, const char* texture, s_color col = s_color::white) {
    CDisplay::draw_pixels(x, y, w, h, col, CDisplay::set_texture(texture), ALPHA, 0.0f);
}

void name_bars(int view, const CPlayer* followed, bool spectating, CVector centre) {
    for (int i = 0; i < global::player_slots; ++i) {
        const CPlayer* s = active_slot_ship(i);
        if (s == nullptr || s->waiting_for_spawn) continue;
        if (s == followed && !spectating) continue;
        const CVector p = world_to_screen(s->pos, centre, view);
        pixels(p.x, p.y + 41.0f, 84.6f, 51.5f, "namebar");
        if (s->idle) pixels(p.x - 40.0f, p.y + 65.0f, 10.0f, 10.0f, "idle");
        CDisplay::write_ttf(std::trunc(p.x) - 25.0f, std::trunc(p.y) + 65.0f, s->name, "mono15", 0, s_color::white,
                            false, 1.0f);
    }
}

// Colour of the health bar: white through yellow and orange to red.
s_color health_colour(float lost) {
    const float g = lost < 0.25f ? 1.0f : std::max(1.33f - 1.5f * lost, 0.0f);
    const float b = lost <= 0.25f ? 1.0f - 4.0f * lost : 0.0f;
    return {1.0f, g, b, 0.8f};
}

// Heat sprite i (0 highest .. 5 lowest) at heat h (0 cool, 1 overheated).
s_color heat_colour(int i, float h) {
    s_color c{1.0f, 1.0f, 1.0f, 0.2f + 0.1f * static_cast<float>(i)};
    float t = 6.0f * h - static_cast<float>(5 - i);
    if (t > 0.0f) {
        t = std::min(t, 1.0f);
        c.r = 1.0f - t / 5.0f;
        c.g = t >= 0.5f ? 1.75f - 1.5f * t : 1.0f;
        c.b = t <= 0.5f ? 1.0f - 2.0f * t : 0.0f;
        c.a = std::min(c.a + t, 0.8f);
    }
    return c;
}

void own_status(int view, const CPlayer& f) {
    const global::CLocalPlayerData& data = global::local_pdata[view];
    const float heat = static_cast<float>(f.primary.overheat) / 1000.0f;
    const CVector p = world_to_screen(f.pos, f.pos, view);

    CDisplay::draw_box(p.x - 31.0f, p.y + 53.0f, 71.0f, 11.0f, {0.0f, 0.0f, 0.0f, 0.8f});
    const float armor = world_view::full_armor(f.model);
    const float lost = std::clamp((armor - static_cast<float>(f.health)) / armor, 0.0f, 1.0f);
    CDisplay::draw_box(p.x - 31.0f, p.y + 53.0f, (1.0f - lost) * 71.0f, 11.0f, health_colour(lost));
    pixels(p.x, p.y + 41.0f, 84.6f, 51.5f, "healthbar");
    if (f.idle) pixels(p.x - 55.0f, p.y + 59.0f, 10.0f, 10.0f, "idle");

    // The aim point, a sixth of the window height ahead of the ship.
    float a = f.get_ang_pos() + static_cast<float>(global::level.tilt) * full_turn / 360.0f;
    a -= std::trunc(a / full_turn) * full_turn;
    const int reach = CDisplay::height() * 100 / 600;
    const CVector q = p + CVector(0.0f, static_cast<float>(reach)).rotate(a);

    // Heat of the primary weapon on the left of the aim point.
    const int heat_tex = CDisplay::set_texture("heat");
    for (int i = 0; i < 6; ++i) {
        const float theta = radians(static_cast<float>(i) * 16.666666f + 40.0f + 8.333333f);
        const CVector at = q + CVector(0.0f, 30.0f).rotate(theta);
        CDisplay::draw_tex(at.x, at.y, 12.0f, 7.0f, heat_colour(i, heat), heat_tex, ALPHA, theta + quarter_turn);
    }

    // One sprite per round of the secondary weapon on the right.
    const int n = f.secondary.max_ammo;
    const int ammo_tex = CDisplay::set_texture("ammo");
    const float lift = f.ammo_indicate;
    const float g = 1.0f + lift / 30.0f;
    for (int j = 0; j < f.secondary.ammo && j < n; ++j) {
        const float phi = radians(100.0f / static_cast<float>(n) * static_cast<float>(j) + 220.0f +
                                  50.0f / static_cast<float>(n));
        const CVector at = q + CVector(0.0f, lift / 2.0f + 30.0f).rotate(phi);
        const float w = std::trunc(g * static_cast<float>(std::clamp(80 / n, 10, 16)));
        const float h = std::trunc(g * static_cast<float>(std::clamp(48 / n, 5, 8)));
        CDisplay::draw_tex(at.x, at.y, w, h, {1.0f, 1.0f, 1.0f, 0.8f + lift * 0.2f / 50.0f}, ammo_tex, ALPHA,
                           phi + quarter_turn);
    }

    const s_color cross = data.hit_indicator == 0 ? s_color{1.0f, 1.0f, 1.0f, 0.8f} : s_color{1.0f, 0.4f, 0.4f, 1.0f};
    CDisplay::draw_tex(q.x, q.y, 50.0f, 50.0f, cross, CDisplay::set_texture("crosshair"), ALPHA, 0.0f);
}

}  // namespace

void hud_render(int view) {
    if (global::game_state != global::GAME && global::game_state != global::WINNER) return;
    if (global::menu_state != global::OFF && global::menu_state != global::CHAT) return;
    if (!global::show_hud || view < 0 || view > 1 || !CDisplay::has_window()) return;
    CPlayer* own = world_view::local_ship(view);
    if (own == nullptr) return;
    const global::CLocalPlayerData& data = global::local_pdata[view];

    const int half = CDisplay::width() / (global::splitscreen ? 4 : 2);
    const int height = CDisplay::height();
    const CVector centre(-data.camera.x, -data.camera.y, 0.0f);
    const bool spectating = own->waiting_for_spawn;
    // Only the slot number of a spectated ship is used: the slot may have
    // emptied since.
    const CPlayer* followed = spectating ? active_slot_ship(data.camera_follow) : own;

    CDisplay::draw_tex(static_cast<float>(half), static_cast<float>(height / 2), static_cast<float>(2 * half),
                       static_cast<float>(height), s_color::white, CDisplay::set_texture("overlay"), ALPHA, 0.0f);

    name_bars(view, followed, spectating, centre);

    if (!spectating && !own->destroyed) own_status(view, *own);

    const bool own_view = !spectating || data.camera_follow == own->network_id;
    if (own_view && own->message_timer > 0) {
        // In the middle of the view, or where it stays clear of the open
        // loadout window and the held scoreboard; it waits while the board
        // leaves it no place.
        const float fade = std::min(1.0f, static_cast<float>(own->message_timer) / 100.0f);
        const float wide = static_cast<float>(CDisplay::coded_width(own->message, "sans20"));
        std::optional<s_board_layout> board;
        if (scoreboard_shown()) board = scoreboard_layout();
        const match_layout::s_message_place at = match_layout::message_place(view, wide, board ? &*board : nullptr);
        if (!at.waits) {
            const float x = at.x - match_layout::view_box(view).x;
            glPushMatrix();
            glTranslatef(x, at.y, 0.0f);
            glScalef(at.scale, at.scale, 1.0f);
            CDisplay::write_coded(0.0f, 0.0f, own->message, "sans20", 1, {1.0f, 1.0f, 1.0f, fade}, true, 1.0f);
            glPopMatrix();
        }
    }

    if (data.hurt_indicator > 0) {
        const s_color tint{1.0f, 1.0f, 1.0f, std::min(static_cast<float>(data.hurt_indicator) / 50.0f, 0.8f)};
        const float right = static_cast<float>(2 * half), top = static_cast<float>(height);
        for (const CVector corner : {CVector(0, 0), CVector(0, top), CVector(right, 0), CVector(right, top)})
            pixels(corner.x, corner.y, 600.0f, 600.0f, "got_hit", tint);
    }
}
