// The game's sounds, synthesised: noise bursts through decaying filters for
// shots and explosions, sweeps, modal pings, FM tones and seamless loops.

#include <cmath>

#include "registry.hpp"

namespace assetgen {
namespace {

constexpr float TAU = 6.2831853f;

float t_of(size_t i) { return static_cast<float>(i) / RATE; }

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

// Modal ping: a few inharmonic partials with their own decays (metal).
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

void mixin(Samples& a, const Samples& b, float gain = 1.0f, float at = 0.0f) {
    const size_t off = static_cast<size_t>(at * RATE);
    if (a.size() < off + b.size()) a.resize(off + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) a[off + i] += b[i] * gain;
}

Samples done(Samples s, float peak = 0.9f, float fade = 0.01f) {
    finish(s, peak, fade);
    return s;
}

// Explosion: a short crack, a body whose brightness falls away, a long low
// rumble, a sub thump and sparse filtered crackle in the tail.
Samples explosion(float len, float size, uint32_t seed) {
    Samples s = burst(len, 4000, 150, len * 0.22f, seed, 0.8f, 0.001f);
    mixin(s, burst(len, 380, 90, len * 0.45f, seed + 3, 0.9f, 0.01f), 1.6f);
    mixin(s, burst(0.06f, 12000, 3000, 0.012f, seed + 1, 0.7f, 0.0005f), 0.35f);
    mixin(s, sweep(std::min(len, 0.7f), 80 * size, 28, 0.16f * size, 0.003f), 1.1f);
    Noise n(seed + 2);
    SVF crackle;
    float impulse = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        if (t > 0.05f && n.next() > 0.9993f) impulse = 1.0f;
        crackle.run(impulse * n.next(), 1800, 2.0f);
        impulse *= 0.97f;
        s[i] += 0.25f * crackle.band * std::exp(-t / (len * 0.35f));
    }
    for (float& v : s) v = soft(v * 1.2f);
    return done(s, 0.95f, 0.05f);
}

// Looping drone with integer frequencies so that it repeats exactly each
// second: a buzzy fundamental pulsing at the engine's firing rate over a
// low-passed combustion roar. Heavy models are deeper, the Xi warble.
Samples engine(int model) {
    static const float base[8] = {46, 88, 78, 42, 50, 66, 62, 70};
    static const float pulse[8] = {12, 22, 20, 10, 14, 17, 7, 9};
    const float f = base[model];
    const bool xi = model >= 6;
    const size_t n = RATE;
    Samples s(n + RATE / 10, 0.0f);
    Noise nz(300 + model);
    SVF roar;
    OnePole smooth;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float wob = xi ? 0.9f * std::sin(TAU * 5 * t) : 0.0f;
        float v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(TAU * (f * h) * t + wob * h) / (h * h * 0.6f + 0.4f);
        const float throb = 0.7f + 0.3f * std::sin(TAU * pulse[model] * t);
        roar.run(nz.next(), f * 5, 0.7f);
        s[i] = v * throb * 0.6f + smooth.run(roar.low, f * 10) * 1.2f;
    }
    make_loop(s, n);
    finish(s, 0.7f, 0.0f, 0.0f);
    return s;
}

Samples exhaust(int model) {
    const size_t n = RATE;
    Samples s(n + RATE / 8, 0.0f);
    Noise nz(400 + model);
    SVF f, g;
    const float centre = 380 + model * 45;  // played back an octave or more higher
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = t_of(i);
        const float c = centre * (1 + 0.12f * std::sin(TAU * 3 * t));
        f.run(nz.next(), c * 1.6f, 0.8f);
        g.run(f.low, c, 1.4f);
        s[i] = g.low + 0.6f * g.band;
    }
    make_loop(s, n);
    finish(s, 0.6f, 0.0f, 0.0f);
    return s;
}

Samples boost(int model) {
    Samples s = burst(0.8f, 3000 + model * 200, 300, 0.25f, 500 + model, 1.5f, 0.01f);
    mixin(s, sweep(0.6f, 120 + model * 10, 50, 0.2f, 0.01f, 0.4f), 0.8f);
    return done(s, 0.85f, 0.1f);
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
    finish(s, 0.6f, 0.0f, 0.0f);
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

}  // namespace

void add_sounds(Registry& r) {
    auto& m = r.sounds;
    m["ckm"] = [] {
        Samples s = burst(0.09f, 9000, 800, 0.025f, 1, 0.8f, 0.0005f);
        mixin(s, sweep(0.09f, 160, 60, 0.03f), 0.9f);
        for (float& v : s) v = soft(v * 2);
        return done(s);
    };
    m["ric5"] = [] {
        Samples s = sweep(0.16f, 3200, 1800, 0.05f, 0.001f, 0.2f);
        mixin(s, burst(0.03f, 10000, 4000, 0.008f, 2), 0.5f);
        return done(s, 0.7f);
    };
    m["overheat"] = [] {
        Samples s = burst(0.4f, 7000, 4000, 0.15f, 3, 0.8f, 0.02f);
        mixin(s, sweep(0.4f, 900, 300, 0.15f, 0.01f, 0.3f), 0.5f);
        return done(s, 0.8f, 0.05f);
    };
    m["plasma"] = [] {
        Samples s = sweep(0.2f, 1800, 250, 0.07f, 0.002f, 0.5f);
        mixin(s, burst(0.05f, 5000, 1500, 0.012f, 4), 0.3f);
        return done(s, 0.85f);
    };
    m["exp_plasma"] = [] {
        Samples s = burst(0.3f, 5000, 600, 0.08f, 5, 2.0f);
        mixin(s, sweep(0.3f, 600, 120, 0.06f), 0.6f);
        return done(s);
    };
    m["lasers"] = [] {
        Samples s = sweep(0.15f, 2400, 700, 0.05f, 0.001f, 0.6f);
        mixin(s, sweep(0.15f, 2460, 690, 0.05f, 0.001f, 0.6f), 0.9f);
        return done(s, 0.8f);
    };
    m["hit_lasers"] = [] {
        Samples s = burst(0.1f, 9000, 2500, 0.03f, 6, 3.0f);
        return done(s, 0.7f);
    };
    m["discharger"] = [] {
        Samples s = sweep(0.5f, 180, 60, 0.18f, 0.002f, 0.8f);
        Noise n(7);
        OnePole lp;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            // Crackling electric buzz: a square 120 Hz roughened by noise, softened.
            const float buzz = (std::sin(TAU * 120 * t) > 0 ? 0.5f : -0.5f) * (0.5f + 0.5f * n.next());
            s[i] += lp.run(buzz, 4500) * env_ad(t, 0.002f, 0.15f);
        }
        mixin(s, burst(0.5f, 8000, 500, 0.12f, 8), 0.7f);
        for (float& v : s) v = soft(v * 1.5f);
        return done(s, 0.9f, 0.05f);
    };
    m["discharger_over"] = [] { return done(sweep(0.4f, 1200, 90, 0.2f, 0.005f, 0.5f), 0.8f, 0.08f); };
    m["discharger_charge"] = [] {
        Samples s = make(1.0f);
        float ph = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float f = 200 + 1200 * t * t;
            ph += TAU * f / RATE;
            s[i] = (std::sin(ph) + 0.3f * std::sin(2 * ph)) * (0.4f + 0.6f * t) * (1 + 0.2f * std::sin(TAU * 30 * t));
        }
        return done(s, 0.7f, 0.02f);
    };
    m["rocket"] = [] {
        Samples s = burst(0.3f, 2500, 600, 0.12f, 9, 0.9f, 0.01f);
        mixin(s, sweep(0.3f, 140, 60, 0.1f), 0.7f);
        return done(s, 0.9f, 0.05f);
    };
    m["rocket_fly"] = [] { return loop_noise(1.0f, 700, 0.8f, 10, 5, 0.2f); };
    m["exp_rocket"] = [] { return explosion(1.0f, 1.0f, 11); };
    m["load_rocket"] = [] {
        Samples s = ping(0.15f, 900, 0.02f, {1.0f, 2.76f, 5.4f});
        mixin(s, ping(0.1f, 1300, 0.015f, {1.0f, 2.76f}), 0.8f, 0.05f);
        return done(s, 0.7f);
    };
    m["bolt"] = [] {
        Samples s = burst(0.25f, 12000, 2000, 0.02f, 12, 0.7f, 0.0005f);
        mixin(s, sweep(0.25f, 4000, 1500, 0.08f, 0.001f), 0.5f);
        mixin(s, sweep(0.12f, 120, 50, 0.04f), 0.9f);
        return done(s);
    };
    m["bolt_hit"] = [] {
        Samples s = ping(0.2f, 620, 0.06f, {1.0f, 2.32f, 4.25f, 6.63f});
        mixin(s, burst(0.05f, 8000, 2000, 0.01f, 13), 0.8f);
        return done(s);
    };
    m["mine_plant"] = [] {
        Samples s = ping(0.15f, 320, 0.04f, {1.0f, 2.1f, 3.9f});
        mixin(s, burst(0.04f, 4000, 800, 0.01f, 14), 0.6f);
        return done(s, 0.8f);
    };
    m["arm"] = [] { return done(tone_seq({1400, 1400}, 0.06f, 0.015f, 0.1f), 0.6f); };
    m["mine_exp"] = [] {
        Samples s = explosion(0.7f, 0.8f, 15);
        Samples zap = sweep(0.7f, 2000, 80, 0.2f, 0.001f, 0.7f);
        Noise n(16);
        for (float& v : zap) v *= 0.6f + 0.4f * n.next();
        mixin(s, zap, 0.5f);
        return done(s, 0.95f, 0.05f);
    };
    m["goofire"] = [] {
        Samples s = burst(0.25f, 1800, 300, 0.07f, 17, 2.5f, 0.002f);
        mixin(s, sweep(0.2f, 300, 90, 0.06f, 0.002f, 0.5f), 0.6f);
        return done(s);
    };
    m["noammo"] = [] { return done(burst(0.04f, 6000, 3000, 0.006f, 18, 2.0f, 0.0005f), 0.6f, 0.005f); };
    m["disc_shot"] = [] {
        Samples s = sweep(0.2f, 220, 70, 0.06f, 0.002f, 0.5f);
        mixin(s, burst(0.1f, 3000, 500, 0.03f, 19), 0.6f);
        return done(s);
    };
    m["disc_fly"] = [] {
        const size_t n = RATE / 2;
        Samples s(n + RATE / 10, 0.0f);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            s[i] = std::sin(TAU * 180 * t) * (0.6f + 0.4f * std::sin(TAU * 16 * t)) + 0.3f * std::sin(TAU * 362 * t);
        }
        make_loop(s, n);
        finish(s, 0.6f, 0.0f, 0.0f);
        return s;
    };
    m["disc_bounce"] = [] {
        Samples s = ping(0.1f, 780, 0.03f, {1.0f, 2.45f, 3.9f, 5.2f});
        mixin(s, burst(0.03f, 7000, 2000, 0.006f, 20), 0.6f);
        return done(s, 0.8f);
    };
    m["disc_exp"] = [] { return explosion(0.6f, 0.9f, 21); };
    m["sling"] = [] { return done(sweep(0.3f, 400, 2600, 0.12f, 0.03f, 0.2f), 0.7f, 0.05f); };
    m["exp_sling"] = [] {
        Samples s = explosion(1.2f, 1.2f, 22);
        // Shimmer: detuned high partials beating over the blast.
        Samples sh = make(1.2f);
        for (size_t i = 0; i < sh.size(); ++i) {
            const float t = t_of(i);
            sh[i] = (std::sin(TAU * 1500 * t) + std::sin(TAU * 1507 * t) + std::sin(TAU * 2250 * t)) * env_ad(t, 0.01f, 0.35f);
        }
        mixin(s, sh, 0.25f);
        return done(s, 0.95f, 0.1f);
    };
    m["exp_sling_small"] = [] {
        Samples s = burst(0.4f, 6000, 400, 0.1f, 23, 1.2f);
        mixin(s, sweep(0.4f, 1200, 200, 0.1f, 0.002f), 0.4f);
        return done(s, 0.85f, 0.04f);
    };
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        m["engine" + n] = [i] { return engine(i); };
        m["exhaust" + n] = [i] { return exhaust(i); };
        m["boost" + n] = [i] { return boost(i); };
    }
    m["down"] = [] {
        Samples s = glide(0.8f, 90, 90 * 0.35f, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f});
        for (size_t i = 0; i < s.size(); ++i) s[i] *= 1 - t_of(i) / 0.8f;
        return done(s, 0.7f, 0.05f);
    };
    m["grind"] = [] {
        const size_t n = RATE;
        Samples s(n + RATE / 8, 0.0f);
        Noise nz(24);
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
        finish(s, 0.6f, 0.0f, 0.0f);
        return s;
    };
    m["bounce"] = [] {
        Samples s = sweep(0.15f, 140, 60, 0.04f, 0.001f, 0.3f);
        mixin(s, ping(0.15f, 420, 0.035f, {1.0f, 2.3f, 3.7f}), 0.5f);
        mixin(s, burst(0.05f, 3000, 600, 0.012f, 25), 0.6f);
        return done(s);
    };
    m["exp_player"] = [] {
        Samples s = explosion(1.5f, 1.3f, 26);
        // Debris: metallic pings scattered through the tail.
        for (int k = 0; k < 6; ++k) {
            const float at = 0.15f + k * 0.17f + 0.05f * hash01(k, 27);
            mixin(s, ping(0.25f, 500 + 700 * hash01(k, 28), 0.05f, {1.0f, 2.4f, 4.1f}), 0.25f, at);
        }
        return done(s, 0.95f, 0.1f);
    };
    m["spawn"] = [] {
        Samples s = make(0.8f);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = t_of(i);
            const float e = env_ad(t, 0.3f, 0.2f);
            s[i] = e * (std::sin(TAU * (400 + 600 * t) * t) + 0.5f * std::sin(TAU * (803 + 1200 * t) * t) +
                        0.3f * std::sin(TAU * 1210 * t) * std::sin(TAU * 11 * t));
        }
        return done(s, 0.7f, 0.1f);
    };
    m["hit_indicator"] = [] { return done(sweep(0.04f, 2600, 2400, 0.01f, 0.0005f), 0.6f, 0.005f); };
    m["pickup"] = [] { return done(tone_seq({660, 880, 1320}, 0.055f, 0.03f), 0.7f, 0.02f); };
    m["heal"] = [] {
        // A soft hum drifting down over four seconds, so a start offset is audible.
        Samples s = glide(4.0f, 440, 330, {1.0f, 0.4f, 0.2f});
        for (size_t i = 0; i < s.size(); ++i) s[i] *= 0.8f + 0.2f * std::sin(TAU * 5 * t_of(i));
        finish(s, 0.5f, 0.02f, 0.02f);
        return s;
    };
    m["depleted"] = [] { return done(tone_seq({880, 587}, 0.15f, 0.06f, 0.2f), 0.6f, 0.05f); };
    m["click"] = [] { return done(ping(0.04f, 2200, 0.006f, {1.0f, 2.7f}), 0.6f, 0.005f); };
    m["click_back"] = [] { return done(ping(0.04f, 1400, 0.007f, {1.0f, 2.7f}), 0.6f, 0.005f); };
    m["hover"] = [] { return done(sweep(0.025f, 1800, 2200, 0.008f, 0.001f), 0.35f, 0.005f); };
    m["msg"] = [] { return done(tone_seq({1047, 1568}, 0.06f, 0.04f, 0.1f), 0.6f, 0.02f); };
}

}  // namespace assetgen
