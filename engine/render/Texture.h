#pragma once
// A picture the renderer can draw. The pixels live on the CPU side; the device copy is made
// (and refreshed after an upload) the first time the texture is drawn on a RenderDevice, so
// components can create and fill textures in headless runs that never open a window.
#include <cstdint>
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
    std::span<const std::uint8_t> Pixels() const { return _pixels; }

    /// The device texture for drawing on `device`, created or refreshed as needed; null when
    /// the device cannot make one (logged once). For R8 textures `invertAlpha` selects the
    /// variant whose alpha is 255 − byte; each variant is kept, so switching costs nothing.
    SDL_Texture* GetHandle(RenderDevice& device, bool invertAlpha = false) const;
    /// Device copies made or refreshed by GetHandle so far in this process, all textures
    /// together: how tests see that a steady frame re-uploads nothing.
    static std::uint64_t DeviceUploadCount();

private:
    Texture(int width, int height, TextureFormat format, FilterMode filter);
    struct DeviceCopy {
        SDL_Texture* texture = nullptr;
        std::uint64_t deviceId = 0;
        std::uint64_t version = 0;
    };
    void ReleaseDeviceCopies();
    bool Refresh(RenderDevice& device, DeviceCopy& copy, bool invertAlpha) const;

    int _width;
    int _height;
    TextureFormat _format;
    FilterMode _filter;
    std::vector<std::uint8_t> _pixels;
    // Device state is a cache of the pixels, so drawing a const texture may update it.
    mutable std::vector<std::uint8_t> _staging;  // RGBA expansion of R8 data, reused between uploads
    std::uint64_t _version = 1;          // bumped by every upload
    mutable DeviceCopy _copies[2];               // [0] normal, [1] inverted alpha (R8 only)
    mutable bool _failureLogged = false;
};

}  // namespace quibo
