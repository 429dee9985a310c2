#pragma once
// Pixels the UI can draw: PNG pictures (RGBA) and run-time one-channel textures (the map's
// fog and marks). The pixels live on the CPU; UiRenderer makes and refreshes the device copy.
//
// ---- render adapter ----
// The engine's main Texture (engine/render) plays the same role for the world renderer.
// Until the two draw paths are joined, the UI keeps this small texture of its own; joining
// means letting RawImage hold the main Texture and UiRenderer ask it for its SDL handle.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quibo::ui {

enum class UiTextureFormat {
    RGBA32,  ///< 4 bytes per texel, straight alpha, rows top first (as PNG files are)
    R8,      ///< 1 byte per texel, rows bottom first (y × width + x); drawn as white with the byte as alpha
};

enum class UiFilter { Point, Bilinear };

class UiTexture {
public:
    /// A texture of width×height texels, all zero (sizes below 1 are raised to 1).
    static std::shared_ptr<UiTexture> Create(int width, int height, UiTextureFormat format, UiFilter filter);
    /// Loads a PNG; null with the reason in `error` when it cannot be read.
    static std::shared_ptr<UiTexture> LoadPNG(const std::string& path, std::string& error);

    UiTexture(int width, int height, UiTextureFormat format, UiFilter filter);

    int Width() const { return _width; }
    int Height() const { return _height; }
    UiTextureFormat Format() const { return _format; }
    UiFilter Filter() const { return _filter; }
    void SetFilter(UiFilter filter);

    /// Whole-buffer upload; false (with an error line) when the size does not match the format.
    bool Upload(std::span<const std::uint8_t> pixels);
    /// Replaces size and pixels at once (text layouts); keeps the buffer's capacity.
    void Reset(int width, int height, UiTextureFormat format, std::span<const std::uint8_t> pixels);

    std::span<const std::uint8_t> Pixels() const { return _pixels; }
    /// Unique for the process; the device cache keys on it rather than on the address.
    std::uint64_t Id() const { return _id; }
    /// Bumped by every change of the pixels or the filter.
    std::uint64_t Version() const { return _version; }

private:
    int _width;
    int _height;
    UiTextureFormat _format;
    UiFilter _filter;
    std::vector<std::uint8_t> _pixels;
    std::uint64_t _id;
    std::uint64_t _version = 1;
};

}  // namespace quibo::ui
