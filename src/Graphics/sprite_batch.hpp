#pragma once
// Sprites drawn in runs. Consecutive particles that share a texture and a
// blend go to OpenGL as one list of quads whose corners are placed on the
// CPU, instead of one transformed draw each. The picture is the one
// CParticle::display(0) draws particle by particle; only the number of
// OpenGL state changes and draws falls, which is what a software renderer
// spends most of its time on.
//
// Queue with batch_sprite and call flush_sprites before anything else is
// drawn (the queued quads must stay behind it) and at the end of the pass.
// Without a window both do nothing.

class CParticle;

namespace CDisplay {

// Queues the particle's quad as display(0) draws it: at its position and
// angle, in draw_colour, with its texture, sheet frame and blend. A change
// of texture or blend draws the queued run first. A particle without a
// texture or a frame draws nothing, as display(0) does.
void batch_sprite(const CParticle& p);
// Draws the queued run, if any, and leaves the fixed state (no texture,
// alpha blend) behind.
void flush_sprites();
// The cosine and sine of the turn by which display(0) and batch_sprite draw
// a particle at heading `ang`.
void sprite_turn(float ang, float* c, float* s);

}  // namespace CDisplay
