#pragma once
// The ship of one player: a polygon figure in `figures` with three sprites in
// `particles` (ship, outline, shadow), four sound sources, a primary and a
// secondary weapon, the control flags and the counters of its life cycle.
//
// Construction, the ship model and the destructor: player.cpp. Flight and
// the per-step update: flight.cpp. Damage, the wreck, reset and respawn:
// damage.cpp.

#include <cstdint>
#include <deque>
#include <string>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Entities/player_wrap.hpp"
#include "Entities/weapon.hpp"
#include "Sound/sound.hpp"

class CPlayer : public CFigure {
public:
    // Controls, set by input handling, the network or the bot logic.
    bool left = false;
    bool right = false;
    bool attacking_primary = false;   // while waiting to spawn also the respawn request
    bool attacking_secondary = false;
    bool handbrake = false;           // no thrust
    bool forward = false;             // one-shot boost request
    // Life cycle.
    bool destroyed = true;            // killed: burning wreck, then waiting
    bool waiting_for_spawn = true;    // out of play until the next respawn
    bool shape_given = false;         // the model was applied by the first update
    bool first_spawn = true;          // the first respawn brings secondary ammunition
    bool idle = false;                // the player is away: no thrust
    int score = 0;
    int health = 0;
    int message_timer = 0;            // steps the personal message is still shown
    uint8_t destroy_timer = 0;        // steps the wreck has burned; wreck_steps explodes it
    int model = 2;                    // row of global::ships
    int boost_cooldown = 0;           // steps until the next boost
    int grind_cooldown = 0;           // steps the grinding sound is held
    int break_tap = 0;
    int left_tap = 0;                 // double-tap state of the turn keys, -15 to 15
    int right_tap = 0;
    CWeapon primary;
    CWeapon secondary;
    float ammo_indicate = 0.0f;       // 50 after an ammunition pickup, counted down
    CParticle* ship = nullptr;        // sprite, layer 3
    CParticle* outline = nullptr;     // outline sprite, layer 2
    CParticle* shadow = nullptr;      // shadow sprite, layer 1
    float ship_offset = 0.0f;         // sprites sit this far ahead of pos
    int network_id = 0;               // slot in global::players
    std::deque<CPlayerState*> past_states;  // recorded inputs, newest first; owned
    std::string name;
    std::string message;              // personal centre-screen message
    CVector exhausts[2];              // the model's exhaust points, mirrored
    CVector shoot_point;              // the model's muzzle point, mirrored
    AUDX_Source engine;
    AUDX_Source exhaust;
    AUDX_Source boost_snd;
    AUDX_Source grinder;

    // Control constants.
    static constexpr int boost_cooldown_steps = 150;
    static constexpr int tap_window = 15;
    static constexpr int grind_hold = 15;
    static constexpr int respawn_steps = 500;
    static constexpr int wreck_steps = 200;
    static constexpr int message_steps = 200;

    // A ship named n flying model m (0 to 7), created destroyed and waiting
    // to spawn with a placeholder outline; it appends itself to `figures`
    // and its sprites to `particles`. The creator sets network_id.
    CPlayer(std::string n, int m);
    // Removes and deletes its three sprites and its recorded inputs; the
    // deleter unlinks the figure from `figures`.
    ~CPlayer() override;

    // Applies ship model n: outline, sprites, exhaust and muzzle points,
    // sprite offset, physical block and engine sounds.
    void give_shape(int n);
    // Model m chosen by the ship's player (a player's information from the
    // network). The shape follows at the next reset; a ship waiting for its
    // spawn is out of play and takes the model's armour at once, so that a
    // joining player's ship has its own model's figures from the start.
    void take_model(int m);
    void receive_msg(std::string str);
    void flip();

    // --- Flight (flight.cpp) ---
    // One logic step of the ship.
    void update_player();
    // 0 fires the primary weapon, anything else the secondary.
    void attack(int type);
    // Double-tap strafes, the boost cooldown and the boost request.
    void apply_move();
    // One impulse at the centre: 1 strafe right, 2 strafe left, 128 boost.
    void special_move(int move);
    // Angular damping, turning couple, thrust and drag.
    void apply_forces();
    // Bounce and grinding sounds and sparks of the last physics step's contacts.
    void collision_effect();
    // Boost sound, flames and light.
    void boost_effect();

    // --- Damage and respawn (damage.cpp) ---
    // -1 when already destroyed or waiting; else the new health.
    int damage(int amount, int bullet_type, int weapon_type, CPlayer* attacker);
    void explode();
    // 1: full reset of a match start; 0: the reset of every respawn.
    void reset(int type);
    void respawn();

    // --- Recorded inputs and replay (player_wrap.cpp) ---
    // Records the controls with the match clock at the front of past_states
    // (at most 300, the oldest dropped).
    void push_state();
    // Sets turns, brake, boost request, taps and boost cooldown from st; the
    // fire controls stay.
    void apply_state(const CPlayerState* st);
    // Brings a ship whose state was just set to the host's state of `time`
    // steps ago up to the present, replaying its own recorded controls when
    // `local`, else its present ones. Ends with the controls it had before.
    // Given the slot's history, the replay also writes there where the ship
    // was at the state's time and at every step since, with the counters it
    // flew each step from, over what the history said before.
    void advance(int time, bool local, std::deque<CPlayerPos>* history = nullptr);
    // The ship's motion of one step, in 8 slices (4 on the winner screen),
    // each with its drag; with exhaust flames behind a thrusting ship when
    // `flames` (a replay draws none).
    void move_in_slices(bool flames);

private:
    // Running: thrusting (neither braking nor away).
    bool running() const { return !handbrake && !idle; }
    // The model's row of the ship table.
    float model_mass() const;
    void engine_sounds();

    // The steps of damage(), in its order. The HUD marks: the attacker's hit
    // mark with its sound, then the target's hurt vignette.
    void show_hit(const CPlayer* attacker) const;
    void show_hurt(int amount) const;
    // The host's side of a kill: the wreck (health still below zero tells
    // how hard the last hit was), the score with the chat line everyone
    // sees, the personal messages of both players.
    void start_wreck(int bullet_type);
    void announce_frag(CPlayer* attacker);
    void tell_frag(CPlayer* attacker);
    // The host tells the clients of the hit: the pushed state at once after
    // a pushing hit, the synchronisation always.
    void send_hit(int amount, int bullet_type) const;
};

// The ship that figure f is, or null. A figure's kind starts as PLAYER, so
// the kind alone does not make a figure a ship: its class is checked too.
CPlayer* as_ship(CFigure* f);
