// The match on the loaded level: creating the local players, resetting and
// restarting the match, the match clock, spawning at free spawn points, the
// winner, and leaving the match.
#include <cstdio>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/bot.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Graphics/view_geometry.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"

namespace {

// Ships closer than this to a spawn point (in the plane) occupy it.
constexpr float spawn_clearance = 3.0f;

// Compares squared distances, so no root is needed: a ship 2 units off in both x and y gives 8 < 9
// and blocks the point, while one exactly 3 units away leaves it free. Every active slot's ship
// counts, whether flying, wrecked or waiting.
bool spawn_point_free(const CVector& point) {
    for (const CPlayerWrap& slot : global::players) {
        if (!slot.active || slot.player == nullptr) continue;
        const float dx = slot.player->pos.x - point.x;
        const float dy = slot.player->pos.y - point.y;
        if (dx * dx + dy * dy < spawn_clearance * spawn_clearance) return false;
    }
    return true;
}

}  // namespace

// The ships must exist before reset, which clears their camera views and the winner. Their figures
// and sprites survive its passes because of their types.
void CLevel::set() {
    global::local_players[0] = new CPlayer(global::options.name, global::options.model);
    if (global::splitscreen) global::local_players[1] = new CPlayer("Split", 2);
    reset();
    reset_time();
}

// Restarts the match without reloading the level: ships, pickups and map figures stay, while
// shots, effects and other leftovers go. The clock is not touched, so a caller that wants it at
// zero also calls reset_time, as set does.
void CLevel::reset() {
    for (CPlayerWrap& slot : global::players) {
        if (!slot.active || slot.player == nullptr) continue;
        // If the slot is marked local_bot but its ship is no CBot, the cast yields null and the
        // plain ship reset runs.
        if (auto* bot = slot.local_bot ? dynamic_cast<CBot*>(slot.player) : nullptr)
            bot->reset(1);
        else
            slot.player->reset(1);
    }
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c) {
        CParticle* p = *c;
        switch (p->type) {
        case global::PICKUP:
            // static_cast checks nothing at run time, so the body tag, set by CPickup's
            // constructor, has to confirm the class before the type number is relied on.
            if (p->body == CParticle::body_kind::pickup) static_cast<CPickup*>(p)->reset();
            break;
        // CPlayer keeps raw pointers to its ship, outline and shadow sprites; erasing them here
        // would leave those pointers dangling in ships that live on.
        case global::PLAYER:
        case global::SHADOW:
        case global::OUTLINE:
        case global::MAP:
            break;
        default:
            erase_particle(&c);
            break;
        }
    }
    for (figure_cursor c = figures.begin(); c != figures.end(); ++c)
        if ((*c)->type != global::PLAYER && (*c)->type != global::MAP) erase_figure(&c);

    for (global::CLocalPlayerData& view : global::local_pdata) {
        // The camera holds negated world coordinates: a level of 200 by 100 gives (-100, -50),
        // which is its centre.
        view.camera = CVector(-width / 2.0f, -height / 2.0f, -CDisplay::camera_height);
        view.camera_shake = 0;
        view.camera_off = CVector(0, 0, 0);
        view.hit_indicator = 0;
        view.hurt_indicator = 0;
        view.primary_selected = 0;
        view.secondary_selected = 0;
    }
    CPhysics::time_multiplier = 1.0f;
    global::particle_update_cooldown = 0;
    winner = nullptr;
    global::players_sorted.clear();
}

void CLevel::reset_time() {
    time_ticks = 0;
    time_seconds = 0;
    global::reset_seconds = true;
}

// Places the ship first, then revives it and sends NET_SPAWN, so both steps find the new position
// and heading already set. A null ship is ignored.
void CLevel::respawn_player(CPlayer* p) {
    if (p == nullptr) return;
    const int n = static_cast<int>(spawn.size());
    if (n == 0) {
        // Nowhere to go: the centre of the level, heading 0.
        static std::string warned_for;
        if (warned_for != name) {
            std::printf("Level '%s' has no spawn points: ships spawn at its centre\n", name.c_str());
            warned_for = name;
        }
        p->pos.x = width / 2.0f;
        p->pos.y = height / 2.0f;
        p->set_ang_pos(0.0f);
    } else {
        // Starts at a random point and walks the list once around: with 4 points and drawn = 2 the
        // order is 2, 3, 0, 1. The first free point wins; when all are occupied, r keeps the drawn
        // one, so a ship is never left without a place.
        const int drawn = rng::draw() % n;
        int r = drawn;
        for (int k = 0; k < n; ++k) {
            const int i = (drawn + k) % n;
            if (spawn_point_free(spawn[static_cast<std::size_t>(i)])) {
                r = i;
                break;
            }
        }
        const CVector& point = spawn[static_cast<std::size_t>(r)];
        p->pos.x = point.x;
        p->pos.y = point.y;
        // The level stores headings in degrees, the ship takes radians: 90 becomes half_turn / 2.
        p->set_ang_pos(point.z * half_turn / 180.0f);
    }
    p->respawn();
    CNetplay::serverSend(p->network_id, CNetplay::NET_SPAWN);
}

// p is stored without being dereferenced, so null is accepted here and readers of winner must
// allow for it.
void CLevel::set_winner(CPlayer* p) {
    global::game_state = global::WINNER;
    winner = p;
    for (CPlayerWrap& slot : global::players) {
        if (!slot.active || slot.player == nullptr) continue;
        slot.player->engine.stop();
        slot.player->exhaust.stop();
    }
}

void CLevel::quit() {
    for (CPlayerWrap& slot : global::players) {
        slot.active = false;
        slot.local_bot = false;
        slot.player = nullptr;
        slot.past_positions.clear();
    }
    winner = nullptr;
    global::players_sorted.clear();
    for (figure_cursor c = figures.begin(); c != figures.end(); ++c)
        if ((*c)->type == global::PLAYER) erase_figure(&c);
    // The ships are gone by now, each having removed its own sprites; this pass takes the
    // remaining particles, pickups included.
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c) erase_particle(&c);
    for (figure_cursor c = figures.begin(); c != figures.end(); ++c) erase_figure(&c);
    spawn.clear();
    waypoints.clear();
    // The particle set owned the pickups and has just erased them, so the list holds only dead
    // pointers. The tile lists and meshes are left for unload.
    pickups.clear();
    global::local_players[0] = nullptr;
    global::local_players[1] = nullptr;
    // The chat line closes with the match: left open, it would keep the
    // keyboard from the screen that follows and open with the next match.
    CLog& chat = global::message_log;
    if (!chat.buttons.empty() && chat.buttons[0] != nullptr) chat.buttons[0]->disable_edit();
    chat.activated = false;
    need_quit = false;
}
