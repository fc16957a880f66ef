#pragma once
// Sound synthesis helpers and the Ogg Vorbis writer (mono, 44.1 kHz).

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

inline constexpr int RATE = 44100;

using Samples = std::vector<float>;

// Seeded white noise source.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float next();  // uniform in [-1, 1]
private:
    uint32_t state;
};

// State-variable filter (Chamberlin, run twice per sample for stability).
class SVF {
public:
    float low = 0, band = 0, high = 0;
    // cutoff in Hz, q >= 0.5 (higher = more resonant)
    void run(float in, float cutoff, float q);
};

// One-pole low-pass.
class OnePole {
public:
    float y = 0;
    float run(float in, float cutoff);
};

Samples make(float seconds);
float seconds_to_n(float s);
// Attack/decay envelope: linear attack of `a` s, exponential decay with time constant `d` s.
float env_ad(float t, float a, float d);
// Normalises the peak to `peak` and fades the last `fade` seconds out (0 = none).
void finish(Samples& s, float peak = 0.9f, float fade = 0.005f, float fade_in = 0.001f);
// Turns a buffer into a seamless loop: the tail beyond `loop_n` samples is
// crossfaded into the head, and the buffer is cut to `loop_n`.
void make_loop(Samples& s, size_t loop_n);
// Soft clipper.
float soft(float x);

// Loudness: the mean square of the loudest 100 ms of the signal after the
// usual loudness weighting (a gentle high-pass below 40 Hz and +4 dB above
// about 1.7 kHz), in dB. Short sounds count their silence up to 100 ms.
float loudness_db(const Samples& s);
// Brings peaks above `ceiling_db` down with a smooth look-ahead gain (no
// flattened tops); everything below passes unchanged.
void limit(Samples& s, float ceiling_db);
// Scales `s` to `target_db` loudness, limiting peaks to `ceiling_db`.
void set_loudness(Samples& s, float target_db, float ceiling_db);

// The highest peak any file may decode to, and the ceiling the levelling
// aims at before encoding (the encoder overshoots by a fraction of a dB).
inline constexpr float PEAK_LIMIT_DB = -3.0f;
inline constexpr float PEAK_AIM_DB = -3.4f;

// Encodes `s`, decodes the result and, while its decoded peak lies above
// PEAK_AIM_DB, scales the samples down and encodes again; then writes it.
bool write_ogg(const std::string& path, const Samples& s, uint32_t serial);

}  // namespace assetgen
