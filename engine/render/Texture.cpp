/*
 * Keeps a picture's pixels in CPU memory and mirrors them into SDL textures on demand. GetHandle
 * compares the copy's device and version with the current ones and calls Refresh when either
 * differs; uploads just replace the CPU bytes and bump the version. A texture opened from a PNG
 * also has a FileSource, whose state runs NotDecoded, Decoding, Decoded, or straight to Decoded
 * when EnsurePixels decodes on the calling thread. Its mutex guards that state and the pixels
 * against the worker thread, so readers go through EnsurePixels before touching `_pixels`.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>

#include <SDL.h>
#include <stb_image.h>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

namespace quibo {

namespace {
// Relaxed order is enough: this is a plain tally, and no other data is published through it.
std::atomic<std::uint64_t> g_deviceUploads{0};

// Decodes ahead run on at most this many threads at once: enough to use a small machine's
// cores beside the main thread, not so many that the pages' working buffers all pile up.
std::counting_semaphore<4>& DecodeSlots() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1
    // slot, while 16 cores give 4.
    static std::counting_semaphore<4> slots(static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    return slots;
}

// Decodes ahead still running, for WaitForDecodesAhead.
struct Pending {
    // Guards `count`; DecodeAhead raises it, its worker lowers it and signals `idle` on reaching
    // zero.
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};
Pending& PendingDecodes() {
    static Pending pending;
    return pending;
}

}  // namespace

// Exists while the texture still follows its file. `mutex` covers `state`, `failure` and the
// texture's `_pixels`; `decoded` is signalled when a worker has filled them in.
struct Texture::FileSource {
    enum class State { NotDecoded, Decoding, Decoded };
    std::string path;
    std::mutex mutex;
    std::condition_variable decoded;
    State state = State::NotDecoded;
    // Set by the first DecodeAhead that gets past the switch and not reset afterwards, so one
    // texture starts at most one background decode.
    std::atomic<bool> aheadAsked{false};
    std::thread worker;
    std::string failure;  // why the last decode failed, logged by whoever reads the pixels
};

std::uint64_t Texture::DeviceUploadCount() { return g_deviceUploads.load(std::memory_order_relaxed); }

Texture::Texture(int width, int height, TextureFormat format, FilterMode filter)
    : _width(std::max(1, width)), _height(std::max(1, height)), _format(format), _filter(filter) {
    _pixels.reset(static_cast<std::uint8_t*>(std::calloc(ByteSize(), 1)));
    if (!_pixels) throw std::bad_alloc();
}

Texture::~Texture() {
    if (_file) {
        // The worker holds raw pointers to `_file` and `_pixels`, so both must outlive it. Joining
        // under the lock cannot deadlock: the worker sets Decoded inside its own last lock of this
        // mutex and later takes just the pending one.
        std::unique_lock lock(_file->mutex);
        _file->decoded.wait(lock, [&] { return _file->state != FileSource::State::Decoding; });
        if (_file->worker.joinable()) _file->worker.join();
    }
    ReleaseDeviceCopies();
}

std::unique_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, FilterMode filter) {
    return std::unique_ptr<Texture>(new Texture(width, height, format, filter));
}

// Opens and decodes at once, then drops the link to the file. Null is returned only when the
// header cannot be read; a file that fails in the decode is logged by EnsurePixels and comes back
// as zeroed pixels.
std::unique_ptr<Texture> Texture::LoadPNG(const std::string& path, FilterMode filter) {
    std::string error;
    auto texture = OpenPNG(path, filter, error);
    if (!texture) {
        Log::Error(error);
        return nullptr;
    }
    texture->EnsurePixels();
    texture->StopFollowingFile();
    return texture;
}

std::unique_ptr<Texture> Texture::OpenPNG(const std::string& path, FilterMode filter, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // stbi_info parses the header without decoding, which gives the final size while the pixels
    // stay absent.
    if (!stbi_info(path.c_str(), &w, &h, &channels)) {
        error = std::string("cannot read image ") + path + ": " + stbi_failure_reason();
        return nullptr;
    }
    auto texture = std::unique_ptr<Texture>(new Texture(w, h, TextureFormat::RGBA32, filter, nullptr));
    texture->_file = std::make_unique<FileSource>();
    texture->_file->path = path;
    return texture;
}

// A file texture's pixels stay absent until decoded.
Texture::Texture(int width, int height, TextureFormat format, FilterMode filter, std::nullptr_t)
    : _width(std::max(1, width)), _height(std::max(1, height)), _format(format), _filter(filter) {}

std::unique_ptr<Texture> Texture::FromImage(Image image, FilterMode filter) {
    if (image.Empty()) return nullptr;
    auto texture = std::unique_ptr<Texture>(new Texture(image.Width(), image.Height(), TextureFormat::RGBA32, filter, nullptr));
    // malloc rather than calloc, as the copy below overwrites the whole buffer.
    texture->_pixels.reset(static_cast<std::uint8_t*>(std::malloc(image.ByteSize())));
    if (!texture->_pixels) throw std::bad_alloc();
    std::memcpy(texture->_pixels.get(), image.Data(), image.ByteSize());
    return texture;
}

namespace {

// PNG stores its integers most significant byte first: bytes 0, 0, 1, 2 read as 258.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c, ties going
// to a, then b. For 10, 30, 12 the estimate is 28, the distances are 18, 2 and 16, and the result
// is 30.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// 8-bit RGBA without interlacing, what our atlas tool writes, inflated straight into the one
// buffer the texture keeps and unfiltered there row by row, each row moved down over the
// filter bytes before it: half the fresh memory and one pass fewer than a general reader.
// Null when the file is another kind of PNG (or not one), for the general reader to take.
std::uint8_t* DecodeRgba8(const std::vector<std::uint8_t>& file, int width, int height) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 8 signature bytes plus a whole IHDR chunk: 4 length, 4 type, 13 data and 4 checksum
    // bytes make 25. The fixed offsets read below rely on this.
    if (file.size() < 8 + 25 || std::memcmp(file.data(), signature, 8) != 0) return nullptr;
    const std::uint8_t* ihdr = file.data() + 8;
    if (BigEndian(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return nullptr;
    const std::uint8_t* h = ihdr + 8;
    // The size must equal the one found at opening, because the texture's buffer length is
    // computed from that.
    if (BigEndian(h) != static_cast<std::uint32_t>(width) || BigEndian(h + 4) != static_cast<std::uint32_t>(height) || h[8] != 8 ||
        h[9] != 6 || h[10] != 0 || h[11] != 0 || h[12] != 0)
        return nullptr;
    // The compressed stream, in place when it is one chunk (as ours are), else joined.
    std::vector<std::uint8_t> joined;
    const std::uint8_t* stream = nullptr;
    std::size_t streamSize = 0;
    // A chunk takes 12 bytes besides its data, hence the loop bound. `length` is compared with
    // what remains instead of being added to `at`, so a huge value cannot wrap around.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = BigEndian(&file[at]);
        if (length > file.size() - at - 12) return nullptr;
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = &file[at + 8];
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!stream) {
                stream = data;
                streamSize = length;
            } else {
                // A second IDAT means the stream is no longer contiguous in the file, so the first
                // part is copied over before this one is appended.
                if (joined.empty()) joined.assign(stream, stream + streamSize);
                joined.insert(joined.end(), data, data + length);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    if (!joined.empty()) {
        stream = joined.data();
        streamSize = joined.size();
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Each row carries one leading filter byte. A 2×3 image has a stride of 8 and inflates to 27
    // bytes, of which the first 24 end up as pixels.
    const std::size_t rawSize = (stride + 1) * static_cast<std::size_t>(height);
    // stb takes its lengths as int, so larger sizes are left to the caller's fallback, as is a
    // file without IDAT.
    if (!stream || rawSize > static_cast<std::size_t>(INT32_MAX) || streamSize > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    auto* out = static_cast<std::uint8_t*>(std::malloc(rawSize));
    if (!out) return nullptr;
    // Anything but an exact fill, including stb's -1 for an error, gives up here and lets the
    // general reader try.
    if (stbi_zlib_decode_buffer(reinterpret_cast<char*>(out), static_cast<int>(rawSize), reinterpret_cast<const char*>(stream),
                                static_cast<int>(streamSize)) != static_cast<int>(rawSize)) {
        std::free(out);
        return nullptr;
    }
    // Row y's filtered bytes sit y + 1 bytes after where its pixels go; every byte is read
    // before anything is written over it, and the row above is already final.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* raw = out + y * (stride + 1);
        const std::uint8_t filter = raw[0];
        ++raw;
        std::uint8_t* row = out + y * stride;
        const std::uint8_t* above = y > 0 ? row - stride : nullptr;
        switch (filter) {
            // memmove because source and destination overlap: they are just y + 1 bytes apart.
            case 0: std::memmove(row, raw, stride); break;
            // Adds the pixel to the left, 4 bytes back in the finished row; the first pixel has
            // none and adds 0. The cast wraps sums modulo 256, as the format requires.
            case 1:
                for (std::size_t i = 0; i < stride; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + (i >= 4 ? row[i - 4] : 0));
                break;
            case 2:
                for (std::size_t i = 0; i < stride; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + (above ? above[i] : 0));
                break;
            // The sum is made in int before halving, so it keeps its ninth bit: left 200 and above
            // 101 average to 150, and a raw byte of 120 then gives 270, stored as 14.
            case 3:
                for (std::size_t i = 0; i < stride; ++i)
                    row[i] = static_cast<std::uint8_t>(raw[i] + (((i >= 4 ? row[i - 4] : 0) + (above ? above[i] : 0)) >> 1));
                break;
            case 4:
                for (std::size_t i = 0; i < stride; ++i)
                    row[i] = static_cast<std::uint8_t>(raw[i] + Paeth(i >= 4 ? row[i - 4] : 0, above ? above[i] : 0,
                                                                      above && i >= 4 ? above[i - 4] : 0));
                break;
            // An unknown filter type abandons the half-converted buffer; the caller still has the
            // file bytes and starts over.
            default: std::free(out); return nullptr;
        }
    }
    return out;
}

// The whole file as RGBA8 rows, top first, exactly `width`×`height`; null with the reason otherwise.
std::uint8_t* DecodeFile(const std::string& path, int width, int height, std::string& failure) {
    std::vector<std::uint8_t> file;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long size = std::ftell(f);
            if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
                file.resize(static_cast<std::size_t>(size));
                // A short read empties the buffer and so ends in the same failure as a missing or
                // empty file.
                if (std::fread(file.data(), 1, file.size(), f) != file.size()) file.clear();
            }
        }
        std::fclose(f);
    }
    if (file.empty() || file.size() > static_cast<std::size_t>(INT32_MAX)) {
        failure = "cannot read image " + path;
        return nullptr;
    }
    // Either decoder's result can be released by the texture's std::free: this one uses malloc
    // directly, and stb does by default.
    if (std::uint8_t* fast = DecodeRgba8(file, width, height)) return fast;
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand grey, palette or RGB images to RGBA.
    stbi_uc* data = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    if (!data) {
        failure = std::string("cannot read image ") + path + ": " + stbi_failure_reason();
        return nullptr;
    }
    // Width and height were fixed at opening, and a smaller picture would leave Pixels() spanning
    // past the buffer.
    if (w != width || h != height) {
        stbi_image_free(data);
        failure = "image " + path + " changed size since it was opened";
        return nullptr;
    }
    return data;
}

}  // namespace

void Texture::DecodeAhead() const {
    // The exchange comes last on purpose: a call made while `decodeAhead` is off returns earlier
    // and does not use up the single request.
    if (!_file || !decodeAhead || _file->aheadAsked.exchange(true)) return;
    std::lock_guard lock(_file->mutex);
    if (_file->state != FileSource::State::NotDecoded) return;
    // Set before the thread exists, so an EnsurePixels arriving next waits for the worker instead
    // of decoding a second time.
    _file->state = FileSource::State::Decoding;
    if (_file->worker.joinable()) _file->worker.join();
    {
        std::lock_guard pendingLock(PendingDecodes().mutex);
        // Counted here and not in the worker; otherwise WaitForDecodesAhead could see zero before
        // the thread got going.
        ++PendingDecodes().count;
    }
    FileSource* file = _file.get();
    const int width = _width, height = _height;
    Bytes* pixels = &_pixels;
    file->worker = std::thread([file, width, height, pixels] {
        // Threads beyond the slot count block here before reading their file, so they hold no
        // buffers yet.
        DecodeSlots().acquire();
        std::string failure;
        std::uint8_t* data = DecodeFile(file->path, width, height, failure);
        DecodeSlots().release();
        {
            // Pixels, failure and state change under one lock, so a reader that sees Decoded also
            // sees the matching result. A failed decode ends as Decoded too, with null pixels and
            // a reason.
            std::lock_guard lock(file->mutex);
            pixels->reset(data);
            file->failure = std::move(failure);
            file->state = FileSource::State::Decoded;
            file->decoded.notify_all();
        }
        Pending& pending = PendingDecodes();
        std::lock_guard pendingLock(pending.mutex);
        if (--pending.count == 0) pending.idle.notify_all();
    });
}

void Texture::WaitForDecodesAhead() {
    Pending& pending = PendingDecodes();
    std::unique_lock lock(pending.mutex);
    pending.idle.wait(lock, [&] { return pending.count == 0; });
}

// Leaves `_pixels` non-null or throws. The first caller decodes on its own thread with the mutex
// held, making others queue behind it; if a worker is already decoding, the wait lasts until it
// finishes.
void Texture::EnsurePixels() const {
    if (!_file) return;
    std::unique_lock lock(_file->mutex);
    if (_file->state == FileSource::State::NotDecoded) {
        _pixels.reset(DecodeFile(_file->path, _width, _height, _file->failure));
        _file->state = FileSource::State::Decoded;
    }
    _file->decoded.wait(lock, [&] { return _file->state == FileSource::State::Decoded; });
    if (_file->worker.joinable()) _file->worker.join();
    // Cleared once logged, so later reads of the same damaged file stay quiet.
    if (!_file->failure.empty()) {
        Log::Error(_file->failure);
        _file->failure.clear();
    }
    // Zeroed bytes stand in after a failed decode, so readers and uploads can count on ByteSize()
    // bytes.
    if (!_pixels) {
        _pixels.reset(static_cast<std::uint8_t*>(std::calloc(ByteSize(), 1)));
        if (!_pixels) throw std::bad_alloc();
    }
}

// After this the pixels are the texture's own: uploads replace them, nothing decodes over them.
void Texture::StopFollowingFile() {
    if (!_file) return;
    // Must precede the reset: it joins the worker, and destroying a std::thread that is still
    // joinable terminates the program.
    EnsurePixels();
    _file.reset();
}

bool Texture::PixelsPresent() const {
    if (!_file) return true;
    std::lock_guard lock(_file->mutex);
    // After a failed background decode this stays false until EnsurePixels puts the zeroed buffer
    // in place.
    return _file->state == FileSource::State::Decoded && _pixels;
}

std::span<const std::uint8_t> Texture::Pixels() const {
    EnsurePixels();
    // The span borrows `_pixels` and ends with it, for instance when Refresh lets go of a file
    // texture's copy.
    return {_pixels.get(), ByteSize()};
}

void Texture::SetFilter(FilterMode filter) {
    if (filter == _filter) return;
    _filter = filter;
    // Scale mode is a property of the SDL texture, so existing copies are switched in place
    // without a new upload; later ones take `_filter` in Refresh.
    for (DeviceCopy& copy : _copies)
        if (copy.texture && RenderDevice::IsAlive(copy.deviceId))
            SDL_SetTextureScaleMode(copy.texture, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

bool Texture::Upload(std::span<const std::uint8_t> pixels) {
    if (_format != TextureFormat::R8 || pixels.size() != ByteSize()) {
        Log::Error("Texture upload of " + std::to_string(pixels.size()) + " bytes does not fit a " + std::to_string(_width) +
                   "x" + std::to_string(_height) + (_format == TextureFormat::R8 ? " one-channel texture" : " RGBA texture"));
        return false;
    }
    // `_pixels` is present here without EnsurePixels: R8 textures come from Create alone, which
    // allocates at once.
    std::memcpy(_pixels.get(), pixels.data(), pixels.size());
    ++_version;
    return true;
}

bool Texture::UploadRGBA(std::span<const std::uint8_t> pixels) {
    if (_format != TextureFormat::RGBA32 || pixels.size() != ByteSize()) {
        Log::Error("Texture upload of " + std::to_string(pixels.size()) + " bytes does not fit a " + std::to_string(_width) +
                   "x" + std::to_string(_height) + " RGBA texture");
        return false;
    }
    // Done after the size check, so a rejected upload leaves the file link alone. It also
    // guarantees a buffer to copy into and no worker that could overwrite it.
    StopFollowingFile();
    std::memcpy(_pixels.get(), pixels.data(), pixels.size());
    // Makes the device copy stale, so the next GetHandle sends the new bytes.
    ++_version;
    return true;
}

void Texture::ReleaseDeviceCopies() {
    for (DeviceCopy& copy : _copies) {
        // A renderer destroys its textures with it: only free what is still alive.
        if (copy.texture && RenderDevice::IsAlive(copy.deviceId)) SDL_DestroyTexture(copy.texture);
        copy = {};
    }
}

SDL_Texture* Texture::GetHandle(RenderDevice& device, bool invertAlpha) const {
    if (!device.IsOpen()) return nullptr;
    // Inversion matters for R8 alone; an RGBA texture uses slot 0 whatever the caller passes.
    DeviceCopy& copy = _copies[(_format == TextureFormat::R8 && invertAlpha) ? 1 : 0];
    if (copy.texture && copy.deviceId == device.Id() && copy.version == _version) return copy.texture;
    if (!Refresh(device, copy, invertAlpha && _format == TextureFormat::R8)) {
        // Later calls try again, but the log gets a single line per texture instead of one a
        // frame.
        if (!_failureLogged) Log::Error(std::string("Cannot create a device texture: ") + SDL_GetError());
        _failureLogged = true;
        return nullptr;
    }
    return copy.texture;
}

bool Texture::Refresh(RenderDevice& device, DeviceCopy& copy, bool invertAlpha) const {
    // A slot holds a copy for one device at a time, so drawing on another device replaces it.
    if (copy.texture && copy.deviceId != device.Id()) {
        if (RenderDevice::IsAlive(copy.deviceId)) SDL_DestroyTexture(copy.texture);
        copy = {};
    }
    if (!copy.texture) {
        // Run-time textures change often; static ones are uploaded once.
        const bool streaming = _format == TextureFormat::R8;
        copy.texture = SDL_CreateTexture(device.Renderer(), SDL_PIXELFORMAT_RGBA32,
                                         streaming ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, _width, _height);
        if (!copy.texture) return false;
        copy.deviceId = device.Id();
        SDL_SetTextureBlendMode(copy.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(copy.texture, _filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    EnsurePixels();
    const std::uint8_t* source = _pixels.get();
    if (_format == TextureFormat::R8) {
        // White texels carrying the byte as alpha: tinting the quad gives the mask its colour.
        // Our rows run bottom-up, SDL's top-down.
        _staging.resize(ByteSize() * 4);
        // SDL's row y comes from our row height - 1 - y: with 4 rows, row 0 reads row 3. A byte of
        // 64 becomes alpha 64, or 191 when inverted.
        for (int y = 0; y < _height; ++y) {
            const std::uint8_t* row = &source[static_cast<std::size_t>(_height - 1 - y) * _width];
            std::uint8_t* out = &_staging[static_cast<std::size_t>(y) * _width * 4];
            for (int x = 0; x < _width; ++x) {
                out[0] = out[1] = out[2] = 255;
                out[3] = invertAlpha ? static_cast<std::uint8_t>(255 - row[x]) : row[x];
                out += 4;
            }
        }
        source = _staging.data();
    }
    // On failure the version stays behind, so the next GetHandle retries. A new copy starts at
    // version 0 while textures start at 1, so it cannot pass for current.
    if (SDL_UpdateTexture(copy.texture, nullptr, source, _width * 4) != 0) return false;
    g_deviceUploads.fetch_add(1, std::memory_order_relaxed);
    copy.version = _version;
    if (_file && releaseFileCopies) {
        std::lock_guard lock(_file->mutex);
        _pixels.reset();
        // Looking its sprites up again (a later scene) must not decode it again for nothing.
        _file->state = FileSource::State::NotDecoded;
    }
    return true;
}

}  // namespace quibo
