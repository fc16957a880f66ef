// The levels of the generated sounds, measured on the decoded files: no peak
// above -3 dBFS, and loudness by category (explosions, then shots and
// impacts, then engines and loops, then interface cues). Prints the table of
// levels it measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Entities/assets.hpp"
#include "ogg_samples.hpp"

namespace {

namespace fs = std::filesystem;

enum Category { EXPLOSION, WEAPON, LOOP, INTERFACE, CATEGORIES };
const char* const category_names[CATEGORIES] = {"explosions", "shots and impacts", "engines and loops",
                                                 "interface"};

const std::map<std::string, Category>& categories() {
    static const std::map<std::string, Category> table = [] {
        std::map<std::string, Category> m;
        for (const char* k : {"exp_player", "exp_rocket", "mine_exp", "disc_exp", "exp_sling"}) m[k] = EXPLOSION;
        for (const char* k : {"ckm", "plasma", "lasers", "rocket", "bolt", "goofire", "disc_shot", "discharger",
                              "sling", "exp_plasma", "exp_sling_small", "hit_lasers", "bolt_hit", "ric5", "bounce",
                              "disc_bounce", "mine_plant", "overheat", "discharger_over", "discharger_charge",
                              "load_rocket", "arm"})
            m[k] = WEAPON;
        for (int i = 0; i < 8; ++i)
            for (const char* k : {"engine", "exhaust", "boost"}) m[k + std::to_string(i)] = LOOP;
        for (const char* k : {"down", "rocket_fly", "disc_fly", "grind", "heal"}) m[k] = LOOP;
        for (const char* k : {"click", "click_back", "hover", "msg", "pickup", "spawn", "depleted", "hit_indicator",
                              "noammo"})
            m[k] = INTERFACE;
        return m;
    }();
    return table;
}

double db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9)); }

struct Levels {
    double peak;    // dBFS
    double rms;     // whole file, dBFS
    double rms100;  // loudest 100 ms (silence counts for shorter sounds), dBFS
};

Levels measure(const std::vector<float>& s) {
    const size_t window = 4410;
    double peak = 0, total = 0, run = 0, best = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(s[i])));
        total += s[i] * s[i];
        run += s[i] * s[i];
        if (i >= window) run -= s[i - window] * s[i - window];
        best = std::max(best, run);
    }
    return {db(peak), 10 * std::log10(std::max(total / s.size(), 1e-18)), 10 * std::log10(std::max(best / window, 1e-18))};
}

TEST(SoundLevels, PeaksStayBelowMinusThreeAndLoudnessFollowsTheCategories) {
    std::vector<std::pair<std::string, Levels>> rows[CATEGORIES];
    for (const CAsset& r : make_asset_table()) {
        if (r.type != SFX) continue;
        SCOPED_TRACE(r.file);
        const auto c = categories().find(r.name);
        ASSERT_NE(c, categories().end()) << "no loudness category for " << r.name;
        const std::vector<float> s = testkit::ogg_samples(fs::path(ZENTROVA_GAME_DIR) / r.file);
        ASSERT_GT(s.size(), 400u);
        const Levels l = measure(s);
        EXPECT_LE(l.peak, -3.0);
        rows[c->second].emplace_back(r.name, l);
    }

    double mean[CATEGORIES];
    std::printf("%-20s %8s %8s %8s   (dBFS, decoded)\n", "sound", "peak", "RMS", "RMS100");
    for (int c = 0; c < CATEGORIES; ++c) {
        ASSERT_FALSE(rows[c].empty());
        std::printf("-- %s\n", category_names[c]);
        double sum = 0;
        for (const auto& [name, l] : rows[c]) {
            std::printf("%-20s %8.2f %8.2f %8.2f\n", name.c_str(), l.peak, l.rms, l.rms100);
            sum += l.rms100;
        }
        mean[c] = sum / rows[c].size();
        std::printf("%-20s %8s %8s %8.2f\n", "mean", "", "", mean[c]);
    }
    // Each category clearly louder than the next.
    for (int c = 0; c + 1 < CATEGORIES; ++c)
        EXPECT_GE(mean[c] - mean[c + 1], 2.0) << category_names[c] << " against " << category_names[c + 1];
    // And every explosion louder than any other sound.
    double quietest_explosion = 0;
    for (const auto& row : rows[EXPLOSION]) quietest_explosion = std::min(quietest_explosion, row.second.rms100);
    for (int c = WEAPON; c < CATEGORIES; ++c)
        for (const auto& [name, l] : rows[c]) EXPECT_LT(l.rms100, quietest_explosion) << name;
}

// The heal loop plays on for as long as a ship docks: where its end joins its
// start there is neither a dip in loudness nor a jump in pitch.
TEST(SoundLevels, HealLoopJoinsWithoutDipOrPitchJump) {
    const std::vector<float> s = testkit::ogg_samples(fs::path(ZENTROVA_GAME_DIR) / "sfx/heal.ogg");
    ASSERT_GT(s.size(), 44100u);
    const size_t n = s.size();
    auto at = [&](long i) { return s[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))]; };
    auto rms = [&](long from, long len) {
        double sum = 0;
        for (long i = from; i < from + len; ++i) sum += at(i) * at(i);
        return std::sqrt(sum / len);
    };
    // Magnitude spectrum (60 Hz to 3 kHz in 10 Hz steps) of a Hann-windowed stretch.
    auto spectrum = [&](long from, long len) {
        std::vector<double> mags;
        for (double f = 60; f <= 3000; f += 10) {
            double re = 0, im = 0;
            for (long i = 0; i < len; ++i) {
                const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (len - 1));
                const double v = at(from + i) * hann, ph = 2 * M_PI * f * i / 44100;
                re += v * std::cos(ph);
                im -= v * std::sin(ph);
            }
            mags.push_back(std::hypot(re, im));
        }
        return mags;
    };
    const long w = 441, join = static_cast<long>(n);  // 10 ms
    // Loudness: the 20 ms across the join against 20 ms windows 30 ms either side.
    const double across = rms(join - w, 2 * w), before = rms(join - 5 * w, 2 * w), after = rms(join + 3 * w, 2 * w);
    EXPECT_GT(across, 0.7 * std::min(before, after));
    EXPECT_LT(across, 1.4 * std::max(before, after));
    // Pitch: the spectra of the last and the first 50 ms are alike.
    const std::vector<double> end = spectrum(join - 5 * w, 5 * w), start = spectrum(join, 5 * w);
    double dot = 0, e2 = 0, s2 = 0;
    for (size_t i = 0; i < end.size(); ++i) {
        dot += end[i] * start[i];
        e2 += end[i] * end[i];
        s2 += start[i] * start[i];
    }
    EXPECT_GT(dot / std::sqrt(e2 * s2), 0.9);
}

}  // namespace
