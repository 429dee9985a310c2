#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

namespace quibo {

namespace {
std::atomic<std::uint64_t> g_deviceUploads{0};
}  // namespace

std::uint64_t Texture::DeviceUploadCount() { return g_deviceUploads.load(std::memory_order_relaxed); }

Texture::Texture(int width, int height, TextureFormat format, FilterMode filter)
    : _width(std::max(1, width)), _height(std::max(1, height)), _format(format), _filter(filter) {
    const std::size_t texels = static_cast<std::size_t>(_width) * _height;
    _pixels.assign(format == TextureFormat::R8 ? texels : texels * 4, 0);
}

Texture::~Texture() { ReleaseDeviceCopies(); }

std::unique_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, FilterMode filter) {
    return std::unique_ptr<Texture>(new Texture(width, height, format, filter));
}

std::unique_ptr<Texture> Texture::LoadPNG(const std::string& path, FilterMode filter) {
    Image image;
    std::string error;
    if (!image.LoadPNG(path, &error)) {
        Log::Error(error);
        return nullptr;
    }
    return FromImage(std::move(image), filter);
}

std::unique_ptr<Texture> Texture::FromImage(Image image, FilterMode filter) {
    if (image.Empty()) return nullptr;
    auto texture = std::unique_ptr<Texture>(new Texture(image.Width(), image.Height(), TextureFormat::RGBA32, filter));
    std::memcpy(texture->_pixels.data(), image.Data(), image.ByteSize());
    return texture;
}

void Texture::SetFilter(FilterMode filter) {
    if (filter == _filter) return;
    _filter = filter;
    for (DeviceCopy& copy : _copies)
        if (copy.texture && RenderDevice::IsAlive(copy.deviceId))
            SDL_SetTextureScaleMode(copy.texture, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

bool Texture::Upload(std::span<const std::uint8_t> pixels) {
    if (_format != TextureFormat::R8 || pixels.size() != _pixels.size()) {
        Log::Error("Texture upload of " + std::to_string(pixels.size()) + " bytes does not fit a " + std::to_string(_width) +
                   "x" + std::to_string(_height) + (_format == TextureFormat::R8 ? " one-channel texture" : " RGBA texture"));
        return false;
    }
    std::memcpy(_pixels.data(), pixels.data(), pixels.size());
    ++_version;
    return true;
}

bool Texture::UploadRGBA(std::span<const std::uint8_t> pixels) {
    if (_format != TextureFormat::RGBA32 || pixels.size() != _pixels.size()) {
        Log::Error("Texture upload of " + std::to_string(pixels.size()) + " bytes does not fit a " + std::to_string(_width) +
                   "x" + std::to_string(_height) + " RGBA texture");
        return false;
    }
    std::memcpy(_pixels.data(), pixels.data(), pixels.size());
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
    DeviceCopy& copy = _copies[(_format == TextureFormat::R8 && invertAlpha) ? 1 : 0];
    if (copy.texture && copy.deviceId == device.Id() && copy.version == _version) return copy.texture;
    if (!Refresh(device, copy, invertAlpha && _format == TextureFormat::R8)) {
        if (!_failureLogged) Log::Error(std::string("Cannot create a device texture: ") + SDL_GetError());
        _failureLogged = true;
        return nullptr;
    }
    return copy.texture;
}

bool Texture::Refresh(RenderDevice& device, DeviceCopy& copy, bool invertAlpha) const {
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
    const std::uint8_t* source = _pixels.data();
    if (_format == TextureFormat::R8) {
        // White texels carrying the byte as alpha: tinting the quad gives the mask its colour.
        // Our rows run bottom-up, SDL's top-down.
        _staging.resize(_pixels.size() * 4);
        for (int y = 0; y < _height; ++y) {
            const std::uint8_t* row = &_pixels[static_cast<std::size_t>(_height - 1 - y) * _width];
            std::uint8_t* out = &_staging[static_cast<std::size_t>(y) * _width * 4];
            for (int x = 0; x < _width; ++x) {
                out[0] = out[1] = out[2] = 255;
                out[3] = invertAlpha ? static_cast<std::uint8_t>(255 - row[x]) : row[x];
                out += 4;
            }
        }
        source = _staging.data();
    }
    if (SDL_UpdateTexture(copy.texture, nullptr, source, _width * 4) != 0) return false;
    g_deviceUploads.fetch_add(1, std::memory_order_relaxed);
    copy.version = _version;
    return true;
}

}  // namespace quibo
