/*
 * Checks that pictures survive being written as PNG and read back, and that textures opened from
 * PNG files decode at the expected moment. A test makes a reproducible image, saves it into a
 * folder of its own, opens it through Image::LoadPNG or Texture::OpenPNG, and compares the bytes
 * with the source. Where a test depends on when decoding happens, it first fixes Texture's two
 * static switches with a scoped guard, because they are state shared by the whole process. Decodes
 * started ahead run in the background, so those tests call WaitForDecodesAhead before asking
 * whether pixels are present.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

// Odd sizes and every byte value in use, so that row lengths and filtering have nothing to hide behind.
Image Pattern(int width, int height) {
    Image image(width, height);
    // The fixed seed makes two calls with the same size return identical images, so a test can
    // build its expected picture again instead of keeping it.
    unsigned state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // The byte comes from bits 16 to 23, because the lowest bits of such a generator
            // repeat after very short periods.
            const auto b = static_cast<std::uint8_t>(state >> 16);
            // Green and blue wrap past 255: at x = 37 green is 259 - 256 = 3. Alpha is the
            // complement of red, so it varies from pixel to pixel and a lost or fixed alpha
            // channel shows up in a comparison.
            image.Set(x, y, {b, static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13), static_cast<std::uint8_t>(255 - b)});
        }
    return image;
}

bool SameBytes(std::span<const std::uint8_t> pixels, const Image& image) {
    // The size test comes first and short-circuits, so std::equal does not read past the end of
    // the image when the lengths differ.
    return pixels.size() == image.ByteSize() && std::equal(pixels.begin(), pixels.end(), image.Data());
}

// The decode switches are process-wide: every test leaves them as it found them.
struct DecodeSwitches {
    // The initialisers read the old values before the body overwrites them.
    DecodeSwitches(bool ahead, bool release) : _ahead(Texture::decodeAhead), _release(Texture::releaseFileCopies) {
        Texture::decodeAhead = ahead;
        Texture::releaseFileCopies = release;
    }
    // Being a destructor, this also runs when a failed ASSERT returns early from the test.
    ~DecodeSwitches() {
        Texture::decodeAhead = _ahead;
        Texture::releaseFileCopies = _release;
    }
    bool _ahead, _release;
};

// A PNG of `image` as another writer could make it: row y filtered with type y % 5, the
// stream split over two IDAT chunks; with `rgb` the alpha is dropped (a kind our writer never makes).
std::vector<std::uint8_t> ForeignPng(const Image& image, bool rgb) {
    const int bpp = rgb ? 3 : 4;
    const std::size_t stride = static_cast<std::size_t>(image.Width()) * bpp;
    // The row above the first one counts as zeros in PNG filtering, hence the zero-filled start of
    // previous.
    std::vector<std::uint8_t> rows, previous(stride, 0), current(stride);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Color32 c = image.At(x, y);
            const std::uint8_t px[4] = {c.r, c.g, c.b, c.a};
            // Copying bpp bytes out of four is what drops the alpha for rgb.
            std::copy(px, px + bpp, &current[static_cast<std::size_t>(x) * bpp]);
        }
        // Row 0 gets type 0 (none), then come 1 (left), 2 (above), 3 (average) and 4 (Paeth). An
        // image needs at least five rows to use them all.
        const int filter = y % 5;
        rows.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same channel one pixel to the left, b the byte above, and c the byte above
            // a. Left of the first pixel a and c count as zero.
            const int a = i >= static_cast<std::size_t>(bpp) ? current[i - bpp] : 0, b = previous[i],
                      c = i >= static_cast<std::size_t>(bpp) ? previous[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The Paeth choice takes whichever neighbour is nearest to a + b - c, with ties going
            // to a, then b. With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6,
            // so b is chosen. The average is computed in int, so 200 and 100 give 150 without
            // wrapping.
            const int predictor[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // The difference is stored modulo 256: 5 - 10 becomes 251, and a reader adding 10 back
            // gets 261, which wraps to 5.
            rows.push_back(static_cast<std::uint8_t>(current[i] - predictor[filter]));
        }
        // Filters predict from the unfiltered bytes, so the raw row is kept here and not the one
        // just pushed to rows.
        previous = current;
    }
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(rows.size())));
    // packedSize goes in as the room available and comes back as the bytes written, which is why
    // packed is trimmed afterwards.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6), Z_OK);
    packed.resize(packedSize);
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends one chunk: length, four-letter type, data, checksum. With size 0, as for IEND, the
    // null data pointer forms an empty range and adds nothing.
    auto chunk = [&](const char* type, const std::uint8_t* data, std::size_t size) {
        // PNG integers are stored with the most significant byte first.
        auto be = [&](std::uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(v >> shift));
        };
        be(static_cast<std::uint32_t>(size));
        // Taken after the length was written, because the checksum covers the type and the data
        // but not the length. That is also why its size is size + 4.
        const std::size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data, data + size);
        be(static_cast<std::uint32_t>(crc32(0, &file[start], static_cast<uInt>(size + 4))));
    };
    const auto w = static_cast<std::uint32_t>(image.Width()), h = static_cast<std::uint32_t>(image.Height());
    // Width and height, then 8 bits per channel, colour type 2 (RGB) or 6 (RGBA), and zeros for
    // the standard compression, the standard filtering and no interlacing.
    const std::uint8_t header[13] = {std::uint8_t(w >> 24), std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w),
                                     std::uint8_t(h >> 24), std::uint8_t(h >> 16), std::uint8_t(h >> 8), std::uint8_t(h),
                                     8, std::uint8_t(rgb ? 2 : 6), 0, 0, 0};
    chunk("IHDR", header, sizeof header);
    // The cut falls wherever the middle byte is, not at a row's end, so a reader has to join the
    // IDAT chunks into one zlib stream.
    const std::size_t half = packed.size() / 2;
    chunk("IDAT", packed.data(), half);
    chunk("IDAT", packed.data() + half, packed.size() - half);
    chunk("IEND", nullptr, 0);
    return file;
}

class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's folders.
        dir = fs::temp_directory_path() / ("quibo_png_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const Image& image) {
        const std::string path = (dir / name).string();
        // EXPECT is used because ASSERT cannot return from a function with a result. The path is
        // therefore returned even if saving failed.
        EXPECT_TRUE(image.SavePNG(path));
        return path;
    }
    fs::path dir;
};

TEST_F(PngFiles, WrittenPicturesReadBackExactly) {
    for (const PngCompression compression : {PngCompression::Fast, PngCompression::Small}) {
        // An odd-sized noisy picture, the smallest possible one, and a large flat one that
        // compresses very well.
        for (const Image& image : {Pattern(37, 5), Pattern(1, 1), Image(300, 200, {10, 200, 30, 128})}) {
            const std::string path = (dir / "round.png").string();
            ASSERT_TRUE(image.SavePNG(path, compression));
            Image back;
            ASSERT_TRUE(back.LoadPNG(path));
            ASSERT_EQ(back.Width(), image.Width());
            ASSERT_EQ(back.Height(), image.Height());
            EXPECT_TRUE(SameBytes({back.Data(), back.ByteSize()}, image)) << image.Width() << "x" << image.Height();
        }
    }
    // Saving reports failure when the folder does not exist and when the image has no pixels.
    EXPECT_FALSE(Pattern(4, 4).SavePNG((dir / "no_such_folder" / "x.png").string()));
    EXPECT_FALSE(Image().SavePNG((dir / "empty.png").string()));
}

TEST_F(PngFiles, AnOpenedFileIsDecodedWhenItsPixelsAreFirstNeeded) {
    const DecodeSwitches switches(false, false);
    const Image image = Pattern(33, 17);
    std::string error;
    auto texture = Texture::OpenPNG(Write("page.png", image), FilterMode::Point, error);
    ASSERT_NE(texture, nullptr) << error;
    // The size is already known here although no pixels have been decoded.
    EXPECT_EQ(texture->Width(), 33);
    EXPECT_EQ(texture->Height(), 17);
    EXPECT_FALSE(texture->PixelsPresent());
    texture->DecodeAhead();  // off: a run that never draws never decodes
    EXPECT_FALSE(texture->PixelsPresent());
    EXPECT_TRUE(SameBytes(texture->Pixels(), image));
    EXPECT_TRUE(texture->PixelsPresent());
}

TEST_F(PngFiles, FilesFromOtherWritersReadAsTheGeneralReaderReadsThem) {
    const DecodeSwitches switches(false, false);
    for (const bool rgb : {false, true}) {
        const std::string path = (dir / "foreign.png").string();
        // With 100 rows, the five filter types are used 20 times apiece.
        const std::vector<std::uint8_t> bytes = ForeignPng(Pattern(201, 100), rgb);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read below.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Image expected;
        // The reference is what Image reads from the same file and not the pattern itself, since
        // the rgb variant no longer holds the pattern's alpha.
        ASSERT_TRUE(expected.LoadPNG(path)) << rgb;
        std::string error;
        auto texture = Texture::OpenPNG(path, FilterMode::Point, error);
        ASSERT_NE(texture, nullptr) << error;
        EXPECT_TRUE(SameBytes(texture->Pixels(), expected)) << (rgb ? "rgb" : "rgba, every filter");
    }
}

TEST_F(PngFiles, DecodesAheadRunBesideTheCaller) {
    const DecodeSwitches switches(true, false);
    std::vector<Image> images;
    std::vector<std::unique_ptr<Texture>> textures;
    for (int i = 0; i < 6; ++i) {
        // Widths run from 64 to 69, so a result delivered to the wrong texture would not match in
        // size.
        images.push_back(Pattern(64 + i, 40));
        std::string error;
        textures.push_back(Texture::OpenPNG(Write("p" + std::to_string(i) + ".png", images.back()), FilterMode::Point, error));
        ASSERT_NE(textures.back(), nullptr) << error;
    }
    for (const auto& t : textures) t->DecodeAhead();
    textures[0]->DecodeAhead();  // asking twice starts nothing new
    Texture::WaitForDecodesAhead();
    for (std::size_t i = 0; i < textures.size(); ++i) {
        EXPECT_TRUE(textures[i]->PixelsPresent()) << i;
        EXPECT_TRUE(SameBytes(textures[i]->Pixels(), images[i])) << i;
    }
    // Destroying a texture whose decode is still running waits for it.
    std::string error;
    auto late = Texture::OpenPNG(Write("late.png", Pattern(512, 512)), FilterMode::Point, error);
    ASSERT_NE(late, nullptr);
    late->DecodeAhead();
    late.reset();
    Texture::WaitForDecodesAhead();
}

TEST_F(PngFiles, MissingOrDamagedFiles) {
    std::string error;
    EXPECT_EQ(Texture::OpenPNG((dir / "gone.png").string(), FilterMode::Point, error), nullptr);
    EXPECT_NE(error.find("gone.png"), std::string::npos) << error;

    // A sound header over a cut-off body: opens, and reads as transparent black once decoded.
    const std::string path = Write("cut.png", Pattern(100, 100));
    // The signature and the IHDR chunk fill the first 33 bytes, so 200 bytes keep the size
    // readable while most of the pixel data is gone.
    fs::resize_file(path, 200);
    // The outcome must be the same whether the decode is started ahead or happens inside Pixels().
    for (const bool ahead : {false, true}) {
        const DecodeSwitches switches(ahead, false);
        LogCapture cap;
        auto texture = Texture::OpenPNG(path, FilterMode::Point, error);
        ASSERT_NE(texture, nullptr) << error;
        texture->DecodeAhead();
        const auto pixels = texture->Pixels();
        ASSERT_EQ(pixels.size(), 100u * 100u * 4u);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; }));
        // One error for one failed decode, even though both DecodeAhead and Pixels were called.
        ASSERT_EQ(cap.CountLevel(LogLevel::Error), 1) << ahead;
        EXPECT_EQ(cap.Lines().back().message.rfind("cannot read image " + path, 0), 0u) << cap.Lines().back().message;
    }
}

TEST_F(PngFiles, ACopyLetGoAfterUploadIsDecodedAgainWhenRead) {
    const DecodeSwitches switches(true, true);
    RenderDeviceSettings settings;
    settings.width = settings.height = 16;
    settings.hidden = true;
    settings.vsync = false;
    settings.backend = RenderBackend::SoftwareSurface;
    RenderDevice device;
    ASSERT_TRUE(device.Open(settings));
    const Image image = Pattern(20, 12);
    std::string error;
    auto texture = Texture::OpenPNG(Write("page.png", image), FilterMode::Point, error);
    ASSERT_NE(texture, nullptr) << error;
    // Making the device copy needs the pixels. With releaseFileCopies on, they are dropped again
    // afterwards, as the next check shows.
    ASSERT_NE(texture->GetHandle(device), nullptr);
    EXPECT_FALSE(texture->PixelsPresent());
    // Read after the first upload, so that a second GetHandle which uploaded again would change
    // the count.
    const std::uint64_t uploads = Texture::DeviceUploadCount();
    EXPECT_NE(texture->GetHandle(device), nullptr);
    EXPECT_EQ(Texture::DeviceUploadCount(), uploads) << "the device copy stays";
    EXPECT_TRUE(SameBytes(texture->Pixels(), image));
    // Uploaded pixels are the texture's own from then on: nothing decodes over them.
    std::vector<std::uint8_t> grey(image.ByteSize(), 77);
    ASSERT_TRUE(texture->UploadRGBA(grey));
    ASSERT_NE(texture->GetHandle(device), nullptr);
    // Still present although releaseFileCopies is on: the file could not bring these pixels back.
    EXPECT_TRUE(texture->PixelsPresent());
    // Byte 5 is the green of pixel (1, 0). It is 7 in the file's pattern, so 77 can only come from
    // the upload.
    EXPECT_EQ(texture->Pixels()[5], 77);
}

TEST_F(PngFiles, FindingASpriteDecodesOnlyItsPage) {
    const DecodeSwitches switches(true, false);
    Write("a.png", Pattern(16, 16));
    Write("b.png", Pattern(16, 16));
    const std::string index = (dir / "index.json").string();
    std::ofstream(index) << R"({"pages":[{"file":"a.png"},{"file":"b.png"}],"sprites":[
        {"name":"on_a","page":0,"rect":[0,0,8,8]},{"name":"on_b","page":1,"rect":[0,0,8,8]}]})";
    SpriteAtlas atlas;
    ASSERT_TRUE(atlas.Load(index));
    // Loading the index opens the pages but starts no decode. It is Find that does, for the page
    // its sprite lies on.
    EXPECT_FALSE(atlas.Page(0)->PixelsPresent());
    ASSERT_NE(atlas.Find("on_a"), nullptr);
    Texture::WaitForDecodesAhead();
    EXPECT_TRUE(atlas.Page(0)->PixelsPresent());
    EXPECT_FALSE(atlas.Page(1)->PixelsPresent());
}

}  // namespace
}  // namespace quibo
