/*
 * Provides the signal path from raw samples to a finished sound file. The noise source and filters
 * carry state from one sample to the next, so each layer needs its own objects, run once per
 * sample in time order. A finished buffer gets its ends shaped by fades or by a loop crossfade,
 * and only then its level, where measuring and limiting alternate until the target is met. Writing
 * encodes in memory, decodes the result to find its true peak, and opens the output file only once
 * that peak is low enough.
 */
#include "sound.hpp"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace assetgen {

// Three xorshift steps advance the state, so the same seed gives the same noise on every run. The
// low 24 bits, 0 to 16777215, divided by 8388608 give 0 to just under 2, and subtracting 1 centres
// them on zero.
float Noise::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / 8388608.0f - 1.0f;
}

void SVF::run(float in, float cutoff, float q) {
    cutoff = std::clamp(cutoff, 10.0f, RATE * 0.45f);
    // The coefficient is worked out for twice the sample rate because the loop below steps the
    // filter twice per sample; changing the number of steps means changing this divisor too.
    const float f = 2.0f * std::sin(static_cast<float>(M_PI) * cutoff / (2.0f * RATE));
    const float damp = 1.0f / std::max(q, 0.5f);
    // The input is held for both steps, and callers see the outputs of the second. Each line uses
    // the value just updated above it, so their order matters.
    for (int i = 0; i < 2; ++i) {
        low += f * band;
        high = in - low - damp * band;
        band += f * high;
    }
}

float OnePole::run(float in, float cutoff) {
    // The share of the remaining distance to the input covered per sample: a cutoff of 8 Hz gives
    // about 0.0011, so the output drifts slowly.
    const float a = 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * cutoff / RATE);
    y += a * (in - y);
    return y;
}

Samples make(float seconds) { return Samples(static_cast<size_t>(seconds * RATE), 0.0f); }

float seconds_to_n(float s) { return s * RATE; }

// Both branches give 1 at t = a, so the envelope has no step at its peak. With a = 0 the attack
// branch is never reached, which avoids dividing by zero.
float env_ad(float t, float a, float d) {
    if (t < 0) return 0;
    if (t < a) return t / a;
    return std::exp(-(t - a) / d);
}

float soft(float x) { return std::tanh(x); }

// The peak is measured before the fades, so a peak inside a fade ends up below the requested
// value. Silence is left alone. The very first and last samples are multiplied by zero when their
// fades are at least one sample long.
void finish(Samples& s, float peak, float fade, float fade_in) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
    const size_t nf = static_cast<size_t>(fade * RATE);
    for (size_t i = 0; i < nf && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / nf;
    const size_t ni = static_cast<size_t>(fade_in * RATE);
    for (size_t i = 0; i < ni && i < s.size(); ++i) s[i] *= static_cast<float>(i) / ni;
}

// The buffer must hold at least `loop_n` samples, since `tail` is unsigned. At i = 0 the head
// sample is replaced by s[loop_n], the one that naturally follows s[loop_n - 1], so playback runs
// on smoothly across the seam.
void make_loop(Samples& s, size_t loop_n) {
    const size_t tail = s.size() - loop_n;
    for (size_t i = 0; i < tail && i < loop_n; ++i) {
        const float t = static_cast<float>(i) / tail;
        // Equal-power crossfade of the tail into the head.
        s[i] = s[i] * std::sin(t * static_cast<float>(M_PI) / 2) +
               s[loop_n + i] * std::cos(t * static_cast<float>(M_PI) / 2);
    }
    s.resize(loop_n);
    // The encoder is least exact at the ends of a file: start the loop where
    // the signal is quietest, so that any error at the seam is small.
    const size_t w = 128;
    size_t best = 0;
    double best_energy = 1e30;
    for (size_t i = 0; i < loop_n; i += 16) {
        double e = 0;
        // Sums 256 samples centred on the candidate start, wrapping round the loop. Adding
        // `loop_n` before subtracting `w` keeps the unsigned index from going below zero, which
        // needs a loop of at least 128 samples.
        for (size_t j = 0; j < 2 * w; ++j) e += std::fabs(s[(i + loop_n - w + j) % loop_n]);
        if (e < best_energy) {
            best_energy = e;
            best = i;
        }
    }
    // Rotating only moves the starting point; the circular order of the samples, and so the sound
    // of the loop, is unchanged.
    std::rotate(s.begin(), s.begin() + static_cast<long>(best), s.end());
}

namespace {

// Second-order filter with its coefficients already divided by a0. Initialising it with the five
// coefficients leaves the history at zero, so every measurement starts from silence.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the loudness weighting at our rate: a high shelf of
// +4 dB from about 1.7 kHz and a high-pass at 38 Hz.
std::vector<double> weighted(const Samples& s) {
    const double w0 = 2 * M_PI * 1681.974450955533 / RATE, q0 = 0.7071752369554196;
    // `A` is the square root of the shelf's amplitude gain, hence the division by 40: 4 dB gives
    // about 1.26, and its square, 1.58, is the gain at high frequencies.
    const double A = std::pow(10.0, 3.999843853973347 / 40), al = std::sin(w0) / (2 * q0), c = std::cos(w0);
    const double sa = 2 * std::sqrt(A) * al;
    const double a0 = (A + 1) - (A - 1) * c + sa;
    Biquad shelf{A * ((A + 1) + (A - 1) * c + sa) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
                 A * ((A + 1) + (A - 1) * c - sa) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
                 ((A + 1) - (A - 1) * c - sa) / a0};
    const double w1 = 2 * M_PI * 38.13547087602444 / RATE, q1 = 0.5003270373238773;
    // `b0` here is the divisor that normalises the high-pass, not its first feed-forward
    // coefficient.
    const double al1 = std::sin(w1) / (2 * q1), c1 = std::cos(w1), b0 = 1 + al1;
    Biquad hp{(1 + c1) / 2 / b0, -(1 + c1) / b0, (1 + c1) / 2 / b0, -2 * c1 / b0, (1 - al1) / b0};
    std::vector<double> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = hp.run(shelf.run(s[i]));
    return out;
}

// The floor makes silence read as -120 dB instead of minus infinity, which keeps the gain computed
// from it finite.
double to_db(double power) { return 10 * std::log10(std::max(power, 1e-12)); }

}  // namespace

float loudness_db(const Samples& s) {
    const std::vector<double> w = weighted(s);
    const size_t win = RATE / 10, hop = RATE / 200;
    double best = 0, sum = 0;
    // Running sum of squares over a window of `win` samples; padded with silence.
    size_t next_check = 0;
    // The window is 4410 samples, compared every 220. Running on past the end lets it slide off
    // the sound, and dividing by the full window below counts missing samples as silence: a steady
    // 50 ms tone reads 3 dB lower than a long one.
    for (size_t i = 0; i < w.size() + win; ++i) {
        if (i < w.size()) sum += w[i] * w[i];
        if (i >= win && i - win < w.size()) sum -= w[i - win] * w[i - win];
        if (i >= next_check) {
            best = std::max(best, sum);
            next_check += hop;
        }
    }
    return static_cast<float>(to_db(best / win));
}

void limit(Samples& s, float ceiling_db) {
    const float ceiling = std::pow(10.0f, ceiling_db / 20);
    const size_t n = s.size(), look = RATE / 200;  // 5 ms
    if (n == 0) return;
    std::vector<float> need(n);
    // The largest gain each sample may have: with a ceiling of 0.676, a sample of 0.9 needs 0.751,
    // and one of 0.5 stays at 1. The tiny floor avoids dividing by zero.
    for (size_t i = 0; i < n; ++i) need[i] = std::min(1.0f, ceiling / std::max(std::fabs(s[i]), 1e-9f));
    // Lowest gain needed within the next `look` samples (a sliding minimum,
    // walked backwards with a queue of candidates).
    std::vector<float> ahead(n);
    // Holds indices whose needs rise from front to back, so the front is always the minimum. Each
    // index enters and leaves at most once, which keeps the pass linear, and since k falls by one
    // per step at most one front entry can expire.
    std::deque<size_t> q;
    for (size_t k = n; k-- > 0;) {
        while (!q.empty() && need[q.back()] >= need[k]) q.pop_back();
        q.push_back(k);
        if (q.front() > k + look) q.pop_front();
        ahead[k] = need[q.front()];
    }
    // Recover over about 80 ms, never above what is needed.
    const float rel = 1.0f - std::exp(-1.0f / (0.08f * RATE));
    float g = 1.0f;
    for (size_t i = 0; i < n; ++i) {
        // The gain drops at once to what is needed but climbs back by only a small share of the
        // gap to 1 per sample.
        g = std::min(ahead[i], g + (1.0f - g) * rel);
        ahead[i] = g;
    }
    // Average over the last `look` samples: each of them covers sample i, so
    // the mean stays at or below the gain sample i needs, and the gain moves
    // smoothly into every peak.
    double sum = 0;
    std::vector<float> gain(n);
    for (size_t i = 0; i < n; ++i) {
        sum += ahead[i];
        if (i >= look) sum -= ahead[i - look];
        gain[i] = static_cast<float>(sum / std::min(i + 1, look));
    }
    // Taking the smaller gain holds the ceiling even if rounding in the running sum lifts the mean
    // slightly.
    for (size_t i = 0; i < n; ++i) s[i] *= std::min(gain[i], need[i]);
}

// A reading of -15 dB with a target of -9 dB gives a gain of about 2. The first pass always
// limits, even if the level is already right, and later ones stop once the correction is under 1%.
// Each pass ends with the limiter, so the ceiling wins where both goals cannot be met.
void set_loudness(Samples& s, float target_db, float ceiling_db) {
    // Limiting takes a little loudness away: measure again and make it up.
    for (int pass = 0; pass < 6; ++pass) {
        const float gain = std::pow(10.0f, (target_db - loudness_db(s)) / 20);
        if (pass > 0 && std::fabs(gain - 1.0f) < 0.01f) break;
        for (float& v : s) v *= gain;
        limit(s, ceiling_db);
    }
}

namespace {

// Encodes `s` into an Ogg Vorbis stream in memory.
bool encode(const Samples& s, uint32_t serial, std::vector<unsigned char>& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, RATE, 0.5f) != 0) {
        std::printf("assetgen: vorbis encoder set-up failed\n");
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "zentrova assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    ogg_packet header, header_comm, header_code;
    // A Vorbis stream must open with these three headers in this order. Flushing them to pages
    // before any audio is submitted makes the audio start on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page og;
    out.clear();
    auto write_page = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0) write_page(og);

    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(chunk, s.size() - pos);
        if (n == 0) {
            // Submitting zero samples marks the end of the input, so the encoder releases its last
            // blocks and flags the final packet. An empty buffer comes here on the first round.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) buf[0][i] = std::clamp(s[pos + i], -1.0f, 1.0f);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    write_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Once the end has been signalled, leftover pages are forced out and the loop stops even
        // if no page carried the end flag.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og) != 0) {
                write_page(og);
                if (ogg_page_eos(&og)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    // Cleared last because the encoder state refers to it.
    vorbis_info_clear(&vi);
    return true;
}

// Borrows the bytes, which must outlive the decoder reading them.
struct MemoryFile {
    const std::vector<unsigned char>* bytes;
    size_t pos = 0;
};

// Follows the contract of fread: it returns whole items, comes up short near the end and gives 0
// once everything is read.
size_t mem_read(void* ptr, size_t size, size_t count, void* source) {
    auto* m = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->pos);
    std::copy_n(m->bytes->data() + m->pos, n, static_cast<unsigned char*>(ptr));
    m->pos += n;
    return size ? n / size : 0;
}

// The highest absolute sample the stream decodes to, or a negative value
// when it does not decode.
float decoded_peak(const std::vector<unsigned char>& bytes) {
    MemoryFile m{&bytes};
    OggVorbis_File vf;
    // Without seek and tell callbacks the decoder treats the data as a plain stream, which is
    // enough for one pass from start to end.
    const ov_callbacks cb{mem_read, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return -1.0f;
    float peak = 0;
    float** pcm = nullptr;
    int section = 0;
    long got;
    // Zero means a normal end and a negative value an error or a gap in the data; either stops the
    // loop, so a peak is returned only if the whole stream decoded.
    while ((got = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
        for (long i = 0; i < got; ++i) peak = std::max(peak, std::fabs(pcm[0][i]));
    ov_clear(&vf);
    return got < 0 ? -1.0f : peak;
}

}  // namespace

bool write_ogg(const std::string& path, const Samples& s, uint32_t serial) {
    Samples scaled = s;
    std::vector<unsigned char> bytes;
    const float aim = std::pow(10.0f, PEAK_AIM_DB / 20);
    for (int attempt = 0;; ++attempt) {
        if (!encode(scaled, serial, bytes)) return false;
        const float peak = decoded_peak(bytes);
        if (peak < 0) {
            std::printf("assetgen: %s does not decode\n", path.c_str());
            return false;
        }
        if (peak <= aim) break;
        // Attempts count from 0, so there are at most six encodings with five reductions between
        // them.
        if (attempt == 5) {
            std::printf("assetgen: %s still peaks at %.2f dB\n", path.c_str(), 20 * std::log10(peak));
            return false;
        }
        // Lossy coding does not scale exactly with its input, so the gain goes slightly beyond the
        // exact ratio: a peak of 0.70 against an aim of 0.676 gives about 0.961. Reductions build
        // up in `scaled`; the caller's samples stay untouched.
        const float gain = aim / peak * 0.995f;
        for (float& v : scaled) v *= gain;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression so that it happens even after a failed write; it can
    // itself fail when buffered data is flushed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::printf("assetgen: error writing %s\n", path.c_str());
    return ok;
}

}  // namespace assetgen
