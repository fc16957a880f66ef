#include "ogg_samples.hpp"

#include <vorbis/vorbisfile.h>

namespace testkit {

std::vector<float> ogg_samples(const std::filesystem::path& path) {
    std::vector<float> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    float** pcm = nullptr;
    int section = 0;
    long got;
    while ((got = ov_read_float(&vf, &pcm, 4096, &section)) > 0) out.insert(out.end(), pcm[0], pcm[0] + got);
    ov_clear(&vf);
    return out;
}

}  // namespace testkit
