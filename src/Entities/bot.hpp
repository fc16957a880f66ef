#pragma once
// A bot: a ship flown by this instance's own decisions. It sets the same six
// control flags a player's keys set, and the ordinary ship code does the rest.
//
// Construction, skill levels and reset: bot.cpp. Sight and motion prediction:
// bot_sight.cpp. The decision routine: bot_decide.cpp.

#include <string>

#include "Entities/player.hpp"

class CPickup;

class CBot : public CPlayer {
public:
    // The last patrol waypoint reached (x, y, order in z); order -1 for none.
    CVector last_waypoint = CVector(0, 0, -1);
    int input_cooldown = 0;  // logic steps the present inputs are kept
    int fire_cooldown = 0;   // decision steps before the next secondary press
    int awareness = 0;       // decision steps the target has been in view

    // Tuning of the skill level; written only by set_level.
    float accuracy = 0.0f;         // aim tolerance, radians
    float flying_accuracy = 0.0f;  // steering tolerance, radians; four times it brakes
    int awareness_lag = 0;         // decision steps before aiming at a target
    int missmeasure_base = 0;      // constant aim jitter, world units
    float missmeasure_mult = 0.0f; // aim jitter per world unit of distance
    bool predict = false;          // lead the target
    bool heat_control = false;     // let go of primary fire above heat 749
    bool booster = false;          // boost towards far goals
    bool avoid_mines = false;      // turn away from mines on its path
    bool heal = false;             // visit health stations when hurt
    int secondary_retardation = 0; // secondary firerate multiple between presses
    int missdirections = 1;        // a turn input is dropped with chance 1 in this
    int secondary_range = 0;       // secondary fire only at aim points nearer than this
    int cooldown_add = 0;          // input_cooldown after each change of inputs

    // Skill levels 0 "Easy" to 3 "Insane".
    static constexpr int levels = 4;

    // A bot named n flying ship model m with a random loadout (never the
    // Shock mines), tuned for global::bot_level (Medium when out of range).
    CBot(std::string n, int m);

    // Writes every tuning field for level l (0 to 3); other values change nothing.
    void set_level(int l);
    // CPlayer::reset, then the decision state starts afresh.
    void reset(int kind);
    // One logic step of decisions; sets the control flags.
    void bot_update();

    // --- Sight and prediction (bot_sight.cpp) ---
    // Nothing blocks the straight line from the bot to target: no solid
    // ahead of it, no other ship within 3.0 of the line nearer than target.
    bool los_clear(CVector target);
    // Where player stands after `ticks` steps of the simple control model.
    CVector pos_pred(CPlayer* player, int ticks);
    // The bot's own course passes within 6.0 of the nearest mine (within
    // 20.0) in `ticks` model steps; then left/right are set to turn away.
    bool mine_danger(int ticks);
    // Heading change the present spin still makes.
    float ang_pred();

private:
    // A loadout drawn at random: any primary, any secondary but the mines,
    // which become the Bolt driver.
    void draw_loadout();
    // Turns towards p with the steering tolerance, braking on large errors
    // and boosting when straight on a far goal; releases both triggers.
    void steer_to(CVector p, float heading);
    // The error angle towards p seen with heading h: about pi when p lies
    // dead ahead, above pi to the left.
    float error_angle(CVector p, float heading) const;

    // The steps of bot_update. Waiting: draws the loadout and asks to spawn.
    void ask_to_spawn();
    // The nearest ship in play in plain sight, nearer than `distance`, which
    // becomes its distance; null when there is none.
    CPlayer* nearest_foe(float& distance);
    // The nearest visible pickup within 100 that the bot needs: health when
    // hurt and the station has charge, ammunition when the secondary is not full.
    CPickup* wanted_pickup();
    // Aims at the target at `distance` once it has been in view long enough:
    // turns towards the aim point, and fires when the aim is within tolerance.
    void engage(CPlayer* target, float distance);
    // Where to aim at the target: its position, led by the flight time of
    // the weapon the bot would use when it predicts.
    CVector lead(CPlayer* target);
    // The point q with the skill's random miss for a target at `distance`.
    CVector aim_point(CVector q, float distance) const;
    // Aimed: primary fire (a converger lets go at a random heat), secondary
    // fire within its range when its pause is over.
    void pull_triggers(float range);
    // Flies to the next visible waypoint in patrol order, after the last
    // highest one back to order 0.
    void patrol();
};
