#include "Basic/random.hpp"

namespace rng {

namespace {

constexpr detail::generator seeded(unsigned int s) {
    detail::generator g{};
    if (s == 0) s = 1;
    // word[i] = 16807 * word[i - 1] mod (2^31 - 1), in 32-bit steps
    // (Schrage's method), from the seed read as a signed 32-bit number.
    auto w = static_cast<std::int32_t>(s);
    g.word[0] = static_cast<std::uint32_t>(w);
    for (int i = 1; i < 31; ++i) {
        const std::int32_t hi = w / 127773;
        const std::int32_t lo = w % 127773;
        w = 16807 * lo - 2836 * hi;
        if (w < 0) w += 2147483647;
        g.word[i] = static_cast<std::uint32_t>(w);
    }
    g.front = 3;
    g.rear = 0;
    // The first 310 sums are passed over.
    for (int i = 0; i < 310; ++i) detail::step(g);
    return g;
}

}  // namespace

// Unseeded, the sequence is that of seed 1, as with rand().
constinit detail::generator detail::state = seeded(1);

void seed(unsigned int s) { detail::state = seeded(s); }

}  // namespace rng
