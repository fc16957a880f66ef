#include "Sound/sound.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Sound/ogg_decode.hpp"

namespace CSound {

namespace {

// Guards every manager's state and every OpenAL call. OpenAL has one current
// context per process, so one lock for all of it is also what keeps a second
// manager (in tests) from switching contexts under the first.
constinit std::mutex al_lock;

// What the listener hears of a placed sound:
// - Loudness by distance: full up to `reference_distance`, then falling as
//   reference / distance. The listener sits 10 units above the plane, so a
//   sound a screen away (about 73 units) plays at about a fifth of its loudness.
// - Direction by where the sound is on the screen: its offset along the
//   listener's right and up axes, seen from `screen_depth` in front. The
//   edges of a 4:3 view (about 49 units from the centre) then sit near the
//   stereo speakers (30 degrees off centre), and sounds beyond pan fully.
// OpenAL is given each voice relative to the listener: a vector with that
// direction and the true distance as its length.
constexpr float reference_distance = 15.0f;
constexpr float max_distance = 400.0f;
constexpr float screen_depth = 80.0f;

// Headroom of the mix. OpenAL sums the voices and clamps the sum at full
// scale, so the layer estimates the highest level the sum can reach. Each
// playing voice reaches at most the peak of its sample over the next
// `look_ahead` seconds (from a peak envelope made at loading) times its
// gain. Voices of one sample that play in step (started together) add up
// fully; unrelated voices add up as their powers do, their peaks rarely
// meeting: the estimate is `crowd_crest` times the square root of the sum
// of squares, never more than the plain sum of peaks. While the estimate
// lies above `mix_ceiling`, the master gain is lowered to fit at once; it
// recovers by `mix_recovery` dB a second once the crowd thins out. The
// estimate is measured afresh every logic step (each one a hundredth of a
// second of recovery), and before a sound starts when the last measurement
// is older than `fresh_for` (as in the menus, where no logic step runs;
// the recovery then follows the clock). One sound alone is never turned down (the
// files peak well under the ceiling).
// OpenAL's own output limiter stays on behind this, for the rare moment
// when unrelated peaks meet all the same.
constexpr float mix_ceiling = 0.89f;  // -1 dBFS
constexpr float crowd_crest = 1.6f;
constexpr float look_ahead = 0.05f;
constexpr float mix_recovery = 25.0f;  // dB per second
constexpr auto fresh_for = std::chrono::milliseconds(10);
constexpr int envelope_block = 256;    // frames per envelope value
constexpr int in_step = 2 * envelope_block;  // frames apart that still count as in step

enum class Output { unopened, open, silent, closed };

// The highest absolute level of each block of `envelope_block` frames.
using Envelope = std::vector<float>;

struct Sample {
    ALuint buffer = 0;
    int frames = 0;
    int rate = 0;
    std::shared_ptr<const Envelope> envelope;
};

struct Voice {
    ALuint source = 0;
    uint64_t token = 0;  // 0: free
    bool one_shot = false;
    uint64_t started = 0;  // start order, to find the oldest one-shot
    bool global = false;
    float pos[3] = {0.0f, 0.0f, 0.0f};  // world position
    // What the headroom bound needs to know of the voice.
    std::shared_ptr<const Envelope> envelope;
    int rate = 0;
    bool loop = false;
    float pitch = 1.0f;
    float loudness = 1.0f;
    float range = 1.0f;
    float distance_gain = 1.0f;  // as OpenAL's distance model gives it
};

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales v to unit length; false (v unchanged) when it has none.
bool normalise(float v[3]) {
    const float len = std::sqrt(dot(v, v));
    if (!(len > 1e-6f) || !std::isfinite(len)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= len;
    return true;
}

float clamp_to(float v, float lo, float hi, float fallback) {
    if (std::isnan(v)) return fallback;
    return v < lo ? lo : (v > hi ? hi : v);
}

// A world coordinate OpenAL can take: NaN is 0, the rest within a million units.
float coord(float v) { return clamp_to(v, -1e6f, 1e6f, 0.0f); }

}  // namespace

struct Core {
    Output output = Output::unopened;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;  // loopback devices only
    std::unordered_map<std::string, Sample> samples;
    std::vector<Voice> voices;
    uint64_t next_token = 1;
    uint64_t clock = 0;
    float volume = 1.0f;
    float headroom = 1.0f;      // the master gain's factor for the crowd, 0 to 1
    // The estimate as last measured, with the voices started since: the
    // plain sum of peaks, the sum of squares of the groups playing in step,
    // and the groups started since the measurement (sample, summed peaks).
    float crowd_sum = 0.0f;
    float crowd_squares = 0.0f;
    std::vector<std::pair<const Envelope*, float>> fresh;
    std::chrono::steady_clock::time_point measured{};
    float listener[3] = {0.0f, 0.0f, 0.0f};
    float right[3] = {1.0f, 0.0f, 0.0f};  // the listener's axes, orthonormal
    float up[3] = {0.0f, 1.0f, 0.0f};
    std::string note;  // a line to print once the lock is released

    // All members below run with al_lock held.

    // Opens the device on first use. True while sound can play.
    bool ready() {
        if (output == Output::unopened) open(nullptr, false, 0);
        if (output != Output::open) return false;
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
        return true;
    }

    int open(const char* name, bool loopback, int rate) {
        if (output != Output::unopened) return output == Output::open ? 0 : -1;
        if (loopback) {
            auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            device = open_loopback && render ? open_loopback(nullptr) : nullptr;
        } else {
            device = alcOpenDevice(name);
        }
        if (device) {
            // OpenAL's own output limiter stays on as a last guard.
            const ALCint loopback_attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                             ALC_FORMAT_TYPE_SOFT,     ALC_SHORT_SOFT,
                                             ALC_FREQUENCY,            rate,
                                             ALC_HRTF_SOFT,            ALC_FALSE,
                                             ALC_OUTPUT_LIMITER_SOFT,  ALC_TRUE,
                                             0};
            const ALCint device_attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
            context = alcCreateContext(device, loopback ? loopback_attrs : device_attrs);
            if (!context || !alcMakeContextCurrent(context)) {
                if (context) alcDestroyContext(context);
                alcCloseDevice(device);
                context = nullptr;
                device = nullptr;
            }
        }
        if (!device) {
            output = Output::silent;
            render = nullptr;
            note = "Sound: no audio device could be opened; the game runs without sound.";
            return -1;
        }
        output = Output::open;
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Pitch already follows speed where the game wants it.
        alDopplerFactor(0.0f);
        headroom = 1.0f;
        crowd_sum = crowd_squares = 0.0f;
        fresh.clear();
        alListenerf(AL_GAIN, volume);
        for (int i = 0; i < pool_size; ++i) {
            ALuint source = 0;
            alGetError();
            alGenSources(1, &source);
            if (alGetError() != AL_NO_ERROR) break;
            Voice voice;
            voice.source = source;
            voices.push_back(voice);
        }
        return 0;
    }

    // Where OpenAL hears a sound at world point p (see the top of this file).
    void place(Voice& v) const {
        if (v.global) {
            v.distance_gain = 1.0f;
            alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            return;
        }
        const float d[3] = {v.pos[0] - listener[0], v.pos[1] - listener[1], v.pos[2] - listener[2]};
        const float distance = std::sqrt(dot(d, d));
        const float ref = reference_distance * v.range;
        v.distance_gain = ref / std::clamp(distance, ref, max_distance * v.range);
        float dir[3] = {dot(d, right), dot(d, up), -screen_depth};
        normalise(dir);
        alSource3f(v.source, AL_POSITION, dir[0] * distance, dir[1] * distance, dir[2] * distance);
    }

    void place_all() {
        for (Voice& v : voices)
            if (v.token != 0) place(v);
    }

    void close() {
        if (output == Output::open) {
            alcMakeContextCurrent(context);
            for (Voice& v : voices) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
            }
            for (auto& [key, sample] : samples) alDeleteBuffers(1, &sample.buffer);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            alcCloseDevice(device);
        }
        voices.clear();
        samples.clear();
        context = nullptr;
        device = nullptr;
        render = nullptr;
        output = Output::closed;
    }

    bool owns(int voice, uint64_t token) const {
        return voice >= 0 && voice < static_cast<int>(voices.size()) && token != 0 &&
               voices[voice].token == token;
    }

    bool sounding(int voice) const {
        ALint state = AL_STOPPED;
        alGetSourcei(voices[voice].source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void release(int voice) {
        Voice& v = voices[voice];
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.token = 0;
    }

    // Gives the voices of finished sounds back. Returns one free voice or -1.
    int reclaim() {
        int free_voice = -1;
        for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
            if (voices[i].token != 0 && !sounding(i)) release(i);
            if (voices[i].token == 0 && free_voice < 0) free_voice = i;
        }
        return free_voice;
    }

    int acquire() {
        for (int i = 0; i < static_cast<int>(voices.size()); ++i)
            if (voices[i].token == 0) return i;
        const int freed = reclaim();
        if (freed >= 0) return freed;
        // Full: the oldest one-shot makes room; sources' voices are never taken.
        int oldest = -1;
        for (int i = 0; i < static_cast<int>(voices.size()); ++i)
            if (voices[i].one_shot && (oldest < 0 || voices[i].started < voices[oldest].started))
                oldest = i;
        if (oldest >= 0) release(oldest);
        return oldest;
    }

    void apply(Voice& voice, const Voicing& v) const {
        const ALuint s = voice.source;
        alSourcef(s, AL_MAX_GAIN, max_loudness);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, v.global ? 0.0f : 1.0f);
        alSourcef(s, AL_REFERENCE_DISTANCE, reference_distance * v.range);
        alSourcef(s, AL_MAX_DISTANCE, max_distance * v.range);
        voice.global = v.global;
        voice.range = v.range;
        for (Field f : {Field::loop, Field::pitch, Field::loudness, Field::position})
            update(voice, v, f);
    }

    // The highest level voice `v` can reach from sample frame `frame` on,
    // within the look-ahead.
    float reach(const Voice& v, int frame) const {
        if (!v.envelope || v.envelope->empty()) return 0.0f;
        const Envelope& e = *v.envelope;
        const int blocks = static_cast<int>(e.size());
        const float frames = look_ahead * static_cast<float>(v.rate) * std::max(v.pitch, min_pitch);
        const int span = std::min(blocks, static_cast<int>(frames / envelope_block) + 2);
        const int first = std::clamp(frame / envelope_block, 0, blocks - 1);
        float level = 0.0f;
        for (int k = 0; k < span; ++k) {
            int b = first + k;
            if (b >= blocks) {
                if (!v.loop) break;
                b -= blocks;
            }
            level = std::max(level, e[b]);
        }
        return level * std::min(v.loudness, max_loudness) * v.distance_gain;
    }

    void set_master_gain() const { alListenerf(AL_GAIN, volume * headroom); }

    // Measures the bound over every playing voice and sets the headroom;
    // `recover` lets it rise by one step towards what the crowd allows.
    // The highest level the sum can reach at full headroom, with the volume.
    float crowd_estimate() const {
        return volume * std::min(crowd_sum, crowd_crest * std::sqrt(crowd_squares));
    }

    // Lowers the headroom at once when the estimate needs it.
    void fit_crowd() {
        const float estimate = crowd_estimate();
        if (estimate * headroom > mix_ceiling) {
            headroom = mix_ceiling / estimate;
            set_master_gain();
        }
    }

    // Measures the estimate over every playing voice, lets the headroom
    // recover for the time since the last measurement and fits it.
    void level_mix(float recover_db) {
        struct Group {
            const Envelope* sample;
            int frame;
            float peak;
        };
        std::vector<Group> groups;
        crowd_sum = 0.0f;
        for (const Voice& v : voices) {
            if (v.token == 0) continue;
            ALint state = AL_STOPPED, frame = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) continue;
            alGetSourcei(v.source, AL_SAMPLE_OFFSET, &frame);
            const float r = reach(v, frame);
            crowd_sum += r;
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& o) {
                return o.sample == v.envelope.get() && std::abs(o.frame - frame) <= in_step;
            });
            if (g == groups.end())
                groups.push_back({v.envelope.get(), frame, r});
            else
                g->peak += r;
        }
        crowd_squares = 0.0f;
        for (const Group& g : groups) crowd_squares += g.peak * g.peak;
        fresh.clear();
        const float estimate = crowd_estimate();
        const float allowed = estimate > mix_ceiling ? mix_ceiling / estimate : 1.0f;
        measured = std::chrono::steady_clock::now();
        const float before = headroom;
        headroom = std::min(allowed, headroom * std::pow(10.0f, recover_db / 20.0f));
        if (headroom != before) set_master_gain();
    }

    // A voice about to start at `frame` joins the estimate, in step with the
    // voices of its sample started since the last measurement; the headroom
    // falls before it is heard if it must.
    void admit(const Voice& v, int frame) {
        const auto now = std::chrono::steady_clock::now();
        if (now - measured > fresh_for)
            level_mix(mix_recovery * std::min(1.0f, std::chrono::duration<float>(now - measured).count()));
        const float r = reach(v, frame);
        crowd_sum += r;
        auto g = std::find_if(fresh.begin(), fresh.end(), [&](const auto& o) { return o.first == v.envelope.get(); });
        if (g == fresh.end()) {
            fresh.emplace_back(v.envelope.get(), r);
            crowd_squares += r * r;
        } else {
            crowd_squares += (g->second + r) * (g->second + r) - g->second * g->second;
            g->second += r;
        }
        fit_crowd();
    }

    void update(Voice& voice, const Voicing& v, Field field) const {
        switch (field) {
        case Field::loop:
            voice.loop = v.loop;
            alSourcei(voice.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
            break;
        case Field::pitch:
            voice.pitch = v.pitch;
            alSourcef(voice.source, AL_PITCH, v.pitch);
            break;
        case Field::loudness:
            voice.loudness = v.loudness;
            alSourcef(voice.source, AL_GAIN, v.loudness);
            break;
        case Field::position:
            for (int i = 0; i < 3; ++i) voice.pos[i] = v.pos[i];
            place(voice);
            break;
        }
    }

    // Starts a voice; returns its index (token set) or -1 when the key is
    // unknown, the output is silent or no voice can be had.
    int start(const Voicing& v, bool one_shot, uint64_t& token) {
        token = 0;
        if (v.key.empty() || !ready()) return -1;
        const auto found = samples.find(v.key);
        if (found == samples.end()) return -1;
        const int index = acquire();
        if (index < 0) return -1;
        Voice& voice = voices[index];
        alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(found->second.buffer));
        voice.envelope = found->second.envelope;
        voice.rate = found->second.rate;
        apply(voice, v);
        const int frames = found->second.frames;
        const int frame = std::min(static_cast<int>(v.offset * frames), frames - 1);
        alSourcei(voice.source, AL_SAMPLE_OFFSET, frame);
        admit(voice, frame);
        alSourcePlay(voice.source);
        voice.token = next_token++;
        voice.one_shot = one_shot;
        voice.started = ++clock;
        token = voice.token;
        return index;
    }

    int store(const std::string& key, const s_pcm& pcm, std::string& error) {
        if (!ready()) return 0;
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            error = "the device has no room for it";
            return -1;
        }
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            error = "the device refused its audio data";
            return -1;
        }
        const auto old = samples.find(key);
        if (old != samples.end()) {
            // Voices still playing the old sample stop, so it can be deleted.
            for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
                ALint playing = 0;
                alGetSourcei(voices[i].source, AL_BUFFER, &playing);
                if (voices[i].token != 0 && static_cast<ALuint>(playing) == old->second.buffer)
                    release(i);
            }
            alDeleteBuffers(1, &old->second.buffer);
        }
        auto envelope = std::make_shared<Envelope>((pcm.samples.size() + envelope_block - 1) / envelope_block, 0.0f);
        for (size_t i = 0; i < pcm.samples.size(); ++i) {
            float& e = (*envelope)[i / envelope_block];
            e = std::max(e, std::fabs(static_cast<float>(pcm.samples[i])) / 32768.0f);
        }
        samples[key] = Sample{buffer, static_cast<int>(pcm.samples.size()), pcm.rate, std::move(envelope)};
        return 0;
    }
};

namespace {

// Holds al_lock for one operation and prints the core's pending line after
// releasing it.
class Locked {
public:
    explicit Locked(Core& c) : core(c), guard(al_lock) {}
    ~Locked() {
        std::string line = std::move(core.note);
        core.note.clear();
        guard.unlock();
        if (!line.empty()) std::puts(line.c_str());
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Core& core;
    std::unique_lock<std::mutex> guard;
};

}  // namespace

}  // namespace CSound

using CSound::Locked;

// ---------------------------------------------------------------- AUDX_Source

AUDX_Source::AUDX_Source(const AUDX_Source& other) : settings(other.settings), core(other.core) {}

AUDX_Source& AUDX_Source::operator=(const AUDX_Source& other) {
    if (this != &other) {
        release_voice();
        settings = other.settings;
        core = other.core;
    }
    return *this;
}

AUDX_Source::~AUDX_Source() { release_voice(); }

void AUDX_Source::release_voice() const {
    if (voice < 0) return;
    if (const auto c = core.lock()) {
        Locked held(*c);
        if (c->owns(voice, token) && c->ready()) c->release(voice);
    }
    voice = -1;
    token = 0;
}

void AUDX_Source::update_voice(CSound::Field field) const {
    if (voice < 0) return;
    const auto c = core.lock();
    if (!c) return;
    Locked held(*c);
    if (!c->owns(voice, token) || !c->ready()) return;
    c->update(c->voices[voice], settings, field);
    // A louder voice may need more headroom at once; moves wait for the
    // next logic step.
    if (field == CSound::Field::loudness) c->level_mix(0.0f);
}

void AUDX_Source::set_sample(std::string key) {
    if (key == settings.key) return;
    release_voice();
    settings.key = std::move(key);
}

// The setters below skip the lock when nothing changes: the game sets most
// of them every logic step.
void AUDX_Source::set_loop(bool loop) {
    if (loop == settings.loop) return;
    settings.loop = loop;
    update_voice(CSound::Field::loop);
}

void AUDX_Source::start() {
    const auto c = core.lock();
    if (!c || settings.key.empty()) return;
    Locked held(*c);
    if (c->owns(voice, token) && c->ready()) {
        if (c->sounding(voice)) return;
        c->release(voice);
    }
    voice = c->start(settings, false, token);
}

void AUDX_Source::stop() { release_voice(); }

bool AUDX_Source::is_playing() const {
    if (voice < 0) return false;
    const auto c = core.lock();
    if (c) {
        Locked held(*c);
        if (c->owns(voice, token) && c->ready()) {
            if (c->sounding(voice)) return true;
            c->release(voice);
        }
    }
    voice = -1;
    token = 0;
    return false;
}

void AUDX_Source::set_pitch(float pitch) {
    pitch = CSound::clamp_to(pitch, CSound::min_pitch, CSound::max_pitch, 1.0f);
    if (pitch == settings.pitch) return;
    settings.pitch = pitch;
    update_voice(CSound::Field::pitch);
}

void AUDX_Source::set_loudness(float loudness) {
    loudness = CSound::clamp_to(loudness, 0.0f, CSound::max_loudness, 1.0f);
    if (loudness == settings.loudness) return;
    settings.loudness = loudness;
    update_voice(CSound::Field::loudness);
}

void AUDX_Source::set_offset(float offset) {
    settings.offset = CSound::clamp_to(offset, 0.0f, 1.0f, 0.0f);
}

void AUDX_Source::set_pos(float x, float y, float z) {
    const float pos[3] = {CSound::coord(x), CSound::coord(y), CSound::coord(z)};
    if (pos[0] == settings.pos[0] && pos[1] == settings.pos[1] && pos[2] == settings.pos[2])
        return;
    for (int i = 0; i < 3; ++i) settings.pos[i] = pos[i];
    update_voice(CSound::Field::position);
}

// Kept with the settings; changes nothing that is heard (no Doppler effect).
void AUDX_Source::set_vel(float x, float y, float z) {
    settings.vel[0] = CSound::coord(x);
    settings.vel[1] = CSound::coord(y);
    settings.vel[2] = CSound::coord(z);
}

// --------------------------------------------------------------- AUDX_Manager

std::shared_ptr<CSound::Core> AUDX_Manager::get_core() {
    std::lock_guard<std::mutex> held(core_lock);
    if (!core) core = std::make_shared<CSound::Core>();
    return core;
}

AUDX_Manager::~AUDX_Manager() {
    std::shared_ptr<CSound::Core> c;
    {
        std::lock_guard<std::mutex> held(core_lock);
        c = std::move(core);
    }
    if (!c) return;
    Locked held(*c);
    c->close();
}

void AUDX_Manager::set_volume(float volume) {
    const auto c = get_core();
    Locked held(*c);
    c->volume = CSound::clamp_to(volume, 0.0f, 1.0f, 1.0f);
    if (c->output == CSound::Output::open && c->ready()) {
        c->set_master_gain();
        c->fit_crowd();
    }
}

void AUDX_Manager::load_sound(std::string file, std::string key) {
    const auto c = get_core();
    {
        Locked held(*c);
        if (!c->ready()) return;  // silent: nothing to load into, nothing more to say
    }
    std::string error;
    CSound::s_pcm pcm;
    if (key.empty()) {
        error = "it has no key";
    } else if (CSound::decode_ogg_mono(file, pcm, error) == 0) {
        Locked held(*c);
        if (c->store(key, pcm, error) == 0) return;
    }
    std::printf("Sound: cannot load \"%s\" as \"%s\": %s.\n", file.c_str(), key.c_str(),
                error.c_str());
}

AUDX_Source AUDX_Manager::create_source(std::string key, float x, float y, float z) {
    AUDX_Source source;
    source.core = get_core();
    source.set_sample(std::move(key));
    source.set_pos(x, y, z);
    return source;
}

void AUDX_Manager::play_sound(std::string key, float x, float y, float z, float a, float b,
                              float c) {
    if (key.empty()) return;
    CSound::Voicing v;
    v.key = std::move(key);
    v.loudness = CSound::clamp_to(a, 0.0f, CSound::max_loudness, 1.0f);
    v.pitch = CSound::clamp_to(b, CSound::min_pitch, CSound::max_pitch, 1.0f);
    v.range = CSound::clamp_to(c, CSound::min_range, CSound::max_range, 1.0f);
    v.pos[0] = CSound::coord(x);
    v.pos[1] = CSound::coord(y);
    v.pos[2] = CSound::coord(z);
    const auto core_now = get_core();
    Locked held(*core_now);
    uint64_t token = 0;
    core_now->start(v, true, token);
}

void AUDX_Manager::play_global(std::string key, float a, float b) {
    if (key.empty()) return;
    CSound::Voicing v;
    v.key = std::move(key);
    v.loudness = CSound::clamp_to(a, 0.0f, CSound::max_loudness, 1.0f);
    v.pitch = CSound::clamp_to(b, CSound::min_pitch, CSound::max_pitch, 1.0f);
    v.global = true;
    const auto c = get_core();
    Locked held(*c);
    uint64_t token = 0;
    c->start(v, true, token);
}

void AUDX_Manager::listener_pos(float x, float y, float z) {
    const auto c = get_core();
    Locked held(*c);
    c->listener[0] = CSound::coord(x);
    c->listener[1] = CSound::coord(y);
    c->listener[2] = CSound::coord(z);
    if (c->output == CSound::Output::open && c->ready()) c->place_all();
}

// Doppler is off: velocities do not change what is heard.
void AUDX_Manager::listener_vel(float, float, float) {}

void AUDX_Manager::listener_facing(float ax, float ay, float az, float ux, float uy, float uz) {
    float at[3] = {CSound::coord(ax), CSound::coord(ay),
                   CSound::coord(az)};
    float up[3] = {CSound::coord(ux), CSound::coord(uy),
                   CSound::coord(uz)};
    float right[3];
    CSound::cross(at, up, right);
    // A zero or parallel pair has no orientation: the previous one stays.
    if (!CSound::normalise(at) || !CSound::normalise(right)) return;
    CSound::cross(right, at, up);
    const auto c = get_core();
    Locked held(*c);
    for (int i = 0; i < 3; ++i) {
        c->right[i] = right[i];
        c->up[i] = up[i];
    }
    if (c->output == CSound::Output::open && c->ready()) c->place_all();
}

void AUDX_Manager::manage_all_sources() {
    const auto c = get_core();
    Locked held(*c);
    if (c->output == CSound::Output::open && c->ready()) {
        c->reclaim();
        c->level_mix(CSound::mix_recovery / 100.0f);  // one logic step
    }
}

// ------------------------------------------------------------------ Test hooks

int AUDX_Manager::test_open_device(const char* name) {
    const auto c = get_core();
    Locked held(*c);
    return c->open(name, false, 0);
}

int AUDX_Manager::test_open_loopback(int rate) {
    const auto c = get_core();
    Locked held(*c);
    return c->open(nullptr, true, rate);
}

void AUDX_Manager::test_render(int16_t* stereo, int frames) {
    const auto c = get_core();
    Locked held(*c);
    if (c->ready() && c->render) c->render(c->device, stereo, frames);
}

bool AUDX_Manager::test_sample_info(const std::string& key, int* frames, int* channels,
                                    int* rate) {
    const auto c = get_core();
    Locked held(*c);
    if (!c->ready()) return false;
    const auto found = c->samples.find(key);
    if (found == c->samples.end()) return false;
    ALint size = 0, bits = 0, chans = 0, freq = 0;
    alGetBufferi(found->second.buffer, AL_SIZE, &size);
    alGetBufferi(found->second.buffer, AL_BITS, &bits);
    alGetBufferi(found->second.buffer, AL_CHANNELS, &chans);
    alGetBufferi(found->second.buffer, AL_FREQUENCY, &freq);
    *channels = chans;
    *rate = freq;
    *frames = bits > 0 && chans > 0 ? size / (bits / 8 * chans) : 0;
    return true;
}

int AUDX_Manager::test_voices_in_use() {
    const auto c = get_core();
    Locked held(*c);
    int used = 0;
    for (const auto& v : c->voices) used += v.token != 0;
    return used;
}

float AUDX_Manager::test_headroom() {
    const auto c = get_core();
    Locked held(*c);
    return c->headroom;
}

float AUDX_Manager::test_listener_gain() {
    const auto c = get_core();
    Locked held(*c);
    ALfloat gain = -1.0f;
    if (!c->ready()) return gain;
    alGetListenerf(AL_GAIN, &gain);
    return c->headroom > 0.0f ? gain / c->headroom : gain;
}

AUDX_Manager::s_probe AUDX_Manager::test_probe(const AUDX_Source& source) {
    s_probe probe;
    const auto c = source.core.lock();
    if (!c) return probe;
    Locked held(*c);
    if (!c->owns(source.voice, source.token) || !c->ready()) return probe;
    const ALuint s = c->voices[source.voice].source;
    probe.voice = true;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &probe.frame);
    alGetSourcef(s, AL_PITCH, &probe.pitch);
    alGetSourcef(s, AL_GAIN, &probe.gain);
    return probe;
}
