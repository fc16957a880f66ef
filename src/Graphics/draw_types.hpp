#pragma once
// Drawing records shared by the simulation and the display. This header
// includes no OpenGL header, so bodies can be built and tested headless.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Basic/primitives.hpp"

// A colour, components 0 to 1.
struct s_color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Opaque white: a texture drawn in it shows its own colours.
    static const s_color white;

    // The same colour at opacity `alpha`.
    constexpr s_color with_alpha(float alpha) const { return {r, g, b, alpha}; }
};
inline constexpr s_color s_color::white{1.0f, 1.0f, 1.0f, 1.0f};

// Blend mode of a draw: ALPHA = (src alpha, 1 - src alpha), ADD = (one, one).
enum particle_type { ALPHA = 0, ADD = 1 };

enum animation_type {
    NO_ANIM = 0,     // still: the whole texture
    LOOP = 1,        // sheet, frames in a loop
    ONCE = 2,        // sheet, played once, holds the last frame
    BACK = 3,        // sheet backwards, then FORTH
    FORTH = 4,       // sheet forwards, then BACK
    FADE_LOOP = 5,   // opacity ramps up and starts again
    FADE_BACK = 6,   // opacity ramps down, then FADE_FORTH
    FADE_FORTH = 7,  // opacity ramps up, then FADE_BACK
};

// The corners of a particle's or figure's quad: at most four, held in place
// (no allocation), with the few vector operations the bodies use. Corners
// beyond the fourth are dropped.
//
// A square (set_square) is kept as its half-side alone until its corners are
// asked for: particles set theirs at every step they change size or colour,
// and most are drawn far less often, if ever. The half-side and the count
// come first, so a step writes them without touching the corners.
class quad_corners {
public:
    quad_corners() = default;
    quad_corners(std::initializer_list<CVector> corners) { *this = corners; }
    quad_corners& operator=(std::initializer_list<CVector> corners) {
        clear();
        for (const CVector& k : corners) push_back(k);
        return *this;
    }

    // The square of half-side r about the origin, corners in the quad order:
    // (r, r), (r, -r), (-r, -r), (-r, r).
    void set_square(float r) {
        half_ = r;
        n_ = 4;
        square_ = true;
    }

    static constexpr std::size_t capacity = 4;
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    void clear() {
        n_ = 0;
        square_ = false;
    }
    void push_back(const CVector& k) {
        spell_out();
        if (n_ < capacity) k_[n_++] = k;
    }
    CVector& operator[](std::size_t i) {
        spell_out();
        return k_[i];
    }
    const CVector& operator[](std::size_t i) const {
        spell_out();
        return k_[i];
    }
    CVector* begin() {
        spell_out();
        return k_;
    }
    CVector* end() { return begin() + n_; }
    const CVector* begin() const {
        spell_out();
        return k_;
    }
    const CVector* end() const { return begin() + n_; }

private:
    // Writes out the corners of a square kept by its half-side.
    void spell_out() const {
        if (!square_) return;
        const float r = half_;
        k_[0].x = r, k_[0].y = r, k_[0].z = 0.0f;
        k_[1].x = r, k_[1].y = -r, k_[1].z = 0.0f;
        k_[2].x = -r, k_[2].y = -r, k_[2].z = 0.0f;
        k_[3].x = -r, k_[3].y = r, k_[3].z = 0.0f;
        square_ = false;
    }

    float half_ = 0.0f;
    unsigned char n_ = 0;
    mutable bool square_ = false;
    mutable CVector k_[capacity];
};

// Drawing state of a particle or figure. The fields that a particle's step
// touches (colour, texture, blend, animation, the corners' half-side) come
// first.
struct graphical {
    s_color colour = s_color::white;
    int texture = -1;               // -1: none
    int blend = ALPHA;
    int animation = NO_ANIM;
    quad_corners geometry;  // quad corners: upper right, lower right, lower left, upper left
    bool outline = false;
    s_color o_colour{};
    int anim_counter = 0;
    int frames_h = 0;               // sheet columns
    int frames_v = 0;               // sheet rows
    float fade_lower = 0.0f;        // opacity 0..255 at counter 0
    float fade_upper = 0.0f;        // opacity 0..255 at counter anim_speed
    int anim_pause = 0;
    int anim_pause_counter = 0;
    int anim_speed = 0;
    int layer = 0;
    float ratio = 1.0f;             // horizontal stretch of the quad
};

// One vertex of the level meshes, 32 bytes in the vertex buffer.
struct VertexGL {
    float x = 0.0f;
    float y = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    float padding[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(VertexGL) == 32, "VertexGL must stay 32 bytes");
