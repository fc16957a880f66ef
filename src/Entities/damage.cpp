// Damage, kills and frags, the wreck's explosion, resets and respawns.
#include <cmath>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"

namespace {


// Hits heavy enough to blow the wreck apart at once instead of letting it burn.
bool instant_explosion(int health, int bullet_type) {
    // The health tested is the value after the hit and before it is raised to 0: a ship with 10
    // left blows up at once from 40 points of rocket damage (-30) or 25 of HITSCAN (-15).
    if (bullet_type == global::HITSCAN) return health <= -15;
    if (bullet_type == global::ROCKET || bullet_type == global::MINE || bullet_type == global::DISC)
        return health <= -30;
    return false;
}

}  // namespace

// Returns -1 when the ship cannot be hit, else the health left, 0 for a kill. Health, indicators
// and the respawn counter change on whichever machine calls this; only the server marks the wreck,
// scores the frag and sends the result.
int CPlayer::damage(int amount, int bullet_type, int /*weapon_type*/, CPlayer* attacker) {
    if (destroyed || waiting_for_spawn) return -1;
    // From here attacker is not null, so show_hit cannot match an empty local player slot, and a
    // death with no attacker counts as a self-frag.
    if (attacker == nullptr) attacker = this;  // nobody else to blame
    health -= amount;
    show_hit(attacker);
    show_hurt(amount);

    const bool host = CNetplay::is_server();
    if (health <= 0) {
        // Must run before health is set to 0, because instant_explosion reads how far below zero
        // the hit went.
        if (host) start_wreck(bullet_type);
        health = 0;
        if (host) {
            announce_frag(attacker);
            tell_frag(attacker);
        }
        counter = respawn_steps;
    }
    if (host) send_hit(amount, bullet_type);
    return health;
}

void CPlayer::show_hit(const CPlayer* attacker) const {
    if (attacker == this) return;
    // Both local players get the marker, but just the first gets the sound.
    if (attacker == global::local_players[0]) {
        global::mixer.play_global("hit_indicator", 1.0f, 1.0f);
        global::local_pdata[0].hit_indicator = 25;
    }
    if (attacker == global::local_players[1]) global::local_pdata[1].hit_indicator = 25;
}

void CPlayer::show_hurt(int amount) const {
    for (int i = 0; i < 2; ++i) {
        if (global::local_players[i] != this) continue;
        int& hurt = global::local_pdata[i].hurt_indicator;
        // From 100, a hit of 60 gives 220, which is cut to 200.
        hurt += 2 * amount;
        if (hurt > 200) hurt = 200;
    }
}

void CPlayer::start_wreck(int bullet_type) {
    destroyed = true;
    // Starting at wreck_steps skips the burn; starting at 0 leaves all of it to run.
    destroy_timer = instant_explosion(health, bullet_type) ? wreck_steps : 0;
}

void CPlayer::announce_frag(CPlayer* attacker) {
    std::string line;
    if (attacker != this) {
        ++attacker->score;
        line = "#(100,255,100)" + attacker->name + " #(255,255,255)fragged " + name;
    } else {
        --score;
        line = "#(255,100,100)" + name + " #(255,255,255)fragged himself!";
    }
    global::message_log.add(line);
    CNetplay::serverSend(0, CNetplay::NET_CHAT);
}

void CPlayer::tell_frag(CPlayer* attacker) {
    if (attacker == this) {
        message = "#(255,050,050)You fragged yourself!";
    } else {
        message = "You've been fragged by " + attacker->name + "!";
        attacker->message = "You fragged " + name + "!";
        attacker->message_timer = message_steps;
    }
    message_timer = message_steps;
    // The texts and timers are set before either send, so they are in place when the messages go
    // out.
    CNetplay::serverSend(attacker->network_id, CNetplay::NET_PERSONAL_MSG);
    CNetplay::serverSend(network_id, CNetplay::NET_PERSONAL_MSG);
}

// HITSCAN covers pushing and other hits, so the amount tells them apart: a pushing hit whose
// damage were scaled away from bolt_driver_damage would no longer send the input state.
void CPlayer::send_hit(int amount, int bullet_type) const {
    // Pushing hits: the clients learn the pushed state at once.
    if (bullet_type == global::ROCKET || bullet_type == global::MINE ||
        (bullet_type == global::HITSCAN && amount == bolt_driver_damage))
        send_input_at_present(network_id);
    sync_at_present(network_id);
}

void CPlayer::explode() {
    global::mixer.play_sound("exp_player", pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    engine.stop();
    grinder.stop();

    for (global::CLocalPlayerData& view : global::local_pdata) {
        // The camera holds the negated position of the view, hence the minus signs. The shake is
        // 14 at the wreck, 7 at 35 units and fades to 0 towards 70.
        const float d = (CVector(-view.camera.x, -view.camera.y) - CVector(pos.x, pos.y)).len();
        if (d < 70.0f) view.camera_shake = static_cast<int>(14.0f - d / 5.0f);
    }

    CParticle* blast = effect_particle(pos, 4.0f, "explode", s_color::white, ADD, global::EXPLOSION);
    blast->gfx.anim_counter = 0;
    blast->set_anim(4, 4, 10, ONCE);

    flame_burst(pos, 20, 2.0f, 25, 100.0f);
    spark_burst(pos, 20, global::SPARK, 30.0f);
    effect_particle(pos, 80.0f, "light", s_color::white, ALPHA, global::EXP_LIGHT);

    if (global::options.gfx_settings == global::LOW) return;
    struct piece {
        CFigure* (*make)(float, float, float, float, float);
        float a, b;
        const char* tex;
    };
    static const piece pieces[6] = {
        {new_box, 0.75f, 2.0f, "gib3"}, {new_box, 2.5f, 0.75f, "gib1"},        {new_box, 1.0f, 2.0f, "gib2"},
        {new_box, 2.0f, 1.5f, "gib5"},  {new_triangle_ur, 2.0f, 2.0f, "gib6"}, {new_triangle_ul, 2.0f, 1.0f, "gib4"},
    };
    for (int i = 0; i < 5; ++i) {
        const float a = rng::whole_turn_short();
        const CVector o = CVector(2, 0).rotate(a);
        // Five draws from six kinds, so a kind can repeat.
        const piece& kind = pieces[rng::draw() % 6];
        CFigure* f = kind.make(pos.x + o.x, pos.y + o.y, kind.a, kind.b, 0.01f);
        f->set_gfx(CDisplay::set_texture(kind.tex), s_color::white, false, s_color{0.0f, 0.0f, 0.0f, 1.0f});
        f->layer = 1;
        for (int l = 0; l < 8; ++l) f->col_layers[l] = l < 7;
        const float s = rng::fraction(10, 100.0f) + 0.3f;
        // Equal components make the speed about 1.41 * s and point it 45 degrees away from the
        // offset o, so the pieces do not fly straight out from the centre.
        f->vel = CVector(s, s).rotate(a);
        f->set_ang_vel(0.2f);
        f->set_phy(false, 1.0f, 1.0f, 10.0f, 20.0f, 0.4f, 0.0f);
        f->type = global::DEBRIS;
        f->props.drag = 0.2f;
        // Made at random and only with detailed graphics: it must not push
        // a ship, or the ship would fly differently on every machine.
        f->props.moves_others = false;
    }
}

void CPlayer::reset(int type_) {
    if (global::local_players[0] == this) {
        // The model is settled first because the armor and give_shape below depend on it; an
        // option out of range keeps the old one.
        const int chosen = global::options.model;
        if (chosen >= 0 && chosen < global::ship_models) model = chosen;
    }
    health = global::ships[model].armor;
    left = right = handbrake = destroyed = false;
    attacking_primary = attacking_secondary = waiting_for_spawn = forward = false;
    destroy_timer = 0;
    break_tap = left_tap = right_tap = 0;
    vel = CVector(0, 0);
    set_ang_vel(0.0f);
    boost_cooldown = 0;
    grind_cooldown = 0;
    // Type 1 is the full reset. It must follow the clearing above, since it sets destroyed and
    // waiting_for_spawn again. Setting first_spawn lets the next respawn grant half the secondary
    // ammo.
    if (type_ == 1) {
        score = 0;
        waiting_for_spawn = destroyed = first_spawn = true;
        pos = CVector(-100, -100);
        set_ang_pos(0.0f);
        message = "";
        message_timer = 0;
        counter = 0;
    }
    engine.stop();
    exhaust.stop();
    boost_snd.stop();
    grinder.stop();
    secondary.ammo = 0;
    primary.ammo = primary.max_ammo;
    primary.reloading = false;
    primary.reload_progress = 0;
    primary.overheat = 0;
    ammo_indicate = 0.0f;
    give_shape(model);
    if (global::local_players[0] == this)
        global::local_pdata[0].camera_follow = network_id;
    else if (global::local_players[1] == this)
        global::local_pdata[1].camera_follow = network_id;
}

void CPlayer::respawn() {
    // reset(0) keeps pos, so the ship must already stand where it is to appear, and it empties the
    // secondary, so the half load has to come after it.
    reset(0);
    global::mixer.play_sound("spawn", pos.x, pos.y, 0, 1.0f, 1.0f, 1.0f);
    if (first_spawn) secondary.ammo = secondary.max_ammo / 2;
    first_spawn = false;
    CParticle* anim = effect_particle(pos, 3.0f, "spawn", s_color::white, ADD, global::SPAWN);
    anim->gfx.anim_counter = 0;
    anim->set_anim(1, 11, 4, ONCE);
    effect_particle(pos, 6.0f, "light", s_color{0.26f, 0.8f, 1.0f, 1.0f}, ADD, global::PLASMA_EXP_LIGHT);
}
