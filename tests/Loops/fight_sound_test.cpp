// A fight of fifteen ships heard through the sound layer's loopback device
// at the usual volume: the game's own sounds, mixed as the logic step plays
// them, never reach full scale. With ZENTROVA_FIGHT_WAV set, the recording
// is written there as a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Entities/assets.hpp"
#include "Entities/player.hpp"
#include "global.hpp"
#include "match_runner.hpp"

namespace {

// Runs a seeded match and, after each logic step, renders the stretch of sound that step covers
// into one long stereo buffer. The mixer is opened and loaded before the match starts, so the
// sounds are there when a step plays them. The buffer then gives the peak and the RMS level, and
// can be saved as a file.
constexpr int rate = 44100;

bool write_wav(const char* path, const std::vector<int16_t>& stereo) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = static_cast<uint32_t>(stereo.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    const bool ok = std::fwrite(stereo.data(), 2, stereo.size(), f) == stereo.size();
    // Closing comes first so that it happens even after a short write; it also reports a failed
    // flush.
    return std::fclose(f) == 0 && ok;
}

TEST(FightSound, FifteenShipsAtVolumeSevenStayBelowFullScale) {
    if (global::mixer.test_open_loopback(rate) != 0) GTEST_SKIP() << "the sound device was opened before";
    for (const CAsset& row : make_asset_table())
        if (row.type == SFX) global::mixer.load_sound(matchkit::game_dir() + "/" + row.file, row.name);
    global::mixer.set_volume(0.7f);

    matchkit::Config c;
    c.level = "arena";
    c.ships = 15;
    c.local_bots = true;
    c.seed = 3;
    c.frag_limit = 100000;
    matchkit::MatchRunner m(c);
    ASSERT_EQ(m.start(), 0);
    const matchkit::Script fly = matchkit::wander(true, true);
    m.set_script([&](CPlayer& ship, int slot, int step) {
        if (!global::players[slot].local_bot) fly(ship, slot, step);
    });
    m.spawn_all();

    const int steps = 2000;  // 20 s
    std::vector<int16_t> out(static_cast<size_t>(steps) * rate / 100 * 2);
    int peak = 0;
    for (int step = 0; step < steps; ++step) {
        m.step();
        // Two samples per frame: step 3 starts at 3 * 44100 / 100 * 2 = 2646.
        int16_t* block = out.data() + static_cast<size_t>(step) * rate / 100 * 2;
        global::mixer.test_render(block, rate / 100);
        for (int i = 0; i < rate / 100 * 2; ++i) peak = std::max(peak, std::abs(int(block[i])));
    }
    double sum = 0;
    for (int16_t v : out) sum += double(v) * v;
    // The mean square is a power, hence 10 rather than 20 times the logarithm.
    const double rms_db = 10 * std::log10(sum / out.size() / (32768.0 * 32768.0));
    std::printf("fight of %d s: peak %.2f dBFS, RMS %.1f dBFS\n", steps / 100, 20 * std::log10(peak / 32768.0),
                rms_db);
    if (const char* path = std::getenv("ZENTROVA_FIGHT_WAV")) {
        EXPECT_TRUE(write_wav(path, out));
    }
    // A sample clipped at either end, 32767 or -32768, fails this.
    EXPECT_LT(peak, 32767);
    EXPECT_GT(rms_db, -40.0);  // a fight is heard
}

}  // namespace
