#pragma once
// Helpers of the sound tests: small OGG Vorbis files and OpenAL's null output.

#include <string>
#include <vector>

namespace soundfix {

// Makes OpenAL use its null output (no sound card needed). Must run before
// this process opens its first OpenAL device.
void use_null_output();

// Encodes interleaved samples (-1 to 1, `channels` per frame) to an OGG
// Vorbis file. Returns false when encoding or writing fails. Files of
// different `serial` numbers joined end to end make a chained stream.
bool write_ogg(const std::string& path, const std::vector<float>& interleaved, int channels,
               int rate, int serial = 7);

// `seconds` of a sine of `hz` at `amplitude`, one channel.
std::vector<float> sine(float hz, float seconds, int rate, float amplitude = 0.25f);

// Interleaves equal-length channels.
std::vector<float> interleave(const std::vector<std::vector<float>>& channels);

}  // namespace soundfix
