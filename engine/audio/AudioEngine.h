#pragma once
// The program's audio output: one Mixer, fed either by the sound device or by the frames.
//
// Which clock runs the mixer:
// - With a real device, the device's callback pulls the mixer, and DspTime() is the count
//   of samples it has mixed. AdvanceFrame then only does main-thread housekeeping.
// - Without one (no sound card, a failed open, SDL's "dummy" or "disk" driver, or a
//   headless run), nothing plays out loud and AdvanceFrame(seconds) mixes exactly the
//   samples of that frame, carrying the fraction of a sample to the next frame. The
//   clock then follows game time exactly. The dummy and disk drivers are never used as a
//   clock: their callbacks run about 5% fast.
//
// Main thread only, apart from the device callback inside.
#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"

#include <string>

namespace quibo {

class AudioEngine {
public:
    /// Opens the default sound device (48 kHz stereo float; SDL converts if the hardware
    /// differs). Returns true when a real device runs the clock; false when the game goes
    /// on silently on the frame clock (logged once at info level).
    static bool Init();
    /// No device: the frame clock drives the mixer. For headless runs and tests.
    static void InitHeadless();
    /// Closes the device and any recording. The mixer and its clock stay usable.
    static void Shutdown();

    static bool HasDevice();
    static Mixer& GetMixer();
    /// The sample clock in seconds (see above for what drives it).
    static double DspTime() { return GetMixer().DspTime(); }

    /// Once per game frame with the frame's length in seconds. On the frame clock it mixes
    /// that many samples (appending them to the recording if one is open); in every mode it
    /// releases the clips of finished sounds. Negative or non-finite lengths count as 0.
    static void AdvanceFrame(double seconds);

    /// Records everything the frame clock mixes from now on into a WAV file (the headless
    /// runner's --audio-out). Refused, with an error line, while a real device runs the
    /// clock: the device's samples are mixed on its own thread.
    static bool StartRecording(const std::string& path, WavWriter::Format format = WavWriter::Format::Float32);
    static void StopRecording();
    static bool IsRecording();
};

}  // namespace quibo
