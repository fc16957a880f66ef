#pragma once
// Particles: the light drawable bodies (effects, sprites, projectiles,
// pickups) and the global set `particles`, ordered by draw layer.

#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <vector>

#include "Basic/cursor.hpp"
#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"
#include "Physics/physics.hpp"

// The cache line size that pooled particles are aligned to.
inline constexpr std::size_t particle_line = 64;

class CParticle {
public:
    // What the object is beyond a particle, so that a pass can tell a
    // projectile or a pickup without asking the type system. Set by the
    // constructors of CBullet and CPickup.
    enum class body_kind : unsigned char { plain, projectile, pickup };

    // What a step reads and writes comes first: these fields, the physical
    // block and the front of gfx (up to the half-side of its square) lie in
    // the first two cache lines of a pooled particle.
    CVector pos;  // z is added to the drawing depth
    CVector vel;
    float ang_vel = 0.0f;
    float ang_pos = 0.0f;
    int type = 0;     // kind (global::enum_type)
    int counter = 0;  // step counter of the behaviours
    bool ang_from_dir = false;  // the motion step turns it to face its velocity
    body_kind body = body_kind::plain;
    physical props;  // props.radius: collision radius and half-size of the quad
    graphical gfx;

    // An empty particle at the origin; not inserted into `particles`.
    CParticle();
    // A white, untextured, still particle of radius r on layer 5, inserted
    // into `particles`, which owns it from then on.
    CParticle(float x, float y, float r);
    // Virtual slots in this order: draw, then the destructor.
    // Drawing (Graphics/specific.cpp): the quad in the particle's own frame.
    virtual void draw();
    virtual ~CParticle();
    // Plain particles come from a pool of their own, so that those made
    // together lie together in memory, in the order the passes walk them.
    // Objects of other sizes (the derived kinds) use the global heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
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
    // Moves and turns the particle by t logic steps.
    void update(float t);

    // Draws at the particle's position and angle with its blend mode.
    void display(float z);
};

// The step of nearly every particle, kept inline for the particle pass.
inline void CParticle::update(float t) {
    const float tm = CPhysics::time_multiplier;
    if (ang_from_dir) ang_pos = CPhysics::ang_from_vector(vel);
    pos += vel * t * tm;
    ang_pos += ang_vel * t * tm;
    if (ang_vel != 0.0f) ang_pos -= full_turn * std::trunc(ang_pos / full_turn);
    if (ang_pos < 0.0f) ang_pos += full_turn;
}

inline void CParticle::set_gfx(int tex, s_color col, int blend) {
    gfx.colour = col;
    gfx.texture = tex;
    gfx.geometry.set_square(props.radius);
    gfx.blend = blend;
}

// The particles of the world in draw order: ascending layer, equal layers in
// the order they went in. Each layer keeps its entries in one array, so a
// walk reads them in a row. An erased entry leaves a hole that every walk
// steps over; the holes are closed by compact() only.
//
// Iterators stay valid while particles are inserted and erased (an iterator
// standing on an erased entry steps on to the next entry when incremented);
// compact() invalidates them all.
class particle_set {
    using layer_map = std::map<int, std::vector<CParticle*>>;

public:
    using value_type = CParticle*;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CParticle*;
        using difference_type = std::ptrdiff_t;
        using pointer = CParticle* const*;
        using reference = CParticle* const&;

        const_iterator() = default;
        reference operator*() const { return layer_->second[i_]; }
        const_iterator& operator++() {
            ++i_;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        // The entry k places further on in the same layer, holes counted;
        // nullptr past the layer's end or on a hole.
        CParticle* ahead(std::size_t k) const {
            const std::vector<CParticle*>& v = layer_->second;
            return i_ + k < v.size() ? v[i_ + k] : nullptr;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.layer_ == b.layer_ && a.i_ == b.i_;
        }

    private:
        friend class particle_set;
        const_iterator(const layer_map* m, layer_map::const_iterator l, std::size_t i) : map_(m), layer_(l), i_(i) {
            settle();
        }
        // At (l, i) as it is, a hole included.
        enum unsettled { as_is };
        const_iterator(const layer_map* m, layer_map::const_iterator l, std::size_t i, unsettled)
            : map_(m), layer_(l), i_(i) {}
        // Onto the first entry at or after the present position.
        void settle() {
            while (layer_ != map_->end()) {
                const std::vector<CParticle*>& v = layer_->second;
                while (i_ < v.size() && v[i_] == nullptr) ++i_;
                if (i_ < v.size()) return;
                ++layer_;
                i_ = 0;
            }
        }

        const layer_map* map_ = nullptr;
        layer_map::const_iterator layer_{};
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;

    particle_set() = default;
    particle_set(const particle_set&) = delete;
    particle_set& operator=(const particle_set&) = delete;

    const_iterator begin() const { return const_iterator(&layers_, layers_.begin(), 0); }
    const_iterator end() const { return const_iterator(&layers_, layers_.end(), 0); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The entries on p's layer, p or others.
    std::size_t count(const CParticle* p) const;

    // At the end of p's layer.
    const_iterator insert(CParticle* p);
    // Removes the entry; the result designates the entry that followed it.
    const_iterator erase(const_iterator pos);
    // Moves p's entry to the end of layer l and sets p's layer; false (and
    // nothing changed) when p is not in the set.
    bool move_to_layer(CParticle* p, int l);
    // Closes the holes that erased entries left, when they are many enough
    // to slow a walk. Invalidates every iterator: call only where no walk
    // over the set is under way.
    void compact();

    // Calls step(p) for every entry in set order, as a loop with an iterator
    // would that takes the successor before each call: an entry that goes
    // in after that successor (a later layer, or the end of a layer still
    // ahead) is reached in this walk, any other only in the next. A step
    // may erase entries through `particles`; an entry erased before it is
    // reached is passed over. When step(p) returns true, p's entry is
    // removed and p deleted. The entries `ahead` places on are fetched into
    // the cache `lines` lines deep while the walk works. `position` follows
    // the walk and is left at the end.
    template <class Step>
    void walk(Step&& step, std::size_t ahead, std::size_t lines, body_cursor<const_iterator>& position);

private:
    // Onto the first entry at or after (l, i), across layers.
    void settle(layer_map::iterator& l, std::size_t& i) const {
        while (l != layers_.end()) {
            const std::vector<CParticle*>& v = l->second;
            while (i < v.size() && v[i] == nullptr) ++i;
            if (i < v.size()) return;
            ++l;
            i = 0;
        }
    }

    layer_map layers_;
    std::size_t size_ = 0;
    std::size_t holes_ = 0;
};

template <class Step>
void particle_set::walk(Step&& step, std::size_t ahead, std::size_t lines, body_cursor<const_iterator>& position) {
    auto l = layers_.begin();
    std::size_t i = 0;
    settle(l, i);
    while (l != layers_.end()) {
        auto next_l = l;
        std::size_t next_i = i + 1;
        settle(next_l, next_i);
        std::vector<CParticle*>& v = l->second;
        if (i + ahead < v.size()) {
            if (const CParticle* q = v[i + ahead]) {
                const char* b = reinterpret_cast<const char*>(q);
                for (std::size_t k = 0; k < lines; ++k) __builtin_prefetch(b + particle_line * k, 1);
            }
        }
        position = const_iterator(&layers_, l, i, const_iterator::as_is);
        if (CParticle* p = v[i]; p != nullptr && step(p)) {
            // Unlinked first, deleted second, as erase_particle() does.
            CParticle* body = v[i];
            if (body != nullptr) {
                v[i] = nullptr;
                --size_;
                ++holes_;
            }
            delete body;
        }
        l = next_l;
        i = next_i;
    }
    position = end();
}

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
