/*
 * Decodes an Ogg Vorbis file completely into 16-bit mono samples in memory. decode_ogg_mono opens
 * the file through the stdio callbacks, checks its format, then reads block after block and lets
 * mix_down append the channel average. Every failure returns -1 with a reason in error and leaves
 * out empty, so a caller gets a whole sound or none.
 */
#include "Sound/ogg_decode.hpp"

#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace CSound {

namespace {

size_t read_cb(void* ptr, size_t size, size_t count, void* file) {
    return std::fread(ptr, size, count, static_cast<std::FILE*>(file));
}

int seek_cb(void* file, ogg_int64_t offset, int whence) {
    return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}

// Runs from ov_clear, which is what closes the file after a successful open.
int close_cb(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }

long tell_cb(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }

// Each text is a clause about the file, like the other errors here, so a caller can put it after
// the file's name.
const char* open_error(int code) {
    switch (code) {
    case OV_EREAD: return "it cannot be read";
    case OV_ENOTVORBIS: return "it is not an Ogg Vorbis file";
    case OV_EVERSION: return "its Vorbis version is not supported";
    case OV_EBADHEADER: return "its Vorbis header is broken";
    default: return "it is not a valid Ogg Vorbis file";
    }
}

// Appends interleaved frames as their channel average.
void mix_down(const int16_t* data, long frames, int channels, std::vector<int16_t>& out) {
    for (long f = 0; f < frames; ++f) {
        // Even 255 channels at full scale sum to about 8.4 million, well within 32 bits. The
        // division drops the fraction towards zero: 100 and 201 give 150.
        int32_t sum = 0;
        for (int c = 0; c < channels; ++c) sum += data[f * channels + c];
        out.push_back(static_cast<int16_t>(sum / channels));
    }
}

}  // namespace

int decode_ogg_mono(const std::string& path, s_pcm& out, std::string& error) {
    out = s_pcm{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    const ov_callbacks callbacks = {read_cb, seek_cb, close_cb, tell_cb};
    OggVorbis_File vf;
    const int opened = ov_open_callbacks(file, &vf, nullptr, 0, callbacks);
    if (opened < 0) {
        std::fclose(file);  // not taken over when opening fails
        error = open_error(opened);
        return -1;
    }

    int result = 0;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->rate < min_rate || info->rate > max_rate) {
        error = "its sample rate or channel count is unusable";
        result = -1;
    } else if (ov_streams(&vf) > 1 && ov_pcm_seek(&vf, 0) != 0) {
        // Opening a chained file leaves it past its first part: back to the start.
        error = "its audio data is corrupt";
        result = -1;
    } else {
        out.rate = static_cast<int>(info->rate);
        out.channels = info->channels;
        // Counts mono samples, one per frame, so the channel count does not enter.
        const size_t limit = static_cast<size_t>(max_seconds) * out.rate;
        // Whole frames of up to 255 channels fit: ov_read never splits a frame.
        std::vector<int16_t> chunk(255 * 64);
        int link = 0;
        for (;;) {
            // Asks for little-endian signed 16-bit samples. The result is in bytes, often fewer
            // than the buffer holds; 0 marks the end and negative values are errors.
            const long got = ov_read(&vf, reinterpret_cast<char*>(chunk.data()),
                                     static_cast<int>(chunk.size() * 2), 0, 2, 1,
                                     &link);
            if (got == 0) break;
            if (got == OV_HOLE) continue;  // a gap in the stream; decoding goes on after it
            if (got < 0) {
                error = "its audio data is corrupt";
                result = -1;
                break;
            }
            // Chained streams may change the channel count from one link to the
            // next; a link at another rate would play at the wrong speed.
            const vorbis_info* link_info = ov_info(&vf, link);
            const int channels = link_info ? link_info->channels : 0;
            if (channels < 1) {
                error = "its audio data is corrupt";
                result = -1;
                break;
            }
            if (link_info->rate != out.rate) {
                error = "its chained parts differ in sample rate";
                result = -1;
                break;
            }
            // Turns bytes into frames: 4096 bytes of stereo are 1024 frames.
            mix_down(chunk.data(), got / (2 * channels), channels, out.samples);
            // Checked after each block, so an overlong file is dropped at most one block past the
            // limit.
            if (out.samples.size() > limit) {
                error = "it is longer than " + std::to_string(max_seconds) + " seconds";
                result = -1;
                break;
            }
        }
        if (result == 0 && out.samples.empty()) {
            error = "it holds no audio";
            result = -1;
        }
    }
    ov_clear(&vf);
    // Discards what was decoded before the failure, along with the rate and channel count.
    if (result != 0) out = s_pcm{};
    return result;
}

}  // namespace CSound
