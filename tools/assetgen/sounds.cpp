// The game's sounds, synthesised. Each one-shot is built from layers: a
// transient (click, crack or strike), a body (tone, thump or roar) and a tail
// (rumble, ring or sizzle). Loops repeat exactly: their tones use whole-Hz
// frequencies over a one-second loop and their noise is crossfaded.
//
// Every sound belongs to a loudness category: explosions are the loudest,
// then shots and impacts, then engines and other loops, then interface
// sounds. Cues a player must notice in a fight (pickup, message, spawn, an
// empty station, the boost) sit above their category, near the weapons.
// `set_loudness` brings each to its category's level and keeps its peaks
// under the ceiling; writing checks the decoded file once more. One-shots
// are long enough for their tails to die away before the final fade.

#include <cmath>

#include "registry.hpp"

namespace assetgen {
namespace {

constexpr float TAU = 6.2831853f;

float t_of(size_t i) { return static_cast<float>(i) / RATE; }

// Loudness of each category (dB, see loudness_db), and offsets within one.
enum class Cat { explosion, weapon, loop, interface };
float level_of(Cat c) {
    switch (c) {
        case Cat::explosion: return -9.0f;
        case Cat::weapon: return -13.0f;
        case Cat::loop: return -20.0f;
        case Cat::interface: return -24.0f;
    }
    return -24.0f;
}

// Fades the last few milliseconds so that a layer never ends in a click.
Samples tail_fade(Samples s, float seconds = 0.004f) {
    const size_t n = std::min(s.size(), static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / n;
    return s;
}

// A filtered noise burst: low-pass cutoff falls from c0 to c1 over the decay.
Samples burst(float len, float c0, float c1, float decay, uint32_t seed, float q = 0.7f, float attack = 0.002f) {
    Samples s = make(len);
    Noise n(seed);
    SVF f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float cut = c1 + (c0 - c1) * std::exp(-t / (decay * 0.6f));
        f.run(n.next(), cut, q);
        s[i] = f.low * env_ad(t, attack, decay);
    }
    return tail_fade(s);
}

// Band-pass noise whose centre glides exponentially from c0 to c1 (two
// filters in a row, so the band has steep sides and no hiss above it).
Samples band(float len, float c0, float c1, float q, float decay, uint32_t seed, float attack = 0.002f) {
    Samples s = make(len);
    Noise n(seed);
    SVF f, g;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float c = c0 * std::pow(c1 / c0, t / len);
        f.run(n.next(), c, q);
        g.run(f.band, c, q);
        s[i] = g.band * env_ad(t, attack, decay);
    }
    return tail_fade(s);
}

// A broadband crack: high-passed noise of a few milliseconds.
Samples crack(float decay, uint32_t seed, float cutoff = 1500.0f) {
    Samples s = make(decay * 6 + 0.002f);
    Noise n(seed);
    SVF f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        f.run(n.next(), cutoff, 0.6f);
        s[i] = f.high * env_ad(t, 0.0003f, decay);
    }
    return tail_fade(s, 0.002f);
}

// A sine sweep from f0 to f1 (exponential), with decay envelope.
Samples sweep(float len, float f0, float f1, float decay, float attack = 0.003f, float harm = 0.0f) {
    Samples s = make(len);
    float ph = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float f = f0 * std::pow(f1 / f0, t / len);
        ph += TAU * f / RATE;
        s[i] = (std::sin(ph) + harm * std::sin(2 * ph) + harm * 0.5f * std::sin(3 * ph)) * env_ad(t, attack, decay);
    }
    return tail_fade(s);
}

// Modal ping: a few partials with their own decays (used for clean ticks).
Samples ping(float len, float f, float decay, std::initializer_list<float> ratios, float attack = 0.001f) {
    Samples s = make(len);
    int k = 0;
    for (float r : ratios) {
        const float amp = 1.0f / (1 + k), d = decay / (1 + 0.5f * k);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            s[i] += amp * std::sin(TAU * f * r * t) * env_ad(t, attack, d);
        }
        ++k;
    }
    return tail_fade(s);
}

// A metal clank: dense inharmonic partials (the modes of a struck plate,
// jittered by the seed), each doubled slightly out of tune so it beats, the
// high ones dying first, over a noisy strike.
Samples clank(float len, float f, float decay, uint32_t seed) {
    static const float modes[] = {1.0f, 1.47f, 2.09f, 2.56f, 3.18f, 3.73f, 4.35f, 5.12f, 5.89f};
    Samples s = make(len);
    int k = 0;
    for (float m : modes) {
        const float r = m * (1 + 0.08f * (hash01(seed, k, 1) - 0.5f));
        const float amp = (0.5f + 0.5f * hash01(seed, k, 2)) / (1 + 0.3f * k);
        const float d = decay * (0.6f + 0.8f * hash01(seed, k, 3)) / (1 + 0.4f * k);
        const float beat = 1 + 0.004f * (hash01(seed, k, 4) + 0.3f);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            s[i] += amp * (std::sin(TAU * f * r * t) + 0.7f * std::sin(TAU * f * r * beat * t + k)) *
                    env_ad(t, 0.0005f, d);
        }
        ++k;
    }
    Samples strike = band(std::min(len, 0.03f), f * 3, f * 2, 1.2f, 0.004f, seed + 77, 0.0003f);
    for (size_t i = 0; i < strike.size(); ++i) s[i] += 2.5f * strike[i];
    return tail_fade(s);
}

// Sparse crackle: random impulses ringing through a resonant band.
Samples crackle(float len, float centre, float density, float decay, uint32_t seed, float from = 0.0f) {
    Samples s = make(len);
    Noise n(seed);
    SVF f;
    float impulse = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        if (t > from && n.next() > 1 - 2 * density / RATE) impulse = 0.5f + 0.5f * std::fabs(n.next());
        f.run(impulse * n.next(), centre, 2.0f);
        impulse *= 0.96f;
        s[i] = f.band * std::exp(-(t - from) / decay) * (t > from ? 1.0f : 0.0f);
    }
    return tail_fade(s);
}

// Low rumble: noise under 150 Hz whose loudness wanders.
Samples rumble(float len, float decay, uint32_t seed, float cutoff = 140.0f) {
    Samples s = make(len);
    Noise n(seed);
    SVF f;
    OnePole wander;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        f.run(n.next(), cutoff, 0.9f);
        const float w = 0.6f + 0.8f * std::fabs(wander.run(n.next(), 8.0f)) * 4;
        s[i] = f.low * w * env_ad(t, 0.01f, decay);
    }
    return tail_fade(s, 0.02f);
}

void mixin(Samples& a, const Samples& b, float gain = 1.0f, float at = 0.0f) {
    const size_t off = static_cast<size_t>(at * RATE);
    if (a.size() < off + b.size()) a.resize(off + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) a[off + i] += b[i] * gain;
}

void saturate(Samples& s, float drive) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : s) v = soft(v / m * drive) / soft(drive);
}

// Finishes a one-shot: fades its ends and sets its level.
Samples done(Samples s, Cat c, float offset = 0.0f, float fade = 0.01f) {
    finish(s, 0.5f, fade);
    set_loudness(s, level_of(c) + offset, PEAK_AIM_DB);
    return s;
}

// Sets a loop's level (no fades: the ends join).
Samples done_loop(Samples s, Cat c, float offset = 0.0f) {
    set_loudness(s, level_of(c) + offset, PEAK_AIM_DB);
    return s;
}

// --- Explosions: each its own character ---

// Rocket: a hard crack, a deep thump that drops, a roaring body whose
// brightness falls away and a rumbling tail with crackle.
// The fireball after a blast: a dark roar that swells in over a few
// milliseconds, billows (its loudness rolls at a few Hz) and burns down,
// its brightness falling as it goes.
Samples fireball(float len, float decay, uint32_t seed) {
    Samples s = make(len);
    Noise n(seed);
    SVF f;
    OnePole billow;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        f.run(n.next(), 250 + 1600 * std::exp(-t / (decay * 0.8f)), 0.9f);
        const float roll = 0.55f + 2.5f * std::fabs(billow.run(n.next(), 5.0f));
        s[i] = f.low * roll * env_ad(t, 0.015f, decay);
    }
    return tail_fade(s, 0.03f);
}

Samples exp_rocket() {
    Samples s = crack(0.006f, 110);
    mixin(s, sweep(0.5f, 120, 32, 0.14f, 0.002f, 0.3f), 1.6f);
    mixin(s, fireball(1.4f, 0.32f, 114), 1.3f, 0.02f);
    mixin(s, burst(1.0f, 6000, 250, 0.2f, 111, 0.8f, 0.002f), 1.4f);
    mixin(s, rumble(1.0f, 0.35f, 112), 2.2f, 0.03f);
    mixin(s, crackle(1.4f, 2200, 60, 0.3f, 113, 0.08f), 0.8f);
    saturate(s, 2.0f);
    return s;
}

// Rebounding disc: a bright shatter of metal with a short mid boom.
Samples disc_exp() {
    Samples s = crack(0.004f, 120, 2500);
    Samples shards = band(0.6f, 5000, 1800, 0.9f, 0.08f, 121, 0.0005f);
    for (size_t i = 0; i < shards.size(); ++i) shards[i] *= std::sin(TAU * 1900 * t_of(i));
    mixin(s, shards, 2.0f);
    for (int k = 0; k < 4; ++k)
        mixin(s, clank(0.35f, 900 + 700 * hash01(k, 122), 0.12f, 123 + k), 0.35f, 0.01f + 0.03f * k);
    mixin(s, sweep(0.35f, 180, 60, 0.08f, 0.001f, 0.4f), 1.2f);
    mixin(s, burst(0.6f, 2500, 200, 0.12f, 124, 0.8f), 1.0f);
    saturate(s, 1.6f);
    return s;
}

// Shock mine: a pressure wave (a low whump with no crack), an electric zap
// falling through it and arcs snapping in the tail.
Samples mine_exp() {
    Samples s = sweep(0.7f, 75, 28, 0.22f, 0.012f, 0.5f);
    mixin(s, burst(0.7f, 700, 120, 0.2f, 130, 1.2f, 0.01f), 2.0f);
    Samples zap = make(0.5f);
    Noise n(131);
    float ph = 0;
    for (size_t i = 0; i < zap.size(); ++i) {
        const float t = t_of(i);
        ph += TAU * (2400 * std::pow(80.0f / 2400, t / 0.5f)) / RATE;
        zap[i] = (std::sin(ph) > 0 ? 0.5f : -0.5f) * (0.6f + 0.4f * n.next()) * env_ad(t, 0.002f, 0.1f);
    }
    OnePole lp;
    for (float& v : zap) v = lp.run(v, 5000);
    mixin(s, zap, 0.6f, 0.005f);
    mixin(s, crackle(0.7f, 4200, 120, 0.2f, 132, 0.02f), 0.9f);
    saturate(s, 1.8f);
    return s;
}

// Sling: the air is sucked in for a moment, then a resonant blast sweeps
// down and leaves a shimmer of beating partials.
Samples exp_sling() {
    Samples s = make(1.2f);
    Noise n(140);
    SVF f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float swell = t < 0.08f ? (0.12f + 0.88f * std::pow(t / 0.08f, 2.0f)) * 0.5f : 0.0f;
        const float body = t >= 0.08f ? env_ad(t - 0.08f, 0.002f, 0.22f) : 0.0f;
        f.run(n.next(), t < 0.08f ? 600 + 3000 * t / 0.08f : 3600 * std::exp(-(t - 0.08f) / 0.15f) + 150, 3.0f);
        s[i] = (f.low + f.band) * (swell + body);
    }
    mixin(s, sweep(0.8f, 90, 35, 0.2f, 0.003f, 0.4f), 1.4f, 0.08f);
    Samples sh = make(1.0f);
    for (size_t i = 0; i < sh.size(); ++i) {
        const float t = t_of(i);
        sh[i] = (std::sin(TAU * 1500 * t) + std::sin(TAU * 1507 * t) + 0.7f * std::sin(TAU * 2253 * t) +
                 0.5f * std::sin(TAU * 3370 * t)) *
                env_ad(t, 0.02f, 0.3f);
    }
    mixin(s, sh, 0.12f, 0.1f);
    saturate(s, 1.6f);
    return s;
}

// A ship breaking up: crack and boom, a second burst as the reactor goes,
// a long rumble, hull fragments clanking away and burning fizz.
Samples exp_player() {
    Samples s = crack(0.008f, 150, 1200);
    mixin(s, sweep(0.6f, 100, 30, 0.18f, 0.002f, 0.4f), 1.6f);
    mixin(s, burst(1.4f, 5000, 200, 0.25f, 151, 0.8f), 1.3f);
    mixin(s, crack(0.005f, 152, 2000), 0.7f, 0.19f);
    mixin(s, burst(0.9f, 3500, 150, 0.18f, 153, 1.1f), 1.0f, 0.19f);
    mixin(s, rumble(1.5f, 0.5f, 154), 2.4f, 0.02f);
    mixin(s, fireball(1.7f, 0.42f, 159), 1.4f, 0.03f);
    for (int k = 0; k < 7; ++k) {
        const float at = 0.12f + k * 0.13f + 0.06f * hash01(k, 155);
        const float gain = 0.22f * (1 - 0.08f * k);
        mixin(s, clank(0.3f, 380 + 900 * hash01(k, 156), 0.06f + 0.05f * hash01(k, 157), 160 + k), gain, at);
    }
    mixin(s, band(1.5f, 4000, 2500, 1.5f, 0.35f, 158, 0.05f), 0.3f, 0.2f);
    saturate(s, 1.8f);
    return s;
}

// --- Ships: engines, exhausts and boosts, one voice per model. ---

// Harmonics 1 to `count` of f at time t, falling off as 1 / h^tilt; with
// `hollow`, the even ones above the second are left out (a square-ish tone).
float harmonic_sum(float f, float t, int count, float tilt, bool hollow) {
    float v = 0;
    for (int h = 1; h <= count; ++h) {
        if (hollow && h % 2 == 0 && h > 2) continue;
        v += std::sin(TAU * f * h * t) / std::pow(static_cast<float>(h), tilt);
    }
    return v;
}

// Band-pass noise of the given centre and sharpness (two filters in a row).
// Used for whistles and whines: a narrow band of noise wavers like air,
// never like a test tone.
struct NoiseBand {
    SVF f, g;
    float run(float x, float centre, float q) {
        f.run(x, centre, q);
        g.run(f.band, centre, q);
        return g.band;
    }
};

// A resonant body struck by pulses: each pulse rings through a low-pass with
// resonance, as a cylinder's firing does.
struct Thumper {
    SVF f;
    float run(float pulse, float centre, float q) {
        f.run(pulse, centre, q);
        return f.low;
    }
};

// Pulse train: a short decaying click every 1 / rate s, with an optional
// weaker second beat `lag` s after each (an uneven twin).
float pulses(float t, float rate, float lag = 0.0f, float second = 0.0f) {
    const float period = 1.0f / rate;
    const float ph = std::fmod(t, period);
    float v = std::exp(-ph / 0.0015f);
    if (lag > 0 && ph >= lag) v += second * std::exp(-(ph - lag) / 0.0015f);
    return v;
}

// Every ship's engine is a voice of its own: two per faction, built from
// the faction's parts but with their own pitch, rhythm and resonances. The
// tones and rhythms are whole numbers of Hz, so the one-second loop repeats;
// the noise is crossfaded.
Samples engine(int model) {
    const size_t n = RATE;
    Samples s(n + RATE / 10, 0.0f);
    Noise nz(300 + model);
    NoiseBand nb1, nb2, nb3;
    Thumper th1, th2;
    OnePole lp, lp2;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float x = nz.next();
        float v = 0;
        switch (model) {
            case 0: {  // reactor: a hollow square hum that chugs, a gritty gear band
                const float chug = 0.7f + 0.3f * std::sin(TAU * 8 * t);
                v = 0.5f * soft(1.6f * harmonic_sum(55, t, 15, 1.0f, true)) * chug;
                v += 0.9f * nb1.run(x, 660, 6.0f) * (0.6f + 0.4f * std::sin(TAU * 4 * t));
                v += 0.5f * nb2.run(x, 1500, 2.0f) * chug;
                break;
            }
            case 3: {  // servo drive: a deep uneven two-step and a ratchet
                const float step = 0.6f + 0.4f * std::fabs(std::sin(TAU * 5 * t)) +
                                   0.2f * std::sin(TAU * 10 * t + 1.0f);
                v = 0.55f * harmonic_sum(41, t, 11, 0.8f, true) * step;
                v += 0.45f * th1.run(pulses(t, 23) * (0.6f + 0.4f * x), 2400, 6.0f);
                v += 0.6f * nb1.run(x, 320, 1.5f) * step;
                break;
            }
            case 1: {  // turbine: a rushing low body, blades chopping a breathy band
                const float blades = 0.55f + 0.45f * std::sin(TAU * 90 * t);
                v = 0.35f * harmonic_sum(90, t, 6, 1.4f, false);
                v += 1.0f * lp2.run(lp.run(x, 350), 500);
                v += 0.8f * nb1.run(x, 1900, 2.5f) * blades * (0.8f + 0.2f * std::sin(TAU * 3 * t));
                v += 0.25f * nb2.run(x, 4500, 0.8f);
                break;
            }
            case 2: {  // jet: a dark roar with a hiss that swirls
                const float swirl = 0.7f + 0.3f * std::sin(TAU * 2 * t);
                v = 1.2f * lp2.run(lp.run(x, 500), 700);
                v += 0.35f * nb1.run(x, 3200, 1.2f) * swirl;
                v += 0.3f * harmonic_sum(67, t, 4, 1.5f, false);
                break;
            }
            case 4: {  // big twin: uneven firing thumps through a rasping pipe
                const float p = pulses(t, 12, 0.028f, 0.8f);
                v = 1.6f * th1.run(p, 160, 3.0f);
                v += 0.6f * nb1.run(x * (0.3f + p), 1100, 1.0f);
                v += 0.2f * harmonic_sum(36, t, 6, 1.2f, false);
                break;
            }
            case 5: {  // straight six: a smooth growl through two mouth-like formants
                const float ripple = 0.75f + 0.25f * std::sin(TAU * 35 * t);
                const float growl = harmonic_sum(70, t, 24, 1.0f, false) * ripple;
                v = 0.5f * nb1.run(growl, 450, 2.0f) + 0.35f * nb2.run(growl, 1150, 3.0f);
                v += 0.25f * nb3.run(x, 2600, 3.0f) * ripple;
                v += 0.2f * growl;
                break;
            }
            case 6: {  // alien: an FM voice whose brightness warbles, a vowel that opens
                const float index = 1.6f + 1.2f * std::sin(TAU * 5 * t);
                const float mod = std::sin(TAU * 165 * t);
                v = 0.6f * std::sin(TAU * 110 * t + index * mod);
                v += 0.3f * std::sin(TAU * 442 * t + 0.5f * index * mod);
                v = 0.6f * v + 0.9f * nb1.run(v + 0.3f * x, 700 + 500 * std::sin(TAU * 2 * t), 4.0f);
                break;
            }
            case 7: {  // hive: noise buzzing like wings through moving formants
                const float wing = std::pow(0.5f + 0.5f * std::sin(TAU * 37 * t), 3.0f);
                const float vowel = std::sin(TAU * 1 * t);
                const float src = x * wing + 0.4f * std::sin(TAU * 74 * t) * wing;
                v = 1.2f * nb1.run(src, 650 + 150 * vowel, 5.0f) + 0.8f * nb2.run(src, 1700 - 300 * vowel, 6.0f);
                v += 0.25f * std::sin(TAU * 74 * t);
                break;
            }
        }
        s[i] = v;
    }
    make_loop(s, n);
    return done_loop(s, Cat::loop, 0.5f);
}

// The thruster hiss, played back two to five times faster: each ship a
// texture and a band of its own.
Samples exhaust(int model) {
    const size_t n = RATE;
    Samples s(n + RATE / 8, 0.0f);
    Noise nz(400 + model);
    SVF f, g;
    NoiseBand nb;
    OnePole pop_filter, lp;
    float pop = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float x = nz.next();
        float v = 0;
        switch (model) {
            case 0: {  // rough, chugging
                const float chug = 0.55f + 0.45f * std::fabs(std::sin(TAU * 7 * t));
                f.run(x, 530, 0.8f);
                g.run(f.low, 380, 2.0f);
                v = (g.low + g.band) * chug;
                break;
            }
            case 3: {  // a dark rumble cut into hard pulses
                const float beat = std::sin(TAU * 11 * t) > -0.2f ? 1.0f : 0.25f;
                v = lp.run(x, 170) * 4.0f * (0.3f + 0.7f * pop_filter.run(beat, 150));
                break;
            }
            case 1: {  // smooth mid hiss
                f.run(x, 1000, 0.8f);
                v = f.band;
                break;
            }
            case 2: {  // airy, high, swelling slowly
                f.run(x, 2300, 0.6f);
                v = (f.band + 0.4f * f.high) * (0.75f + 0.25f * std::sin(TAU * 1 * t));
                break;
            }
            case 4: {  // crackling roar
                f.run(x, 790, 0.7f);
                g.run(f.low, 400, 0.9f);
                // Pops: short swells of a couple of milliseconds, not clicks.
                if (nz.next() > 0.996f) pop = 1.0f;
                pop *= 0.985f;
                v = (g.low + 0.5f * g.band) * (1 + 2.5f * pop_filter.run(pop, 600));
                break;
            }
            case 5: {  // a low burble, popping in a steady rhythm
                const float burble = pulses(t, 15) * 6.0f + 0.4f;
                v = nb.run(x * burble, 250, 3.0f) * 2.0f;
                break;
            }
            case 6: {  // bubbling
                const float c = 440 * (1 + 0.35f * std::sin(TAU * 6 * t) * std::sin(TAU * 2 * t));
                f.run(x, c * 1.6f, 0.8f);
                g.run(f.low, c, 4.0f);
                v = g.band + 0.3f * g.low;
                break;
            }
            case 7: {  // a fluttering reed
                const float flutter = 0.5f + 0.5f * std::sin(TAU * 23 * t);
                v = nb.run(x, 900, 5.0f) * 2.5f * (0.25f + flutter * flutter);
                break;
            }
        }
        s[i] = v;
    }
    make_loop(s, n);
    // Under the engine, which carries the body of the ship's sound.
    return done_loop(s, Cat::loop, -3.0f);
}

// The boost kick: an ignition transient, a body and a short tail, each ship
// its own.
Samples boost(int model) {
    Samples s;
    switch (model) {
        case 0:  // hydraulic clunk and steam
            s = clank(0.3f, 190, 0.05f, 500);
            mixin(s, sweep(0.3f, 90, 45, 0.08f, 0.002f, 0.6f), 1.5f);
            mixin(s, band(0.55f, 3000, 1200, 0.8f, 0.12f, 510, 0.01f), 1.6f, 0.02f);
            break;
        case 3:  // pneumatic double latch and a sharp high vent
            s = clank(0.25f, 140, 0.04f, 503);
            mixin(s, clank(0.25f, 230, 0.035f, 504), 0.8f, 0.06f);
            mixin(s, sweep(0.25f, 70, 40, 0.06f, 0.002f, 0.6f), 1.5f);
            mixin(s, band(0.4f, 6000, 3500, 1.2f, 0.08f, 513, 0.005f), 1.4f, 0.07f);
            break;
        case 1: {  // turbine spooling up into a jet
            s = crack(0.003f, 521, 2500);
            Samples whine = band(0.55f, 900, 2400, 6.0f, 0.2f, 522, 0.03f);
            mixin(s, whine, 3.0f);
            mixin(s, band(0.55f, 1200, 3500, 1.0f, 0.2f, 531, 0.02f), 1.8f);
            break;
        }
        case 2:  // jet blast: a punch of dark roar and a rising hiss
            s = crack(0.004f, 522, 1200);
            mixin(s, burst(0.55f, 1400, 250, 0.16f, 532, 0.8f, 0.004f), 2.2f);
            mixin(s, band(0.55f, 2500, 6000, 1.2f, 0.15f, 533, 0.02f), 1.0f);
            mixin(s, sweep(0.3f, 80, 45, 0.08f, 0.002f, 0.5f), 1.0f);
            break;
        case 4:  // afterburner thump and roar
            s = crack(0.005f, 544, 800);
            mixin(s, sweep(0.4f, 110, 50, 0.1f, 0.002f, 0.5f), 1.4f);
            mixin(s, burst(0.6f, 3000, 400, 0.17f, 554, 0.9f, 0.008f), 1.6f);
            mixin(s, crackle(0.6f, 1500, 80, 0.17f, 564, 0.02f), 0.6f);
            break;
        case 5:  // backfires: three bangs and a low roar
            s = make(0.6f);
            for (int k = 0; k < 3; ++k) {
                mixin(s, crack(0.004f, 545 + k, 600), 1.0f - 0.2f * k, 0.07f * k);
                mixin(s, sweep(0.2f, 95 - 10 * k, 45, 0.05f, 0.001f, 0.7f), 1.3f, 0.07f * k);
            }
            mixin(s, burst(0.6f, 900, 200, 0.16f, 555, 1.2f, 0.01f), 1.4f);
            break;
        case 6: {  // a warped warble, falling
            s = make(0.6f);
            float ph = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const float t = t_of(i);
                const float f = 220 * std::pow(0.45f, t / 0.6f);
                ph += TAU * f / RATE;
                s[i] = std::sin(ph + 2.5f * std::sin(ph * 1.5f) * std::sin(TAU * 9 * t)) * env_ad(t, 0.004f, 0.19f);
            }
            mixin(s, band(0.6f, 900, 2400, 3.0f, 0.12f, 576, 0.01f), 1.5f);
            break;
        }
        case 7: {  // a bright zip that rises through a sweeping resonance
            s = make(0.6f);
            float ph = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const float t = t_of(i);
                const float f = 300 * std::pow(3.0f, t / 0.6f);
                ph += TAU * f / RATE;
                s[i] = std::sin(ph + 1.5f * std::sin(ph * 2.0f)) * env_ad(t, 0.004f, 0.18f);
            }
            mixin(s, band(0.6f, 1500, 5000, 4.0f, 0.16f, 577, 0.005f), 1.8f);
            break;
        }
    }
    // A cue as much as a sound of the ship: it sits near the weapons (the
    // bright zip is weighted as louder than it is heard next to a gun).
    return done(s, Cat::loop, model == 7 ? 6.0f : 4.5f, 0.1f);
}

Samples loop_noise(float len, float centre, float q, uint32_t seed, float lfo, float depth) {
    const size_t n = static_cast<size_t>(len * RATE);
    Samples s(n + RATE / 8, 0.0f);
    Noise nz(seed);
    SVF f, g;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float c = centre * (1 + depth * std::sin(TAU * lfo * t));
        f.run(nz.next(), c * 2, 0.7f);
        g.run(f.low, c, q);
        s[i] = g.low + g.band;
    }
    make_loop(s, n);
    return s;
}

// A tone gliding exponentially from f0 to f1 with the given harmonic
// amplitudes; the caller shapes its loudness.
Samples glide(float len, float f0, float f1, std::initializer_list<float> harmonics) {
    Samples s = make(len);
    float ph = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        ph += TAU * f0 * std::pow(f1 / f0, t_of(i) / len) / RATE;
        int h = 1;
        for (float a : harmonics) s[i] += a * std::sin(ph * h++);
    }
    return s;
}

Samples tone_seq(std::initializer_list<float> freqs, float step, float decay, float harm = 0.3f) {
    Samples s;
    float at = 0;
    for (float f : freqs) {
        mixin(s, sweep(step + decay * 4, f, f, decay, 0.006f, harm), 1.0f, at);
        at += step;
    }
    return s;
}

// The health station's hum: a warm chord that breathes and shimmers but
// holds its pitch, so it can start anywhere and loop for as long as a ship
// docks. Every partial and swell turns a whole number of times per loop;
// the soft chimes that sparkle over it are folded round the loop's end.
Samples healing_hum(float seconds) {
    const size_t n = static_cast<size_t>(seconds * RATE);
    Samples s(n, 0.0f);
    struct Partial {
        float hz, amp, swell;  // swell: cycles of its loudness per loop
    };
    static const Partial chord[] = {{220, 1.0f, 1}, {221, 0.6f, 2}, {330, 0.55f, 3}, {331.5f, 0.35f, 1},
                                    {440, 0.4f, 2}, {554, 0.3f, 3}, {660, 0.22f, 5}, {880, 0.12f, 4}};
    int k = 0;
    for (const Partial& p : chord) {
        for (size_t i = 0; i < n; ++i) {
            const float t = t_of(i);
            const float swell = 0.75f + 0.25f * std::sin(TAU * p.swell * t / seconds + k);
            s[i] += p.amp * swell * std::sin(TAU * p.hz * t + k);
        }
        ++k;
    }
    // Chimes every half second, rising through the chord and round again.
    static const float chime_hz[] = {1760, 2217, 2640, 3520};
    for (int c = 0; c < 8; ++c) {
        const Samples chime = ping(0.6f, chime_hz[c % 4], 0.12f, {1.0f, 2.0f});
        const size_t at = static_cast<size_t>(c * 0.5f * RATE);
        for (size_t i = 0; i < chime.size(); ++i) s[(at + i) % n] += 0.08f * chime[i];
    }
    return s;
}

using SoundMap = decltype(Registry::sounds);

// Guns and energy weapons: shots, ricochets and hits.
void add_gun_sounds(SoundMap& m) {
    m["ckm"] = [] {
        // Fires ten times a second, so it is short, but it has a report (a
        // crack and a barking midrange), a punch of body, the clack of the
        // action and a short tail; driven hard for grit.
        Samples s = crack(0.0025f, 1, 1800);
        mixin(s, band(0.14f, 2400, 1100, 1.3f, 0.028f, 2, 0.0004f), 2.2f);
        mixin(s, sweep(0.16f, 160, 55, 0.04f, 0.001f, 0.7f), 1.4f);
        mixin(s, ping(0.08f, 3100, 0.012f, {1.0f, 1.52f, 2.31f}), 0.18f, 0.014f);
        mixin(s, burst(0.2f, 3000, 400, 0.04f, 3, 0.8f, 0.003f), 0.8f, 0.004f);
        saturate(s, 2.4f);
        return done(s, Cat::weapon, -1.0f, 0.03f);
    };
    m["ric5"] = [] {
        Samples s = crack(0.002f, 4, 3000);
        Samples whine = make(0.22f);
        float ph = 0;
        for (size_t i = 0; i < whine.size(); ++i) {
            const float t = t_of(i);
            ph += TAU * (3400 * std::pow(0.5f, t / 0.22f) * (1 + 0.03f * std::sin(TAU * 37 * t))) / RATE;
            whine[i] = (std::sin(ph) + 0.3f * std::sin(2.02f * ph)) * env_ad(t, 0.003f, 0.06f);
        }
        mixin(s, whine, 0.6f);
        return done(s, Cat::weapon, -1.0f);
    };
    m["overheat"] = [] {  // steam venting over a sinking tone
        Samples s = band(0.45f, 7000, 3500, 0.8f, 0.16f, 5, 0.02f);
        mixin(s, sweep(0.45f, 900, 300, 0.15f, 0.01f, 0.3f), 0.3f);
        return done(s, Cat::weapon, -2.0f, 0.05f);
    };
    m["plasma"] = [] {
        // Zap transient, a detuned falling buzz, a sizzling tail.
        Samples s = sweep(0.02f, 5000, 1500, 0.006f, 0.0005f);
        Samples body = make(0.25f);
        float p1 = 0, p2 = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            const float t = t_of(i);
            const float f = 220 + 800 * std::exp(-t / 0.035f);
            p1 += TAU * f / RATE;
            p2 += TAU * f * 1.012f / RATE;
            float saw = 0;
            for (int h = 1; h <= 6; ++h) saw += (std::sin(h * p1) + std::sin(h * p2)) / h;
            body[i] = saw * env_ad(t, 0.002f, 0.06f);
        }
        mixin(s, tail_fade(body, 0.03f), 0.3f);
        Samples sizzle = band(0.25f, 4500, 3000, 3.0f, 0.06f, 6, 0.01f);
        for (size_t i = 0; i < sizzle.size(); ++i) sizzle[i] *= 0.5f + 0.5f * std::sin(TAU * 60 * t_of(i));
        mixin(s, sizzle, 0.6f, 0.01f);
        return done(s, Cat::weapon);
    };
    m["exp_plasma"] = [] {  // a hot pop: crack, a falling blip and a sizzle
        Samples s = crack(0.003f, 7, 2000);
        mixin(s, sweep(0.12f, 1200, 180, 0.04f, 0.001f, 0.6f), 0.7f);
        mixin(s, band(0.3f, 2800, 1800, 3.0f, 0.08f, 8, 0.002f), 2.2f);
        mixin(s, burst(0.2f, 800, 120, 0.05f, 9, 0.9f), 1.2f);
        return done(s, Cat::weapon, -1.0f);
    };
    m["lasers"] = [] {
        // A click, a ring-modulated falling pair and its quiet echo.
        Samples s = crack(0.0015f, 10, 4000);
        Samples body = make(0.16f);
        float p1 = 0, p2 = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            const float t = t_of(i);
            const float f = 2600 * std::pow(0.3f, t / 0.16f);
            p1 += TAU * f / RATE;
            p2 += TAU * f * 1.41f / RATE;
            body[i] = (std::sin(p1) * (0.6f + 0.4f * std::sin(p2)) + 0.3f * std::sin(2 * p1)) * env_ad(t, 0.001f, 0.05f);
        }
        body = tail_fade(body, 0.03f);
        mixin(s, body, 0.8f);
        mixin(s, body, 0.25f, 0.045f);
        return done(s, Cat::weapon, -0.5f);
    };
    m["hit_lasers"] = [] {  // scorching sizzle
        Samples s = crack(0.002f, 11, 4000);
        Samples fizz = band(0.25f, 6000, 3500, 2.0f, 0.03f, 12, 0.001f);
        for (size_t i = 0; i < fizz.size(); ++i) fizz[i] *= std::sin(TAU * 2300 * t_of(i));
        mixin(s, fizz, 2.5f);
        return done(s, Cat::weapon, -1.5f);
    };
}

// The discharger, the rocket launcher and the rail bolt.
void add_heavy_weapon_sounds(SoundMap& m) {
    m["discharger"] = [] {
        // Crack, a rough electric buzz over a falling tone, a zapping tail.
        Samples s = crack(0.004f, 13, 1500);
        mixin(s, sweep(0.5f, 180, 60, 0.18f, 0.002f, 0.8f), 0.8f);
        Noise n(14);
        OnePole lp;
        Samples buzz = make(0.5f);
        for (size_t i = 0; i < buzz.size(); ++i) {
            const float t = t_of(i);
            const float sq = std::sin(TAU * 120 * t) > 0 ? 0.5f : -0.5f;
            buzz[i] = lp.run(sq * (0.5f + 0.5f * n.next()), 4500) * env_ad(t, 0.002f, 0.15f);
        }
        mixin(s, buzz, 1.0f);
        mixin(s, crackle(0.5f, 3500, 90, 0.15f, 15, 0.05f), 0.8f);
        saturate(s, 1.5f);
        return done(s, Cat::weapon, 0.5f, 0.05f);
    };
    m["discharger_over"] = [] {
        Samples s = sweep(0.4f, 1200, 90, 0.2f, 0.005f, 0.5f);
        mixin(s, crackle(0.4f, 2500, 40, 0.15f, 16), 0.6f);
        return done(s, Cat::weapon, -2.0f, 0.08f);
    };
    m["discharger_charge"] = [] {
        Samples s = make(1.0f);
        float ph = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float f = 200 + 1200 * t * t;
            ph += TAU * f / RATE;
            // Dies away over the last tenth of a second.
            const float end = std::min(1.0f, (1.0f - t) / 0.1f);
            s[i] = (std::sin(ph) + 0.3f * std::sin(2 * ph)) * (0.4f + 0.6f * t) * (1 + 0.2f * std::sin(TAU * 30 * t)) *
                   end * end;
        }
        mixin(s, crackle(1.0f, 3000, 30, 1.0f, 17, 0.3f), 0.3f);
        return done(s, Cat::weapon, -3.0f, 0.02f);
    };
    m["rocket"] = [] {
        // Ignition: a crack and a bright spit of burning propellant, the
        // launch thump, then the motor's roar rising and crackling away.
        Samples s = crack(0.003f, 18, 1200);
        mixin(s, band(0.08f, 6000, 3000, 0.9f, 0.018f, 181, 0.0005f), 2.0f);
        mixin(s, sweep(0.25f, 120, 50, 0.05f, 0.001f, 0.5f), 1.3f);
        Samples roar = band(0.8f, 500, 2400, 1.0f, 0.2f, 19, 0.015f);
        Noise n(183);
        OnePole grain;
        for (float& v : roar) v *= 0.6f + 0.4f * std::fabs(grain.run(n.next(), 40.0f)) * 8;
        mixin(s, roar, 2.2f, 0.008f);
        mixin(s, rumble(0.8f, 0.2f, 20, 220), 1.6f);
        mixin(s, crackle(0.8f, 2600, 160, 0.18f, 182, 0.02f), 0.5f);
        saturate(s, 1.6f);
        return done(s, Cat::weapon, 0.0f, 0.08f);
    };
    m["rocket_fly"] = [] { return done_loop(loop_noise(1.0f, 700, 0.8f, 21, 5, 0.2f), Cat::loop, -2.0f); };
    m["exp_rocket"] = [] { return done(exp_rocket(), Cat::explosion, 0.0f, 0.05f); };
    m["load_rocket"] = [] {
        Samples s = clank(0.15f, 900, 0.03f, 22);
        mixin(s, clank(0.1f, 1350, 0.02f, 23), 0.8f, 0.05f);
        return done(s, Cat::weapon, -3.0f);
    };
    m["bolt"] = [] {  // a rail crack, a ringing electric whine and a low boom
        Samples s = crack(0.0015f, 24, 3000);
        mixin(s, clank(0.3f, 1700, 0.06f, 25), 0.15f);
        mixin(s, sweep(0.3f, 4000, 1500, 0.08f, 0.001f, 0.3f), 0.35f);
        mixin(s, sweep(0.25f, 110, 45, 0.06f, 0.002f, 0.4f), 1.0f);
        mixin(s, burst(0.3f, 1500, 200, 0.06f, 26), 0.8f);
        return done(s, Cat::weapon);
    };
    m["bolt_hit"] = [] {
        Samples s = clank(0.25f, 620, 0.07f, 27);
        mixin(s, burst(0.05f, 8000, 2000, 0.01f, 28), 1.0f);
        return done(s, Cat::weapon, -1.5f);
    };
}

// Mines, the goo thrower, the disc launcher and the sling.
void add_mine_disc_and_sling_sounds(SoundMap& m) {
    m["mine_plant"] = [] {  // a heavy clunk and a latch
        Samples s = sweep(0.12f, 180, 90, 0.03f, 0.001f, 0.5f);
        mixin(s, clank(0.15f, 420, 0.03f, 29), 0.3f);
        mixin(s, crack(0.0015f, 30, 3000), 0.4f, 0.06f);
        return done(s, Cat::weapon, -2.0f);
    };
    m["arm"] = [] { return done(tone_seq({1400, 1400}, 0.06f, 0.015f, 0.1f), Cat::weapon, -4.0f); };
    m["mine_exp"] = [] { return done(mine_exp(), Cat::explosion, -0.5f, 0.05f); };
    m["goofire"] = [] {
        // Wet: a resonance sliding through vowel-like formants, bubbles.
        Samples s = make(0.32f);
        Noise n(31);
        SVF f;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float c = 350 + 900 * std::sin(static_cast<float>(M_PI) * std::min(t / 0.2f, 1.0f));
            f.run(n.next(), c, 5.0f);
            s[i] = f.band * env_ad(t, 0.004f, 0.08f);
        }
        for (int k = 0; k < 5; ++k)
            mixin(s, sweep(0.04f, 300 + 200 * hash01(k, 32), 900 + 400 * hash01(k, 33), 0.012f, 0.001f), 0.15f,
                  0.02f + 0.04f * k);
        mixin(s, sweep(0.15f, 160, 70, 0.05f, 0.002f, 0.5f), 0.3f);
        return done(s, Cat::weapon, -1.0f);
    };
    m["noammo"] = [] { return done(burst(0.04f, 6000, 3000, 0.006f, 34, 2.0f, 0.0005f), Cat::interface, 0.0f, 0.005f); };
    m["disc_shot"] = [] {  // a launcher thunk and a spinning whirr
        Samples s = crack(0.002f, 35, 2000);
        mixin(s, sweep(0.3f, 220, 100, 0.05f, 0.002f, 0.6f), 1.0f);
        Samples whirr = band(0.45f, 1800, 1200, 1.5f, 0.08f, 36, 0.01f);
        for (size_t i = 0; i < whirr.size(); ++i) whirr[i] *= 0.5f + 0.5f * std::sin(TAU * 45 * t_of(i));
        mixin(s, whirr, 1.5f);
        return done(s, Cat::weapon);
    };
    m["disc_fly"] = [] {
        const size_t n = RATE / 2;
        Samples s(n + RATE / 10, 0.0f);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            s[i] = std::sin(TAU * 180 * t) * (0.6f + 0.4f * std::sin(TAU * 16 * t)) + 0.3f * std::sin(TAU * 362 * t) +
                   0.15f * std::sin(TAU * 1086 * t) * std::sin(TAU * 16 * t);
        }
        make_loop(s, n);
        return done_loop(s, Cat::loop, -2.0f);
    };
    m["disc_bounce"] = [] {
        Samples s = clank(0.35f, 780, 0.03f, 37);
        mixin(s, crack(0.0015f, 38, 3000), 0.5f);
        return done(s, Cat::weapon, -1.5f);
    };
    m["disc_exp"] = [] { return done(disc_exp(), Cat::explosion, 0.5f, 0.05f); };
    m["sling"] = [] {  // a stretched twang: rising FM tone over a rising whoosh
        Samples s = make(0.35f);
        float ph = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float f = 300 * std::pow(6.0f, t / 0.35f);
            ph += TAU * f / RATE;
            s[i] = std::sin(ph + 1.2f * std::sin(2 * ph) * std::exp(-t / 0.1f)) * env_ad(t, 0.02f, 0.12f);
        }
        mixin(s, band(0.35f, 500, 3000, 2.0f, 0.14f, 39, 0.03f), 1.5f);
        mixin(s, crack(0.002f, 40, 1500), 0.4f);
        return done(s, Cat::weapon, -0.5f, 0.05f);
    };
    m["exp_sling"] = [] { return done(exp_sling(), Cat::explosion, -0.5f, 0.1f); };
    m["exp_sling_small"] = [] {
        Samples s = crack(0.003f, 41, 1500);
        Samples body = make(0.4f);
        Noise n(42);
        SVF f;
        for (size_t i = 0; i < body.size(); ++i) {
            const float t = t_of(i);
            f.run(n.next(), 2800 * std::exp(-t / 0.08f) + 200, 3.5f);
            body[i] = (f.low + f.band) * env_ad(t, 0.002f, 0.1f);
        }
        mixin(s, body, 1.0f);
        mixin(s, sweep(0.3f, 120, 50, 0.07f), 0.5f);
        return done(s, Cat::weapon, 0.0f, 0.04f);
    };
}

// Ships: engines, exhausts, boosts, scraping, bouncing and blowing up.
void add_ship_sounds(SoundMap& m) {
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        m["engine" + n] = [i] { return engine(i); };
        m["exhaust" + n] = [i] { return exhaust(i); };
        m["boost" + n] = [i] { return boost(i); };
    }
    m["down"] = [] {  // the drive spinning down: hum and whine glide together
        Samples s = glide(0.8f, 90, 90 * 0.35f, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.15f, 0.1f});
        mixin(s, band(0.8f, 1300, 1300 * 0.3f, 6.0f, 10.0f, 47, 0.001f), 2.5f);
        for (size_t i = 0; i < s.size(); ++i) s[i] *= 1 - t_of(i) / 0.8f;
        return done(s, Cat::loop, 0.0f, 0.05f);
    };
    m["grind"] = [] {
        const size_t n = RATE;
        Samples s(n + RATE / 8, 0.0f);
        Noise nz(43);
        SVF f1, f2;
        OnePole lp;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float rough = 0.6f + 0.4f * std::sin(TAU * 23 * t) * std::sin(TAU * 7 * t);
            const float x = nz.next();
            f1.run(x, 2500, 4.0f);
            f2.run(x, 5200, 6.0f);
            s[i] = lp.run((f1.band + 0.6f * f2.band) * rough, 6000);
        }
        make_loop(s, n);
        return done_loop(s, Cat::loop, -1.0f);
    };
    m["bounce"] = [] {  // the hull hitting a wall: thud and clank
        Samples s = sweep(0.3f, 140, 60, 0.04f, 0.001f, 0.3f);
        mixin(s, clank(0.35f, 300, 0.04f, 44), 0.2f);
        mixin(s, burst(0.05f, 3000, 600, 0.012f, 45), 0.6f);
        return done(s, Cat::weapon, -1.0f);
    };
    m["exp_player"] = [] { return done(exp_player(), Cat::explosion, 0.5f, 0.1f); };
}

// Interface and cues.
void add_interface_sounds(SoundMap& m) {
    m["spawn"] = [] {
        // A rising whoosh into a shimmering chord and a chime on arrival.
        Samples s = band(0.8f, 400, 3500, 1.5f, 0.1f, 46, 0.2f);
        mixin(s, ping(0.3f, 2960, 0.06f, {1.0f, 1.5f}), 0.15f);  // a glint as the field opens
        Samples pad = make(0.8f);
        for (size_t i = 0; i < pad.size(); ++i) {
            const float t = t_of(i);
            const float e = env_ad(t, 0.2f, 0.2f);
            const float rise = 1 + 0.5f * std::min(t / 0.35f, 1.0f);
            pad[i] = e * (std::sin(TAU * 330 * rise * t) + 0.6f * std::sin(TAU * 495 * 1.003f * rise * t) +
                          0.4f * std::sin(TAU * 660 * rise * t) * (0.7f + 0.3f * std::sin(TAU * 11 * t)));
        }
        mixin(s, pad, 0.4f);
        mixin(s, ping(0.45f, 1480, 0.12f, {1.0f, 2.0f, 3.0f}), 0.25f, 0.32f);
        return done(s, Cat::interface, 7.0f, 0.1f);
    };
    m["hit_indicator"] = [] { return done(sweep(0.04f, 2600, 2400, 0.01f, 0.0005f), Cat::interface, -1.0f, 0.005f); };
    m["pickup"] = [] {  // a bright rising arpeggio and a sparkle of high pings
        Samples s = tone_seq({660, 880, 1320}, 0.055f, 0.03f);
        for (int k = 0; k < 3; ++k)
            mixin(s, ping(0.12f, 2640 + 880 * k, 0.025f, {1.0f, 2.0f}), 0.2f, 0.08f + 0.05f * k);
        return done(s, Cat::interface, 7.0f, 0.02f);
    };
    m["heal"] = [] { return done_loop(healing_hum(4.0f), Cat::loop, -2.0f); };
    m["depleted"] = [] { return done(tone_seq({880, 587}, 0.15f, 0.06f, 0.2f), Cat::interface, 7.0f, 0.05f); };
    m["click"] = [] { return done(ping(0.04f, 2200, 0.006f, {1.0f, 2.7f}), Cat::interface, -2.0f, 0.005f); };
    m["click_back"] = [] { return done(ping(0.04f, 1400, 0.007f, {1.0f, 2.7f}), Cat::interface, -2.0f, 0.005f); };
    m["hover"] = [] { return done(sweep(0.07f, 1800, 2400, 0.008f, 0.001f), Cat::interface, -5.0f, 0.005f); };
    m["msg"] = [] { return done(tone_seq({1047, 1568}, 0.06f, 0.04f, 0.1f), Cat::interface, 7.5f, 0.02f); };
}

}  // namespace

void add_sounds(Registry& r) {
    add_gun_sounds(r.sounds);
    add_heavy_weapon_sounds(r.sounds);
    add_mine_disc_and_sling_sounds(r.sounds);
    add_ship_sounds(r.sounds);
    add_interface_sounds(r.sounds);
}

}  // namespace assetgen
