#include "workloads.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Entities/bullet.hpp"
#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "global.hpp"

namespace matchkit {

namespace {

Config firefight_match() {
    Config c;
    c.level = largest_level();
    c.ships = 16;
    c.frag_limit = 1000000;  // the match must not end on the way
    return c;
}

// Particles a rocket in flight is counted as, ahead of the trail and blast
// it is still to make: without it the launchers fire on for as long as the
// particles take to appear, and the count swings far past its target.
constexpr double particles_per_rocket = 40.0;
// How fast a lasting shortfall of particles raises the launchers' mark,
// per particle and step, and how far the mark may move either way.
constexpr double shortfall_gain = 0.005;
constexpr double shortfall_limit = 10000.0;

}  // namespace

HeldCount::HeldCount(std::string what, double target, double share)
    : what_(std::move(what)), target_(target), share_(share) {}

void HeldCount::add(double v) {
    least_ = n_ == 0 ? v : std::min(least_, v);
    most_ = n_ == 0 ? v : std::max(most_, v);
    sum_ += v;
    ++n_;
}

void HeldCount::clear() {
    n_ = 0;
    sum_ = least_ = most_ = 0.0;
}

double HeldCount::mean() const { return n_ > 0 ? sum_ / n_ : 0.0; }

std::string HeldCount::drift() const {
    const double lo = target_ * (1.0 - share_);
    const double hi = target_ * (1.0 + share_);
    const double v = mean();
    if (n_ > 0 && v >= lo && v <= hi) return "";
    char line[200];
    if (n_ == 1)
        std::snprintf(line, sizeof line, "%s: %.0f; the band is %.0f to %.0f", what_.c_str(), v, lo, hi);
    else
        std::snprintf(line, sizeof line, "%s: %.0f, the mean of %d steps; the band is %.0f to %.0f", what_.c_str(), v,
                      n_, lo, hi);
    return line;
}

// --- The firefight ----------------------------------------------------------------------

Firefight::Firefight(FirefightTarget target)
    : target_(target),
      match_(firefight_match()),
      particles_("particles", static_cast<double>(target.particles), target.band),
      projectiles_("projectiles", static_cast<double>(target.projectiles), target.band) {}

int Firefight::start() {
    if (match_.start() != 0) return -1;
    // Projectile weapons only: blasters and lasers in turn, every secondary
    // but the bolt driver's ray (a rocket launcher in its place).
    for (int slot = 0; slot < 16; ++slot) {
        CPlayer* ship = match_.ship(slot);
        ship->primary = global::weapons_pri[slot % 2 == 0 ? global::BLASTER : global::LASERS];
        ship->secondary = global::weapons_sec[slot % 6 == global::RAILGUN ? global::LAUNCHER : slot % 6];
    }
    match_.set_script(wander(true, true));
    match_.spawn_all();
    return 0;
}

std::size_t Firefight::projectiles() {
    std::size_t n = 0;
    for (const CParticle* p : particles)
        if (p->body == CParticle::body_kind::projectile && p->type != global::MACHINEGUN_TRACE) ++n;
    return n;
}

void Firefight::top_up() {
    std::size_t flying = 0, rockets = 0;
    for (const CParticle* p : particles) {
        if (p->body != CParticle::body_kind::projectile || p->type == global::MACHINEGUN_TRACE) continue;
        ++flying;
        if (p->type == global::ROCKET) ++rockets;
    }
    const double alive = static_cast<double>(particles.size());
    const double aim = static_cast<double>(target_.particles);
    shortfall_ = std::clamp(shortfall_ + (aim - alive) * shortfall_gain, -shortfall_limit, shortfall_limit);
    const bool launch = alive + particles_per_rocket * static_cast<double>(rockets) < aim + shortfall_;
    const bool shoot = flying < target_.projectiles;
    for (int slot = 0; slot < 16; ++slot) {
        CPlayer* ship = match_.ship(slot);
        if (ship->waiting_for_spawn) match_.spawn(slot);
        if (ship->destroyed) continue;
        ship->health = global::ships[ship->model].armor;
        CWeapon& sec = ship->secondary;
        sec.ammo = sec.max_ammo;
        const bool launcher = sec.weapon_type == global::LAUNCHER;
        if (launcher ? launch : shoot) sec.counter = 0;
        if (shoot) {
            ship->primary.counter = 0;
            ship->primary.overheat = 0;
            ship->primary.reloading = false;
        }
    }
}

std::string Firefight::build(int min_steps, int max_steps) {
    for (int i = 0; i < max_steps; ++i) {
        top_up();
        step();
        if (i + 1 < min_steps) continue;
        // Whether this step's counts are in their band.
        particles_.clear();
        projectiles_.clear();
        sample();
        if (drift().empty()) break;
    }
    std::string now = drift();
    particles_.clear();
    projectiles_.clear();
    return now;
}

void Firefight::sample() {
    particles_.add(static_cast<double>(particles.size()));
    projectiles_.add(static_cast<double>(projectiles()));
}

std::string Firefight::drift() const {
    std::string s = particles_.drift();
    return s.empty() ? projectiles_.drift() : s;
}

// --- Matches as they play ---------------------------------------------------------------

Config wandering_match(int ships) {
    Config c;
    c.level = largest_level();
    c.ships = ships;
    return c;
}

int start_wandering(MatchRunner& m) {
    if (m.start() != 0) return -1;
    m.set_script(wander(true, true));
    m.spawn_all();
    m.run(200);
    return 0;
}

HeldCount wandering_particles(int ships) {
    // The means of the match as it plays, measured when the workload was set.
    const double mean = ships <= 4 ? 897.0 : ships <= 8 ? 1790.0 : 3537.0;
    return HeldCount("particles", mean);
}

int start_bot_match(MatchRunner& m) {
    global::bot_level = workload_bot_level;
    if (m.start() != 0) return -1;
    m.set_script(players_only(wander(true, true)));
    m.run(200);
    return 0;
}

HeldCount bot_match_particles() { return HeldCount("particles", 1304.0); }

Config frame_fight_match() {
    Config c;
    c.level = largest_level();
    c.ships = 16;
    c.local_bots = true;
    c.seed = 3;
    return c;
}

int start_frame_fight(MatchRunner& m, int detail) {
    // The views follow the window's size, and the match its views (the
    // bots' sight, the shaking cameras): headless, it is the benchmark's.
    if (!CDisplay::has_window()) CDisplay::set_dim(frame_width, frame_height);
    global::bot_level = workload_bot_level;
    if (m.start() != 0) return -1;
    global::options.gfx_settings = detail;
    global::level.reload_vbo();
    m.set_script(wander(true, true));
    m.spawn_all();
    // Everyone close to the first ship, so the fight fills its view.
    const int ships = m.config().ships;
    for (int s = 1; s < ships; ++s)
        m.ship(s)->pos = m.ship(0)->pos + CVector(0, 10).rotate(static_cast<float>(s) * 0.9f) * (1.0f + s % 3);
    m.run(200);
    return 0;
}

std::size_t particles_near_view() {
    const CVector mid = global::local_pdata[0].camera * -1.0f;
    std::size_t near = 0;
    for (const CParticle* p : particles) {
        const float dx = p->pos.x - mid.x, dy = p->pos.y - mid.y, reach = p->props.radius + 80.0f;
        if (dx * dx + dy * dy < reach * reach) ++near;
    }
    return near;
}

HeldCount frame_fight_particles(int detail) { return HeldCount("particles", detail == 0 ? 1918.0 : 2481.0); }

HeldCount frame_fight_near_view(int detail) {
    return HeldCount("particles near the view", detail == 0 ? 1807.0 : 2374.0);
}

}  // namespace matchkit
