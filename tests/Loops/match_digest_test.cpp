// Scripted matches end in the world they always ended in: a digest of every
// figure and particle, the scores and the random generator after a held
// firefight, a bot match and a split-screen match of wandering, firing ships.
// A change meant to leave the simulation as it is (a quicker step, code
// moved into one place) keeps these digests; a change of how the game plays
// changes them, and the one who made it records the new ones here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "Basic/figure.hpp"
#include "Basic/particle.hpp"
#include "Basic/random.hpp"
#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "workloads.hpp"

namespace {

using namespace matchkit;

// FNV-1a over the bytes of what the world holds.
class Digest {
public:
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= b[i];
            h_ *= 1099511628211ull;
        }
    }
    void add(float v) { add(&v, sizeof v); }
    void add(int v) { add(&v, sizeof v); }
    void add(const CVector& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    std::string hex() const {
        char s[17];
        std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h_));
        return s;
    }

private:
    std::uint64_t h_ = 1469598103934665603ull;
};

std::string world_digest() {
    Digest d;
    // What figures and particles both have: their kind, motion and counter.
    const auto add_motion = [&d](const auto* b) {
        d.add(b->type);
        d.add(b->pos);
        d.add(b->vel);
        d.add(b->ang_pos);
        d.add(b->ang_vel);
        d.add(b->counter);
    };
    for (const CFigure* g : figures) add_motion(g);
    for (const CParticle* p : particles) {
        add_motion(p);
        d.add(p->props.radius);
        d.add(p->gfx.colour.r);
        d.add(p->gfx.colour.g);
        d.add(p->gfx.colour.b);
        d.add(p->gfx.colour.a);
        d.add(p->gfx.texture);
        d.add(p->gfx.blend);
        d.add(p->gfx.layer);
        d.add(p->gfx.anim_counter);
        d.add(p->gfx.animation);
        for (const CVector& k : p->gfx.geometry) d.add(k);
    }
    for (int s = 0; s < 16; ++s)
        if (const CPlayer* p = global::players[s].player) {
            d.add(p->score);
            d.add(p->health);
            d.add(p->destroyed);
        }
    d.add(&rng::detail::state, sizeof rng::detail::state);
    return d.hex();
}

struct ScriptedMatch {
    const char* name;
    int steps;
    const char* digest;  // the world after `steps`
};

// Plays `name`'s match for its steps and gives the world's digest.
std::string play(const ScriptedMatch& s) {
    const std::string name = s.name;
    if (name == "firefight") {
        Firefight fight;
        if (fight.start() != 0) return "no level";
        for (int i = 0; i < s.steps; ++i) {
            fight.top_up();
            fight.step();
        }
        return world_digest();
    }
    Config c = bot_match();
    Script script = players_only(wander(true, true));
    if (name == "split wander") {
        c = Config{};
        c.level = largest_level();
        c.ships = 16;
        c.local_bots = true;
        c.seed = 3;
        c.splitscreen = true;
        script = wander(true, true);
    }
    MatchRunner m(c);
    if (m.start() != 0) return "no level";
    m.set_script(script);
    if (name == "split wander") m.spawn_all();
    for (int i = 0; i < s.steps; ++i) m.step();
    return world_digest();
}

void PrintTo(const ScriptedMatch& s, std::ostream* os) { *os << s.name << ", " << s.steps << " steps"; }

class MatchDigest : public testing::TestWithParam<ScriptedMatch> {};

TEST_P(MatchDigest, AScriptedMatchEndsInTheWorldItAlwaysEndedIn) {
    EXPECT_EQ(play(GetParam()), GetParam().digest) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Matches, MatchDigest,
                         testing::Values(ScriptedMatch{"firefight", 600, "ee166008b585438a"},
                                         ScriptedMatch{"bot match", 3000, "a6bd67ba828350d2"},
                                         ScriptedMatch{"split wander", 2000, "0c58adbdff2aa13e"}),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

}  // namespace
