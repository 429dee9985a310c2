// Drawing the UI through the render device, headless: texts in Latin, Chinese, Japanese and
// Korean produce glyph pixels, pictures and masks land where their rects say, and a steady
// frame re-lays out, re-uploads and allocates nothing. Writes ui/hud.png for a look.
#include <SDL_ttf.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Localization.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/engine/ui/UiTestScene.h"

namespace quibo::ui::test {
namespace {

// A render device with no display: its usual backend (the offscreen video driver's window
// renderer, or the software fallbacks), or only the software renderer on a plain surface.
// Every finished frame is kept for probing.
class OffscreenTarget {
public:
    // A failed open is only recorded, not thrown, so each test asserts IsOpen() before drawing.
    // keepLastFrame is what lets Frame() return the pixels after End().
    OffscreenTarget(int w, int h, bool softwareOnly = false) {
        _open = _device.Open({.width = w,
                              .height = h,
                              .highDpi = false,
                              .vsync = false,
                              .hidden = true,
                              .backend = softwareOnly ? RenderBackend::SoftwareSurface : RenderBackend::Auto,
                              .keepLastFrame = true});
    }
    bool IsOpen() const { return _open; }
    RenderDevice& Device() { return _device; }
    // The start colour is dark enough to stay under the 128 threshold for glyph pixels, yet its
    // red of 40 is above the limit of 30 in the background probe, so a missing Back image is
    // noticed.
    void Begin() { _device.BeginFrame(Color{40 / 255.0f, 40 / 255.0f, 48 / 255.0f, 1}); }
    void End() { _device.EndFrame(); }
    /// The last finished frame, top row first.
    const quibo::Image& Frame() const { return _device.LastFrame(); }
    int Width() const { return _device.PixelWidth(); }
    int Height() const { return _device.PixelHeight(); }

private:
    RenderDevice _device;
    bool _open = false;
};

// Decodes UTF-8 into code points. The input must be well formed, because the length of each
// sequence is taken from its lead byte alone and the following bytes are not checked.
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. Each following byte then adds six bits. For 新 (E6 96 B0) this goes 0x6,
        // 0x196, 0x65B0.
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// The order matters: SetUp assigns these by index to the objects Latin, Chinese, Japanese and
// Korean. The Chinese sample mixes simplified and traditional characters.
const char* const kSamples[] = {"Quibo: New Game, Continue", "新游戏 继续游戏 繼續遊戲", "ニューゲーム つづきから",
                                "새 게임 이어하기"};

class TextRenderTest : public UiSceneTest {
protected:
    // The sprite has to be registered before Load, as the scene refers to it by name. Texts,
    // native size and mask are filled in afterwards, once the objects exist.
    void SetUp() override {
        // A 16×16 run-time sprite, red left half and white right half.
        std::vector<std::uint8_t> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = &rgba[static_cast<size_t>((y * 16 + x) * 4)];
                p[0] = 255;
                // Red is full everywhere, so green and blue alone tell the halves apart: 0 on the
                // left makes red, 255 on the right makes white. All rows are equal, so the row
                // order has no effect on the picture.
                p[1] = p[2] = x < 8 ? 0 : 255;
                p[3] = 255;
            }
        auto halves = Texture::Create(16, 16, TextureFormat::RGBA32, FilterMode::Bilinear);
        ASSERT_TRUE(halves->UploadRGBA(rgba));
        AddRuntimeSprite("ui-test/halves", std::move(halves));

        Load(R"({"objects": [{"name": "Events", "components": [{"type": "EventSystem"}]}, {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Back", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [0, 0]}, {"type": "Image", "color": [0.05, 0.05, 0.1, 1]}]},
            {"name": "Latin", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
               "pivot": [0.5, 1], "anchoredPosition": [0, -40], "sizeDelta": [1800, 180]},
               {"type": "Text", "fontSize": 90, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}, {"type": "Button"}]},
            {"name": "Chinese", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
               "pivot": [0.5, 1], "anchoredPosition": [0, -240], "sizeDelta": [1800, 180]},
               {"type": "Text", "fontSize": 90, "alignment": "MiddleCenter", "color": [1, 0.9, 0.4, 1]}]},
            {"name": "Japanese", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
               "pivot": [0.5, 1], "anchoredPosition": [0, -440], "sizeDelta": [1800, 180]},
               {"type": "Text", "fontSize": 90, "alignment": "MiddleCenter", "color": [0.6, 1, 0.6, 1]}]},
            {"name": "Korean", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
               "pivot": [0.5, 1], "anchoredPosition": [0, -640], "sizeDelta": [1800, 180]},
               {"type": "Text", "fontSize": 90, "alignment": "MiddleCenter", "color": [0.6, 0.8, 1, 1]}]},
            {"name": "Picture", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "pivot": [0, 0], "anchoredPosition": [60, 60]}, {"type": "Image", "sprite": "ui-test/halves"}]},
            {"name": "Mask", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
               "pivot": [1, 0], "anchoredPosition": [-60, 60], "sizeDelta": [192, 192]},
               {"type": "RawImage", "material": "ui-test/Mask", "color": [0.2, 1, 0.3, 1]}]}
        ]}]})");
        const char* names[] = {"Latin", "Chinese", "Japanese", "Korean"};
        // The texts are set before anything is drawn, so the first draw lays each one out once and
        // the layout counts checked later start from there.
        for (int i = 0; i < 4; ++i) Get<Text>(std::string("Canvas/") + names[i])->text = kSamples[i];
        // The scene gives Picture no sizeDelta; its size comes from the 16×16 sprite.
        Get<Image>("Canvas/Picture")->SetNativeSize();
        // A one-channel 2×2 mask, rows from the bottom: only the top-left texel is set.
        std::shared_ptr<Texture> mask = Texture::Create(2, 2, TextureFormat::R8, FilterMode::Point);
        // Point filtering on this texture keeps the four texels as hard-edged quarters, so a probe
        // inside a quarter reads either the full colour or nothing of it.
        const std::uint8_t bytes[] = {0, 0, 255, 0};
        ASSERT_TRUE(mask->Upload(bytes));
        Get<RawImage>("Canvas/Mask")->SetTexture(mask);
    }
};

// Every translation the game ships, in every language, draws with real glyphs (no boxes).
TEST_F(TextRenderTest, TheFontCoversEveryTranslation) {
    // The font is only asked which characters it has and nothing is drawn with it, so the point
    // size has no influence on the result.
    _TTF_Font* font = FontLibrary::Get("", 32);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    std::vector<std::string> texts(std::begin(kSamples), std::end(kSamples));
    // A copy, because the loop changes the current language. That language is shared by the whole
    // program and is put back once the texts are collected.
    const std::string saved = Localization::CurrentLanguage();
    for (const std::string& code : Localization::KnownCodes()) {
        ASSERT_TRUE(Localization::SetLanguage(code));
        for (const std::string& key : Localization::Keys()) texts.push_back(Localization::Get(key));
    }
    Localization::SetLanguage(saved);
    for (const std::string& text : texts)
        for (char32_t cp : CodePoints(text)) {
            // A space has no shape to draw, so it cannot show up as a box.
            if (cp == U' ') continue;
            // SDL_ttf returns the glyph's index here, and 0 when the font has none, so any
            // non-zero value passes.
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << text << " U+" << std::hex << static_cast<unsigned>(cp);
        }
}

// Runs the same scene once per renderer: the parameter goes to OffscreenTarget as softwareOnly.
class TextRenderOnBothRenderers : public TextRenderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TextRenderOnBothRenderers, TextsPicturesAndMasksDrawWhereTheirRectsSay) {
    OffscreenTarget target(1280, 720, GetParam());
    ASSERT_TRUE(target.IsOpen());
    UiRenderer ui;
    target.Begin();
    ui.Draw(target.Device(), *scene);
    // The frame must be ended before its pixels are read, since Frame() holds the last finished
    // one.
    target.End();
    const quibo::Image& pixels = target.Frame();
    ASSERT_EQ(pixels.Width(), 1280);
    // Screen space has its origin at the bottom-left, the frame's rows start at the top.
    auto at = [&](int x, int yUp) { return pixels.At(x, target.Height() - 1 - yUp); };

    // The picture is saved before the pixel checks, so it is there to look at when one of them
    // fails. The two renderers write different names and do not overwrite each other.
    std::filesystem::create_directories(std::filesystem::path(QUIBO_BUILD_DIR) / "ui");
    std::string png = std::string(QUIBO_BUILD_DIR) + (GetParam() ? "/ui/hud-software.png" : "/ui/hud.png");
    ASSERT_TRUE(pixels.SavePNG(png));

    for (const char* name : {"Latin", "Chinese", "Japanese", "Korean"}) {
        SCOPED_TRACE(name);
        Text* text = Get<Text>(std::string("Canvas/") + name);
        UiRect r = text->ScreenRect();
        // Counts pixels with any channel above 128. Every text colour has a channel at full
        // strength, while the Back image reaches only about 25 in blue, so just the glyphs count.
        int lit = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
                if (const Color32 c = at(x, y); c.r > 128 || c.g > 128 || c.b > 128) ++lit;
        EXPECT_GT(lit, 2000) << "glyph pixels inside the text's rect";
        // Each text rect is 1800×180 units, or 1200×120 pixels at k = 1.5, so the upper limit is
        // about 72000 lit pixels.
        EXPECT_LT(lit, static_cast<int>(r.Width() * r.Height() / 2)) << "and not a filled box";
        // A single draw must lay each text out exactly once.
        EXPECT_EQ(text->LayoutCount(), 1);
    }

    // The 16×16 picture at canvas (60, 60) is 16 units: screen (40, 40)–(50.7, 50.7) at k = 1.5.
    EXPECT_EQ(Get<RectTransform>("Canvas/Picture")->sizeDelta, Vec2(16, 16)) << "native size";
    // The halves meet at about x = 45.3. Probing at 42 and 49 stays clear of the bilinear blend
    // around that line and inside the outer edges.
    const Color32 left = at(42, 45);
    const Color32 right = at(49, 45);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 60) << "red half";
    EXPECT_GT(right.g, 200) << "white half";

    // The mask: 128 px square at the bottom-right (x 1112–1240, y 40–168); only its top-left quarter shows.
    const Color32 shown = at(1140, 140);
    // The quarters meet at x = 1176, y = 104. The point (1140, 140) is in the top-left one and
    // (1210, 60) in the bottom-right one, where only the dark background may show.
    const Color32 hidden = at(1210, 60);
    EXPECT_GT(shown.g, 200);
    EXPECT_LT(hidden.g, 40);
    // Back's red of 0.05 is about 13, while the frame's start colour has 40, so this also proves
    // that the stretched image reaches the corner.
    EXPECT_LT(at(5, 5).r, 30) << "background";

    // The map uploads into the same texture whenever it changes: the next frame shows it.
    const std::uint8_t moved[] = {0, 255, 0, 0};  // now only the bottom-right texel
    // Only the texture's content is replaced, without another SetTexture, so the renderer has to
    // notice the change itself. The two probes then swap their results.
    ASSERT_TRUE(Get<RawImage>("Canvas/Mask")->texture->Upload(moved));
    target.Begin();
    ui.Draw(target.Device(), *scene);
    target.End();
    EXPECT_LT(at(1140, 140).g, 40);
    EXPECT_GT(at(1210, 60).g, 200);
}

// The title screen's labels in all ten languages, one row each: ui/languages.png.
TEST_F(UiSceneTest, EveryLanguageDraws) {
    std::string objects;
    const auto& codes = Localization::KnownCodes();
    // Builds one row per language, named after its code so that it can be found again below. A row
    // is 100 units high and they are 104 apart, so the tenth spans 956 to 1056 units from the top
    // and still fits a canvas 1080 units high.
    for (size_t i = 0; i < codes.size(); ++i)
        objects += (i ? "," : "") + std::string(R"({"name": ")") + codes[i] +
                   R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                     "sizeDelta": [-80, 100], "anchoredPosition": [0, )" + std::to_string(-20 - 104 * static_cast<int>(i)) +
                   R"(]}, {"type": "Text", "fontSize": 56, "alignment": "MiddleLeft", "color": [1, 1, 1, 1]}]})";
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" + objects + "]}]}");
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    const std::string saved = Localization::CurrentLanguage();
    for (const std::string& code : codes) {
        ASSERT_TRUE(Localization::SetLanguage(code));
        // The finished string is stored, and the rows have no LocalizedText, so restoring the
        // language afterwards does not change what is drawn.
        Get<Text>("Canvas/" + code)->text = code + "   " + Localization::Get("^t_language") + " · " +
                                             Localization::Get("^t_newgame") + " · " + Localization::Get("^t_continuegame") +
                                             " · " + Localization::Get("^t_deleteconfirm");
    }
    Localization::SetLanguage(saved);

    OffscreenTarget target(1280, 720);
    ASSERT_TRUE(target.IsOpen());
    UiRenderer ui;
    target.Begin();
    ui.Draw(target.Device(), *scene);
    target.End();
    // The arguments match this canvas: 1 / 1.5 pixels per unit, and a row width of (1920 - 80) /
    // 1.5 = 1226.7 pixels, rounded up.
    for (const std::string& code : codes) EXPECT_NE(Get<Text>("Canvas/" + code)->Layout(1.0f / 1.5f, 1227), nullptr) << code;
    std::filesystem::create_directories(std::filesystem::path(QUIBO_BUILD_DIR) / "ui");
    ASSERT_TRUE(target.Frame().SavePNG(std::string(QUIBO_BUILD_DIR) + "/ui/languages.png"));
}

INSTANTIATE_TEST_SUITE_P(Renderers, TextRenderOnBothRenderers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SoftwareSurface" : "Offscreen"; });

// Runs input, scene update and drawing in a loop and compares counters around ten frames. It then
// makes two changes that must cost work, which shows that the counters do react.
TEST_F(TextRenderTest, ASteadyFrameLaysOutUploadsAndAllocatesNothing) {
    OffscreenTarget target(1280, 720);
    ASSERT_TRUE(target.IsOpen());
    UiRenderer ui;
    Text* latin = Get<Text>("Canvas/Latin");
    int n = 0;
    auto frame = [&] {
        // In and out of a button, pressing it now and then: the dispatcher's paths too.
        Pointer::BeginFrame();
        // n is incremented first, so odd frames point at (640, 640), inside the Latin text that
        // carries the Button, and even ones at (640, 300), in the gap between the Japanese and
        // Korean rows.
        Vec2 p = ++n % 2 ? Vec2{640, 640} : Vec2{640, 300};
        // A cycle of four frames: press on the button, move off, release on the button, move off.
        if (n % 4 == 1) Pointer::Press(Pointer::Primary, p);
        else if (n % 4 == 3) Pointer::Release(Pointer::Primary, p);
        else Pointer::Move(p);
        scene->Frame(1.0f / 60, 1.0f / 60);
        target.Begin();
        ui.Draw(target.Device(), *scene);
        target.End();
    };
    // Two warm-up frames take the first layouts, uploads and buffer growth out of the measurement.
    // The ten counted frames are then n = 3 to 12, with releases at 3, 7 and 11 and presses at 5
    // and 9.
    frame();
    frame();
    const std::uint64_t uploads = Texture::DeviceUploadCount();
    const long before = quibo::test::AllocationCount();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(quibo::test::AllocationCount() - before, 0) << "heap allocations in 10 steady frames";
    EXPECT_EQ(Texture::DeviceUploadCount(), uploads);
    EXPECT_EQ(latin->LayoutCount(), 1);

    // Two frames follow the change: the first may lay out and upload once, and the second must add
    // nothing to either count.
    latin->text = "Quibo";
    frame();
    frame();
    EXPECT_EQ(latin->LayoutCount(), 2) << "a changed text is laid out once";
    EXPECT_EQ(Texture::DeviceUploadCount(), uploads + 1);
    // Only the Screen size changes, while the target stays at 1280×720. k goes from 1.5 to 0.8, so
    // the 90-unit font goes from 60 to 112.5 pixels and the old layout no longer fits.
    Screen::SetSize(2400, 1080);
    frame();
    EXPECT_EQ(latin->LayoutCount(), 3) << "a new screen size changes the pixel size";
}

}  // namespace
}  // namespace quibo::ui::test
