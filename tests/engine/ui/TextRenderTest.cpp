// Drawing the UI on a real SDL renderer, headless: texts in Latin, Chinese, Japanese and
// Korean produce glyph pixels, pictures and masks land where their rects say, and a steady
// frame re-lays out, re-uploads and allocates nothing. Writes ui/hud.png for a look.
#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/platform/Localization.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "tests/engine/ui/AllocationCounter.h"
#include "tests/engine/ui/UiTestScene.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace quibo::ui::test {
namespace {

// A renderer with no display: the offscreen video driver's window renderer, or, when none can
// be made, the software renderer on a plain surface.
class OffscreenTarget {
public:
    OffscreenTarget(int w, int h, bool softwareOnly = false) : _w(w), _h(h) {
        if (!softwareOnly && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            _window = SDL_CreateWindow("ui-test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
            if (_window) _renderer = SDL_CreateRenderer(_window, -1, 0);
        }
        if (!_renderer) {
            _surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
            if (_surface) _renderer = SDL_CreateSoftwareRenderer(_surface);
        }
    }
    ~OffscreenTarget() {
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_surface) SDL_FreeSurface(_surface);
        if (_window) SDL_DestroyWindow(_window);
    }
    SDL_Renderer* Renderer() const { return _renderer; }
    void Clear() {
        SDL_SetRenderDrawColor(_renderer, 40, 40, 48, 255);
        SDL_RenderClear(_renderer);
    }
    /// RGBA pixels of the current frame, top row first.
    std::vector<std::uint8_t> Read() {
        std::vector<std::uint8_t> pixels(static_cast<size_t>(_w) * static_cast<size_t>(_h) * 4);
        SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), _w * 4);
        return pixels;
    }
    int Width() const { return _w; }
    int Height() const { return _h; }

private:
    int _w, _h;
    SDL_Window* _window = nullptr;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

const char* const kSamples[] = {"Quibo: New Game, Continue", "新游戏 继续游戏 繼續遊戲", "ニューゲーム つづきから",
                                "새 게임 이어하기"};

class TextRenderTest : public UiSceneTest {
protected:
    void SetUp() override {
        // A 16×16 picture, red left half and white right half, as a sprite PNG on disk.
        std::filesystem::path dir = std::filesystem::path(QUIBO_BUILD_DIR) / "ui-test-assets";
        std::filesystem::create_directories(dir);
        std::vector<std::uint8_t> png(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = &png[static_cast<size_t>((y * 16 + x) * 4)];
                p[0] = 255;
                p[1] = p[2] = x < 8 ? 0 : 255;
                p[3] = 255;
            }
        stbi_write_png((dir / "halves.png").string().c_str(), 16, 16, 4, png.data(), 16 * 4);
        AssetPaths::AddRoot(dir.string());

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
               "pivot": [0, 0], "anchoredPosition": [60, 60]}, {"type": "Image", "sprite": "halves.png"}]},
            {"name": "Mask", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
               "pivot": [1, 0], "anchoredPosition": [-60, 60], "sizeDelta": [192, 192]},
               {"type": "RawImage", "material": "Mask", "color": [0.2, 1, 0.3, 1]}]}
        ]}]})");
        const char* names[] = {"Latin", "Chinese", "Japanese", "Korean"};
        for (int i = 0; i < 4; ++i) Get<Text>(std::string("Canvas/") + names[i])->text = kSamples[i];
        Get<Image>("Canvas/Picture")->SetNativeSize();
        // A one-channel 2×2 mask, rows from the bottom: only the top-left texel is set.
        auto mask = UiTexture::Create(2, 2, UiTextureFormat::R8, UiFilter::Point);
        const std::uint8_t bytes[] = {0, 0, 255, 0};
        ASSERT_TRUE(mask->Upload(bytes));
        Get<RawImage>("Canvas/Mask")->SetTexture(mask);
    }
};

// Every translation the game ships, in every language, draws with real glyphs (no boxes).
TEST_F(TextRenderTest, TheFontCoversEveryTranslation) {
    _TTF_Font* font = FontLibrary::Get("", 32);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    std::vector<std::string> texts(std::begin(kSamples), std::end(kSamples));
    const std::string saved = Localization::CurrentLanguage();
    for (const std::string& code : Localization::KnownCodes()) {
        ASSERT_TRUE(Localization::SetLanguage(code));
        for (const std::string& key : Localization::Keys()) texts.push_back(Localization::Get(key));
    }
    Localization::SetLanguage(saved);
    for (const std::string& text : texts)
        for (char32_t cp : CodePoints(text)) {
            if (cp == U' ') continue;
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << text << " U+" << std::hex << static_cast<unsigned>(cp);
        }
}

class TextRenderOnBothRenderers : public TextRenderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TextRenderOnBothRenderers, TextsPicturesAndMasksDrawWhereTheirRectsSay) {
    OffscreenTarget target(1280, 720, GetParam());
    ASSERT_NE(target.Renderer(), nullptr) << SDL_GetError();
    UiRenderer ui;
    target.Clear();
    ui.Draw(target.Renderer(), *scene);
    std::vector<std::uint8_t> pixels = target.Read();
    auto at = [&](int x, int yUp) {
        // Screen space has its origin at the bottom-left, the read-back rows start at the top.
        return &pixels[(static_cast<size_t>(target.Height() - 1 - yUp) * static_cast<size_t>(target.Width()) +
                        static_cast<size_t>(x)) * 4];
    };

    std::filesystem::create_directories(std::filesystem::path(QUIBO_BUILD_DIR) / "ui");
    std::string png = std::string(QUIBO_BUILD_DIR) + (GetParam() ? "/ui/hud-software.png" : "/ui/hud.png");
    ASSERT_TRUE(stbi_write_png(png.c_str(), target.Width(), target.Height(), 4, pixels.data(), target.Width() * 4));

    for (const char* name : {"Latin", "Chinese", "Japanese", "Korean"}) {
        SCOPED_TRACE(name);
        Text* text = Get<Text>(std::string("Canvas/") + name);
        UiRect r = text->ScreenRect();
        int lit = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
                if (at(x, y)[0] > 128 || at(x, y)[1] > 128 || at(x, y)[2] > 128) ++lit;
        EXPECT_GT(lit, 2000) << "glyph pixels inside the text's rect";
        EXPECT_LT(lit, static_cast<int>(r.Width() * r.Height() / 2)) << "and not a filled box";
        EXPECT_EQ(text->LayoutCount(), 1);
    }

    // The 16×16 picture at canvas (60, 60) is 16 units: screen (40, 40)–(50.7, 50.7) at k = 1.5.
    EXPECT_EQ(Get<RectTransform>("Canvas/Picture")->sizeDelta, Vec2(16, 16)) << "native size";
    const std::uint8_t* left = at(42, 45);
    const std::uint8_t* right = at(49, 45);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[1], 60) << "red half";
    EXPECT_GT(right[1], 200) << "white half";

    // The mask: 128 px square at the bottom-right (x 1112–1240, y 40–168); only its top-left quarter shows.
    const std::uint8_t* shown = at(1140, 140);
    const std::uint8_t* hidden = at(1210, 60);
    EXPECT_GT(shown[1], 200);
    EXPECT_LT(hidden[1], 40);
    EXPECT_LT(at(5, 5)[0], 30) << "background";
}

// The title screen's labels in all ten languages, one row each: ui/languages.png.
TEST_F(UiSceneTest, EveryLanguageDraws) {
    std::string objects;
    const auto& codes = Localization::KnownCodes();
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
        Get<Text>("Canvas/" + code)->text = code + "   " + Localization::Get("^t_language") + " · " +
                                             Localization::Get("^t_newgame") + " · " + Localization::Get("^t_continuegame") +
                                             " · " + Localization::Get("^t_deleteconfirm");
    }
    Localization::SetLanguage(saved);

    OffscreenTarget target(1280, 720);
    ASSERT_NE(target.Renderer(), nullptr) << SDL_GetError();
    UiRenderer ui;
    target.Clear();
    ui.Draw(target.Renderer(), *scene);
    for (const std::string& code : codes) EXPECT_NE(Get<Text>("Canvas/" + code)->Layout(1.0f / 1.5f, 1227), nullptr) << code;
    std::vector<std::uint8_t> pixels = target.Read();
    std::filesystem::create_directories(std::filesystem::path(QUIBO_BUILD_DIR) / "ui");
    std::string png = std::string(QUIBO_BUILD_DIR) + "/ui/languages.png";
    ASSERT_TRUE(stbi_write_png(png.c_str(), target.Width(), target.Height(), 4, pixels.data(), target.Width() * 4));
}

INSTANTIATE_TEST_SUITE_P(Renderers, TextRenderOnBothRenderers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SoftwareSurface" : "Offscreen"; });

TEST_F(TextRenderTest, ASteadyFrameLaysOutUploadsAndAllocatesNothing) {
    OffscreenTarget target(1280, 720);
    ASSERT_NE(target.Renderer(), nullptr) << SDL_GetError();
    UiRenderer ui;
    Text* latin = Get<Text>("Canvas/Latin");
    int n = 0;
    auto frame = [&] {
        // In and out of a button, pressing it now and then: the dispatcher's paths too.
        Pointer::BeginFrame();
        Vec2 p = ++n % 2 ? Vec2{640, 640} : Vec2{640, 300};
        if (n % 4 == 1) Pointer::Press(Pointer::Primary, p);
        else if (n % 4 == 3) Pointer::Release(Pointer::Primary, p);
        else Pointer::Move(p);
        scene->Frame(1.0f / 60, 1.0f / 60);
        target.Clear();
        ui.Draw(target.Renderer(), *scene);
    };
    frame();
    frame();
    const std::uint64_t uploads = ui.UploadCount();
    const long before = AllocationCount();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(AllocationCount() - before, 0) << "heap allocations in 10 steady frames";
    EXPECT_EQ(ui.UploadCount(), uploads);
    EXPECT_EQ(latin->LayoutCount(), 1);

    latin->text = "Quibo";
    frame();
    frame();
    EXPECT_EQ(latin->LayoutCount(), 2) << "a changed text is laid out once";
    EXPECT_EQ(ui.UploadCount(), uploads + 1);
    Screen::SetSize(2400, 1080);
    frame();
    EXPECT_EQ(latin->LayoutCount(), 3) << "a new screen size changes the pixel size";
}

}  // namespace
}  // namespace quibo::ui::test
