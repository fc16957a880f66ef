#include "firefight.hpp"

#include <algorithm>
#include <cstdio>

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

// "" or the figure out of its band.
std::string out_of_band(const char* what, const char* how, double n, std::size_t target, double band) {
    const double lo = static_cast<double>(target) * (1.0 - band);
    const double hi = static_cast<double>(target) * (1.0 + band);
    if (n >= lo && n <= hi) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%s: %.0f %s, the band is %.0f to %.0f", what, n, how, lo, hi);
    return line;
}

}  // namespace

Firefight::Firefight(FirefightTarget target) : target_(target), match_(firefight_match()) {}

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
    clear_samples();
    for (int i = 0; i < max_steps; ++i) {
        top_up();
        step();
        if (i + 1 >= min_steps && drift().empty()) break;
    }
    return drift();
}

void Firefight::clear_samples() {
    samples_ = 0;
    particle_sum_ = projectile_sum_ = 0.0;
    least_particles_ = most_particles_ = least_projectiles_ = most_projectiles_ = 0;
}

void Firefight::sample() {
    const std::size_t n = particles.size(), k = projectiles();
    least_particles_ = samples_ == 0 ? n : std::min(least_particles_, n);
    most_particles_ = std::max(most_particles_, n);
    least_projectiles_ = samples_ == 0 ? k : std::min(least_projectiles_, k);
    most_projectiles_ = std::max(most_projectiles_, k);
    particle_sum_ += static_cast<double>(n);
    projectile_sum_ += static_cast<double>(k);
    ++samples_;
}

double Firefight::mean_particles() const {
    return samples_ > 0 ? particle_sum_ / samples_ : static_cast<double>(particles.size());
}

double Firefight::mean_projectiles() const {
    return samples_ > 0 ? projectile_sum_ / samples_ : static_cast<double>(projectiles());
}

std::string Firefight::drift() const {
    const char* how = samples_ > 0 ? "on average" : "now";
    std::string s = out_of_band("particles", how, mean_particles(), target_.particles, target_.band);
    if (s.empty()) s = out_of_band("projectiles", how, mean_projectiles(), target_.projectiles, target_.band);
    return s;
}

}  // namespace matchkit
