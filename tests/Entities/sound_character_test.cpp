// How the generated sounds sit in a fight, measured on the decoded files:
// cues as loud as the weapons, no late starts or cut-off ends, every ship a
// voice of its own and a heal loop that stays on one pitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Entities/assets.hpp"
#include "ogg_samples.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int rate = 44100;

// The samples of the sound with this asset key.
std::vector<float> decode(const std::string& key) {
    std::string file = "sfx/" + key + ".ogg";
    for (const CAsset& r : make_asset_table())
        if (r.type == SFX && r.name == key) file = r.file;
    return testkit::ogg_samples(fs::path(ZENTROVA_GAME_DIR) / file);
}

double db(double power) { return 10 * std::log10(std::max(power, 1e-20)); }

// RMS of the whole file, in dBFS.
double file_rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return db(sum / double(s.size()));
}

// RMS of the loudest 100 ms, in dBFS (a shorter sound counts silence).
double loudest_rms(const std::vector<float>& s) {
    const size_t window = rate / 10;
    double run = 0, best = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        run += double(s[i]) * s[i];
        if (i >= window) run -= double(s[i - window]) * s[i - window];
        best = std::max(best, run);
    }
    return db(best / window);
}

const std::set<std::string>& loops() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> k = {"rocket_fly", "disc_fly", "grind", "heal"};
        for (int i = 0; i < 8; ++i) {
            k.insert("engine" + std::to_string(i));
            k.insert("exhaust" + std::to_string(i));
        }
        return k;
    }();
    return keys;
}

std::vector<std::string> sound_keys() {
    std::vector<std::string> keys;
    for (const CAsset& r : make_asset_table())
        if (r.type == SFX) keys.push_back(r.name);
    return keys;
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; ++k, u *= w) {
                const std::complex<double> x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
        }
    }
}

// Mean power spectrum of Hann-windowed frames of 4096 samples from `from`
// on (wrapping round, as a loop plays), `frames` of them half overlapped.
std::vector<double> power_spectrum(const std::vector<float>& s, size_t from, int frames) {
    const size_t n = 4096;
    std::vector<double> power(n / 2, 0.0);
    for (int f = 0; f < frames; ++f) {
        std::vector<std::complex<double>> a(n);
        for (size_t i = 0; i < n; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
            a[i] = hann * s[(from + f * n / 2 + i) % s.size()];
        }
        fft(a);
        for (size_t k = 0; k < n / 2; ++k) power[k] += std::norm(a[k]);
    }
    return power;
}

// RMS amplitude in third-octave bands from 50 Hz to 16 kHz over the whole file.
std::vector<double> band_spectrum(const std::vector<float>& s) {
    const int frames = std::max(1, int(s.size() / 2048) - 1);
    const std::vector<double> p = power_spectrum(s, 0, frames);
    std::vector<double> bands;
    for (double lo = 50; lo < 16000; lo *= std::pow(2.0, 1.0 / 3)) {
        const double hi = lo * std::pow(2.0, 1.0 / 3);
        double sum = 0;
        for (size_t k = 0; k < p.size(); ++k) {
            const double hz = double(k) * rate / 4096;
            if (hz >= lo && hz < hi) sum += p[k];
        }
        bands.push_back(std::sqrt(sum));
    }
    return bands;
}

double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

// Pickups, messages, spawns, empty stations and boosts are heard over the
// guns, not under them: within 6 dB of the main gun, over the whole file and
// over its loudest 100 ms.
TEST(SoundCharacter, CuesAreAsLoudAsTheMainGun) {
    const std::vector<float> ckm = decode("ckm");
    ASSERT_FALSE(ckm.empty());
    const double gun = file_rms(ckm), gun100 = loudest_rms(ckm);
    std::vector<std::string> cues = {"pickup", "msg", "spawn", "depleted"};
    for (int i = 0; i < 8; ++i) cues.push_back("boost" + std::to_string(i));
    std::printf("%-10s %6.1f %6.1f dBFS (file, loudest 100 ms)\n", "ckm", gun, gun100);
    for (const std::string& key : cues) {
        const std::vector<float> s = decode(key);
        ASSERT_FALSE(s.empty()) << key;
        std::printf("%-10s %6.1f %6.1f\n", key.c_str(), file_rms(s), loudest_rms(s));
        EXPECT_NEAR(file_rms(s), gun, 6.0) << key;
        EXPECT_NEAR(loudest_rms(s), gun100, 6.0) << key;
    }
}

// Every sound starts at once (within 5 ms rising above -40 dBFS) and every
// one-shot has died away by its end (its last 5 ms below -50 dBFS RMS).
TEST(SoundCharacter, SoundsStartAtOnceAndOneShotsEndInSilence) {
    const size_t five_ms = rate / 200;
    for (const std::string& key : sound_keys()) {
        const std::vector<float> s = decode(key);
        ASSERT_GT(s.size(), 4 * five_ms) << key;
        size_t first = 0;
        while (first < s.size() && std::fabs(s[first]) < 0.01f) ++first;
        EXPECT_LE(first, five_ms) << key << " starts " << first * 1000.0 / rate << " ms late";
        if (loops().count(key)) continue;
        double tail = 0;
        for (size_t i = s.size() - five_ms; i < s.size(); ++i) tail += double(s[i]) * s[i];
        EXPECT_LE(db(tail / five_ms), -50.0) << key << " is cut off while still sounding";
    }
}

// No two ships share an engine, exhaust or boost: their third-octave
// spectra differ (a cosine similarity above 0.97 would be a copy).
TEST(SoundCharacter, EveryShipHasAVoiceOfItsOwn) {
    for (const char* family : {"engine", "exhaust", "boost"}) {
        std::vector<std::vector<double>> spectra;
        for (int i = 0; i < 8; ++i) {
            const std::vector<float> s = decode(family + std::to_string(i));
            ASSERT_GT(s.size(), 8192u) << family << i;
            spectra.push_back(band_spectrum(s));
        }
        double most = 0;
        for (int a = 0; a < 8; ++a)
            for (int b = a + 1; b < 8; ++b) {
                const double c = cosine(spectra[a], spectra[b]);
                most = std::max(most, c);
                EXPECT_LT(c, 0.97) << family << a << " and " << family << b << " are near-copies";
            }
        std::printf("%-8s most alike pair: %.3f\n", family, most);
    }
}

// The heal loop is heard from any point of its charge and for as long as a
// ship docks: its pitch stays put over the whole loop, so nothing jumps
// where the end meets the start.
TEST(SoundCharacter, HealLoopHoldsItsPitch) {
    const std::vector<float> s = decode("heal");
    ASSERT_GT(s.size(), size_t(rate));
    auto spectrum = [&](size_t from) {
        const std::vector<double> p = power_spectrum(s, from, 4);
        return std::vector<double>(p.begin() + 6, p.begin() + 280);  // about 60 Hz to 3 kHz
    };
    const size_t n = s.size();
    const std::vector<double> seam = spectrum(n - 5 * 1024);  // across the join
    for (size_t at = 0; at < n; at += n / 8) {
        const double c = cosine(spectrum(at), seam);
        EXPECT_GT(c, 0.8) << "at " << double(at) / rate << " s";
    }
}

}  // namespace

// Engines, exhausts and the spool-down carry no pure-tone whine: above 1 kHz
// no single line stands out of its third of an octave.
TEST(SoundCharacter, NoEngineWhinesOnOnePureTone) {
    std::vector<std::string> keys = {"down"};
    for (int i = 0; i < 8; ++i) {
        keys.push_back("engine" + std::to_string(i));
        keys.push_back("exhaust" + std::to_string(i));
    }
    for (const std::string& key : keys) {
        const std::vector<float> s = decode(key);
        ASSERT_GT(s.size(), 8192u) << key;
        const std::vector<double> p = power_spectrum(s, 0, int(s.size() / 2048) - 1);
        double worst = 0, at = 0;
        for (size_t k = 1000 * 4096 / rate; k < p.size(); ++k) {
            // Three bins hold a pure line (the window's main lobe).
            const double line = p[k - 1] + p[k] + p[k + 1 < p.size() ? k + 1 : k];
            const size_t lo = size_t(k / 1.12), hi = std::min(p.size(), size_t(k * 1.12) + 1);
            double third = 0;
            for (size_t j = lo; j < hi; ++j) third += p[j];
            if (line / third > worst) {
                worst = line / third;
                at = double(k) * rate / 4096;
            }
        }
        std::printf("%-9s strongest line above 1 kHz: %.2f of its band at %.0f Hz\n", key.c_str(), worst, at);
        EXPECT_LT(worst, 0.5) << key << " whines at " << at << " Hz";
    }
}
