#include "engine/audio/AudioEngine.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quibo {

namespace {

struct EngineState {
    Mixer mixer;
    SDL_AudioDeviceID device = 0;
    bool ownsSubsystem = false;
    double pendingFrames = 0.0;  // fraction of a sample carried between frames
    std::vector<float> scratch;
    WavWriter recording;

    // At exit the callback must stop before the mixer it reads goes away.
    ~EngineState() {
        if (device) SDL_CloseAudioDevice(device);
    }
};

EngineState& State() {
    static EngineState state;
    return state;
}

void SDLCALL DeviceCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    const int frames = len / static_cast<int>(sizeof(float) * Mixer::kChannels);
    auto* out = reinterpret_cast<float*>(stream);
    mixer->Render(out, frames);
    for (int i = 0; i < frames * Mixer::kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Silent(const std::string& why) {
    Log::Info("Audio: " + why + "; sound is off and the audio clock follows the frames");
}

}  // namespace

Mixer& AudioEngine::GetMixer() { return State().mixer; }

bool AudioEngine::HasDevice() { return State().device != 0; }

bool AudioEngine::Init() {
    EngineState& s = State();
    if (s.device) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Silent(std::string("no audio driver (") + SDL_GetError() + ")");
            return false;
        }
        s.ownsSubsystem = true;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
        Silent(std::string("driver \"") + (driver ? driver : "none") + "\" has no real output");
        Shutdown();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = 1024;
    want.callback = DeviceCallback;
    want.userdata = &s.mixer;
    SDL_AudioSpec have{};
    // The stream slots are taken now, not when a level's music first starts in the middle
    // of play; the memory of slots never used is never touched.
    s.mixer.Streams().Reserve();
    // The callback cannot decode music: the decoding thread runs before the first callback.
    s.mixer.Streams().SetThreaded(true);
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.device) {
        Silent(std::string("cannot open the audio device (") + SDL_GetError() + ")");
        Shutdown();
        return false;
    }
    s.recording.Close();
    SDL_PauseAudioDevice(s.device, 0);
    Log::Info(std::string("Audio: playing through \"") + driver + "\" at 48000 Hz");
    return true;
}

void AudioEngine::InitHeadless() {
    Shutdown();
    State().pendingFrames = 0.0;
    // As with a device: a scene's music starting mid-play allocates nothing.
    State().mixer.Streams().Reserve();
}

void AudioEngine::Shutdown() {
    EngineState& s = State();
    if (s.device) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    s.mixer.Streams().SetThreaded(false);
    if (s.ownsSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.ownsSubsystem = false;
    }
    s.recording.Close();
}

void AudioEngine::AdvanceFrame(double seconds) {
    EngineState& s = State();
    if (!s.device) {
        if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
        s.pendingFrames += seconds * Mixer::kSampleRate;
        // A frame of 1/50 s is 960 samples even when the double product lands a hair below.
        const double whole = std::floor(s.pendingFrames + 1e-6);
        s.pendingFrames = std::max(0.0, s.pendingFrames - whole);
        std::int64_t frames = static_cast<std::int64_t>(whole);
        while (frames > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(frames, 1 << 16));
            if (s.recording.IsOpen()) {
                if (s.scratch.size() < static_cast<std::size_t>(n) * Mixer::kChannels) s.scratch.resize(static_cast<std::size_t>(n) * Mixer::kChannels);
                s.mixer.Render(s.scratch.data(), n);
                s.recording.Write(s.scratch.data(), n);
            } else {
                s.mixer.Advance(n);
            }
            frames -= n;
        }
    }
    s.mixer.ReleaseFinished();
}

bool AudioEngine::StartRecording(const std::string& path, WavWriter::Format format) {
    EngineState& s = State();
    if (s.device) {
        Log::Error("Audio: cannot record to " + path + " while a sound device runs the clock; record in a headless run");
        return false;
    }
    return s.recording.Open(path, Mixer::kSampleRate, Mixer::kChannels, format);
}

void AudioEngine::StopRecording() { State().recording.Close(); }

bool AudioEngine::IsRecording() { return State().recording.IsOpen(); }

}  // namespace quibo
