/*
 * Turns WAV or OGG Vorbis bytes, or raw samples, into clips of interleaved stereo floats at
 * AudioClip::kSampleRate. Load reads a file and DecodeFile picks the parser; both parsers hand
 * their floats to FromSamples, which trims and converts them. OpenStream instead keeps the
 * compressed bytes when the stream already has the right rate and at most two channels, and
 * Decoded expands such a clip on request. Data that cannot be used is logged and yields null.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace quibo {

namespace {

// Only `s` is lowered, so the suffix must be given in lower case: "SONG.OGG" matches ".ogg". The
// unsigned char cast is needed because tolower is undefined for negative values.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(s[s.size() - n + i])));
        if (a != suffix[i]) return false;
    }
    return true;
}

// Assembles little-endian bytes whatever the host order: 44 AC 00 00 gives 0xAC44, or 44100. The
// top byte is widened before its shift because a value of 128 or more would not fit a signed int.
std::uint32_t ReadU32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Drops channels past the first two and duplicates mono, then resamples.
std::vector<float> ToMixerFormat(const std::vector<float>& in, int channels, int rate) {
    std::vector<float> stereo;
    if (channels == 2) {
        stereo = in;
    } else {
        const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
        stereo.resize(frames * 2);
        for (std::size_t f = 0; f < frames; ++f) {
            const float l = in[f * channels];
            const float r = channels > 1 ? in[f * channels + 1] : l;
            stereo[f * 2] = l;
            stereo[f * 2 + 1] = r;
        }
    }
    return AudioClip::Resample(stereo, 2, rate, AudioClip::kSampleRate);
}

}  // namespace

// Walks the output frames, maps each to a fractional input position and fits a cubic through the
// four input frames around it. Equal rates, empty input and nonpositive arguments return the input
// unchanged.
std::vector<float> AudioClip::Resample(const std::vector<float>& in, int channels, int fromRate, int toRate) {
    if (fromRate == toRate || in.empty() || channels <= 0 || fromRate <= 0 || toRate <= 0) return in;
    const std::int64_t inFrames = static_cast<std::int64_t>(in.size() / channels);
    // Adding half the divisor rounds to the nearest frame: 441 frames from 44100 to 48000 Hz give
    // (21168000 + 22050) / 44100 = 480.
    const std::int64_t outFrames = (inFrames * toRate + fromRate / 2) / fromRate;
    std::vector<float> out(static_cast<std::size_t>(outFrames * channels));
    const double step = static_cast<double>(fromRate) / toRate;
    auto at = [&](std::int64_t f, int c) {
        // The curve needs one frame before and two after the position, so the first and last
        // frames are repeated at the edges.
        f = std::clamp<std::int64_t>(f, 0, inFrames - 1);
        return in[static_cast<std::size_t>(f * channels + c)];
    };
    for (std::int64_t o = 0; o < outFrames; ++o) {
        // Computed from the index rather than summed step by step, so rounding errors do not build
        // up over a long clip.
        const double pos = o * step;
        const std::int64_t i = static_cast<std::int64_t>(pos);
        const float t = static_cast<float>(pos - static_cast<double>(i));
        for (int c = 0; c < channels; ++c) {
            // Cubic Hermite (Catmull-Rom): smooth enough for effects, no ringing on transients.
            const float y0 = at(i - 1, c), y1 = at(i, c), y2 = at(i + 1, c), y3 = at(i + 2, c);
            const float a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
            const float b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const float d = -0.5f * y0 + 0.5f * y2;
            // At t = 0 this is exactly y1, and at t = 1 the terms add up to y2, so neighbouring
            // segments meet without a jump.
            out[static_cast<std::size_t>(o * channels + c)] = ((a * t + b) * t + d) * t + y1;
        }
    }
    return out;
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels, int sampleRate) {
    if (channels <= 0 || sampleRate <= 0) {
        Log::Error("Audio clip " + name + ": bad channel count or sample rate");
        return nullptr;
    }
    // Drops an incomplete last frame: 7 stereo samples become 6.
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<std::size_t>(channels));
    std::vector<float> stereo = ToMixerFormat(interleaved, channels, sampleRate);
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), std::move(stereo)));
}

std::shared_ptr<const AudioClip> AudioClip::LoadOggMemory(const std::string& name, const std::uint8_t* data, std::size_t size) {
    // The decoder takes the length as an int.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        Log::Error("Audio clip " + name + ": file too large");
        return nullptr;
    }
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (!v) {
        Log::Error("Audio clip " + name + ": not a readable OGG Vorbis stream (error " + std::to_string(error) + ")");
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const int channels = info.channels;
    const int rate = static_cast<int>(info.sample_rate);
    std::vector<float> pcm;
    const unsigned int expected = stb_vorbis_stream_length_in_samples(v);
    // Only a hint to avoid regrowth. A length of 0 means it could not be determined, and the upper
    // bound keeps a corrupt length from forcing a huge allocation.
    if (expected > 0 && expected < (1u << 28)) pcm.reserve(static_cast<std::size_t>(expected) * channels);
    std::vector<float> chunk(4096 * static_cast<std::size_t>(channels));
    for (;;) {
        // The size passed in counts floats over all channels, but the result counts frames, which
        // is why the insert below multiplies by channels.
        const int got = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(), static_cast<int>(chunk.size()));
        if (got <= 0) break;
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got) * channels);
    }
    stb_vorbis_close(v);
    if (channels <= 0 || rate <= 0) {
        Log::Error("Audio clip " + name + ": OGG stream without channels or rate");
        return nullptr;
    }
    return FromSamples(name, std::move(pcm), channels, rate);
}

// Scans the RIFF chunks for the format and the sample data, then converts each sample to a float.
// The scan ends at the data chunk, so a fmt chunk must come before it.
std::shared_ptr<const AudioClip> AudioClip::LoadWavMemory(const std::string& name, const std::uint8_t* data, std::size_t size) {
    auto fail = [&](const char* why) {
        Log::Error("Audio clip " + name + ": " + why);
        return std::shared_ptr<const AudioClip>();
    };
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return fail("not a RIFF WAVE file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmSize = 0;
    std::size_t at = 12;
    // Room for the 8-byte chunk header is checked first, which also keeps `size - body` from
    // wrapping around.
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        const std::size_t chunkSize = ReadU32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at byte 24 of the chunk, which is the 8-byte header plus
            // these 16.
            if (chunkSize < 16 || chunkSize > available) return fail("broken fmt chunk");
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            rate = static_cast<int>(ReadU32(chunk + 12));
            bits = ReadU16(chunk + 22);
            // The format code is in the first two bytes of the GUID, at offset 24 of the chunk
            // body, hence 32 from the chunk start.
            if (format == 0xFFFE && chunkSize >= 40) format = ReadU16(chunk + 32);  // extensible: subformat GUID
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            pcm = data + body;
            // Writers that never patched the size (killed mid-recording) leave 0 or too much.
            pcmSize = (chunkSize == 0 || chunkSize > available) ? available : chunkSize;
            break;
        }
        if (chunkSize > available) break;
        // RIFF pads odd chunks to an even length: a 5-byte body at 20 puts the next chunk at 26.
        at = body + chunkSize + (chunkSize & 1);
    }
    // A rate too large for an int has turned negative by now and is rejected here too.
    if (channels <= 0 || rate <= 0) return fail("missing fmt chunk");
    if (!pcm) return fail("missing data chunk");
    const int bytes = bits / 8;
    const bool isFloat = format == 3 && (bits == 32 || bits == 64);
    const bool isInt = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!isFloat && !isInt) return fail("unsupported sample format (PCM 8/16/24/32-bit or float 32/64-bit only)");
    // Division by zero is ruled out because the accepted formats have at least 8 bits. A partial
    // sample at the end is dropped.
    const std::size_t count = pcmSize / static_cast<std::size_t>(bytes);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pcm + i * bytes;
        float v = 0.0f;
        if (isFloat && bits == 32) {
            std::uint32_t u = ReadU32(p);
            std::memcpy(&v, &u, 4);
        } else if (isFloat) {
            std::uint64_t u = ReadU32(p) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            v = static_cast<float>(d);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -1 and 255 to about
            // 0.992.
            v = (static_cast<int>(p[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<std::int16_t>(ReadU16(p)) / 32768.0f;
        } else if (bits == 24) {
            // Placing the three bytes at the top of the word and shifting back down extends the
            // sign: FF FF FF becomes 0xFFFFFF00, then -1.
            std::int32_t s = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<std::uint32_t>(p[2]) << 24)) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(ReadU32(p)) / 2147483648.0);
        }
        // Float files can hold NaN or infinity, which would spread to neighbouring samples in the
        // resampler, so they become silence.
        samples[i] = std::isfinite(v) ? v : 0.0f;
    }
    return FromSamples(name, std::move(samples), channels, rate);
}

// A known extension decides alone, without falling back to the content: OGG data in a file named
// .wav is rejected by the WAV parser.
std::shared_ptr<const AudioClip> AudioClip::DecodeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (EndsWithNoCase(path, ".ogg") || EndsWithNoCase(path, ".oga")) return LoadOggMemory(path, bytes.data(), bytes.size());
    if (EndsWithNoCase(path, ".wav")) return LoadWavMemory(path, bytes.data(), bytes.size());
    // Unknown extension: trust the magic bytes.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return LoadOggMemory(path, bytes.data(), bytes.size());
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return LoadWavMemory(path, bytes.data(), bytes.size());
    Log::Error("Audio clip " + path + ": unknown audio format");
    return nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::OpenStream(const std::string& path) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::string error;
    if (!FileSystem::ReadBinary(path, *bytes, &error)) {
        Log::Error("Audio clip " + path + ": cannot open file (" + error + ")");
        return nullptr;
    }
    // Here the content decides, not the extension; whatever does not start as an OGG stream is
    // decoded in full.
    if (bytes->size() < 4 || std::memcmp(bytes->data(), "OggS", 4) != 0) return DecodeFile(path, *bytes);
    if (bytes->size() > static_cast<std::size_t>(INT32_MAX)) {
        Log::Error("Audio clip " + path + ": file too large");
        return nullptr;
    }
    int vorbisError = 0;
    // Opened just to read the format and length, then closed; no audio is decoded at this point.
    stb_vorbis* v = stb_vorbis_open_memory(bytes->data(), static_cast<int>(bytes->size()), &vorbisError, nullptr);
    if (!v) {
        Log::Error("Audio clip " + path + ": not a readable OGG Vorbis stream (error " + std::to_string(vorbisError) + ")");
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned int frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    // The kept bytes bypass FromSamples, so nothing would resample them or reduce their channels.
    // Streams that need this, or whose length is unknown, are decoded whole instead.
    if (static_cast<int>(info.sample_rate) != kSampleRate || info.channels < 1 || info.channels > 2 || frames == 0) {
        return LoadOggMemory(path, bytes->data(), bytes->size());
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(path, {}));
    clip->_oggChannels = info.channels;
    clip->_streamFrames = frames;
    // A non-null _ogg is what marks the clip as compressed for Decoded; its sample buffer stays
    // empty.
    clip->_ogg = std::move(bytes);
    return clip;
}

// A compressed clip is decoded afresh on each call and the result is not kept here, so callers
// should hold on to it. A clip already in samples returns itself.
std::shared_ptr<const AudioClip> AudioClip::Decoded() const {
    if (!_ogg) return shared_from_this();
    return LoadOggMemory(_name, _ogg->data(), _ogg->size());
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path) {
    // One read of the whole file: clips are decoded from memory, and a stream iterator's
    // byte-at-a-time copy was most of a scene's load.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!FileSystem::ReadBinary(path, bytes, &error)) {
        Log::Error("Audio clip " + path + ": cannot open file (" + error + ")");
        return nullptr;
    }
    return DecodeFile(path, bytes);
}

}  // namespace quibo
