/*
 * Writes a 44-byte WAVE header followed by interleaved samples, as 32-bit float or 16-bit PCM.
 * Open writes a header for zero frames to reserve its place; each successful Write appends
 * samples, adds to the frame count and rewrites the header from it. An open file is signalled by a
 * non-null _file, which Close resets.
 */
#include "engine/audio/WavWriter.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quibo {

namespace {
// WAVE fields are little-endian whatever the host's byte order: 48000 (0xBB80) is stored as 80 BB
// 00 00.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF;
}
}  // namespace

bool WavWriter::Open(const std::string& path, int sampleRate, int channels, Format format) {
    // Finishes a file still open from an earlier call, so its handle is not lost.
    Close();
    if (sampleRate <= 0 || channels <= 0) {
        Log::Error("Wav writer " + path + ": bad sample rate or channel count");
        return false;
    }
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        Log::Error("Wav writer " + path + ": cannot create file");
        return false;
    }
    _path = path;
    _rate = sampleRate;
    _channels = channels;
    _format = format;
    _frames = 0;
    WriteHeader();
    return true;
}

void WavWriter::WriteHeader() {
    const int bytesPerSample = _format == Format::Float32 ? 4 : 2;
    const std::uint64_t dataBytes64 = static_cast<std::uint64_t>(_frames) * _channels * bytesPerSample;
    // The size field has 32 bits. Stopping 64 below its maximum leaves room for the 36 added to
    // the RIFF size, which would otherwise wrap.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes64, 0xFFFFFFFFu - 64));
    std::uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    PutU32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    // Format tag 3 means IEEE float and 1 means integer PCM.
    PutU16(h + 20, _format == Format::Float32 ? 3 : 1);
    PutU16(h + 22, static_cast<std::uint16_t>(_channels));
    PutU32(h + 24, static_cast<std::uint32_t>(_rate));
    PutU32(h + 28, static_cast<std::uint32_t>(_rate * _channels * bytesPerSample));
    PutU16(h + 32, static_cast<std::uint16_t>(_channels * bytesPerSample));
    PutU16(h + 34, static_cast<std::uint16_t>(bytesPerSample * 8));
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, dataBytes);
    std::fseek(_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, _file);
    // Returns to the end so that the next Write appends instead of overwriting the first samples.
    std::fseek(_file, 0, SEEK_END);
}

bool WavWriter::Write(const float* interleaved, std::int64_t frames) {
    // An empty write succeeds as long as a file is open.
    if (!_file || frames <= 0) return _file != nullptr;
    const std::size_t count = static_cast<std::size_t>(frames) * _channels;
    std::size_t written = 0;
    if (_format == Format::Float32) {
        written = std::fwrite(interleaved, sizeof(float), count, _file);
    } else {
        std::vector<std::uint8_t> pcm(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
            // Scaling by 32767 keeps both signs symmetric: 1.0 gives 32767 and -1.0 gives -32767.
            PutU16(&pcm[i * 2], static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(v * 32767.0f))));
        }
        written = std::fwrite(pcm.data(), 2, count, _file) ;
    }
    if (written != count) {
        Log::Error("Wav writer " + _path + ": write failed (disk full?)");
        // _frames does not include the failed block, so the final header covers only complete
        // writes. Later Write calls return false.
        Close();
        return false;
    }
    _frames += frames;
    WriteHeader();
    return true;
}

// The path and frame count stay readable after closing.
void WavWriter::Close() {
    if (!_file) return;
    WriteHeader();
    std::fclose(_file);
    _file = nullptr;
}

bool WavWriter::WriteFile(const std::string& path, const float* interleaved, std::int64_t frames, int sampleRate, int channels,
                          Format format) {
    WavWriter w;
    if (!w.Open(path, sampleRate, channels, format)) return false;
    const bool ok = w.Write(interleaved, frames);
    w.Close();
    return ok;
}

}  // namespace quibo
