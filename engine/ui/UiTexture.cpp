/*
 * Keeps UI pixels in a buffer that the constructor and Reset size as width × height × bytes per
 * texel. Pixels come from a decoded PNG, a whole-buffer Upload or a Reset. A shared counter gives
 * each texture its id, and the version rises with later changes, so the holder of a copy can tell
 * that it is stale.
 */
#include "engine/ui/UiTexture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/Log.h"

// Static linkage keeps this copy of the decoder private to the UI, whatever else links stb.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace quibo::ui {

namespace {
std::atomic<std::uint64_t> g_nextId{1};

size_t BytesPerTexel(UiTextureFormat f) { return f == UiTextureFormat::RGBA32 ? 4 : 1; }
}  // namespace

UiTexture::UiTexture(int width, int height, UiTextureFormat format, UiFilter filter)
    : _width(std::max(1, width)), _height(std::max(1, height)), _format(format), _filter(filter),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * BytesPerTexel(format), 0),
      _id(g_nextId.fetch_add(1)) {}

std::shared_ptr<UiTexture> UiTexture::Create(int width, int height, UiTextureFormat format, UiFilter filter) {
    return std::make_shared<UiTexture>(width, height, format, filter);
}

std::shared_ptr<UiTexture> UiTexture::LoadPNG(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb return RGBA whatever the file stores, so the copy below matches the
    // texture's buffer: a 2×3 picture is 24 bytes.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = path + ": " + (reason ? reason : "cannot read the picture");
        return nullptr;
    }
    auto texture = Create(w, h, UiTextureFormat::RGBA32, UiFilter::Bilinear);
    std::memcpy(texture->_pixels.data(), data, texture->_pixels.size());
    stbi_image_free(data);
    return texture;
}

void UiTexture::SetFilter(UiFilter filter) {
    // Setting the same filter again leaves the version alone, so no copy looks stale.
    if (filter == _filter) return;
    _filter = filter;
    ++_version;
}

bool UiTexture::Upload(std::span<const std::uint8_t> pixels) {
    // A wrong size leaves both pixels and version as they were.
    if (pixels.size() != _pixels.size()) {
        Log::Error("UiTexture upload of " + std::to_string(pixels.size()) + " bytes into a " + std::to_string(_width) +
                   "x" + std::to_string(_height) + " texture that needs " + std::to_string(_pixels.size()));
        return false;
    }
    std::copy(pixels.begin(), pixels.end(), _pixels.begin());
    ++_version;
    return true;
}

void UiTexture::Reset(int width, int height, UiTextureFormat format, std::span<const std::uint8_t> pixels) {
    _width = std::max(1, width);
    _height = std::max(1, height);
    _format = format;
    _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * BytesPerTexel(format));
    // Unlike Upload, any length is accepted: extra bytes are dropped and missing ones zeroed. A
    // 4×2 R8 reset given 5 bytes copies 5 and clears 3, which could otherwise keep old pixels.
    size_t n = std::min(pixels.size(), _pixels.size());
    std::copy(pixels.begin(), pixels.begin() + static_cast<long>(n), _pixels.begin());
    std::fill(_pixels.begin() + static_cast<long>(n), _pixels.end(), 0);
    ++_version;
}

}  // namespace quibo::ui
