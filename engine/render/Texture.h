#pragma once
// A picture the renderer can draw. The pixels live on the CPU side; the device copy is made
// (and refreshed after an upload) the first time the texture is drawn on a RenderDevice, so
// components can create and fill textures in headless runs that never open a window.
// A texture opened from a PNG file decodes it only when its pixels are first needed, or
// ahead on a background thread once something asks for it (DecodeAhead).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Image.h"

struct SDL_Texture;

namespace quibo {

class RenderDevice;

enum class TextureFormat {
    RGBA32,  ///< four 8-bit channels, straight (not premultiplied) alpha
    R8,      ///< one 8-bit channel; drawn as white with the byte as alpha (see GetHandle)
};

enum class FilterMode { Point, Bilinear };

class Texture {
public:
    /// Loads a PNG; returns null and logs an error naming the file when it cannot be read.
    static std::unique_ptr<Texture> LoadPNG(const std::string& path, FilterMode filter = FilterMode::Bilinear);
    static std::unique_ptr<Texture> FromImage(Image image, FilterMode filter = FilterMode::Bilinear);
    /// A texture of the PNG at `path`, sized from its header, whose pixels are decoded on
    /// first need. Returns null with the reason in `error` when the file is missing or not a
    /// PNG. A file that turns out damaged when decoded logs an error naming it and reads as
    /// transparent black.
    static std::unique_ptr<Texture> OpenPNG(const std::string& path, FilterMode filter, std::string& error);
    /// A run-time texture of `width`×`height` texels, all zero. Sizes below 1 are raised to 1.
    static std::unique_ptr<Texture> Create(int width, int height, TextureFormat format, FilterMode filter);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }
    TextureFormat Format() const { return _format; }
    FilterMode Filter() const { return _filter; }
    void SetFilter(FilterMode filter);

    /// Whole-buffer upload of an R8 texture: Width()×Height() bytes, one per texel at index
    /// y × width + x with row 0 at the bottom (the order the map keeps its buffers in).
    /// Returns false (and logs) for a wrong size or format; the texture is then unchanged.
    bool Upload(std::span<const std::uint8_t> pixels);
    /// Whole-buffer upload of an RGBA32 texture, rows top first, 4 bytes per texel.
    bool UploadRGBA(std::span<const std::uint8_t> pixels);

    /// CPU copy: for R8 the bytes as uploaded (bottom row first); for RGBA32 rows top first.
    /// Decodes an opened file first if need be (waiting for a decode already under way).
    std::span<const std::uint8_t> Pixels() const;

    /// Whether the CPU copy is in memory: a file texture has none until decoded, nor once it
    /// let go of it after its upload.
    bool PixelsPresent() const;

    /// For a texture opened from a file: starts decoding it on a background thread when
    /// `decodeAhead` is on and it is not decoded or decoding yet. Cheap to call again.
    void DecodeAhead() const;
    /// Waits for every decode DecodeAhead started, so that what a load asked for is done.
    static void WaitForDecodesAhead();
    /// Whether DecodeAhead decodes at once. On where frames are drawn (a display is open):
    /// the decodes then run beside the rest of the load. Off, a file is decoded only where
    /// its pixels are needed, so runs that never draw never decode.
    static inline std::atomic<bool> decodeAhead{false};
    /// Whether a texture opened from a file lets go of its CPU copy once its device copy is
    /// made: a process with one display for its whole life has no further use for it (the
    /// file is decoded again should another device or a reader ask).
    static inline std::atomic<bool> releaseFileCopies{false};

    /// The device texture for drawing on `device`, created or refreshed as needed; null when
    /// the device cannot make one (logged once). For R8 textures `invertAlpha` selects the
    /// variant whose alpha is 255 − byte; each variant is kept, so switching costs nothing.
    SDL_Texture* GetHandle(RenderDevice& device, bool invertAlpha = false) const;
    /// Device copies made or refreshed by GetHandle so far in this process, all textures
    /// together: how tests see that a steady frame re-uploads nothing.
    static std::uint64_t DeviceUploadCount();

private:
    Texture(int width, int height, TextureFormat format, FilterMode filter);
    Texture(int width, int height, TextureFormat format, FilterMode filter, std::nullptr_t noPixelsYet);
    struct DeviceCopy {
        SDL_Texture* texture = nullptr;
        std::uint64_t deviceId = 0;
        std::uint64_t version = 0;
    };
    struct FreeBytes {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    using Bytes = std::unique_ptr<std::uint8_t[], FreeBytes>;
    struct FileSource;

    void ReleaseDeviceCopies();
    bool Refresh(RenderDevice& device, DeviceCopy& copy, bool invertAlpha) const;
    // Makes the pixels present, decoding the file or waiting for its decode as need be.
    void EnsurePixels() const;
    void StopFollowingFile();
    std::size_t ByteSize() const { return static_cast<std::size_t>(_width) * _height * (_format == TextureFormat::R8 ? 1 : 4); }

    int _width;
    int _height;
    TextureFormat _format;
    FilterMode _filter;
    // Allocated zeroed by the system (pages untouched until written) or handed over by the
    // PNG decoder: never filled twice. Empty only while a file texture is not decoded.
    mutable Bytes _pixels;
    std::unique_ptr<FileSource> _file;  // set for a texture opened from a file
    // Device state is a cache of the pixels, so drawing a const texture may update it.
    mutable std::vector<std::uint8_t> _staging;  // RGBA expansion of R8 data, reused between uploads
    std::uint64_t _version = 1;          // bumped by every upload
    mutable DeviceCopy _copies[2];               // [0] normal, [1] inverted alpha (R8 only)
    mutable bool _failureLogged = false;
};

}  // namespace quibo
