// Ship flight: the per-step update with its timers, the respawn request, the
// burning wreck, firing, engine sounds, the motion in slices with exhaust
// flames, the boost effect, the sprites and the controls.
#include <cmath>
#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/effects.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon_effects.hpp"
#include "Graphics/graphics.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace {


bool winner_screen() { return global::game_state == global::WINNER; }

}  // namespace

void CPlayer::update_player() {
    // The shape is built on the first step. A later change of model does not rebuild it unless
    // shape_given is cleared too.
    if (!shape_given) {
        give_shape(model);
        shape_given = true;
    }
    // On these three sprites `counter` carries the slot number of the owner, not a time.
    ship->counter = network_id;
    outline->counter = network_id;
    shadow->counter = network_id;

    // The timers run ahead of the return for waiting ships, because the respawn below needs
    // `counter` to reach 0 while the ship waits.
    if (message_timer > 0) --message_timer;
    if (ammo_indicate > 0.0f) ammo_indicate -= 1.0f;
    if (grind_cooldown > 0) --grind_cooldown;
    if (counter > 0) --counter;

    if (waiting_for_spawn) {
        // The host brings back its own players and bots when they hold
        // fire; a remote player's ship comes back only on its player's
        // request, with the weapons chosen meanwhile (the trigger it held
        // as it went down says nothing of that).
        const bool remote = CNetplay::net_up && CNetplay::remote_slot(network_id);
        if (attacking_primary && CNetplay::is_server() && counter == 0 && !remote) {
            waiting_for_spawn = false;
            global::level.respawn_player(this);
            // Positions from the previous life are dropped, so that looking back in time cannot
            // find the new ship where the old one was. The slot test guards the index.
            if (valid_slot(network_id))
                global::players[network_id].past_positions.clear();
        }
        return;
    }

    collision_effect();

    if (destroyed) {
        exhaust.stop();
        boost_snd.stop();
        if (winner_screen()) engine.stop();
        engine.set_loudness(0.4f);
        engine.set_pitch(3.0f);
        engine.set_loop(true);
        CFigure::update(1.0f);
        // From a timer of 0 the wreck burns for wreck_steps steps and explodes on the next one.
        // The position is moved away only after explode() has run, and the return keeps sprites
        // and sounds from following it there.
        if (destroy_timer >= wreck_steps) {
            explode();
            waiting_for_spawn = true;
            pos = CVector(-100, -100);
            destroy_timer = 0;
            return;
        }
        ++destroy_timer;
        CParticle* flame = effect_particle(pos, 0.5f, "flame", s_color::white, ADD, global::FLAME);
        // The offset is turned with the wreck, so the fire stays at the same spot of the hull.
        flame->pos += CVector(-0.5f, 0.5f).rotate(ang_pos);
        const float speed = rng::fraction(5, 100.0f);
        const float dir = rng::whole_turn();
        flame->vel = CVector(speed, 0).rotate(dir);
        flame->ang_pos = rng::whole_turn_short();
    } else {
        // Shots go off before the ship moves, so they start from where it stood at the beginning
        // of the step.
        if (attacking_primary) attack(0);
        if (attacking_secondary) attack(1);
        primary.update_weapon(this);
        secondary.update_weapon(this);
        engine_sounds();
        move_in_slices(true);
        boost_effect();
    }

    // Sprites follow the ship; the outline stays upright on the screen.
    const float heading = ang_pos;
    const CVector ahead = CVector(0, ship_offset).rotate(heading);
    ship->ang_pos = heading;
    ship->pos = pos + ahead;
    // The tilt is in degrees and is turned back here: a tilt of 90 gives minus a quarter turn.
    outline->ang_pos = (static_cast<float>(global::level.tilt) / -360.0f) * full_turn;
    outline->pos = pos + ahead;
    shadow->ang_pos = heading;
    // The 1.2 offset is turned by a fixed angle of about 45 degrees, not by the heading, so the
    // shadow falls to the same side however the ship turns.
    shadow->pos = pos + CVector(0, 1.2f).rotate(0.785375f) + ahead;

    // Controls act after the motion, so a key held now shows in the ship's movement from the next
    // step on. Both calls return at once for a wreck.
    apply_move();
    apply_forces();

    for (AUDX_Source* s : {&engine, &exhaust, &boost_snd, &grinder}) {
        s->set_pos(pos.x, pos.y, pos.z);
        s->set_vel(vel.x, vel.y, vel.z);
    }
}

void CPlayer::engine_sounds() {
    const bool run = running();
    const float speed = vel.len();
    const std::string engine_sample = "engine" + std::to_string(model);
    if (!run && exhaust.is_playing()) exhaust.stop();
    if (run && !exhaust.is_playing()) exhaust.start();
    // The sample name tells the states apart. When thrust ends, the running sample gives way to
    // "down", played once; on the next step the name no longer matches, so it is not restarted.
    if (!run && engine.is_playing() && engine.sample() == engine_sample) {
        engine.set_sample("down");
        engine.set_pitch(1.0f + 1.5f * speed);
        engine.set_loudness(1.0f);
        engine.set_loop(false);
        engine.start();
    }
    // Thrust during the "down" sound cuts it off and brings the running sample back.
    if (run && (!engine.is_playing() || engine.sample() == "down")) {
        engine.set_sample(engine_sample);
        engine.start();
    }
    if (run) {
        engine.set_pitch(1.0f + 1.5f * speed);
        engine.set_loudness(0.4f);
        engine.set_loop(true);
    }
    // Pitch is 5 at a cooldown of 100 and sinks to 2 as the cooldown runs out.
    exhaust.set_pitch(2.0f + 3.0f * static_cast<float>(boost_cooldown) / 100.0f);
    exhaust.set_loop(true);
    // Comes last so that it also silences what was started above.
    if (winner_screen()) {
        engine.stop();
        exhaust.stop();
    }
}

void CPlayer::move_in_slices(bool flames) {
    // The slices add up to one whole step: eight of 1/8, or four of 1/4 on the winner screen.
    // Fumes are made before each slice, which spreads them along the path instead of bunching them
    // at one point.
    const int g = winner_screen() ? 4 : 8;
    const int exhaust_tex = flames ? CDisplay::set_texture("exhaust") : 0;
    for (int i = 0; i < g; ++i) {
        if (flames && running()) {
            const float h = ang_pos;
            // c is 0 right after a boost and 1 once cooled down: the fumes shrink from radius 2.1
            // to 0.6 and go from red to white.
            const float c = static_cast<float>(boost_cooldown_steps - boost_cooldown) /
                            static_cast<float>(boost_cooldown_steps);
            for (const CVector& point : exhausts) {
                effect_particle(pos + CVector(0, -0.2f).rotate(h) - point.rotate(h), 2.1f - 1.5f * c, exhaust_tex,
                                s_color{1.0f, c, c, 1.0f}, ADD, global::FUMES);
            }
        }
        CFigure::update(1.0f / static_cast<float>(g));
    }
}

void CPlayer::attack(int type_) {
    if (type_ == 0)
        primary.shoot(this);
    else
        secondary.shoot(this);
}

// Each side key has a tap counter: 0 is idle, above 1 the first press is running, below 0 the key
// is up and a second press is awaited, 1 means wait for release. With a window of 10, a press sets
// 10, a release before it reaches 1 sets -10, and a press before that climbs to 0 makes the
// special move. Holding too long ends at 1, and so does the second press, so a held key cannot
// repeat the move.
void CPlayer::apply_move() {
    if (destroyed) return;
    struct side {
        bool key;
        // A reference, so the steps below write straight into left_tap or right_tap.
        int& tap;
        int move;
    };
    for (side s : {side{left, left_tap, 1}, side{right, right_tap, 2}}) {
        if (s.tap > 1)
            --s.tap;
        else if (s.tap < 0)
            ++s.tap;
        if (s.key && s.tap == 0) {
            s.tap = tap_window;  // first press
        } else if (!s.key && s.tap > 1) {
            s.tap = -tap_window;  // released in time: the window for the second press opens
        } else if (s.key && s.tap < 0) {
            special_move(s.move);  // second press
            s.tap = 1;
        } else if (!s.key && s.tap == 1) {
            s.tap = 0;
        }
    }
    // Counted down before the boost is tried, so a boost started below keeps its full cooldown
    // until the next step, which boost_effect relies on.
    if (boost_cooldown > 0) --boost_cooldown;
    if (forward) {
        // The request is used up even when cooldown or handbrake refuses it; it is not queued.
        forward = false;
        if (boost_cooldown == 0 && !handbrake) special_move(128);
    }
}

// Forces grow with mass, so every model gets the same kick: 20 at mass 550, 10 at 275, and double
// that for the boost. They act at the centre and do not turn the ship. Other codes do nothing.
void CPlayer::special_move(int move) {
    const float m = model_mass();
    const float h = ang_pos;
    switch (move) {
    case 1:
        apply_force(CVector(0, 0), CVector(20.0f * m / 550.0f, 0).rotate(h));
        break;
    case 2:
        apply_force(CVector(0, 0), CVector(-20.0f * m / 550.0f, 0).rotate(h));
        break;
    case 128:
        boost_cooldown = boost_cooldown_steps;
        apply_force(CVector(0, 0), CVector(0, 40.0f * m / 550.0f).rotate(h));
        break;
    default:
        break;
    }
}

void CPlayer::apply_forces() {
    if (destroyed) return;
    const CShip& row = global::ships[model];
    const float m = row.mass;
    const float h = ang_pos;
    // Spin loses 5% each step, so turning dies away once the keys are released.
    set_ang_vel(ang_vel * 0.95f);
    // Opposite forces of equal size at nose and tail turn the ship without shifting it.
    const CVector nose = CVector(0, 1).rotate(h);
    const CVector tail = CVector(0, -1).rotate(h);
    const CVector push = CVector(0.0017f * m, 0).rotate(h);
    const CVector pull = CVector(-0.0017f * m, 0).rotate(h);
    if (left) {
        apply_force(nose, pull);
        apply_force(tail, push);
    }
    if (right) {
        apply_force(nose, push);
        apply_force(tail, pull);
    }
    if (running()) apply_force(CVector(0, -1.5f).rotate(h), CVector(0, row.accel * m).rotate(h));
    // Chosen so that drag x max_speed squared equals the thrust accel x m; with drag growing as
    // the square of speed, the two balance at max_speed. The row's max_speed must not be 0.
    props.drag = m * row.accel / (row.max_speed * row.max_speed);
}

void CPlayer::collision_effect() {
    if (contacts.empty()) {
        // The grinding sound outlives the last contact until grind_cooldown runs out, which
        // bridges short gaps while scraping along a wall.
        if (grind_cooldown == 0) grinder.stop();
        return;
    }
    const float m = model_mass();
    const int spark_tex = CDisplay::set_texture("spark");
    float max_para = 0.0f;
    for (const CContact& c : contacts) {
        const float perp = std::fabs(c.perpendicular_vel);
        const float para = std::fabs(c.parallel_vel);
        if (para > max_para) max_para = para;
        // The contact point is given in the figure's own frame, so it is turned and shifted into
        // the world; without a figure the ship's position stands in.
        const CVector impact = c.one != nullptr ? c.one->pos + c.point_one.rotate(c.one->ang_pos) : pos;
        if (perp > 0.1f) {
            // Heavier ships sound deeper: at mass 400 the random part spans 1 above the base of
            // 0.3, at 500 half of that.
            const float pitch = rng::fraction(10, 10.0f) * (600.0f - m) / 200.0f + 0.3f;
            global::mixer.play_sound("bounce", impact.x, impact.y, 0, 2.0f * perp, pitch, 1.0f);
            // Harder impacts throw more sparks: 0.35 gives three.
            for (int k = 1; 10.0f * perp > static_cast<float>(k); ++k) {
                const float s = static_cast<float>((rng::draw() % 5) + 5) / 20.0f;
                flying_spark(impact, 1.0f, 0.3f, spark_tex, global::SMALL_SPARK,
                             (c.col_normal * -s).rotate(rng::quarter_either_way()));
            }
        }
        // Counting starts at 2, so scraping slower than 0.2 gives no sparks, the same limit the
        // grinder has below; 0.55 gives four.
        for (int k = 2; 10.0f * para > static_cast<float>(k); ++k) {
            const float s = static_cast<float>((rng::draw() % 5) + 5) / 30.0f;
            flying_spark(impact, 0.5f, 0.5f, spark_tex, global::SMALL_SPARK,
                         (vel.rotate(quarter_turn).norm() * s).rotate(rng::half_turn()));
        }
    }
    grinder.set_loudness(2.0f * max_para);
    grinder.set_loop(true);
    if (10.0f * max_para > 2.0f) {
        grinder.start();
        grind_cooldown = grind_hold;
    }
}

void CPlayer::boost_effect() {
    // The cooldown has its full value for one call per boost, since apply_move lowers it later in
    // the same step, so the sound starts once.
    if (boost_cooldown == boost_cooldown_steps) {
        boost_snd.stop();
        boost_snd.set_sample("boost" + std::to_string(model));
        boost_snd.start();
    }
    if (boost_cooldown < 1 || handbrake || idle) return;
    const float h = ang_pos;
    const int since = boost_cooldown_steps - boost_cooldown;
    // True for the first 32 steps after a boost.
    if (5 * since < 160) {
        const int boost_tex = CDisplay::set_texture("boost");
        for (const CVector& point : exhausts) {
            CParticle* p = effect_particle(pos + (CVector(0, -1) - point).rotate(h), 2.0f, boost_tex, s_color::white,
                                           ADD, global::BOOST_ANIM);
            p->ang_pos = h + quarter_turn;
            p->set_anim(1, 16, 10, ONCE);
            // Each step makes new particles, so they start partway into the sheet to carry the
            // animation on: 10 steps after the boost the counter is 50, which is column 5 at 10
            // steps per frame.
            p->gfx.anim_counter = 5 * since;
        }
    }
    // The light fades with the cooldown: factor 2 at the start, 1 halfway, near 0 at the end.
    const float mult = 2.0f * static_cast<float>(boost_cooldown) / static_cast<float>(boost_cooldown_steps);
    CParticle* light = effect_particle(pos, 7.0f, "light",
                              s_color{0.13f * mult, 0.4f * mult, 0.5f * mult, 1.0f}, ADD, global::PLASMA_LIGHT);
    light->pos = pos - CVector(0, 2).rotate(h);
}
