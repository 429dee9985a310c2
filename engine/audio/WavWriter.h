#pragma once
// Streams interleaved float audio into a RIFF WAVE file. The header's sizes are patched
// after every write, so a run killed mid-way still leaves a playable file.
#include <cstdint>
#include <cstdio>
#include <string>

namespace quibo {

class WavWriter {
public:
    enum class Format { Float32, Pcm16 };

    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (truncates) the file. Logs an error and returns false if it cannot be created.
    bool Open(const std::string& path, int sampleRate, int channels, Format format = Format::Float32);
    /// Appends `frames` frames of interleaved samples. PCM output is clamped to [-1, 1].
    bool Write(const float* interleaved, std::int64_t frames);
    void Close();

    bool IsOpen() const { return _file != nullptr; }
    std::int64_t FramesWritten() const { return _frames; }
    const std::string& Path() const { return _path; }

    /// Writes a whole buffer in one go; for tools and tests.
    static bool WriteFile(const std::string& path, const float* interleaved, std::int64_t frames, int sampleRate, int channels,
                          Format format = Format::Float32);

private:
    void WriteHeader();

    std::FILE* _file = nullptr;
    std::string _path;
    int _rate = 0;
    int _channels = 0;
    Format _format = Format::Float32;
    std::int64_t _frames = 0;
};

}  // namespace quibo
