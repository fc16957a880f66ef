/*
 * Builds a player's ship, applies a model to it and tears it down. Construction leaves a
 * placeholder outline and three sprites without texture; give_shape later replaces outline,
 * textures, physical block and engine samples together from one row of the ship table. take_model
 * only records the new number, so the look changes when give_shape is next called with it. The
 * ship lives in figures but its sprites live in particles, which is why the destructor has to take
 * them out itself.
 */
#include "Entities/player.hpp"

#include <cassert>
#include <cmath>
#include <utility>

#include "Entities/effects.hpp"
#include "Graphics/graphics.hpp"
#include "global.hpp"

namespace {

// A model number that can index the ship table: 0 to 7, else 2.
int valid_model(int m) {
    // A debug build stops here on a bad number; with NDEBUG the assert vanishes and the fallback
    // applies, so 9 becomes 2 and the table is never indexed outside its rows.
    assert(m >= 0 && m < global::ship_models);
    return (m >= 0 && m < global::ship_models) ? m : 2;
}

// Both edge lists get their own edge from a to b.
void add_edge(CFigure* f, CVector a, CVector b) {
    // Each list needs an object of its own, because give_shape deletes the edges of both; a shared
    // one would be deleted twice.
    f->triangles.push_back(new CTri(a.x, a.y, b.x, b.y, f));
    f->triangles_future.push_back(new CTri(a.x, a.y, b.x, b.y, f));
}

// The kind becomes the particle's type, which CLevel::reset uses to spare ship sprites. The
// texture stays -1 until give_shape sets one.
CParticle* make_sprite(float r, int kind, s_color col, int layer, int counter) {
    CParticle* p = effect_particle(CVector(), r, -1, col, ALPHA, kind);
    p->set_layer(layer);
    p->counter = counter;
    return p;
}

AUDX_Source make_source(const std::string& sample, bool loop) {
    AUDX_Source s = global::mixer.create_source("", 0, 0, 0);
    s.set_sample(sample);
    s.set_loop(loop);
    return s;
}

}  // namespace

CPlayer::CPlayer(std::string n, int m) {
    // Must come before the table lookup, and model stores the corrected number, so model_mass can
    // index the table without a check.
    m = valid_model(m);
    const CShip& row = global::ships[m];
    name = std::move(n);
    health = row.armor;
    model = m;
    primary = global::weapons_pri[0];
    secondary = global::weapons_sec[0];

    // A unit square stands in for the outline until the first update gives
    // the ship its model.
    const CVector square[4] = {CVector(0, 1), CVector(1, 1), CVector(1, 0), CVector(0, 0)};
    tri_num = 4;
    // The modulo closes the outline: for i = 3 it joins corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) add_edge(this, square[i], square[(i + 1) % 4]);
    props.radius = square[0].len();

    pos = CVector(0, 0);
    vel = CVector(0, 0);
    col_type = POLYGON;
    layer = 2;
    const bool admits[8] = {true, false, false, true, true, true, true, false};
    for (int i = 0; i < 8; ++i) col_layers[i] = admits[i];
    set_ang_pos(0.0f);
    set_ang_vel(0.0f);
    type = global::PLAYER;
    // A valid body from the start, should anything push it before its first
    // update: the physical block of its model, but still fully elastic.
    set_phy(false, 1.0f, 1.0f, 80.0f, row.mass, 0.1f, 0.0f);
    set_gfx(-1, s_color{0.8f, 0.8f, 0.8f, 1.0f}, true, s_color{0.0f, 0.0f, 0.0f, 1.0f});

    // The list now holds this pointer, so a ship must be created with new and be unlinked by
    // whoever deletes it.
    figures.push_back(this);

    ship = make_sprite(3.0f, global::PLAYER, s_color::white, 3, network_id);
    outline = make_sprite(3.0f, global::OUTLINE, s_color::white, 2, network_id);
    shadow = make_sprite(2.3f, global::SHADOW, s_color{0.3f, 0.3f, 0.3f, 1.0f}, 1, network_id);

    const std::string s = std::to_string(m);
    engine = make_source("engine" + s, true);
    exhaust = make_source("exhaust" + s, true);
    boost_snd = make_source("boost" + s, false);
    grinder = make_source("grind", true);
}

CPlayer::~CPlayer() {
    // A local cursor: a ship may die inside a pass over `particles`, whose
    // shared cursor must not move.
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c)
        if (*c == ship || *c == outline || *c == shadow) erase_particle(&c);
    // The recorded inputs are owned through raw pointers, which the deque would not free by
    // itself.
    for (CPlayerState* st : past_states) delete st;
}

float CPlayer::model_mass() const { return global::ships[model].mass; }

// Can be called again at any time, as the old edges are freed before new ones are added. It leaves
// the model field alone; the caller keeps the two in step.
void CPlayer::give_shape(int n) {
    n = valid_model(n);
    const CShip& row = global::ships[n];
    const std::string s = std::to_string(n);

    for (CTri* t : triangles) delete t;
    for (CTri* t : triangles_future) delete t;
    triangles.clear();
    triangles_future.clear();

    exhausts[0] = row.exh[0];
    exhausts[1] = row.exh[1];

    ship->set_gfx(CDisplay::set_texture("ship" + s), s_color::white, ALPHA);
    outline->set_gfx(CDisplay::set_texture("ship" + s + "shadow"), s_color::white, ALPHA);
    shadow->set_gfx(CDisplay::set_texture("ship" + s + "shadow2"), global::level.shadow_col, ALPHA);
    ship_offset = row.offset;
    ship->set_layer(3);
    outline->set_layer(2);
    shadow->set_layer(1);

    const int k = row.tri_num;
    // Joins neighbouring points, then the last to the first: 4 points give 0-1, 1-2, 2-3 and 3-0.
    // A row without points gives no edges.
    for (int i = 0; i + 1 < k; ++i) add_edge(this, row.pts[i], row.pts[i + 1]);
    if (k > 0) add_edge(this, row.pts[k - 1], row.pts[0]);
    tri_num = static_cast<int>(triangles.size());
    // The new future edges hold the table's raw points, not the ship's coming position, so they
    // must not be used until they are computed afresh.
    triangles_future_valid = false;

    set_phy(false, 1.0f, 0.6f, 80.0f, row.mass, 0.1f, 0.0f);
    props.radius = 3.0f;
    shoot_point = row.shoot;

    // The grinding sound is the same for all models and keeps the sample set at construction.
    engine.set_sample("engine" + s);
    exhaust.set_sample("exhaust" + s);
    boost_snd.set_sample("boost" + s);
}

void CPlayer::take_model(int m) {
    // Unlike valid_model, a bad number is ignored and the present model stays, since the value may
    // come from the network.
    if (m < 0 || m >= global::ship_models) return;
    model = m;
    if (waiting_for_spawn) health = global::ships[m].armor;
}

// A new message replaces the one on show and restarts its full display time.
void CPlayer::receive_msg(std::string str) {
    message = std::move(str);
    message_timer = message_steps;
}

void CPlayer::flip() { break_tap = 1; }

// The type test comes first and spares other figures the cast. f must not be null, as it is read
// at once.
CPlayer* as_ship(CFigure* f) { return f->type == global::PLAYER ? dynamic_cast<CPlayer*>(f) : nullptr; }
