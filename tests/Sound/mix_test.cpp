// What the listener hears: the layer on OpenAL Soft's loopback device, whose
// stereo output is mixed on demand and measured here (loudness per channel,
// frequency by zero crossings). The listener is set as the game's logic step
// sets it: 10 units above the plane, looking down, world +y up on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Entities/assets.hpp"
#include "Sound/sound.hpp"
#include "sound_fixture.hpp"
#include "testkit.hpp"

namespace {

constexpr int rate = 44100;
constexpr float tone_hz = 441.0f;  // a whole number of cycles per 100 ms at 44100

struct Heard {
    double left = 0, right = 0;  // RMS per channel
    double hz = 0;               // from zero crossings of the channel sum
};

class SoundMix : public testkit::TempDirTest {
protected:
    void SetUp() override {
        soundfix::use_null_output();  // the loopback device needs none, but other tests may
        TempDirTest::SetUp();
        ASSERT_EQ(mixer.test_open_loopback(rate), 0);
        ASSERT_TRUE(soundfix::write_ogg("tone.ogg", soundfix::sine(tone_hz, 3.0f, rate, 0.1f), 1, rate));
        ASSERT_TRUE(soundfix::write_ogg("beep.ogg", soundfix::sine(tone_hz, 0.1f, rate, 0.1f), 1, rate));
        testing::internal::CaptureStdout();
        mixer.load_sound("tone.ogg", "tone");
        mixer.load_sound("beep.ogg", "beep");
        ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
        place_listener(0, 0, 0);
    }

    // As the logic step does it, with the level's tilt in degrees.
    void place_listener(float x, float y, float tilt) {
        const float a = tilt / 360.0f * 6.2831f;
        mixer.listener_pos(x, y, -10);
        mixer.listener_vel(0, 0, 0);
        mixer.listener_facing(0, 0, -1, -std::sin(a), std::cos(a), 0);
        mixer.manage_all_sources();
    }

    // Lets gain and pan changes settle, then measures `frames` of output.
    Heard listen(int frames = 8820) {
        std::vector<int16_t> settle(2 * 2048);
        mixer.test_render(settle.data(), 2048);
        std::vector<int16_t> out(2 * frames);
        mixer.test_render(out.data(), frames);
        Heard h;
        int crossings = 0;
        int prev = 0;
        for (int i = 0; i < frames; ++i) {
            const double l = out[2 * i], r = out[2 * i + 1];
            h.left += l * l;
            h.right += r * r;
            const int sum = out[2 * i] + out[2 * i + 1];
            if (sum != 0) {
                if (prev != 0 && (sum > 0) != (prev > 0)) ++crossings;
                prev = sum;
            }
        }
        h.left = std::sqrt(h.left / frames);
        h.right = std::sqrt(h.right / frames);
        h.hz = crossings / 2.0 / (double(frames) / rate);
        return h;
    }

    Heard hear_at(float x, float y) {
        AUDX_Source s = mixer.create_source("tone", x, y, 0);
        s.set_loop(true);
        s.start();
        return listen();
    }

    AUDX_Manager mixer;
};

TEST_F(SoundMix, PanningFollowsTheScreen) {
    struct Case {
        const char* what;
        float listener_x, listener_y, tilt;
        float x, y;
        int side;  // -1 left louder, 0 even, 1 right louder
    } cases[] = {
        {"right of the ship", 0, 0, 0, 20, 0, 1},
        {"left of the ship", 0, 0, 0, -20, 0, -1},
        {"ahead of the ship", 0, 0, 0, 0, 20, 0},
        {"under the ship", 0, 0, 0, 0, 0, 0},
        {"right of a ship elsewhere", 500, -300, 0, 520, -300, 1},
        {"left of a ship elsewhere", 500, -300, 0, 480, -290, -1},
        // Tilted a quarter turn: world +y shows to the right of the screen.
        {"tilted, world +y", 0, 0, 90, 0, 20, 1},
        {"tilted, world -y", 0, 0, 90, 0, -20, -1},
    };
    for (const Case& c : cases) {
        place_listener(c.listener_x, c.listener_y, c.tilt);
        const Heard h = hear_at(c.x, c.y);
        ASSERT_GT(h.left + h.right, 100) << c.what << ": silent";
        const double ratio = h.right / h.left;
        if (c.side > 0) {
            EXPECT_GT(ratio, 1.5) << c.what;
        } else if (c.side < 0) {
            EXPECT_LT(ratio, 1 / 1.5) << c.what;
        } else {
            EXPECT_NEAR(ratio, 1.0, 0.05) << c.what;
        }
    }
}

TEST_F(SoundMix, PlayingSoundsFollowTheirSourceAndTheListener) {
    AUDX_Source ship = mixer.create_source("tone", 20, 0, 0);
    ship.set_loop(true);
    ship.start();
    Heard h = listen();
    EXPECT_GT(h.right / h.left, 1.5);
    place_listener(40, 0, 0);  // the listener flies past the sound
    h = listen();
    EXPECT_LT(h.right / h.left, 1 / 1.5);
    ship.set_pos(60, 0, 0);  // and the sound overtakes it
    h = listen();
    EXPECT_GT(h.right / h.left, 1.5);
    place_listener(40, 0, 180);  // the level turned upside down
    h = listen();
    EXPECT_LT(h.right / h.left, 1 / 1.5);
}

TEST_F(SoundMix, ASoundAScreenAwayIsClearlyQuieter) {
    const Heard near = hear_at(0, 0);
    const Heard close = hear_at(0, 10);  // within full loudness
    const Heard screen = hear_at(0, 73);
    const Heard far = hear_at(0, 300);
    const double n = near.left + near.right;
    EXPECT_NEAR((close.left + close.right) / n, 1.0, 0.15);
    EXPECT_LT((screen.left + screen.right) / n, 0.3);
    EXPECT_GT((screen.left + screen.right) / n, 0.1);  // still heard
    EXPECT_LT((far.left + far.right) / n, 0.07);
}

TEST_F(SoundMix, GlobalSoundsIgnoreTheListener) {
    place_listener(1000, 1000, 0);
    mixer.play_global("tone", 1, 1);
    const Heard here = listen();
    place_listener(-700, 40, 90);
    const Heard there = listen();
    EXPECT_NEAR(here.right / here.left, 1.0, 0.05);
    EXPECT_NEAR(there.left, here.left, 0.05 * here.left);
    EXPECT_NEAR(there.right, here.right, 0.05 * here.right);
    std::vector<int16_t> rest(2 * 3 * rate);
    mixer.test_render(rest.data(), 3 * rate);  // the one-shot ends
    // As loud as a placed sound right under the listener.
    const Heard under = hear_at(-700, 40);
    EXPECT_NEAR(under.left, here.left, 0.1 * here.left);
}

TEST_F(SoundMix, PitchScalesTheFrequency) {
    AUDX_Source engine = mixer.create_source("tone", 0, 0, 0);
    engine.set_loop(true);
    engine.start();
    EXPECT_NEAR(listen().hz, tone_hz, tone_hz * 0.03);
    for (float pitch : {2.0f, 1.5f, 0.5f}) {  // changed while it plays
        engine.set_pitch(pitch);
        EXPECT_NEAR(listen().hz, tone_hz * pitch, tone_hz * pitch * 0.03) << "pitch " << pitch;
    }
    engine.stop();
    // A one-shot's second factor is its pitch.
    mixer.play_sound("tone", 0, 0, 0, 1, 0.667f, 1);
    EXPECT_NEAR(listen().hz, tone_hz * 0.667, tone_hz * 0.667 * 0.03);
}

TEST_F(SoundMix, LoudnessAndVolumeScaleTheLevel) {
    AUDX_Source rocket = mixer.create_source("tone", 0, 0, 0);
    rocket.set_loop(true);
    rocket.start();
    const double one = listen().left;
    ASSERT_GT(one, 100);
    rocket.set_loudness(3.0f);
    EXPECT_NEAR(listen().left, 3 * one, 0.1 * 3 * one);
    rocket.set_loudness(0.4f);
    EXPECT_NEAR(listen().left, 0.4 * one, 0.1 * 0.4 * one);
    rocket.set_loudness(1.0f);
    mixer.set_volume(0.5f);
    EXPECT_NEAR(listen().left, 0.5 * one, 0.1 * 0.5 * one);
    mixer.set_volume(0.0f);
    EXPECT_LT(listen().left, 1.0);
    mixer.set_volume(1.0f);
    // The first one-shot factor is loudness too.
    rocket.stop();
    mixer.play_sound("tone", 0, 0, 0, 2.0f, 1, 1);
    EXPECT_NEAR(listen().left, 2 * one, 0.1 * 2 * one);
}

TEST_F(SoundMix, OffsetSetsTheStartPointAndEndsComeOnTime) {
    AUDX_Source heal = mixer.create_source("tone", 0, 0, 0);
    heal.set_offset(0.5f);
    heal.start();
    EXPECT_NEAR(mixer.test_probe(heal).frame, 3 * rate / 2, 64);
    std::vector<int16_t> out(2 * rate);
    mixer.test_render(out.data(), rate);  // one second
    EXPECT_NEAR(mixer.test_probe(heal).frame, 5 * rate / 2, 64);
    mixer.test_render(out.data(), rate);  // the 3 s sample has ended
    EXPECT_FALSE(heal.is_playing());
    // The offset stays for the next start.
    heal.start();
    EXPECT_NEAR(mixer.test_probe(heal).frame, 3 * rate / 2, 64);
    heal.stop();

    AUDX_Source beep = mixer.create_source("beep", 0, 0, 0);
    beep.start();
    mixer.test_render(out.data(), rate / 20);
    EXPECT_TRUE(beep.is_playing());
    mixer.test_render(out.data(), rate / 10);
    EXPECT_FALSE(beep.is_playing());
}

// The game's own sounds as the build generates them, loaded by the asset table.
TEST_F(SoundMix, TheGameSoundsLoadAndPlay) {
    const std::string game_dir = std::string(ZENTROVA_GAME_DIR) + "/";
    int count = 0;
    for (const CAsset& row : make_asset_table()) {
        if (row.type != SFX) continue;
        ++count;
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStdout();
        mixer.load_sound(game_dir + row.file, row.name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        int frames = 0, channels = 0, hz = 0;
        ASSERT_TRUE(mixer.test_sample_info(row.name, &frames, &channels, &hz));
        EXPECT_EQ(channels, 1);

        // As a looping source it outlasts its length; as a one-shot it is heard and ends.
        AUDX_Source source = mixer.create_source("", 0, 0, 0);
        source.set_sample(row.name);
        source.set_loop(true);
        source.start();
        const int length = int(int64_t(frames) * rate / hz);
        std::vector<int16_t> out(2 * (length + rate / 10));
        mixer.test_render(out.data(), length + rate / 10);
        EXPECT_TRUE(source.is_playing());
        source.stop();
        mixer.play_sound(row.name, 3, 4, 0, 1, 1, 1);
        mixer.test_render(out.data(), length + rate / 10);
        int peak = 0;
        for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 1000);
        mixer.manage_all_sources();
        EXPECT_EQ(mixer.test_voices_in_use(), 0);
    }
    // Every sound row was played.
    const auto rows = make_asset_table();
    EXPECT_EQ(count, std::count_if(rows.begin(), rows.end(), [](const CAsset& r) { return r.type == SFX; }));
}

}  // namespace

// A crowded fight: however many loud sounds play at once, the sum stays below
// full scale, while one loud sound alone plays at its own level.
class SoundCrowd : public SoundMix {
protected:
    void SetUp() override {
        SoundMix::SetUp();
        // A bright buzz peaking at 0.9: harmonics of 110 Hz all in phase.
        std::vector<float> buzz(rate);
        for (int i = 0; i < rate; ++i)
            for (int h = 1; h <= 12; ++h) buzz[i] += std::sin(6.2831853f * 110 * h * i / rate) / h;
        float peak = 0;
        for (float v : buzz) peak = std::max(peak, std::fabs(v));
        for (float& v : buzz) v *= 0.9f / peak;
        ASSERT_TRUE(soundfix::write_ogg("buzz.ogg", buzz, 1, rate));
        mixer.load_sound("buzz.ogg", "buzz");
    }

    // The highest absolute sample of `frames` of output.
    int peak_of(int frames) {
        std::vector<int16_t> out(2 * frames);
        mixer.test_render(out.data(), frames);
        int peak = 0;
        for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
        return peak;
    }
};

TEST_F(SoundCrowd, ThirtyTwoLoudSoundsStayBelowFullScale) {
    // All at once, in phase, on the listener: the worst a sum can do.
    for (int i = 0; i < 32; ++i) mixer.play_sound("buzz", 0, 0, 0, 1, 1, 1);
    int peak = peak_of(rate / 2);
    std::printf("32 in phase: peak %.2f dBFS\n", 20 * std::log10(peak / 32768.0));
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 8000);  // turned down, not silenced
    mixer.test_render(std::vector<int16_t>(2 * rate).data(), rate);
    mixer.manage_all_sources();
    ASSERT_EQ(mixer.test_voices_in_use(), 0);

    // As a fight has them: loud loops around the listener and one-shots
    // arriving a few milliseconds apart, at several pitches.
    std::vector<AUDX_Source> loops;
    for (int i = 0; i < 16; ++i) {
        loops.push_back(mixer.create_source("buzz", float(i % 4) * 4 - 6, float(i / 4) * 4 - 6, 0));
        loops.back().set_loop(true);
        loops.back().set_pitch(0.8f + 0.05f * i);
        loops.back().set_loudness(i % 2 ? 4.0f : 2.0f);
        loops.back().start();
    }
    peak = 0;
    for (int i = 0; i < 16; ++i) {
        mixer.play_sound("buzz", float(i) - 8, 3, 0, 2, 0.9f + 0.02f * i, 1);
        peak = std::max(peak, peak_of(200));
        mixer.manage_all_sources();
    }
    peak = std::max(peak, peak_of(rate));
    std::printf("16 loops and 16 one-shots: peak %.2f dBFS\n", 20 * std::log10(peak / 32768.0));
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 8000);

    // Once the crowd is gone the headroom recovers, 25 dB within a second
    // of logic steps, and a single sound plays at its full level again.
    const float ducked = mixer.test_headroom();
    ASSERT_LT(ducked, 0.1f);
    ASSERT_GT(ducked, 0.01f);
    loops.clear();
    mixer.test_render(std::vector<int16_t>(2 * rate).data(), rate);
    for (int step = 0; step < 20; ++step) mixer.manage_all_sources();
    EXPECT_NEAR(mixer.test_headroom(), ducked * std::pow(10.0f, 5.0f / 20), ducked * 0.05f);  // 5 dB in 20 steps
    for (int step = 0; step < 200; ++step) mixer.manage_all_sources();
    ASSERT_EQ(mixer.test_headroom(), 1.0f);
    mixer.play_sound("beep", 0, 0, 0, 1, 1, 1);
    const int tone = peak_of(rate / 20);
    mixer.test_render(std::vector<int16_t>(2 * rate).data(), rate);
    mixer.manage_all_sources();
    mixer.play_sound("buzz", 0, 0, 0, 1, 1, 1);
    EXPECT_NEAR(peak_of(rate / 2), tone * 9.0, tone * 9.0 * 0.1);
}

// In the menus no logic step runs: sounds that have ended there are not
// counted against the next one.
TEST_F(SoundCrowd, OneSoundAfterAnotherWithoutLogicStepsKeepsTheFullLevel) {
    for (int i = 0; i < 20; ++i) {
        mixer.play_global("beep", 1, 1);
        mixer.test_render(std::vector<int16_t>(2 * rate / 8).data(), rate / 8);  // it ends
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_EQ(mixer.test_headroom(), 1.0f);
}

TEST_F(SoundCrowd, OneLoudSoundAloneKeepsItsLevel) {
    // The quiet tone (peak 0.1) is never turned down: it gives the scale.
    mixer.play_sound("beep", 0, 0, 0, 1, 1, 1);
    const int tone = peak_of(rate / 20);
    ASSERT_GT(tone, 1000);
    mixer.test_render(std::vector<int16_t>(2 * rate).data(), rate);
    mixer.manage_all_sources();
    mixer.play_sound("buzz", 0, 0, 0, 1, 1, 1);
    const int buzz = peak_of(rate / 2);
    EXPECT_NEAR(buzz, tone * 9.0, tone * 9.0 * 0.1);
}
