#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "Basic/particle.hpp"
#include "global.hpp"
#include "erase_patterns.hpp"
#include "world.hpp"

namespace {

using ParticleSet = testkit::WorldTest;

std::vector<CParticle*> set_order() { return {particles.begin(), particles.end()}; }

// By pointer: the set's own count() would compare layers.
bool in_set(const CParticle* p) { return std::find(particles.begin(), particles.end(), p) != particles.end(); }

TEST_F(ParticleSet, OrderIsLayerThenInsertion) {
    auto* a = new CParticle(0, 0, 1);
    auto* b = new CParticle(0, 0, 1);
    auto* c = new CParticle(0, 0, 1);
    c->set_layer(1);
    auto* d = new CParticle(0, 0, 1);
    auto* e = new CParticle(0, 0, 1);
    e->set_layer(0);
    EXPECT_EQ(set_order(), (std::vector<CParticle*>{e, c, a, b, d}));
    // Moved onto layer 5, it goes after the particles already there.
    c->set_layer(5);
    EXPECT_EQ(c->gfx.layer, 5);
    EXPECT_EQ(set_order(), (std::vector<CParticle*>{e, a, b, d, c}));
    a->set_layer(-3);  // signed comparison
    EXPECT_EQ(set_order(), (std::vector<CParticle*>{a, e, b, d, c}));
}

TEST_F(ParticleSet, SetLayerOutsideTheSetChangesNothing) {
    CParticle loose;
    loose.gfx.layer = 2;
    auto* inside = new CParticle(0, 0, 1);
    loose.set_layer(7);
    EXPECT_EQ(loose.gfx.layer, 2);
    EXPECT_EQ(set_order(), std::vector<CParticle*>{inside});
}

TEST_F(ParticleSet, ConstructorsAndSetGfx) {
    auto* p = new CParticle(3, 4, 2);
    EXPECT_TRUE(in_set(p));
    EXPECT_EQ(p->pos, CVector(3, 4, 0));
    EXPECT_EQ(p->gfx.layer, 5);
    EXPECT_EQ(p->gfx.texture, -1);
    EXPECT_EQ(p->gfx.blend, ALPHA);
    EXPECT_EQ(p->gfx.animation, NO_ANIM);
    EXPECT_EQ(p->gfx.colour.r, 1.0f);
    EXPECT_EQ(p->gfx.colour.g, 1.0f);
    EXPECT_EQ(p->gfx.colour.b, 1.0f);
    EXPECT_EQ(p->gfx.colour.a, 1.0f);
    ASSERT_EQ(p->gfx.geometry.size(), 4u);
    EXPECT_EQ(p->gfx.geometry[0], CVector(2, 2));
    EXPECT_EQ(p->gfx.geometry[1], CVector(2, -2));
    EXPECT_EQ(p->gfx.geometry[2], CVector(-2, -2));
    EXPECT_EQ(p->gfx.geometry[3], CVector(-2, 2));

    // The quad follows the radius of the moment set_gfx is called, and only then.
    p->props.radius = 0.5f;
    p->set_gfx(7, s_color{0.1f, 0.2f, 0.3f, 0.4f}, ADD);
    EXPECT_EQ(p->gfx.geometry.size(), 4u);
    EXPECT_EQ(p->gfx.geometry[2], CVector(-0.5f, -0.5f));
    EXPECT_EQ(p->gfx.texture, 7);
    EXPECT_EQ(p->gfx.blend, ADD);
    p->props.radius = 9.0f;
    EXPECT_EQ(p->gfx.geometry[0], CVector(0.5f, 0.5f));

    CParticle loose;
    EXPECT_FALSE(in_set(&loose));
    EXPECT_EQ(loose.pos, CVector());
    EXPECT_EQ(loose.type, 0);
    EXPECT_EQ(loose.counter, 0);
    EXPECT_FALSE(loose.ang_from_dir);
}

TEST(Particle, SetAnimFillsSheetOrFadeFields) {
    CParticle p;
    p.gfx.anim_counter = 9;
    p.gfx.anim_pause = 4;
    p.gfx.anim_pause_counter = 2;
    p.set_anim(2, 4, 3, LOOP);
    EXPECT_EQ(p.gfx.frames_v, 2);
    EXPECT_EQ(p.gfx.frames_h, 4);
    EXPECT_EQ(p.gfx.anim_speed, 3);
    EXPECT_EQ(p.gfx.animation, LOOP);
    EXPECT_EQ(p.gfx.anim_pause, 0);
    EXPECT_EQ(p.gfx.anim_pause_counter, 0);
    EXPECT_EQ(p.gfx.anim_counter, 9);  // left to the creator

    p.set_anim(10, 200, 50, FADE_FORTH);
    EXPECT_EQ(p.gfx.fade_lower, 10.0f);
    EXPECT_EQ(p.gfx.fade_upper, 200.0f);
    EXPECT_EQ(p.gfx.frames_v, 2);  // sheet untouched by a fade
    EXPECT_EQ(p.gfx.animation, FADE_FORTH);

    p.gfx.anim_pause = 5;
    p.set_anim(1, 1, 8, NO_ANIM);
    EXPECT_EQ(p.gfx.anim_speed, 8);
    EXPECT_EQ(p.gfx.animation, NO_ANIM);
    EXPECT_EQ(p.gfx.anim_pause, 5);
    EXPECT_EQ(p.gfx.fade_lower, 10.0f);
}

// One letter per mode, for readable tables.
char mode_letter(int m) { return "NLOBFlbf"[m]; }

struct AnimCase {
    const char* name;
    int mode, v, h, speed, pause, start;
    // Counter and mode after each step, e.g. "5F 5B 4B".
    std::string steps;
};

TEST(ParticleAnimation, UpdateCounterStateMachine) {
    const AnimCase cases[] = {
        {"loop wraps after total - 1", LOOP, 2, 4, 3, 0, 22, "23L 0L 1L"},
        {"loop of an empty sheet stays", LOOP, 0, 4, 3, 0, 2, "2L 2L"},
        {"once holds the last frame", ONCE, 2, 3, 1, 0, 4, "5O 5O 5O"},
        {"forth turns with a step of its own", FORTH, 2, 3, 1, 0, 4, "5F 5B 4B 3B"},
        {"back turns at 0", BACK, 2, 3, 1, 0, 1, "0B 0F 1F"},
        {"fade forth holds at the top, not at 0", FADE_FORTH, 0, 255, 4, 2, 1,
         "2f 3f 3b 3b 3b 2b 1b 0b 0f 1f"},
        {"fade loop rests when it wraps", FADE_LOOP, 0, 255, 3, 2, 1, "2l 0l 0l 0l 1l"},
        {"fade loop without a ramp stays", FADE_LOOP, 0, 255, 0, 0, 0, "0l 0l"},
        {"no animation", NO_ANIM, 2, 2, 1, 3, 1, "1N 1N"},
    };
    for (const AnimCase& c : cases) {
        SCOPED_TRACE(c.name);
        CParticle p;
        p.set_anim(c.v, c.h, c.speed, c.mode);
        p.gfx.anim_pause = c.pause;
        p.gfx.anim_counter = c.start;
        std::string got;
        const size_t n = (c.steps.size() + 1) / 3;
        for (size_t i = 0; i < n; ++i) {
            p.update_counter();
            if (!got.empty()) got += ' ';
            got += std::to_string(p.gfx.anim_counter) + mode_letter(p.gfx.animation);
        }
        // Counters above 9 would need a wider table; none of these reach them.
        EXPECT_EQ(got, c.steps);
    }
}

TEST(ParticleAnimation, FadeForthHoldsForItsPause) {
    CParticle p;
    p.set_anim(0, 255, 100, FADE_FORTH);
    p.gfx.anim_pause = 50;
    int steps = 0;
    while (p.gfx.animation == FADE_FORTH) {
        p.update_counter();
        ++steps;
    }
    EXPECT_EQ(steps, 100);  // 0 to 99, then the turn
    EXPECT_EQ(p.gfx.anim_counter, 99);
    for (int i = 0; i < 50; ++i) p.update_counter();
    EXPECT_EQ(p.gfx.anim_counter, 99);
    p.update_counter();
    EXPECT_EQ(p.gfx.anim_counter, 98);
}

TEST(ParticleAnimation, HugeSheetSizesDoNotOverflow) {
    CParticle p;
    p.set_anim(100000, 100000, 100000, LOOP);
    p.gfx.anim_counter = 2147483646;
    p.update_counter();
    EXPECT_EQ(p.gfx.anim_counter, 2147483647);
    p.update_counter();  // the counter wraps instead of running negative
    EXPECT_EQ(p.gfx.anim_counter, 0);

    // Object files can hold any int: sheets whose step total lies beyond 64
    // bits (here 2^64 exactly) still run, and run out only at the int limit.
    for (int mode : {LOOP, ONCE, FORTH}) {
        SCOPED_TRACE(mode_letter(mode));
        CParticle q;
        q.set_anim(1 << 22, 1 << 21, 1 << 21, mode);
        q.update_counter();
        EXPECT_EQ(q.gfx.anim_counter, 1);
        EXPECT_EQ(q.gfx.animation, mode);
        q.set_anim(-(1 << 22), 1 << 21, -(1 << 21), mode);  // an even number of signs
        q.gfx.anim_counter = 2147483647;
        q.update_counter();
        EXPECT_EQ(q.gfx.anim_counter, mode == LOOP ? 0 : 2147483647);
        EXPECT_EQ(q.gfx.animation, mode == FORTH ? BACK : mode);
    }
    // A fade ramp of the most negative length turns at once, as any
    // non-positive one does.
    CParticle f;
    f.set_anim(0, 255, std::numeric_limits<int>::min(), FADE_FORTH);
    f.update_counter();
    EXPECT_EQ(f.gfx.anim_counter, 0);
    EXPECT_EQ(f.gfx.animation, FADE_BACK);
}

struct Quad {
    float tc[4][2];
};

TEST(ParticleAnimation, FrameToTextureCoordinates) {
    graphical g;
    g.animation = LOOP;
    g.frames_h = 4;  // columns
    g.frames_v = 2;  // rows
    g.anim_speed = 3;
    Quad q{};
    // Frame 0 is the top-left cell.
    g.anim_counter = 2;
    ASSERT_TRUE(sprite_coords(g, q.tc));
    const float first[4][2] = {{0.25f, 1}, {0.25f, 0.5f}, {0, 0.5f}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.tc[i][0], first[i][0]) << i;
        EXPECT_FLOAT_EQ(q.tc[i][1], first[i][1]) << i;
    }
    // Counter 15: frame 5, column 1 of the second row from the top.
    g.anim_counter = 15;
    ASSERT_TRUE(sprite_coords(g, q.tc));
    const float fifth[4][2] = {{0.5f, 0.5f}, {0.5f, 0}, {0.25f, 0}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.tc[i][0], fifth[i][0]) << i;
        EXPECT_FLOAT_EQ(q.tc[i][1], fifth[i][1]) << i;
    }
    // Still images and fades show the whole texture.
    for (int mode : {NO_ANIM, FADE_LOOP, FADE_FORTH}) {
        g.animation = mode;
        ASSERT_TRUE(sprite_coords(g, q.tc));
        const float whole[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.tc[i][0], whole[i][0]) << mode << " " << i;
            EXPECT_EQ(q.tc[i][1], whole[i][1]) << mode << " " << i;
        }
    }
    // Sheets from object files without rows, columns or speed draw nothing.
    g.animation = ONCE;
    for (auto [h, v, s] : {std::tuple{0, 2, 3}, {4, 0, 3}, {4, 2, 0}, {-1, 2, 3}, {4, 2, -2}}) {
        g.frames_h = h;
        g.frames_v = v;
        g.anim_speed = s;
        EXPECT_FALSE(sprite_coords(g, q.tc)) << h << " " << v << " " << s;
    }
}

TEST(ParticleAnimation, FadeColour) {
    graphical g;
    g.colour = s_color{0.5f, 1.0f, 0.2f, 0.8f};
    g.animation = FADE_FORTH;
    g.fade_lower = 51;
    g.fade_upper = 255;
    g.anim_speed = 4;
    g.anim_counter = 2;  // half way: (2/4 * 204 + 51) / 255 = 0.6
    EXPECT_FLOAT_EQ(fade_factor(g), 0.6f);
    s_color c = draw_colour(g);
    EXPECT_FLOAT_EQ(c.a, 0.48f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    // Additive fades scale the colour and draw at full alpha.
    g.blend = ADD;
    c = draw_colour(g);
    EXPECT_FLOAT_EQ(c.r, 0.3f);
    EXPECT_FLOAT_EQ(c.g, 0.6f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    g.anim_counter = 0;
    g.fade_lower = 0;
    c = draw_colour(g);
    // Adds nothing at opacity 0.
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    // The block's own colour is never touched.
    EXPECT_EQ(g.colour.a, 0.8f);
    // A ramp without length stays at its lower bound.
    g.fade_lower = 102;
    for (int s : {0, -5}) {
        g.anim_speed = s;
        EXPECT_FLOAT_EQ(fade_factor(g), 0.4f);
    }
    // Other modes draw in the plain colour.
    g.animation = LOOP;
    EXPECT_EQ(draw_colour(g).r, 0.5f);
}

// A particle that counts its destruction.
struct Counted : CParticle {
    static inline int destroyed = 0;
    int id;
    Counted(int i) : CParticle(0, 0, 1), id(i) {}
    ~Counted() override { ++destroyed; }
};

TEST_F(ParticleSet, EraseWhileIterating) {
    testkit::check_erase_patterns(
        [](int i) { new Counted(i); },
        [](const std::string& pattern) {
            Counted::destroyed = 0;
            std::string visited;
            for (global::it2 = particles.begin(); global::it2 != particles.end(); ++global::it2) {
                const int id = static_cast<Counted*>(*global::it2)->id;
                visited += std::to_string(id);
                if (pattern[id] == 'x') erase_particle(&global::it2);
            }
            EXPECT_EQ(Counted::destroyed, std::count(pattern.begin(), pattern.end(), 'x'));
            return visited;
        },
        [] {
            std::string left;
            for (CParticle* p : particles) left += std::to_string(static_cast<Counted*>(p)->id);
            return left;
        },
        [] { testkit::WorldTest::clear_world(); });
}

TEST_F(ParticleSet, EraseOnlyWhatTheCursorDesignates) {
    auto* a = new CParticle(0, 0, 1);
    auto* b = new CParticle(0, 0, 1);
    particle_cursor it = particles.begin();
    erase_particle(&it);
    EXPECT_FALSE(in_set(a));
    erase_particle(&it);  // standing between entries: nothing to erase
    EXPECT_EQ(particles.size(), 1u);
    ++it;
    EXPECT_EQ(*it, b);
    erase_particle(&it);
    EXPECT_TRUE(particles.empty());
    ++it;
    EXPECT_TRUE(it == particles.end());
    erase_particle(&it);  // at the end: nothing
    erase_particle(nullptr);
    EXPECT_TRUE(particles.empty());
}

TEST_F(ParticleSet, PositionsHoldWhileTheSetGrowsAndHolesClose) {
    std::vector<CParticle*> made;
    for (int i = 0; i < 6; ++i) made.push_back(new CParticle(0, 0, 1));
    made[5]->set_layer(2);
    // A cursor on the third particle keeps designating it while a thousand
    // more go into its layer (the layer's array moves meanwhile).
    particle_cursor at = particles.begin();
    ++at;
    ++at;
    ++at;
    ASSERT_EQ(*at, made[2]);
    for (int i = 0; i < 1000; ++i) new CParticle(0, 0, 1);
    EXPECT_EQ(*at, made[2]);
    // Erased under it, the cursor goes on with the next one.
    erase_particle(&at);
    ++at;
    EXPECT_EQ(*at, made[3]);
    // An entry erased ahead of a position is stepped over.
    particle_set::const_iterator ahead = particles.begin();
    ASSERT_EQ(*ahead, made[5]);
    ++ahead;
    ASSERT_EQ(*ahead, made[0]);
    particle_cursor other = ahead;
    erase_particle(&other);  // made[0]
    EXPECT_EQ(*++ahead, made[1]);

    // Every particle after the first six goes; the holes are closed and the
    // order stays.
    for (particle_cursor c = particles.begin(); c != particles.end(); ++c)
        if (std::find(made.begin(), made.end(), *c) == made.end()) erase_particle(&c);
    EXPECT_EQ(particles.size(), 4u);
    particles.compact();
    EXPECT_EQ(set_order(), (std::vector<CParticle*>{made[5], made[1], made[3], made[4]}));
    EXPECT_EQ(particles.size(), 4u);
    EXPECT_EQ(particles.count(made[1]), 3u);  // by layer
    auto* later = new CParticle(0, 0, 1);
    EXPECT_EQ(set_order(), (std::vector<CParticle*>{made[5], made[1], made[3], made[4], later}));
}

// The pass fetches the particle a few places on by ahead(): it names the
// entry k places on in the same layer, nothing for a hole or past the layer.
TEST_F(ParticleSet, LooksAheadWithinTheLayer) {
    std::vector<CParticle*> made;
    for (int i = 0; i < 4; ++i) made.push_back(new CParticle(0, 0, 1));
    made[3]->set_layer(6);  // leaves a hole at the end of layer 5
    auto* later = new CParticle(0, 0, 1);
    const particle_set::const_iterator first = particles.begin();
    ASSERT_EQ(*first, made[0]);
    EXPECT_EQ(first.ahead(0), made[0]);
    EXPECT_EQ(first.ahead(2), made[2]);
    EXPECT_EQ(first.ahead(3), nullptr);  // the hole
    EXPECT_EQ(first.ahead(4), later);
    EXPECT_EQ(first.ahead(5), nullptr);  // made[3] is on the next layer
    particle_cursor c = first;
    erase_particle(&c);
    EXPECT_EQ(std::next(first).ahead(1), made[2]);
}

// Plain particles come from a pool whose blocks start on a cache line (the
// sanitizer build allocates each on its own).
TEST_F(ParticleSet, PooledParticlesStartOnACacheLine) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "no pool under the address sanitizer";
#endif
    for (int i = 0; i < 300; ++i) {
        auto* p = new CParticle(0, 0, 1);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % particle_line, 0u) << i;
    }
}

TEST(QuadCorners, HoldsFourCornersInPlace) {
    quad_corners q;
    EXPECT_TRUE(q.empty());
    for (int i = 0; i < 6; ++i) q.push_back(CVector(static_cast<float>(i), 0));
    ASSERT_EQ(q.size(), 4u);  // the fifth and sixth are dropped
    EXPECT_EQ(q[3], CVector(3, 0));
    q = {{1, 2}, {3, 4}};
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1], CVector(3, 4));
    q.set_square(0.5f);
    EXPECT_EQ(std::vector<CVector>(q.begin(), q.end()),
              (std::vector<CVector>{{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}}));
}

}  // namespace
