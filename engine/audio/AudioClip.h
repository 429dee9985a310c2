#pragma once
// Decoded sound data, always in the mixer's format: 48 kHz, stereo, interleaved float32.
// Clips are immutable once made and shared by pointer, so a playing voice and the
// component that assigned the clip can both hold it without copies.
//
// A clip is either decoded (every sample in memory) or streamed: music keeps only its Ogg
// bytes and is decoded a little ahead of the mixer while it plays (AudioStreams), so that
// loading a scene does not decode minutes of music nobody may hear.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quibo {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    /// Mixer format shared by every clip, the device and the sample clock.
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    /// Loads an OGG Vorbis (.ogg) or RIFF WAVE (.wav) file and converts it to the mixer
    /// format (resampled, mono duplicated to both sides). Returns null and logs an error
    /// naming the file when it cannot be read or decoded.
    static std::shared_ptr<const AudioClip> Load(const std::string& path);

    /// Opens an OGG Vorbis file for streaming: reads its bytes and headers, decodes nothing.
    /// Anything the stream cannot play as it stands (a WAV file, not 48 kHz, more than two
    /// channels, no known length) is decoded whole instead. Null, with an error line, like Load.
    static std::shared_ptr<const AudioClip> OpenStream(const std::string& path);

    /// Decodes a file already in memory; `name` is only used for log lines and Name().
    static std::shared_ptr<const AudioClip> LoadOggMemory(const std::string& name, const std::uint8_t* data, std::size_t size);
    static std::shared_ptr<const AudioClip> LoadWavMemory(const std::string& name, const std::uint8_t* data, std::size_t size);

    /// Builds a clip from samples at any rate and channel count (1 or more; channels
    /// beyond the first two are dropped). For tests and generated sounds.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, std::vector<float> interleaved, int channels, int sampleRate);

    const std::string& Name() const { return _name; }
    /// Length in sample frames at kSampleRate.
    std::int64_t Frames() const { return _ogg ? _streamFrames : static_cast<std::int64_t>(_samples.size() / kChannels); }
    /// Length in seconds of the audio clock.
    double Length() const { return static_cast<double>(Frames()) / kSampleRate; }
    /// Interleaved stereo samples, Frames() × 2 values; null for a streamed clip.
    const float* Samples() const { return _ogg ? nullptr : _samples.data(); }

    bool IsStreamed() const { return _ogg != nullptr; }
    /// The Ogg file of a streamed clip (null otherwise) and its channel count (1 or 2).
    const std::shared_ptr<const std::vector<std::uint8_t>>& OggBytes() const { return _ogg; }
    int OggChannels() const { return _oggChannels; }
    /// This clip with every sample in memory: itself when decoded, a full decode of a
    /// streamed one (for tools and checks that read samples). Null if decoding fails.
    std::shared_ptr<const AudioClip> Decoded() const;

    /// Converts interleaved audio from `fromRate` to `toRate` (cubic Hermite interpolation;
    /// exact copy when the rates agree). Exposed for the asset tools.
    static std::vector<float> Resample(const std::vector<float>& interleaved, int channels, int fromRate, int toRate);

private:
    static std::shared_ptr<const AudioClip> DecodeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

    AudioClip(std::string name, std::vector<float> stereo48k) : _name(std::move(name)), _samples(std::move(stereo48k)) {}

    std::string _name;
    std::vector<float> _samples;
    std::shared_ptr<const std::vector<std::uint8_t>> _ogg;
    int _oggChannels = 0;
    std::int64_t _streamFrames = 0;
};

}  // namespace quibo
