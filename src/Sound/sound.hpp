#pragma once
// The game's sound layer: named OGG samples played as positional one-shots,
// global (unplaced) sounds and long-lived sources owned by ships, weapons,
// projectiles and pickups. Built on OpenAL for playback and libvorbisfile
// for decoding.
//
// - The manager opens nothing when it is constructed (it lives in static
//   storage); the audio device is opened on first real use (loading,
//   playing or starting a sound). Without a device it prints one line and
//   the whole process runs silently: every call still returns normally.
// - Sources are values: copying one copies its settings, never its playing
//   voice. A voice is one of a fixed pool of OpenAL sources, taken when a
//   sound starts and given back when it stops, ends or its source dies.
// - The manager's operations are safe from any thread, and so are those of
//   different sources at once; the layer takes its own lock and calls
//   nothing of the game while holding it. One source is an object like any
//   other: two threads that share one must take turns (its settings and its
//   hold on a voice are its own, not guarded by the layer's lock).
// - Positions are world units, velocities world units per logic step. A
//   sound's direction follows its place on the listener's screen; its
//   loudness falls with distance. Velocities are kept but change nothing
//   that is heard (no Doppler effect: the game bends pitch itself).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace CSound {

struct Core;

// What a voice is started with: a source's settings, or a one-shot's.
struct Voicing {
    std::string key;
    bool loop = false;
    float pitch = 1.0f;     // playback speed factor
    float loudness = 1.0f;  // gain factor
    float offset = 0.0f;    // start point, fraction 0 to 1 of the sample
    float range = 1.0f;     // how far the sound carries, factor of the usual
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float vel[3] = {0.0f, 0.0f, 0.0f};
    bool global = false;  // unplaced: no attenuation, centred
};

// A setting that changed while a voice plays it.
enum class Field { loop, pitch, loudness, position };

// Valid ranges of the settings; values outside are clamped, NaN becomes neutral.
inline constexpr float min_pitch = 0.1f;
inline constexpr float max_pitch = 10.0f;
inline constexpr float max_loudness = 4.0f;
inline constexpr float min_range = 0.1f;
inline constexpr float max_range = 10.0f;
// Voices the pool holds (fewer when the device gives fewer).
inline constexpr int pool_size = 128;

}  // namespace CSound

class AUDX_Manager;

// One sound with its own settings. Owned as a member by whatever makes the
// sound; destroying it stops what it plays.
class AUDX_Source {
public:
    AUDX_Source() = default;
    AUDX_Source(const AUDX_Source& other);
    AUDX_Source& operator=(const AUDX_Source& other);
    ~AUDX_Source();

    // A different key stops playback; the same key changes nothing.
    void set_sample(std::string key);
    std::string sample() const { return settings.key; }
    void set_loop(bool loop);
    // Starts from the offset; does nothing while already playing, or when the
    // sample is unknown or no voice is free.
    void start();
    void stop();
    // True from start until stop or, when not looping, the sample's end.
    bool is_playing() const;
    void set_pitch(float pitch);
    void set_loudness(float loudness);
    // Start point as a fraction 0 to 1 of the sample; used by the next start.
    void set_offset(float offset);
    void set_pos(float x, float y, float z);
    void set_vel(float x, float y, float z);

private:
    friend class AUDX_Manager;
    // Applies a changed setting to the voice, if this source has one.
    void update_voice(CSound::Field field) const;
    void release_voice() const;

    CSound::Voicing settings;
    std::weak_ptr<CSound::Core> core;  // the manager that made this source
    mutable int voice = -1;
    mutable uint64_t token = 0;  // proves the voice is still ours
};

class AUDX_Manager {
public:
    constexpr AUDX_Manager() = default;
    AUDX_Manager(const AUDX_Manager&) = delete;
    AUDX_Manager& operator=(const AUDX_Manager&) = delete;
    // Releases every voice, sample and the device; sources that outlive the
    // manager do nothing afterwards.
    ~AUDX_Manager();

    // Master volume 0 to 1.
    void set_volume(float volume);
    // Decodes an OGG file to mono and registers it under key, replacing an
    // earlier sample of that key. A failure prints one line and registers nothing.
    void load_sound(std::string file, std::string key);
    AUDX_Source create_source(std::string key, float x, float y, float z);
    // One-shot at a world point: a = loudness, b = pitch, c = how far it carries.
    void play_sound(std::string key, float x, float y, float z, float a, float b, float c);
    // One-shot without a position: a = loudness, b = pitch.
    void play_global(std::string key, float a, float b);

    void listener_pos(float x, float y, float z);
    void listener_vel(float x, float y, float z);
    // Looking along (ax, ay, az) with (ux, uy, uz) up.
    void listener_facing(float ax, float ay, float az, float ux, float uy, float uz);
    // Once per logic step: gives the voices of finished sounds back to the pool.
    void manage_all_sources();

    // Test hooks. The open calls choose the output before first use: a named
    // device (nullptr for the default; a name that does not exist takes the
    // no-device path), or a loopback device that renders only when asked.
    int test_open_device(const char* name);
    int test_open_loopback(int rate);
    // Mixes `frames` stereo frames of 16-bit output (loopback only).
    void test_render(int16_t* stereo, int frames);
    // What the device holds for a key: frames, channels and rate. False if unknown.
    bool test_sample_info(const std::string& key, int* frames, int* channels, int* rate);
    int test_voices_in_use();
    // The master gain OpenAL has, apart from the headroom a crowd of loud
    // voices takes from it.
    float test_listener_gain();
    // The share of the master gain left by the crowd's headroom, 0 to 1.
    float test_headroom();
    struct s_probe {
        bool voice = false;  // the source holds a voice
        int frame = 0;       // playback position in sample frames
        float pitch = 0.0f;  // as the voice has them
        float gain = 0.0f;
    };
    s_probe test_probe(const AUDX_Source& source);

private:
    std::shared_ptr<CSound::Core> get_core();

    std::mutex core_lock;
    std::shared_ptr<CSound::Core> core;
};
