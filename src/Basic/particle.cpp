#include "Basic/particle.hpp"

#include <atomic>
#include <initializer_list>
#include <new>
#include <thread>

particle_set particles;

CParticle::CParticle() = default;

CParticle::CParticle(float x, float y, float r) : pos(x, y, 0.0f) {
    props.radius = r;
    gfx.animation = NO_ANIM;
    gfx.ratio = 1.0f;
    gfx.layer = 5;
    set_gfx(-1, s_color{1.0f, 1.0f, 1.0f, 1.0f}, ALPHA);
    particles.insert(this);
}

CParticle::~CParticle() = default;

namespace {

// Blocks of the size of a CParticle, carved out of chunks that are kept for
// the life of the program (a busy match reuses them). Freed blocks go to the
// front of a list and are handed out first. The network thread makes
// particles too: the list has a lock of its own.
//
// Blocks start on a cache line, so the fields a step touches (the front of
// the particle) take two lines and the rest two more that the step leaves
// alone.
class particle_pool {
public:
    void* take() {
        const hold h(busy_);
        if (free_ == nullptr) grow();
        block* b = free_;
        free_ = b->next;
        return b;
    }
    void give(void* p) {
        const hold h(busy_);
        auto* b = static_cast<block*>(p);
        b->next = free_;
        free_ = b;
    }

private:
    union alignas(particle_line) block {
        block* next;
        unsigned char bytes[sizeof(CParticle)];
    };
    static_assert(alignof(CParticle) <= particle_line);
    static constexpr std::size_t chunk_blocks = 256;

    void grow() {
        auto* chunk = static_cast<block*>(
            ::operator new(sizeof(block) * chunk_blocks, std::align_val_t{alignof(block)}));
        // Handed out from the chunk's start onwards.
        for (std::size_t i = chunk_blocks; i-- > 0;) {
            chunk[i].next = free_;
            free_ = &chunk[i];
        }
    }

    // The list's lock: held for a few instructions, and the other thread
    // rarely wants it, so a waiter spins (yielding) rather than sleeps, and
    // taking it costs one atomic exchange.
    class hold {
    public:
        explicit hold(std::atomic<bool>& busy) : busy_(busy) {
            while (busy_.exchange(true, std::memory_order_acquire))
                while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
        ~hold() { busy_.store(false, std::memory_order_release); }
        hold(const hold&) = delete;
        hold& operator=(const hold&) = delete;

    private:
        std::atomic<bool>& busy_;
    };

    std::atomic<bool> busy_{false};
    block* free_ = nullptr;
};

// Never destroyed: particles may be freed during the program's exit.
particle_pool& pool() {
    static particle_pool* p = new particle_pool;
    return *p;
}

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer checks each particle's block on its own.
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif

}  // namespace

void* CParticle::operator new(std::size_t size) {
    if (pooled && size == sizeof(CParticle)) return pool().take();
    return ::operator new(size);
}

void CParticle::operator delete(void* p, std::size_t size) {
    if (p == nullptr) return;
    if (pooled && size == sizeof(CParticle))
        pool().give(p);
    else
        ::operator delete(p);
}

void CParticle::set_anim(int v, int h, int s, int t) {
    gfx.anim_speed = s;
    if (t == NO_ANIM) {
        gfx.animation = t;
        return;
    }
    if (t == LOOP || t == ONCE || t == BACK || t == FORTH) {
        gfx.frames_v = v;
        gfx.frames_h = h;
    } else if (t == FADE_LOOP || t == FADE_BACK || t == FADE_FORTH) {
        gfx.fade_lower = static_cast<float>(v);
        gfx.fade_upper = static_cast<float>(h);
    }
    gfx.animation = t;
    gfx.anim_pause = 0;
    gfx.anim_pause_counter = 0;
}

void CParticle::set_layer(int l) { particles.move_to_layer(this, l); }

std::size_t particle_set::count(const CParticle* p) const {
    const auto l = layers_.find(p->gfx.layer);
    if (l == layers_.end()) return 0;
    std::size_t n = 0;
    for (const CParticle* q : l->second) n += q != nullptr;
    return n;
}

particle_set::const_iterator particle_set::insert(CParticle* p) {
    std::vector<CParticle*>& v = layers_[p->gfx.layer];
    v.push_back(p);
    ++size_;
    return const_iterator(&layers_, layers_.find(p->gfx.layer), v.size() - 1);
}

particle_set::const_iterator particle_set::erase(const_iterator pos) {
    if (pos.layer_ == layers_.end()) return pos;
    // The set owns the arrays; its iterators only read them.
    CParticle*& entry = const_cast<std::vector<CParticle*>&>(pos.layer_->second)[pos.i_];
    if (entry != nullptr) {
        entry = nullptr;
        --size_;
        ++holes_;
    }
    ++pos;
    return pos;
}

bool particle_set::move_to_layer(CParticle* p, int l) {
    // Only the entries of the particle's own layer can hold it; a particle
    // just made is the last of its layer, so the search runs from the back.
    const auto layer = layers_.find(p->gfx.layer);
    if (layer == layers_.end()) return false;
    std::vector<CParticle*>& v = layer->second;
    for (std::size_t i = v.size(); i-- > 0;) {
        if (v[i] != p) continue;
        // A hole, even at the end: an array never shrinks under an iterator.
        v[i] = nullptr;
        ++holes_;
        --size_;
        p->gfx.layer = l;
        insert(p);
        return true;
    }
    return false;
}

void particle_set::compact() {
    std::size_t slots = 0;
    for (const auto& [layer, v] : layers_) slots += v.size();
    if (holes_ == 0 || holes_ * 8 < slots) return;
    for (auto l = layers_.begin(); l != layers_.end();) {
        std::vector<CParticle*>& v = l->second;
        std::erase(v, nullptr);
        if (v.empty())
            l = layers_.erase(l);
        else
            ++l;
    }
    holes_ = 0;
}

namespace {

// Steps of a sheet, anim_speed x frames_h x frames_v. Sizes come from object
// files, and three ints can overflow even 64 bits: the product is kept
// within +-2^31, which changes no rule for a counter below INT_MAX and lets
// one at INT_MAX wrap or hold instead of overflowing.
long long sheet_steps(const graphical& g) {
    constexpr long long cap = 1LL << 31;
    long long t = g.anim_speed;
    for (long long f : {g.frames_h, g.frames_v}) {
        t *= f;  // |t| <= 2^31 before, so at most 2^62
        if (t > cap) t = cap;
        if (t < -cap) t = -cap;
    }
    return t;
}

}  // namespace

void CParticle::update_counter() {
    graphical& g = gfx;
    const int a = g.animation;
    if (a == NO_ANIM) return;
    int& c = g.anim_counter;
    const long long total = sheet_steps(g);
    if (g.anim_pause > 0 && g.anim_pause_counter > 0) {
        --g.anim_pause_counter;
    } else if (a == LOOP && total > 0) {
        c = static_cast<int>((c + 1LL) % total);
    } else if (a == FADE_LOOP && g.anim_speed > 0) {
        c = static_cast<int>((c + 1LL) % g.anim_speed);
        if (c == 0) g.anim_pause_counter = g.anim_pause;
    } else if ((a == ONCE || a == FORTH) && c < total - 1) {
        ++c;
    } else if (a == FORTH) {
        g.animation = BACK;
    } else if (a == BACK && c > 0) {
        --c;
    } else if (a == BACK) {
        g.animation = FORTH;
    } else if (a == FADE_FORTH && c + 1LL < g.anim_speed) {
        ++c;
    } else if (a == FADE_FORTH) {
        g.anim_pause_counter = g.anim_pause;
        g.animation = FADE_BACK;
    } else if (a == FADE_BACK && c > 0) {
        --c;
    } else if (a == FADE_BACK) {
        g.animation = FADE_FORTH;
    }
}

void erase_particle(particle_cursor* it) {
    // Unlinked first, deleted second: a destructor that creates particles
    // never has the set compare against a deleted one.
    delete erase_under_cursor(particles, it);
}

bool sprite_coords(const graphical& g, float tc[4][2]) {
    const bool sheet = g.animation == LOOP || g.animation == ONCE || g.animation == BACK ||
                       g.animation == FORTH;
    if (!sheet) {
        const float whole[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            tc[i][0] = whole[i][0];
            tc[i][1] = whole[i][1];
        }
        return true;
    }
    if (g.frames_h <= 0 || g.frames_v <= 0 || g.anim_speed <= 0) return false;
    const int frame = g.anim_counter / g.anim_speed;
    const float hs = 1.0f / static_cast<float>(g.frames_h);
    const float vs = 1.0f / static_cast<float>(g.frames_v);
    const float col = static_cast<float>(frame % g.frames_h);
    const float row = static_cast<float>(frame / g.frames_h);
    tc[0][0] = col * hs + hs;
    tc[0][1] = 1 - row * vs;
    tc[1][0] = col * hs + hs;
    tc[1][1] = 1 - (row * vs + vs);
    tc[2][0] = col * hs;
    tc[2][1] = 1 - (row * vs + vs);
    tc[3][0] = col * hs;
    tc[3][1] = 1 - row * vs;
    return true;
}

float fade_factor(const graphical& g) {
    if (g.anim_speed <= 0) return g.fade_lower / 255.0f;
    const float ramp = static_cast<float>(g.anim_counter) / static_cast<float>(g.anim_speed) *
                           (g.fade_upper - g.fade_lower) +
                       g.fade_lower;
    return ramp / 255.0f;
}

s_color draw_colour(const graphical& g) {
    s_color c = g.colour;
    if (g.animation != FADE_LOOP && g.animation != FADE_BACK && g.animation != FADE_FORTH) return c;
    const float f = fade_factor(g);
    if (g.blend == ALPHA) {
        c.a *= f;
    } else if (g.blend == ADD) {
        c = s_color{c.r * f, c.g * f, c.b * f, 1.0f};
    }
    return c;
}
