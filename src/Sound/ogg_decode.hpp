#pragma once
// Decoding OGG Vorbis files to mono 16-bit PCM, the form the sound layer
// plays (only mono sounds can be placed in space).

#include <cstdint>
#include <string>
#include <vector>

namespace CSound {

struct s_pcm {
    std::vector<int16_t> samples;  // mono
    int rate = 0;                  // frames per second
    int channels = 0;              // channels of the file before mixing down
};

// Files longer than this are refused, so a bad file cannot fill memory.
inline constexpr int max_seconds = 300;
inline constexpr int min_rate = 4000;
inline constexpr int max_rate = 192000;

// Decodes `path`, averaging all channels into one. Returns 0, or -1 with
// `error` saying why (the file cannot be opened, is no Vorbis stream, is
// corrupt, empty, too long or has an unusable rate).
int decode_ogg_mono(const std::string& path, s_pcm& out, std::string& error);

}  // namespace CSound
