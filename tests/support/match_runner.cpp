#include "match_runner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "Basic/random.hpp"
#include "Entities/assets.hpp"
#include "Entities/bot.hpp"
#include "Graphics/text.hpp"
#include "Entities/player.hpp"
#include "Loops/logic.hpp"
#include "Netplay/netplay.hpp"
#include "Physics/physics.hpp"
#include "global.hpp"

namespace matchkit {

namespace fs = std::filesystem;

std::string game_dir() { return ZENTROVA_GAME_DIR; }

std::vector<std::string> shipped_levels() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(game_dir()) / "levels", ec))
        if (entry.path().extension() == ".lev") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string largest_level() {
    std::string best;
    float best_area = -1.0f;
    for (const std::string& name : shipped_levels()) {
        std::ifstream in(fs::path(game_dir()) / "levels" / (name + ".lev"));
        std::string label;
        float w = 0.0f, h = 0.0f;
        if (!(in >> label >> w >> h) || label != "size:") continue;
        if (w * h > best_area) {
            best_area = w * h;
            best = name;
        }
    }
    return best;
}

int load_game_assets() {
    const fs::path dir = game_dir();
    int failed = 0;
    for (const CAsset& row : make_asset_table())
        if (row.type == GFX && CDisplay::load_texture((dir / row.file).string(), row.name, false) != 0) ++failed;
    for (const CFontRow& row : font_table()) CDisplay::load_font((dir / row.file).string(), row.key, row.points);
    return failed;
}

Script wander(bool fire_primary, bool fire_secondary) {
    return [fire_primary, fire_secondary](CPlayer& p, int slot, int step) {
        const int t = step + slot * 37;
        p.handbrake = false;
        p.left = (t / 90) % 3 == 0 || (t % 200) < 3 || ((t % 200) > 8 && (t % 200) < 11);
        p.right = (t / 90) % 3 == 1;
        p.forward = t % 170 == 0;
        p.attacking_primary = p.waiting_for_spawn || fire_primary;
        p.attacking_secondary = !p.waiting_for_spawn && fire_secondary;
    };
}

Script idle() {
    return [](CPlayer& p, int, int) {
        p.left = p.right = p.forward = false;
        p.handbrake = true;
        p.attacking_secondary = false;
        p.attacking_primary = p.waiting_for_spawn;
    };
}

void start_up() {
    CVector::compute_luts();
    CPhysics::gravity = 0.0f;
    CPhysics::damping = 0.0f;
    CPhysics::time_multiplier = 1.0f;
    make_ships();
    make_weapons();
    global::options.restore();
    // Two views, as the window would have.
    CDisplay::views.assign(2, CDisplay::s_view());
    CDisplay::views[0].active = true;
}

Script players_only(Script s) {
    return [s = std::move(s)](CPlayer& ship, int slot, int step) {
        if (!global::players[slot].local_bot) s(ship, slot, step);
    };
}

Config bot_match() {
    Config c;
    c.level = largest_level();
    c.ships = 16;
    c.local_bots = true;
    c.frag_limit = 1000000;  // the match must not end on the way
    return c;
}

MatchRunner::MatchRunner(Config config) : config_(std::move(config)), script_(wander()) {
    old_cwd_ = fs::current_path();
    fs::current_path(config_.dir.empty() ? game_dir() : config_.dir);
    gravity_ = CPhysics::gravity;
    damping_ = CPhysics::damping;
    frag_limit_ = global::frag_limit;
    menu_state_ = global::menu_state;
    views_ = CDisplay::views;

    start_up();
}

MatchRunner::~MatchRunner() {
    CLevel& level = global::level;
    level.quit();
    level.unload();
    level.name.clear();
    level.need_resetting = false;
    level.time_seconds = 0;
    level.time_ticks = 0;
    for (CPlayerWrap& slot : global::players) slot = CPlayerWrap();
    CPhysics::reset();
    CPhysics::gravity = gravity_;
    CPhysics::damping = damping_;
    CPhysics::time_multiplier = 1.0f;
    global::frag_limit = frag_limit_;
    global::game_state = global::OFF;
    global::menu_state = menu_state_;
    global::splitscreen = false;
    global::particle_update_cooldown = 0;
    global::reset_seconds = false;
    global::local_pdata[0] = global::CLocalPlayerData();
    global::local_pdata[1] = global::CLocalPlayerData();
    global::options.restore();
    global::message_log.messages.clear();
    CNetplay::player_is_host = false;
    CDisplay::views = views_;
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
}

int MatchRunner::start() {
    CLevel& level = global::level;
    level.quit();
    if (level.load(config_.level) != 0) return -1;
    rng::seed(config_.seed);
    CNetplay::player_is_host = config_.host;
    global::frag_limit = config_.frag_limit;
    global::splitscreen = config_.splitscreen;
    // The new-game window: local players, reset, clock.
    level.set();
    const int n = std::clamp(config_.ships, 0, global::player_slots);
    for (int s = 0; s < n; ++s) {
        CPlayer* p = nullptr;
        if (s == 0)
            p = global::local_players[0];
        else if (s == 1 && config_.splitscreen)
            p = global::local_players[1];
        if (p != nullptr) {
            CPlayerWrap& slot = global::players[s];
            slot = CPlayerWrap();
            slot.player = p;
            slot.active = true;
            p->network_id = s;
        } else {
            fill_slot(s, "Pilot " + std::to_string(s), s % global::ship_models, config_.local_bots && s >= 2);
        }
    }
    level.reset();
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    steps_ = 0;
    return 0;
}

void MatchRunner::step() {
    for (int s = 0; s < global::player_slots; ++s) {
        CPlayerWrap& slot = global::players[s];
        if (slot.active && slot.player != nullptr && script_) script_(*slot.player, s, steps_);
    }
    program_logic();
    ++steps_;
}

std::string MatchRunner::run(int n) {
    for (int i = 0; i < n; ++i) {
        step();
        std::string problem = check();
        if (!problem.empty()) return "step " + std::to_string(steps_) + ": " + problem;
    }
    return "";
}

namespace {

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const char* kind_name(int type) {
    switch (type) {
    case global::PLAYER: return "ship";
    case global::MAP: return "solid";
    case global::DEBRIS: return "wreck piece";
    default: return "body";
    }
}

}  // namespace

std::string MatchRunner::check() const {
    std::ostringstream out;
    if (figures.size() > config_.max_figures) {
        out << figures.size() << " figures, more than " << config_.max_figures;
        return out.str();
    }
    if (particles.size() > config_.max_particles) {
        out << particles.size() << " particles, more than " << config_.max_particles;
        return out.str();
    }
    for (const CFigure* f : figures) {
        if (!finite(f->pos) || !finite(f->vel) || !std::isfinite(f->ang_pos) || !std::isfinite(f->ang_vel)) {
            out << kind_name(f->type) << " of type " << f->type << " at (" << f->pos.x << ", " << f->pos.y
                << ") moving (" << f->vel.x << ", " << f->vel.y << ") holds a non-finite value";
            return out.str();
        }
    }
    for (const CParticle* p : particles) {
        if (!finite(p->pos) || !finite(p->vel) || !std::isfinite(p->ang_pos) || !std::isfinite(p->ang_vel)) {
            out << "particle of type " << p->type << " holds a non-finite value";
            return out.str();
        }
    }
    const std::set<const CFigure*> present(figures.begin(), figures.end());
    auto gone = [&](const CPlayer* p) { return p != nullptr && present.count(p) == 0; };
    for (int s = 0; s < global::player_slots; ++s) {
        const CPlayerWrap& slot = global::players[s];
        if (slot.active && gone(slot.player)) {
            out << "slot " << s << " holds a ship that is no longer in the figure list";
            return out.str();
        }
    }
    for (const CPlayer* p : global::local_players)
        if (gone(p)) return "a local player is no longer in the figure list";
    if (gone(global::level.winner)) return "the winner is no longer in the figure list";
    for (const CPlayer* p : global::players_sorted)
        if (gone(p)) return "the ranking holds a ship that is no longer in the figure list";
    return "";
}

CPlayer* MatchRunner::ship(int slot) const {
    if (!valid_slot(slot)) return nullptr;
    return global::players[slot].player;
}

CPlayer* MatchRunner::fill_slot(int slot, const std::string& name, int model, bool local_bot) {
    if (!valid_slot(slot)) return nullptr;
    CPlayer* p = local_bot ? new CBot(name, model) : new CPlayer(name, model);
    p->network_id = slot;
    p->reset(1);
    CPlayerWrap& w = global::players[slot];
    w = CPlayerWrap();
    w.player = p;
    w.active = true;
    w.local_bot = local_bot;
    return p;
}

void MatchRunner::empty_slot(int slot) {
    if (!valid_slot(slot)) return;
    global::players[slot].active = false;
    global::players[slot].local_bot = false;
}

void MatchRunner::spawn(int slot) {
    CPlayer* p = ship(slot);
    if (p == nullptr || !p->waiting_for_spawn) return;
    p->waiting_for_spawn = false;
    global::level.respawn_player(p);
    global::players[slot].past_positions.clear();
}

void MatchRunner::spawn_all() {
    for (int s = 0; s < global::player_slots; ++s)
        if (global::players[s].active) spawn(s);
}

void MatchRunner::kill(int slot, int attacker) {
    CPlayer* p = ship(slot);
    if (p == nullptr) return;
    CPlayer* by = attacker >= 0 ? ship(attacker) : p;
    p->damage(p->health, global::HITSCAN, 0, by);
}

void MatchRunner::request_level(const std::string& name, bool awaiting) {
    global::level.name = name;
    global::level.need_resetting = true;
    if (awaiting) global::game_state = global::AWAITING_LEVEL;
}

void MatchRunner::remove_spawn_points() { global::level.spawn.clear(); }

void MatchRunner::rewind(int slot, int age, const std::function<void()>& act) {
    if (!valid_slot(slot)) return;
    global::players[slot].at_past(age, act);
}

std::size_t MatchRunner::figure_count(int type) {
    return static_cast<std::size_t>(std::count_if(figures.begin(), figures.end(),
                                                  [type](const CFigure* f) { return f->type == type; }));
}

std::size_t MatchRunner::particle_count(int type) {
    return static_cast<std::size_t>(std::count_if(particles.begin(), particles.end(),
                                                  [type](const CParticle* p) { return p->type == type; }));
}

}  // namespace matchkit
