#include "sound.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

float Noise::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / 8388608.0f - 1.0f;
}

void SVF::run(float in, float cutoff, float q) {
    cutoff = std::clamp(cutoff, 10.0f, RATE * 0.45f);
    const float f = 2.0f * std::sin(static_cast<float>(M_PI) * cutoff / (2.0f * RATE));
    const float damp = 1.0f / std::max(q, 0.5f);
    for (int i = 0; i < 2; ++i) {
        low += f * band;
        high = in - low - damp * band;
        band += f * high;
    }
}

float OnePole::run(float in, float cutoff) {
    const float a = 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * cutoff / RATE);
    y += a * (in - y);
    return y;
}

Samples make(float seconds) { return Samples(static_cast<size_t>(seconds * RATE), 0.0f); }

float seconds_to_n(float s) { return s * RATE; }

float env_ad(float t, float a, float d) {
    if (t < 0) return 0;
    if (t < a) return t / a;
    return std::exp(-(t - a) / d);
}

float soft(float x) { return std::tanh(x); }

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
        for (size_t j = 0; j < 2 * w; ++j) e += std::fabs(s[(i + loop_n - w + j) % loop_n]);
        if (e < best_energy) {
            best_energy = e;
            best = i;
        }
    }
    std::rotate(s.begin(), s.begin() + static_cast<long>(best), s.end());
}

bool write_ogg(const std::string& path, const Samples& s, uint32_t serial) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, RATE, 0.5f) != 0) {
        std::printf("assetgen: vorbis encoder set-up failed\n");
        std::fclose(f);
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
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page og;
    bool ok = true;
    auto write_page = [&](const ogg_page& p) {
        ok = ok && std::fwrite(p.header, 1, p.header_len, f) == static_cast<size_t>(p.header_len);
        ok = ok && std::fwrite(p.body, 1, p.body_len, f) == static_cast<size_t>(p.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0) write_page(og);

    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(chunk, s.size() - pos);
        if (n == 0) {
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
    vorbis_info_clear(&vi);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::printf("assetgen: error writing %s\n", path.c_str());
    return ok;
}

}  // namespace assetgen
