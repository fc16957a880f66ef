// The sound layer on real OpenAL devices: OpenAL Soft's null output (plays
// in real time, no sound card) and its loopback device (mixes only when the
// test asks, so the output can be measured). Fixture sounds are encoded here.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sound/sound.hpp"
#include "global.hpp"
#include "sound_fixture.hpp"
#include "testkit.hpp"

namespace {

// The fixtures of SetUp use this rate, so "beep" (0.1 s) has 4410 frames and "tone" (2 s) has
// 88200; checks on lengths and offsets build on these numbers.
constexpr int rate = 44100;

// Counts the lines of captured output.
int lines(const std::string& text) {
    // Only newlines count, so a test that expects 1 also demands that the message ends its line.
    int n = 0;
    for (char ch : text) n += ch == '\n';
    return n;
}

// Polls every 5 ms on the steady clock, which changes to the system time do not move. The check
// after the loop still accepts a condition that came true during the last sleep.
bool wait_for(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Every test writes its fixture sounds into a fresh directory and has its own manager.
class SoundTest : public testkit::TempDirTest {
protected:
    // The null output is chosen before any load can open a device, and the base SetUp comes before
    // the files are written because their names are relative. A failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        soundfix::use_null_output();
        TempDirTest::SetUp();
        ASSERT_TRUE(soundfix::write_ogg("beep.ogg", soundfix::sine(440, 0.1f, rate), 1, rate));
        ASSERT_TRUE(soundfix::write_ogg("tone.ogg", soundfix::sine(440, 2.0f, rate), 1, rate));
    }

    // Loads the fixtures; the first load opens the default device, the null output.
    void load_fixtures() {
        // Captured to show that loading good files prints nothing. Tests that capture output
        // themselves call this first, so that opening the device is not part of what they measure.
        testing::internal::CaptureStdout();
        mixer.load_sound("beep.ogg", "beep");
        mixer.load_sound("tone.ogg", "tone");
        ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    // Takes the route the game objects take: a source made with an empty key gets its sample and
    // loop setting afterwards. It returns stopped, so the caller decides when it claims a voice.
    AUDX_Source source(const std::string& key, bool loop) {
        AUDX_Source s = mixer.create_source("", 0, 0, 0);
        s.set_sample(key);
        s.set_loop(loop);
        return s;
    }

    // Waits until the looping source's playback has gone back to the start
    // of its sample `times` times (as the mixer plays it, however late a
    // loaded machine mixes), 30 s at most; false if it never did, or if its
    // voice ended first.
    bool loops_played(const AUDX_Source& s, int times) {
        // A wrap shows as a frame number below the one probed before: 4100 followed by 300 counts
        // one. If this thread sleeps through a whole pass, wraps are missed but none are invented,
        // so the result can be late but not early.
        int last = mixer.test_probe(s).frame, wraps = 0;
        bool ended = false;
        const bool done = wait_for(
            [&] {
                const AUDX_Manager::s_probe p = mixer.test_probe(s);
                // Ending the wait on a lost voice avoids sitting out the 30 s for a loop that can
                // no longer come round.
                ended = !p.voice || !s.is_playing();
                wraps += p.frame < last;
                last = p.frame;
                return ended || wraps >= times;
            },
            30.0);
        // The wait also succeeds when the voice ended, so that case has to be sorted out here.
        return done && !ended;
    }

    // GoogleTest builds a new fixture object for each test, so samples, voices and volume start
    // afresh. Sources local to a test body are destroyed before this member.
    AUDX_Manager mixer;
};

using SoundPlayback = SoundTest;

TEST_F(SoundPlayback, ShortSamplePlaysAndEndsAndItsVoiceReturns) {
    load_fixtures();
    AUDX_Source beep = source("beep", false);
    EXPECT_FALSE(beep.is_playing());
    beep.start();
    EXPECT_TRUE(beep.is_playing());
    EXPECT_EQ(mixer.test_voices_in_use(), 1);
    EXPECT_TRUE(wait_for([&] { return !beep.is_playing(); }, 30.0)) << "a 0.1 s sound never ended";
    // No manage_all_sources call comes in between, so the voice must already be back by the time
    // is_playing reports the end.
    EXPECT_EQ(mixer.test_voices_in_use(), 0);

    // A one-shot holds a voice until it ends; the per-step management returns it.
    mixer.play_sound("beep", 5, 5, 0, 1, 1, 1);
    // Nobody holds a handle to a one-shot, so both voices can only be watched through the count,
    // and the wait below has to run the management itself.
    mixer.play_global("beep", 1, 1);
    EXPECT_EQ(mixer.test_voices_in_use(), 2);
    EXPECT_TRUE(wait_for(
        [&] {
            mixer.manage_all_sources();
            return mixer.test_voices_in_use() == 0;
        },
        30.0));

    // An ended sound starts again from the beginning.
    beep.start();
    EXPECT_TRUE(beep.is_playing());
}

TEST_F(SoundPlayback, LoopPlaysUntilStopped) {
    load_fixtures();
    AUDX_Source loop = source("beep", true);
    loop.start();
    EXPECT_TRUE(loops_played(loop, 3)) << "the loop never started its sample again three times";
    // The management pass collects finished voices; a source that is still looping must come
    // through it untouched.
    mixer.manage_all_sources();
    EXPECT_TRUE(loop.is_playing());
    loop.stop();
    EXPECT_FALSE(loop.is_playing());
    EXPECT_EQ(mixer.test_voices_in_use(), 0);

    // Turning the loop off while it plays lets it run out.
    loop.start();
    // The change has to reach the voice already playing, not just the stored setting, or the wait
    // below would run into its limit.
    loop.set_loop(false);
    EXPECT_TRUE(wait_for([&] { return !loop.is_playing(); }, 30.0));
}

// Restarting on each call would hold the sound at its first few milliseconds. The tone lasts 88200
// frames, far longer than the steps normally take, so a smaller frame number points to a restart
// and not to the loop coming round.
TEST_F(SoundPlayback, SameSampleAndStartEveryStepDoesNotRestart) {
    load_fixtures();
    AUDX_Source fly = source("tone", true);
    fly.start();
    const int first = mixer.test_probe(fly).frame;
    int last = first;
    // Thirty steps at least, and on until a tenth of a second has played
    // (a loaded machine mixes late; a generous limit).
    for (int step = 0; step < 30 || (step < 3000 && last - first <= rate / 10); ++step) {  // what a rocket does every logic step
        fly.set_loudness(3.0f);
        fly.set_loop(true);
        fly.set_sample("tone");
        fly.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = mixer.test_probe(fly).frame;
        ASSERT_GE(now, last) << "playback went back at step " << step;
        last = now;
    }
    EXPECT_GT(last - first, rate / 10) << "playback offset did not grow";
    EXPECT_EQ(mixer.test_voices_in_use(), 1);
}

TEST_F(SoundPlayback, DifferentSampleStopsAndSettingsPersist) {
    load_fixtures();
    AUDX_Source engine = source("tone", true);
    engine.set_pitch(1.5f);
    engine.set_loudness(0.4f);
    engine.start();
    ASSERT_TRUE(engine.is_playing());
    // A different key stops the source and gives its voice back at once; it does not carry on with
    // the new sample until start is called.
    engine.set_sample("beep");
    EXPECT_EQ(engine.sample(), "beep");
    EXPECT_FALSE(engine.is_playing());
    EXPECT_EQ(mixer.test_voices_in_use(), 0);

    engine.start();
    // Probed on the voice claimed by the second start, so pitch and loudness must have been kept
    // in the source and applied again, not left behind on the old voice.
    const auto probe = mixer.test_probe(engine);
    ASSERT_TRUE(probe.voice);
    EXPECT_FLOAT_EQ(probe.pitch, 1.5f);
    EXPECT_FLOAT_EQ(probe.gain, 0.4f);
    // One wrap is enough and comes quickly: at pitch 1.5 the 0.1 s beep takes about 67 ms.
    EXPECT_TRUE(loops_played(engine, 1)) << "the loop setting was lost with the sample change";
    EXPECT_TRUE(engine.is_playing());
}

TEST_F(SoundPlayback, DestroyingAPlayingSourceFreesItsVoice) {
    load_fixtures();
    // Held by pointer so that the test can run the destructor at a chosen moment, while the mixer
    // lives on to be asked for its count.
    auto heal = std::make_unique<AUDX_Source>(source("tone", true));
    heal->start();
    ASSERT_EQ(mixer.test_voices_in_use(), 1);
    heal.reset();
    EXPECT_EQ(mixer.test_voices_in_use(), 0);
}

TEST_F(SoundPlayback, CopiesCarrySettingsButNeverAVoice) {
    load_fixtures();
    AUDX_Source a = source("tone", true);
    a.set_pitch(2.0f);
    a.start();

    // Copied while a is playing, the case where a shared voice would show: b must be silent, and
    // starting it must raise the count to 2.
    AUDX_Source b = a;  // copy construction
    EXPECT_EQ(b.sample(), "tone");
    EXPECT_FALSE(b.is_playing());
    b.start();
    EXPECT_EQ(mixer.test_voices_in_use(), 2);
    EXPECT_FLOAT_EQ(mixer.test_probe(b).pitch, 2.0f);
    // Stopping the original leaves the copy playing, so the two hold separate voices. The one
    // still counted belongs to b.
    a.stop();
    EXPECT_TRUE(b.is_playing());
    EXPECT_EQ(mixer.test_voices_in_use(), 1);

    // Assigning over a playing source stops what it played.
    AUDX_Source c = source("beep", true);
    c.start();
    ASSERT_EQ(mixer.test_voices_in_use(), 2);
    // The voices in use are those of b and c; a is stopped. Assigning gives back the voice of c
    // and takes over the sample of a, which leaves only b counted.
    c = a;
    EXPECT_FALSE(c.is_playing());
    EXPECT_EQ(c.sample(), "tone");
    EXPECT_EQ(mixer.test_voices_in_use(), 1);
    c = c;  // self-assignment keeps nothing from breaking
    EXPECT_EQ(c.sample(), "tone");
}

TEST_F(SoundPlayback, ThousandSourcesShareTheVoicePool) {
    load_fixtures();
    std::vector<AUDX_Source> sources;
    // Without the reserve, the growing vector would relocate sources that already play, and a
    // copied source has no voice, so earlier ones would fall silent.
    sources.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        sources.push_back(source("tone", true));
        sources.back().set_pos(float(i), 0, 0);
        sources.back().start();
    }
    // How many of the 1000 get a voice is bounded, not fixed: more than 16 and at most pool_size.
    // The number reached here is what the later checks compare with.
    int playing = 0;
    for (const auto& s : sources) playing += s.is_playing();
    EXPECT_GT(playing, 16);
    EXPECT_LE(playing, CSound::pool_size);
    EXPECT_EQ(mixer.test_voices_in_use(), playing);

    // Sources' voices are never taken: a one-shot on a full pool is dropped.
    mixer.play_sound("beep", 0, 0, 0, 1, 1, 1);
    EXPECT_EQ(mixer.test_voices_in_use(), playing);
    // Subtracting the sources that still play must give exactly zero; a source that lost its voice
    // to the one-shot would leave a remainder.
    for (const auto& s : sources) playing -= s.is_playing();
    EXPECT_EQ(playing, 0);

    sources.clear();
    EXPECT_EQ(mixer.test_voices_in_use(), 0);
}

TEST_F(SoundPlayback, OneShotsMakeRoomForSources) {
    load_fixtures();
    // Twice the pool size, so that requests keep coming after the pool is full. The 2 s tone keeps
    // early one-shots from ending while the later ones are added.
    for (int i = 0; i < 2 * CSound::pool_size; ++i) mixer.play_sound("tone", 0, 0, 0, 1, 1, 1);
    const int pool = mixer.test_voices_in_use();
    ASSERT_GT(pool, 16);
    // A source still gets a voice on a pool full of one-shots.
    AUDX_Source engine = source("tone", true);
    engine.start();
    EXPECT_TRUE(engine.is_playing());
    // The unchanged count shows that the source took over a voice from a one-shot and that the
    // pool did not grow.
    EXPECT_EQ(mixer.test_voices_in_use(), pool);
}

TEST_F(SoundPlayback, SettingsAreClampedToValidRanges) {
    load_fixtures();
    // NaN compares false with every number, so a plain range check would let it through. The
    // tables expect it to become the neutral value 1, while other bad values go to the nearest
    // limit.
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float value, expected;
    };
    const Case pitches[] = {{"negative", -1.0f, CSound::min_pitch}, {"zero", 0.0f, CSound::min_pitch},
                            {"NaN", nan, 1.0f},                      {"huge", 1e9f, CSound::max_pitch},
                            {"exhaust after boost", 6.5f, 6.5f},     {"disc", 0.5f, 0.5f}};
    for (const Case& c : pitches) {
        AUDX_Source s = source("tone", true);
        s.set_pitch(c.value);
        s.start();
        EXPECT_FLOAT_EQ(mixer.test_probe(s).pitch, c.expected) << "pitch " << c.what;
        // Moves the playing voice to a known pitch first, so the check after the next call cannot
        // pass merely because the value from before start is still in place.
        s.set_pitch(1.0f);
        s.set_pitch(c.value);  // while playing too
        EXPECT_FLOAT_EQ(mixer.test_probe(s).pitch, c.expected) << "pitch " << c.what;
    }
    const Case loudness[] = {{"negative", -2.0f, 0.0f},
                             {"zero", 0.0f, 0.0f},
                             {"NaN", nan, 1.0f},
                             {"huge", 50.0f, CSound::max_loudness},
                             {"rocket", 3.0f, 3.0f}};
    for (const Case& c : loudness) {
        AUDX_Source s = source("tone", true);
        s.set_loudness(c.value);
        s.start();
        EXPECT_FLOAT_EQ(mixer.test_probe(s).gain, c.expected) << "loudness " << c.what;
    }
    const Case volumes[] = {{"negative", -1.0f, 0.0f}, {"above 1", 3.0f, 1.0f},
                            {"NaN", nan, 1.0f},         {"half", 0.5f, 0.5f}};
    for (const Case& c : volumes) {
        // Volume belongs to the listener, not to a source, so this table needs no source and reads
        // the gain back from the listener.
        mixer.set_volume(c.value);
        EXPECT_FLOAT_EQ(mixer.test_listener_gain(), c.expected) << "volume " << c.what;
    }
    // Out-of-range one-shot factors and positions play without trouble.
    mixer.play_sound("beep", nan, 1e30f, -nan, -5, 0, -1);
    mixer.play_global("beep", 100, 1e9f);
    // Both sounds must have claimed a voice despite their arguments. No management pass runs in
    // between, so the count does not depend on whether the short beep has already ended.
    EXPECT_EQ(mixer.test_voices_in_use(), 2);
}

using SoundLoading = SoundTest;

TEST_F(SoundLoading, StereoLoadsAsMonoOfTheSameLength) {
    // Frames count samples per channel: the interleaved vector holds 22050 values, which make
    // 11025 stereo frames, and mixing down to mono must keep that number.
    const int frames = 11025;  // half a second at 22050
    ASSERT_TRUE(soundfix::write_ogg("stereo.ogg",
                                  soundfix::interleave({soundfix::sine(300, 0.5f, 22050),
                                                      soundfix::sine(500, 0.5f, 22050)}),
                                  2, 22050));
    testing::internal::CaptureStdout();
    mixer.load_sound("stereo.ogg", "st");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int got = 0, channels = 0, hz = 0;
    ASSERT_TRUE(mixer.test_sample_info("st", &got, &channels, &hz));
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(hz, 22050);
    EXPECT_EQ(got, frames);
}

// Binary mode keeps the bytes as they are, which joining Ogg files needs. A file that cannot be
// opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SoundLoading, ChainedLinksMustShareTheirSampleRate) {
    const std::vector<float> mono = soundfix::sine(300, 0.5f, 22050);
    const std::vector<float> stereo =
        soundfix::interleave({soundfix::sine(300, 0.25f, 22050), soundfix::sine(500, 0.25f, 22050)});
    // Each file gets its own serial, since the links of a chained Ogg stream are told apart by
    // serial number.
    ASSERT_TRUE(soundfix::write_ogg("mono.ogg", mono, 1, 22050, 1));
    ASSERT_TRUE(soundfix::write_ogg("stereo.ogg", stereo, 2, 22050, 2));
    ASSERT_TRUE(soundfix::write_ogg("fast.ogg", soundfix::sine(300, 0.25f, 44100), 1, 44100, 3));
    testkit::write_file("same.ogg", read_all("mono.ogg") + read_all("stereo.ogg"));
    testkit::write_file("mixed.ogg", read_all("mono.ogg") + read_all("fast.ogg"));

    // One rate: the parts play one after the other, whatever their channels.
    testing::internal::CaptureStdout();
    mixer.load_sound("same.ogg", "same");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int frames = 0, channels = 0, hz = 0;
    ASSERT_TRUE(mixer.test_sample_info("same", &frames, &channels, &hz));
    EXPECT_EQ(hz, 22050);
    // The stereo vector holds two values per frame: 11025 mono frames plus 11024 / 2 = 5512 stereo
    // frames give 16537.
    EXPECT_EQ(frames, static_cast<int>(mono.size() + stereo.size() / 2));

    // A second part at twice the rate would play at half speed: refused.
    testing::internal::CaptureStdout();
    mixer.load_sound("mixed.ogg", "mixed");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines(out), 1) << out;
    EXPECT_NE(out.find("mixed.ogg"), std::string::npos) << out;
    EXPECT_NE(out.find("sample rate"), std::string::npos) << out;
    // Refusal covers the whole file: the first link alone would be playable, but nothing may be
    // registered under the key.
    EXPECT_FALSE(mixer.test_sample_info("mixed", &frames, &channels, &hz));
}

TEST_F(SoundLoading, ABadFilePrintsOneLineAndRegistersNothing) {
    load_fixtures();
    testkit::write_file("text.ogg", "this is not a sound\n");
    testkit::write_file("empty.ogg", "");
    {
        std::FILE* in = std::fopen("tone.ogg", "rb");
        ASSERT_NE(in, nullptr);
        char head[200];
        const size_t n = std::fread(head, 1, sizeof head, in);
        std::fclose(in);
        testkit::write_file("cut.ogg", std::string(head, n));  // headers cut short
    }
    // The "." is a directory, a path that exists but cannot be read as a sound. The files share
    // one key, so the check after each load would also notice a sample left by an earlier one.
    for (const char* file : {"missing.ogg", "text.ogg", "empty.ogg", "cut.ogg", "."}) {
        testing::internal::CaptureStdout();
        mixer.load_sound(file, "bad");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines(out), 1) << file << ": " << out;
        EXPECT_NE(out.find(file), std::string::npos) << out;
        int frames, channels, hz;
        EXPECT_FALSE(mixer.test_sample_info("bad", &frames, &channels, &hz)) << file;
    }

    // The same key again replaces the sample; a failed reload keeps the old one.
    int before = 0, after = 0, channels, hz;
    ASSERT_TRUE(mixer.test_sample_info("beep", &before, &channels, &hz));
    AUDX_Source playing = source("beep", true);
    // A looping source does not end by itself, so finding it stopped after the reload shows that
    // replacing the sample stopped it.
    playing.start();
    mixer.load_sound("tone.ogg", "beep");
    ASSERT_TRUE(mixer.test_sample_info("beep", &after, &channels, &hz));
    // The lengths tell the two samples apart: 4410 frames before the reload, 88200 after it. The
    // failed reload at the end must leave 88200.
    EXPECT_EQ(before, rate / 10);
    EXPECT_EQ(after, 2 * rate);
    EXPECT_FALSE(playing.is_playing()) << "a voice kept playing the replaced sample";
    playing.start();
    EXPECT_TRUE(playing.is_playing());
    testing::internal::CaptureStdout();
    mixer.load_sound("missing.ogg", "beep");
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()), 1);
    EXPECT_TRUE(mixer.test_sample_info("beep", &after, &channels, &hz));
    EXPECT_EQ(after, 2 * rate);
}

TEST_F(SoundLoading, UnknownAndEmptyKeysAreQuietNoOps) {
    load_fixtures();
    // Capturing starts after the fixtures are loaded, so the empty output covers just these calls.
    // A key without a sample is no error worth a line, since it could repeat at every step.
    testing::internal::CaptureStdout();
    mixer.play_sound("", 0, 0, 0, 1, 1, 1);
    mixer.play_sound("never_loaded", 0, 0, 0, 1, 1, 1);
    mixer.play_global("", 1, 1);
    mixer.play_global("never_loaded", 0.5f, 1);
    AUDX_Source none = mixer.create_source("", 0, 0, 0);
    none.start();
    AUDX_Source unknown = source("never_loaded", true);
    unknown.start();
    EXPECT_FALSE(none.is_playing());
    EXPECT_FALSE(unknown.is_playing());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mixer.test_voices_in_use(), 0);
}

using SoundDevice = SoundTest;

TEST_F(SoundDevice, NothingButRealUseOpensTheDevice) {
    // Everything the program does before its sounds are loaded.
    AUDX_Source early = mixer.create_source("", 0, 0, 0);
    early.set_sample("engine3");
    early.set_loop(true);
    early.set_pos(1, 2, 0);
    early.stop();
    EXPECT_FALSE(early.is_playing());
    mixer.set_volume(0.7f);
    mixer.listener_pos(0, 0, -10);
    mixer.listener_vel(0, 0, 0);
    mixer.listener_facing(0, 0, -1, 0, 1, 0);
    mixer.manage_all_sources();
    // Nothing is open yet, so a device that does not exist can still be chosen.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mixer.test_open_device("no such device"), -1);
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()), 1);
}

TEST_F(SoundDevice, WithoutADeviceEverythingIsSilentAndQuiet) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(mixer.test_open_device("no such device"), -1);
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines(first), 1) << first;

    // A second capture separates the one line about the failed open from what follows: later calls
    // must neither report it again nor fall back to another device.
    testing::internal::CaptureStdout();
    mixer.set_volume(0.5f);
    mixer.load_sound("beep.ogg", "beep");
    // With a device, a missing file prints a line; here even that stays quiet, because no sound
    // could be played anyway.
    mixer.load_sound("missing.ogg", "missing");
    mixer.play_sound("beep", 1, 2, 0, 1, 1, 1);
    mixer.play_global("beep", 1, 1);
    AUDX_Source s = mixer.create_source("beep", 0, 0, 0);
    s.set_loop(true);
    s.set_offset(0.5f);
    s.set_pitch(2);
    s.set_loudness(3);
    s.start();
    EXPECT_FALSE(s.is_playing());
    AUDX_Source copy = s;
    copy.start();
    copy.set_sample("tone");
    s.set_pos(1, 1, 0);
    s.set_vel(1, 1, 0);
    s.stop();
    mixer.listener_pos(0, 0, -10);
    mixer.listener_vel(0, 0, 0);
    mixer.listener_facing(0, 0, -1, 0, 1, 0);
    mixer.manage_all_sources();
    EXPECT_FALSE(copy.is_playing());
    EXPECT_EQ(mixer.test_voices_in_use(), 0);
    int frames, channels, hz;
    // The file itself is good, so this shows that nothing is registered without a device.
    EXPECT_FALSE(mixer.test_sample_info("beep", &frames, &channels, &hz));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundDevice, SourcesOutlivingTheManagerDoNothing) {
    // A manager of its own, since the fixture's mixer lives until the test is over and could not
    // be destroyed before the sources.
    auto manager = std::make_unique<AUDX_Manager>();
    testing::internal::CaptureStdout();
    manager->load_sound("tone.ogg", "tone");
    ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
    AUDX_Source weapon = manager->create_source("", 0, 0, 0);
    weapon.set_sample("tone");
    weapon.set_loop(true);
    weapon.start();
    ASSERT_TRUE(weapon.is_playing());
    // Being a copy, it holds no voice. So one source that was playing and one that was idle both
    // outlive the manager.
    AUDX_Source idle = weapon;

    manager.reset();  // the program's end: the manager goes before static weapons
    EXPECT_FALSE(weapon.is_playing());
    // From here on each call must notice that the manager is gone and return without touching it;
    // both destructors at the end of the test depend on the same.
    weapon.start();
    weapon.set_pos(1, 1, 1);
    weapon.set_pitch(2);
    weapon.stop();
    idle.start();
    EXPECT_FALSE(idle.is_playing());
}  // both sources are destroyed after the manager

TEST_F(SoundDevice, TwoThreadsUseTheLayerAtOnce) {
    load_fixtures();
    // Holds the second thread back until the ships are built, so that the two busy loops overlap
    // instead of running one after the other.
    std::atomic<bool> go{false};
    // The network thread builds ships with their sources and plays chat notices.
    std::thread net([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 300; ++i) {
            AUDX_Source engine = mixer.create_source("", 0, 0, 0);
            engine.set_sample("tone");
            engine.set_loop(true);
            engine.start();
            mixer.play_global("beep", 0.5f, 1.0f);
            engine.stop();
        }
    });
    std::vector<AUDX_Source> ships;
    // None of these sources has started yet, so the copies made while the vector grows lose no
    // voice.
    for (int i = 0; i < 16; ++i) ships.push_back(source("tone", true));
    go = true;
    for (int step = 0; step < 300; ++step) {
        for (auto& s : ships) {
            // Only the first start claims a voice; the later ones find the source playing. Pitch
            // meanwhile climbs from 1.0 to about 2.0, so the voice is changed while the other
            // thread claims and returns its own.
            s.start();
            s.set_pos(float(step), 0, 0);
            s.set_pitch(1.0f + step / 300.0f);
        }
        mixer.play_sound("beep", 0, 0, 0, 1, 1, 1);
        mixer.listener_pos(float(step), 0, -10);
        mixer.manage_all_sources();
    }
    // Joined before the checks, so the counts below are read with no other thread changing them.
    net.join();
    // The ships loop and their voices may not be taken, so they must still play however many
    // one-shots and engines competed for the pool.
    for (const auto& s : ships) EXPECT_TRUE(s.is_playing());
    // Returns the ships' voices at once. What remains are one-shots of both threads, which need
    // management passes until they have run out.
    ships.clear();
    EXPECT_TRUE(wait_for(
        [&] {
            mixer.manage_all_sources();
            return mixer.test_voices_in_use() == 0;
        },
        30.0));
}

// The program's own manager: built before main, usable by static objects.
AUDX_Source made_before_main = global::mixer.create_source("", 0, 0, 0);

TEST_F(SoundDevice, TheProgramsMixerServesStaticSources) {
    // Works on a copy so that the static source keeps its empty sample for the rest of the
    // process, while the copy still reaches the manager it came from.
    AUDX_Source copy = made_before_main;
    copy.set_sample("beep");
    copy.set_loop(true);
    testing::internal::CaptureStdout();
    // This manager is separate from the fixture's mixer and has loaded nothing in this test, so it
    // needs its own load before the copy can play.
    global::mixer.load_sound("beep.ogg", "beep");
    ASSERT_EQ(testing::internal::GetCapturedStdout(), "");
    copy.start();
    EXPECT_TRUE(copy.is_playing());
    copy.stop();
}

}  // namespace
