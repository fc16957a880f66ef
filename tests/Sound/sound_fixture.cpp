/*
 * Synthesizes test tones and encodes them with libvorbis, writing the Ogg pages through stdio. A
 * caller builds one channel with sine, may join several with interleave, and passes the result to
 * write_ogg. There samples go from the analysis buffer to blocks, from blocks to packets and from
 * packets to pages. A failed page write only clears a flag, so encoding still runs on to the
 * cleanup.
 */
#include "sound_fixture.hpp"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace soundfix {

namespace {

bool write_page(std::FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, f) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, f) == size_t(page.body_len);
}

}  // namespace

void use_null_output() { setenv("ALSOFT_DRIVERS", "null", 1); }

bool write_ogg(const std::string& path, const std::vector<float>& interleaved, int channels,
               int rate, int serial) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet head, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &head, &comment, &code);
    ogg_stream_packetin(&os, &head);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing ends the header pages here, even if the last is not full, so that audio starts on a
    // fresh page as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) ok = ok && write_page(f, page);

    // Has to run after each vorbis_analysis_wrote: one submission may complete no block or
    // several, and the inner loops empty each stage before the next block is taken.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) ok = ok && write_page(f, page);
            }
        }
    };

    const long frames = static_cast<long>(interleaved.size()) / channels;
    const long chunk = 1024;
    for (long start = 0; start < frames; start += chunk) {
        const long n = std::min(chunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[(start + i) * channels + c];
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Zero frames mark the end of the stream; the drain after it collects the packets still held
    // back.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page) != 0) ok = ok && write_page(f, page);

    // Torn down in reverse order of setup: the block and analysis state refer to vi, so vi goes
    // last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0 && ok;
}

std::vector<float> sine(float hz, float seconds, int rate, float amplitude) {
    // The product is truncated: 0.25 s at 22050 is 5512.5, giving 5512 samples.
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    return out;
}

std::vector<float> interleave(const std::vector<std::vector<float>>& channels) {
    std::vector<float> out;
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    out.reserve(frames * channels.size());
    for (size_t i = 0; i < frames; ++i)
        for (const auto& ch : channels) out.push_back(ch[i]);
    return out;
}

}  // namespace soundfix
