/*
 * Gives a bot its skill, its weapons and a fresh decision state. The constructor draws a loadout
 * and then copies one row of a constant table into the tuning fields, which the decision code
 * reads at each step.
 */
#include "Entities/bot.hpp"

#include <cstdlib>
#include <utility>

#include "Basic/random.hpp"
#include "global.hpp"

namespace {

struct BotTuning {
    float accuracy;
    float flying_accuracy;
    int awareness_lag;
    int missmeasure_base;
    float missmeasure_mult;
    bool predict;
    bool heat_control;
    bool booster;
    bool avoid_mines;
    bool heal;
    int secondary_retardation;
    // Must be at least 1, as it divides a random draw; at 1 every turn input would be dropped
    // while aiming.
    int missdirections;
    int secondary_range;
    int cooldown_add;
};

// Easy, Medium, Hard, Insane.
constexpr BotTuning tunings[CBot::levels] = {
    {0.6f, 0.2f, 100, 6, 0.5f, false, false, false, false, false, 3, 3, 30, 15},
    {0.3f, 0.1f, 50, 4, 0.3f, true, false, true, true, true, 2, 5, 30, 10},
    {0.2f, 0.1f, 25, 4, 0.2f, true, true, true, true, true, 1, 10, 30, 10},
    {0.1f, 0.1f, 0, 0, 0.0f, true, true, true, true, true, 0, 100, 40, 5},
};

}  // namespace

CBot::CBot(std::string n, int m) : CPlayer(std::move(n), m) {
    draw_loadout();
    // An out-of-range level keeps the Medium tuning the selection screen shows.
    set_level(1);
    // Does nothing for a level outside the table, so the row copied just before stays in force.
    set_level(global::bot_level);
}

void CBot::draw_loadout() {
    primary = global::weapons_pri[rng::draw() % 4];
    secondary = global::weapons_sec[rng::draw() % 6];
    // Replaced rather than drawn again, so a loadout always takes exactly two random numbers.
    if (secondary.weapon_type == global::MINES) secondary = global::railgun;
}

void CBot::set_level(int l) {
    if (l < 0 || l >= levels) return;
    const BotTuning& t = tunings[l];
    accuracy = t.accuracy;
    flying_accuracy = t.flying_accuracy;
    awareness_lag = t.awareness_lag;
    missmeasure_base = t.missmeasure_base;
    missmeasure_mult = t.missmeasure_mult;
    predict = t.predict;
    heat_control = t.heat_control;
    booster = t.booster;
    avoid_mines = t.avoid_mines;
    heal = t.heal;
    secondary_retardation = t.secondary_retardation;
    missdirections = t.missdirections;
    secondary_range = t.secondary_range;
    cooldown_add = t.cooldown_add;
}

void CBot::reset(int kind) {
    CPlayer::reset(kind);
    // Order -1 lies below order 0, so patrol can accept a waypoint of order 0 first.
    last_waypoint = CVector(0, 0, -1);
    input_cooldown = 0;
    fire_cooldown = 0;
    awareness = 0;
}
