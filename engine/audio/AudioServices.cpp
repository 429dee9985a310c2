#include "engine/audio/AudioServices.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"

namespace quibo {

void InstallAudioServices() {
    AppServices& s = App::Services();
    s.openAudio = [](const AppOptions& o) {
        if (o.headless) AudioEngine::InitHeadless();
        else AudioEngine::Init();
        if (o.audioOut.empty()) return true;
        // Refused with its own error line while a real device runs the clock.
        if (!AudioEngine::StartRecording(o.audioOut)) return false;
        Log::Info("Audio: recording to " + o.audioOut);
        return true;
    };
    s.advanceAudio = [](double seconds) { AudioEngine::AdvanceFrame(seconds); };
    s.closeAudio = [] {
        AudioEngine::StopRecording();
        AudioEngine::Shutdown();
    };
}

}  // namespace quibo
