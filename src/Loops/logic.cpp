// The logic step, in the order its parts depend on: requests of the network
// thread first, then the menus, then (while a match runs) the match itself.
#include "Loops/logic.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Basic/random.hpp"
#include "Entities/bot.hpp"
#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/view_geometry.hpp"
#include "Loops/particle_behaviour.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

namespace {

// --- Steps 2 and 3: a requested level --------------------------------------------------

// A failed load is retried after level_retry_steps; its message is given
// once per request.
struct level_request {
    std::string failed;  // the name that last failed to load
    int wait = 0;        // steps until it may be tried again
};
level_request request;

// Loads the requested level unless it failed too recently. True on success.
bool load_requested_level() {
    CLevel& level = global::level;
    if (level.name == request.failed && request.wait > 0) return false;
    const std::string name = level.name;
    if (level.load(name) == 0) {
        request = level_request();
        return true;
    }
    if (request.failed != name) {
        std::printf("Could not load map: %s\n", name.c_str());
        global::message_log.add("Could not load map: " + name);
    }
    request.failed = name;
    request.wait = level_retry_steps;
    return false;
}

// The match starts on the requested level only once it has loaded (from
// the waiting state also with the tutorial window). A name that cannot be
// a level (the empty one too) fails like a missing level: told once, and
// retried.
void start_requested_level() {
    CLevel& level = global::level;
    if (!level.need_resetting) return;
    const bool awaiting = global::game_state == global::AWAITING_LEVEL;
    if (!load_requested_level()) return;
    level.reset();
    global::game_state = global::GAME;
    if (awaiting) global::menu_state = global::TUTORIAL;
}

// --- Step 7: the menu scrollers --------------------------------------------------------

void scroll(CInterfaceElem& e, float speed, float jump) {
    e.x += speed;
    if (e.x > static_cast<float>(CDisplay::width())) e.x -= jump * e.w;
}

void scroll_menus() {
    scroll(global::ships_scrollerA, 0.5f, 2.0f);
    scroll(global::ships_scrollerB, 0.5f, 2.0f);
    scroll(global::small_scrollerA, 1.0f, 3.0f);
    scroll(global::small_scrollerB, 1.0f, 3.0f);
    scroll(global::small_scrollerC, 1.0f, 3.0f);
}

// --- Steps 9 to 13: time, views, ships and the winner ----------------------------------

// Full speed in a match; after it has been won, slowing down to a stop.
void set_time_multiplier(bool game) {
    if (game)
        CPhysics::time_multiplier = 1.0f;
    else if (CPhysics::time_multiplier < 0.0f)
        CPhysics::time_multiplier = 0.0f;
    else
        CPhysics::time_multiplier -= 0.03f;
}

// Every ship in play, in slot order: its history, its bot's decisions, its
// input count and its own step. players_sorted is rebuilt in slot order.
void ship_pass() {
    global::players_sorted.clear();
    for (int s = 0; s < global::player_slots; ++s) {
        CPlayerWrap& slot = global::players[s];
        if (!slot.active || slot.player == nullptr) continue;
        CPlayer* ship = slot.player;
        if (!ship->waiting_for_spawn) slot.push_pos();
        if (slot.local_bot) {
            // Only a ship built as a bot has decisions to make.
            if (auto* bot = dynamic_cast<CBot*>(ship)) bot->bot_update();
        }
        slot.count_input_step();
        ship->update_player();
        global::players_sorted.push_back(ship);
    }
}

// Once every ship has had its step, the host crowns the best score that has
// reached the frag limit, if any: the ranking's first, so of equal scores the
// lower slot. Checking each ship on its turn would crown the first slot over
// the limit, though a later one may lead it (a limit lowered under several
// scores at once). The clients get every ship's state, scores included,
// before the winner's slot.
void crown_winner() {
    if (global::game_state == global::WINNER || !CNetplay::is_server()) return;
    if (global::players_sorted.empty()) return;
    CPlayer* leader = global::players_sorted.front();
    if (leader->score < global::frag_limit) return;
    global::level.set_winner(leader);
    CNetplay::syncAllForAll();
    CNetplay::serverSend(leader->network_id, CNetplay::NET_WINNER);
}

// --- Step 15: the local views ----------------------------------------------------------

CVector camera_at(const CPlayer* ship) { return CVector(-ship->pos.x, -ship->pos.y, -CDisplay::camera_height); }

void local_view(int v) {
    CPlayer* ship = global::local_players[v];
    if (ship == nullptr) return;
    global::CLocalPlayerData& view = global::local_pdata[v];
    const CLevel& level = global::level;

    if (view.hit_indicator > 0) --view.hit_indicator;
    if (view.hurt_indicator > 0) --view.hurt_indicator;

    if (!ship->waiting_for_spawn) {
        view.camera = camera_at(ship);
    } else if (const CPlayer* followed = active_slot_ship(view.camera_follow);
               followed != nullptr && !followed->waiting_for_spawn) {
        view.camera = camera_at(followed);
    }

    if (!global::options.camera_shake) {
        view.camera_off = CVector(0, 0);
        view.camera_shake = 0;
    } else if (level.time_ticks % 5 == 0) {
        if (view.camera_shake > 0) {
            const float turn = rng::whole_turn();
            view.camera_off = CVector(0, static_cast<float>(view.camera_shake) / 4.0f + 0.25f).rotate(turn);
            --view.camera_shake;
        } else {
            view.camera_off = CVector(0, 0);
        }
    }
    CDisplay::set_view_camera(static_cast<unsigned>(v), view.camera + view.camera_off,
                              static_cast<float>(level.tilt));

    if (level.time_seconds < 5) ship->counter = 401 - 100 * level.time_seconds;

    CWindow* menu = view.weapons_menu;
    if (menu != nullptr && menu->buttons.size() > 2 && menu->buttons[2] != nullptr)
        menu->buttons[2]->title =
            ship->counter > 0 ? "Spawn in: " + CInput::int2string(ship->counter / 100 + 1) : "Spawn!";

    if (!ship->destroyed) ship->secondary.rebounder_sights(v);
}

// --- Step 16: the sound listener ------------------------------------------------------

// At view 0's camera (without the shake), facing into the screen with the
// level's tilt.
void place_listener() {
    const CVector& cam = global::local_pdata[0].camera;
    global::mixer.listener_pos(-cam.x, -cam.y, -10.0f);
    global::mixer.listener_vel(0, 0, 0);
    const CVector up = CVector(0, 1, 0).rotate(static_cast<float>(global::level.tilt) / 360.0f * full_turn);
    global::mixer.listener_facing(0, 0, -1, up.x, up.y, up.z);
    global::mixer.manage_all_sources();
}

// --- Step 17: the figure pass ----------------------------------------------------------

// The ship's slot no longer holds it: the slot is empty, or was given to
// another ship before this pass ran.
bool ship_let_go(const CPlayer* ship) {
    const int s = ship->network_id;
    if (!valid_slot(s)) return true;
    const CPlayerWrap& slot = global::players[s];
    return !slot.active || slot.player != ship;
}

void figure_pass() {
    for (global::it = figures.begin(); global::it != figures.end(); ++global::it) {
        CFigure* f = *global::it;
        CPlayer* ship = as_ship(f);
        if (ship == nullptr) {
            f->update(1.0f);
            if (f->type == global::DEBRIS && debris(f) == 1) erase_figure(&global::it);
            continue;
        }
        if (ship_let_go(ship)) {
            on_ship_freed(ship);
            erase_figure(&global::it);
        }
    }
}

// --- Step 18: the particle throttle ----------------------------------------------------

// False when the particles sit this step out.
bool particles_run() {
    const float m = CPhysics::time_multiplier;
    if (!(m < 1.0f)) return true;
    int& cooldown = global::particle_update_cooldown;
    if (cooldown == 0) {
        cooldown = m == 0.0f ? 0 : static_cast<int>(std::floor(1.0f / m));
        return true;
    }
    if (cooldown > 0) {
        --cooldown;
        return false;
    }
    cooldown = 0;
    return true;
}

}  // namespace

void lay_out_views() {
    const int w = CDisplay::width();
    const int h = CDisplay::height();
    if (global::splitscreen) {
        CDisplay::activate_view(1);
        CDisplay::change_view(0, 0, 0, w / 2, h);
        CDisplay::change_view(1, w / 2, 0, w / 2, h);
    } else {
        CDisplay::deactivate_view(1);
        CDisplay::change_view(0, 0, 0, w, h);
    }
}

bool compare_score(const CPlayer* p1, const CPlayer* p2) { return p1->score > p2->score; }

void on_ship_freed(CPlayer* ship) {
    if (ship == nullptr) return;
    free_projectiles_of(ship);  // no projectile keeps a dangling owner
    if (global::level.winner == ship) global::level.winner = nullptr;
    if (CPlayerWrap* slot = holding_slot(ship)) slot->player = nullptr;
    for (CPlayer*& local : global::local_players)
        if (local == ship) local = nullptr;
    global::players_sorted.remove(ship);
}

bool program_logic() {
    CLevel& level = global::level;

    // 1. Loading fade.
    if (global::load_progress > 0) global::load_progress -= 2;

    // 2, 3. A level requested by the network thread.
    start_requested_level();
    if (request.wait > 0) --request.wait;

    // 4. Leaving requested.
    if (level.need_quit) level.quit();

    // 5. Message log.
    global::message_log.update();

    // 6. Mouse.
    if (global::menu_state == global::OFF)
        CInput::disable_mouse();
    else
        CInput::enable_mouse();

    // 7. Menu scrollers.
    scroll_menus();

    // 8. Match gate.
    const bool game = global::game_state == global::GAME;
    const bool slowing = global::game_state == global::WINNER && CPhysics::time_multiplier != 0.0f;
    if (!game && !slowing) return true;

    // 9. Time multiplier.
    set_time_multiplier(game);

    // 10. Match clock.
    if (++level.time_ticks >= ticks_per_second) {
        level.time_ticks = 0;
        ++level.time_seconds;
    }

    // 11. Views.
    lay_out_views();

    // 12. Player slots in slot order.
    ship_pass();

    // 13. Ranking: highest score first, equal scores in slot order; the
    // host's frag-limit check on its first.
    global::players_sorted.sort(compare_score);
    crown_winner();

    // 14. Physics.
    CPhysics::update();

    // 15. Local views: view 1 only with a second local player on a split screen.
    local_view(0);
    if (global::splitscreen && global::local_players[1] != nullptr) local_view(1);

    // 16. Sound listener of view 0 (without the shake).
    place_listener();

    // 17. Figures.
    figure_pass();

    // 18. Particle throttle in slow motion.
    if (!particles_run()) return true;

    // 19. Animations of the level's free layers.
    for (auto* layer : {&level.free_highest, &level.free_high, &level.free_low, &level.free_lowest})
        for (CParticle* p : *layer) p->update_counter();

    // 20. Particles.
    particle_pass();
    return true;
}
