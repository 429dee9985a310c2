#pragma once
// Decoded sound data, always in the mixer's format: 48 kHz, stereo, interleaved float32.
// Clips are immutable once made and shared by pointer, so a playing voice and the
// component that assigned the clip can both hold it without copies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quibo {

class AudioClip {
public:
    /// Mixer format shared by every clip, the device and the sample clock.
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    /// Loads an OGG Vorbis (.ogg) or RIFF WAVE (.wav) file and converts it to the mixer
    /// format (resampled, mono duplicated to both sides). Returns null and logs an error
    /// naming the file when it cannot be read or decoded.
    static std::shared_ptr<const AudioClip> Load(const std::string& path);

    /// Decodes a file already in memory; `name` is only used for log lines and Name().
    static std::shared_ptr<const AudioClip> LoadOggMemory(const std::string& name, const std::uint8_t* data, std::size_t size);
    static std::shared_ptr<const AudioClip> LoadWavMemory(const std::string& name, const std::uint8_t* data, std::size_t size);

    /// Builds a clip from samples at any rate and channel count (1 or more; channels
    /// beyond the first two are dropped). For tests and generated sounds.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, std::vector<float> interleaved, int channels, int sampleRate);

    const std::string& Name() const { return _name; }
    /// Length in sample frames at kSampleRate.
    std::int64_t Frames() const { return static_cast<std::int64_t>(_samples.size() / kChannels); }
    /// Length in seconds of the audio clock.
    double Length() const { return static_cast<double>(Frames()) / kSampleRate; }
    /// Interleaved stereo samples, Frames() × 2 values.
    const float* Samples() const { return _samples.data(); }

    /// Converts interleaved audio from `fromRate` to `toRate` (cubic Hermite interpolation;
    /// exact copy when the rates agree). Exposed for the asset tools.
    static std::vector<float> Resample(const std::vector<float>& interleaved, int channels, int fromRate, int toRate);

private:
    AudioClip(std::string name, std::vector<float> stereo48k) : _name(std::move(name)), _samples(std::move(stereo48k)) {}

    std::string _name;
    std::vector<float> _samples;
};

}  // namespace quibo
