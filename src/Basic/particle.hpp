#pragma once
// Particles: the light drawable bodies (effects, sprites, projectiles,
// pickups) and the global set `particles`, ordered by draw layer.

#include <set>

#include "Basic/cursor.hpp"
#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"
#include "Physics/physics.hpp"

class CParticle {
public:
    graphical gfx;
    physical props;  // props.radius: collision radius and half-size of the quad
    CVector pos;     // z is added to the drawing depth
    CVector vel;
    float ang_vel = 0.0f;
    float ang_pos = 0.0f;
    int type = 0;     // kind (global::enum_type)
    int counter = 0;  // step counter of the behaviours
    bool ang_from_dir = false;  // the motion step turns it to face its velocity

    // An empty particle at the origin; not inserted into `particles`.
    CParticle();
    // A white, untextured, still particle of radius r on layer 5, inserted
    // into `particles`, which owns it from then on.
    CParticle(float x, float y, float r);
    // Virtual slots in this order: draw, then the destructor.
    // Drawing (Graphics/specific.cpp): the quad in the particle's own frame.
    virtual void draw();
    virtual ~CParticle();
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // Texture, colour and blend; rebuilds the square quad from props.radius.
    void set_gfx(int tex, s_color col, int blend);
    // Sheet modes: v rows, h columns, s steps per frame. Fade modes: v and h
    // are the lower and upper opacity (0..255), s the steps of one ramp.
    void set_anim(int v, int h, int s, int t);
    // Moves a particle of `particles` to draw layer l; a particle that is not
    // in the set keeps its layer.
    void set_layer(int l);
    // Advances the animation by one logic step.
    void update_counter();
    // Moves and turns the particle by t logic steps (Physics/queries.cpp).
    void update(float t);

    // Draws at the particle's position and angle with its blend mode.
    void display(float z);
};

// Draw order: ascending layer; equal layers keep their insertion order.
struct particlecomp {
    bool operator()(const CParticle* a, const CParticle* b) const { return a->gfx.layer < b->gfx.layer; }
};

using particle_set = std::multiset<CParticle*, particlecomp>;
extern particle_set particles;
using particle_cursor = body_cursor<particle_set::const_iterator>;

// Deletes the particle under the cursor and removes its entry; the cursor's
// next increment reaches the entry that followed it.
void erase_particle(particle_cursor* it);

// Texture coordinates of the four quad corners (upper right, lower right,
// lower left, upper left) for the current frame of a sprite sheet or the
// whole texture. False when the sprite draws nothing (a sheet without rows,
// columns or speed).
bool sprite_coords(const graphical& g, float tc[4][2]);
// Opacity factor 0..1 of a fade at the current counter; the lower bound when
// the ramp has no length.
float fade_factor(const graphical& g);
// The colour a particle is drawn with: gfx.colour, faded for the fade modes
// (alpha scaled for ALPHA, colour scaled at full alpha for ADD).
s_color draw_colour(const graphical& g);
