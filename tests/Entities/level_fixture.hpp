#pragma once
// Level tests: a level in a fresh working directory and a clean world, and a
// writer for small level files.

#include <cstdio>
#include <functional>
#include <string>

#include "Entities/level.hpp"
#include "Graphics/graphics.hpp"
#include "testkit.hpp"
#include "world.hpp"

namespace leveltest {

// What `fn` prints on standard output.
inline std::string stdout_of(const std::function<void()>& fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The fields of a small level file of theme "t"; each list is written as it
// stands after its label.
struct LevelText {
    std::string size = "100 80";
    std::string tilt = "0";
    std::string title = " Test";
    std::string spawn = "10 20 90, 30 40 0;";
    std::string waypoints = "15 15 0, 60 60 100;";
    std::string pickups = "50 40 20 0, 20 60 30 1;";
    std::string objects = "tile 10 10 0 0;";
    std::string text() const {
        return "size: " + size + "\ntilt: " + tilt + "\ntitle:" + title + "\nplayers: 2-4\nbackground: 8 8 16 255\n" +
               "shadow: 0 0 0 0.5\nmusic: none\ntheme: t\nspawn: " + spawn + "\nwaypoints: " + waypoints +
               "\npickups: " + pickups + "\nobjects: " + objects + "\n";
    }
};

// A floor tile of radius 5 showing atlas cell (0 1).
inline const char* floor_tile = "solid: 0\nlayer: 1\ntype: tile\nanim: static\n5\n(0 1)\nchildren: 0\n";

inline int count_kind(int kind) {
    int n = 0;
    for (const CFigure* f : figures) n += f->type == kind;
    for (const CParticle* p : particles) n += p->type == kind;
    return n;
}

}  // namespace leveltest
