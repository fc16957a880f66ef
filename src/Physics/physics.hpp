#pragma once
// The physics world of figures and particles.

// The physical block every body carries (`props` of figures and particles).
struct physical {
    float elasticity = 0.0f;     // restitution, multiplied by the other body's
    float mass = 0.0f;
    float friction = 0.0f;       // multiplied by the other body's
    float inertia = 0.0f;        // moment of inertia
    float gravity_multi = 0.0f;  // factor on the world gravity
    float radius = 0.0f;         // pre-test circle (figures), collision radius and half quad size (particles)
    float drag = 0.0f;           // quadratic drag coefficient
    bool immovable = false;      // never moved, never starts a pair test
    bool rotate = false;         // impulses change the spin
    int special_type = 0;        // unused
};
