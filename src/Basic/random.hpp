#pragma once
// The game's random numbers: one generator for every draw the simulation
// makes (effects, spread, bot choices, bot slots).
//
// It gives exactly the numbers of the C library's rand() after srand() with
// the same seed (the additive generator of 31 words, lag 3), so a seed gives
// the same match as it always has. Unlike rand() it takes no lock: the
// world, and so every draw, is only touched under the network lock or by
// the one thread that runs the match.

#include <cstdint>

namespace rng {

// The largest number draw() returns (RAND_MAX of the C library).
inline constexpr int max = 2147483647;

// Starts the sequence that srand(s) starts; 0 is taken as 1.
void seed(unsigned int s);

namespace detail {

struct generator {
    std::uint32_t word[31];
    int front;  // the word that takes the sum
    int rear;   // the word added to it, three places behind (cyclically)
};
extern generator state;

// Adds the rear word to the front word, moves both on and returns the sum.
constexpr std::uint32_t step(generator& g) {
    const std::uint32_t v = g.word[g.front] += g.word[g.rear];
    if (++g.front == 31) {
        g.front = 0;
        ++g.rear;
    } else if (++g.rear == 31) {
        g.rear = 0;
    }
    return v;
}

}  // namespace detail

// The next number, 0 to `max`, as rand() gives it.
inline int draw() { return static_cast<int>(detail::step(detail::state) >> 1); }

// The remainder of one draw by n, divided by d: 0 to (n - 1) / d.
inline float fraction(int n, float d) { return static_cast<float>(draw() % n) / d; }

// The random angles of the effects, in radians, each one draw:
// a whole turn, 0 to 6.28 in steps of 0.02 (directions and most headings);
inline float whole_turn() { return fraction(315, 50.0f); }
// a whole turn less its last step, 0 to 6.26 (the headings of flames,
// fragments and debris);
inline float whole_turn_short() { return fraction(314, 50.0f); }
// a half turn, 0 to 3.14 in steps of 0.01;
inline float half_turn() { return fraction(315, 100.0f); }
// up to a quarter turn either way, -1.57 to 1.57 in steps of 0.01.
inline float quarter_either_way() { return static_cast<float>(draw() % 315 - 157) / 100.0f; }

}  // namespace rng
