#pragma once
// The samples of a sound file, for tests that measure the generated sounds.

#include <filesystem>
#include <vector>

namespace testkit {

// The first channel of an Ogg Vorbis file, -1 to 1; empty when the file
// does not open as one.
std::vector<float> ogg_samples(const std::filesystem::path& path);

}  // namespace testkit
