#pragma once
// A CPU-side RGBA8 picture: PNG in and out, pixel probes for tests and tools.
// Rows are stored top row first, as PNG files and screenshots are.
#include <cstdint>
#include <string>
#include <vector>

namespace quibo {

/// How hard SavePNG squeezes: screenshots and frames are written while the game waits, atlas
/// pages and other build outputs once and read many times.
enum class PngCompression { Fast, Small };

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

class Image {
public:
    Image() = default;
    Image(int width, int height, Color32 fill = {});

    /// Loads any PNG as RGBA8. On failure logs nothing, leaves the image empty and returns
    /// false with the reason in `error` (callers decide how loud a missing file is).
    bool LoadPNG(const std::string& path, std::string* error = nullptr);
    /// Writes the image as an RGBA PNG; false when the file cannot be written.
    bool SavePNG(const std::string& path, PngCompression compression = PngCompression::Fast) const;

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Empty() const { return _width == 0 || _height == 0; }
    /// Pixel (x, y) counted from the top-left; out-of-range reads give a transparent black.
    Color32 At(int x, int y) const;
    void Set(int x, int y, Color32 c);
    /// Resizes to w×h, discarding the content (keeps capacity).
    void Reset(int width, int height, Color32 fill = {});

    std::uint8_t* Data() { return _pixels.data(); }
    const std::uint8_t* Data() const { return _pixels.data(); }
    std::size_t ByteSize() const { return _pixels.size(); }

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

}  // namespace quibo
