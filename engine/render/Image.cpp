#include "engine/render/Image.h"

#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace quibo {

Image::Image(int width, int height, Color32 fill) { Reset(width, height, fill); }

void Image::Reset(int width, int height, Color32 fill) {
    _width = width > 0 ? width : 0;
    _height = height > 0 ? height : 0;
    _pixels.resize(static_cast<std::size_t>(_width) * _height * 4);
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = fill.r;
        _pixels[i + 1] = fill.g;
        _pixels[i + 2] = fill.b;
        _pixels[i + 3] = fill.a;
    }
}

bool Image::LoadPNG(const std::string& path, std::string* error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("cannot read image ") + path + ": " + stbi_failure_reason();
        _width = _height = 0;
        _pixels.clear();
        return false;
    }
    _width = w;
    _height = h;
    _pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool Image::SavePNG(const std::string& path) const {
    if (Empty()) return false;
    return stbi_write_png(path.c_str(), _width, _height, 4, _pixels.data(), _width * 4) != 0;
}

Color32 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace quibo
