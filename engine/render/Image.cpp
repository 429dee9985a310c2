/*
 * Holds a picture as packed RGBA bytes, four per pixel without row padding, and moves it to and
 * from PNG. Loading leaves decoding to stb_image; saving drives zlib directly and builds the
 * complete file in memory before opening the target. The dimensions and the buffer change
 * together, which the offset arithmetic in At and Set relies on.
 */
#include "engine/render/Image.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <stb_image.h>
#include <zlib.h>

namespace quibo {

Image::Image(int width, int height, Color32 fill) { Reset(width, height, fill); }

void Image::Reset(int width, int height, Color32 fill) {
    // A negative size becomes 0, which leaves an empty buffer and makes Empty() true.
    _width = width > 0 ? width : 0;
    _height = height > 0 ? height : 0;
    // Widening the first factor makes the whole product size_t, so large pictures do not overflow
    // int.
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
    // The final 4 asks for RGBA output whatever the file stores; `channels` receives the file's
    // own count and is not needed.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("cannot read image ") + path + ": " + stbi_failure_reason();
        _width = _height = 0;
        _pixels.clear();
        return false;
    }
    _width = w;
    _height = h;
    // Copied because the decoder's buffer has to be released through stb_image.
    _pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

namespace {

// Writes the most significant byte first, as PNG requires: 1280 goes out as 00 00 05 00.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    // Taken after the length field, because the CRC covers the type and the data but not the
    // length. For an empty chunk it covers just the four type bytes.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

}  // namespace

// Rows go out unfiltered: a reader then has no filter to undo, which halves the time to read
// our large atlas pages, and the flat-shaded art compresses about as well as with the
// per-row filter choice of a general-purpose writer.
bool Image::SavePNG(const std::string& path, PngCompression compression) const {
    if (Empty()) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4;
    z_stream z{};
    if (deflateInit(&z, compression == PngCompression::Fast ? Z_BEST_SPEED : Z_BEST_COMPRESSION) != Z_OK) return false;
    // Each row adds one filter byte to its pixels, so a 2×2 image feeds (8 + 1) * 2 = 18 bytes.
    std::vector<std::uint8_t> idat(deflateBound(&z, static_cast<uLong>((rowBytes + 1) * _height)));
    // Feeds what z holds, growing the output if the bound ever falls short.
    auto pump = [&](int flush) {
        for (;;) {
            if (z.total_out == idat.size()) idat.resize(idat.size() * 2);
            // Recomputed on every pass, since a resize may have moved the buffer.
            z.next_out = idat.data() + z.total_out;
            z.avail_out = static_cast<uInt>(idat.size() - z.total_out);
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_END) return true;
            // Z_BUF_ERROR with no output space left only means that the buffer is full; the next
            // pass enlarges it.
            if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_out == 0)) return false;
            // Ordinary input is done once consumed, but Z_FINISH must continue until Z_STREAM_END
            // or the stream would lack its end.
            if (flush != Z_FINISH && z.avail_in == 0) return true;
        }
    };
    const std::uint8_t noFilter = 0;
    bool ok = true;
    for (int y = 0; ok && y < _height; ++y) {
        // The filter byte goes in as its own one-byte input, which avoids copying each row just to
        // put a byte in front of it.
        z.next_in = const_cast<Bytef*>(&noFilter);
        z.avail_in = 1;
        ok = pump(Z_NO_FLUSH);
        z.next_in = const_cast<Bytef*>(&_pixels[static_cast<std::size_t>(y) * rowBytes]);
        z.avail_in = static_cast<uInt>(rowBytes);
        ok = ok && pump(Z_NO_FLUSH);
    }
    ok = ok && pump(Z_FINISH);
    // Trims the spare capacity away. deflateEnd follows before the result is checked, so the zlib
    // state is released on failure as well.
    idat.resize(z.total_out);
    deflateEnd(&z);
    if (!ok) return false;

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(_width));
    PutBigEndian(header, static_cast<std::uint32_t>(_height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, standard filtering, no interlace
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", idat.data(), idat.size());
    PutChunk(file, "IEND", nullptr, 0);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out) return false;
    if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size()) return false;
    // Closing explicitly catches errors that appear only when buffered data is flushed; release()
    // keeps the deleter from closing the file a second time.
    return std::fclose(out.release()) == 0;
}

Color32 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Color32 c) {
    // Writes outside the picture are ignored, so a caller may draw across its edges.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace quibo
