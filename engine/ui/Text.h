#pragma once
// A UI label drawn with SDL_ttf (HarfBuzz shaping). The text is laid out once into a texture
// at the screen's pixel size and redrawn only when the text, size, font, alignment or wrap
// width changes; steady frames reuse it. A text starting with '^' is a localization key
// when the object carries a LocalizedText.
#include <memory>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/ui/Graphic.h"
#include "engine/render/Texture.h"

namespace quibo::ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    std::string text;
    /// Font file; "" is the default face (FontLibrary::DefaultFontPath).
    std::string font;
    /// Glyph size in canvas units.
    float fontSize = 40.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Break lines at the rect's width; off, lines break only at '\n'.
    bool wrap = true;

    Text() { color = Color::Black(); }
    static void Reflect(TypeBuilder<Text>& t);

    /// The laid-out texture (RGBA, white glyphs; the colour tints it), or null when the text is
    /// empty or cannot be drawn. Lays out now if needed, for `pixelsPerUnit` screen pixels per
    /// canvas unit and a wrap width in pixels (0: no wrapping).
    const Texture* Layout(float pixelsPerUnit, int wrapWidth);
    /// Opens the font at the size it is drawn at and lays the text out, as Layout does, ahead
    /// of its first showing: a panel opened in play then draws with what it has. The font is
    /// opened even for an empty text (one set by code later).
    const Texture* Prepare(float pixelsPerUnit, int wrapWidth);
    /// How many times the text has been laid out (the cache's hit rate, for tests and tools).
    int LayoutCount() const { return _layoutCount; }

    void Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) override;
    /// The wrap width, in pixels, of a text drawn in `screenRect`.
    static int WrapWidth(const UiRect& screenRect);

private:
    std::unique_ptr<Texture> _texture;
    std::string _laidText;
    std::string _laidFont;
    int _laidPixelSize = -1;
    int _laidWrap = -1;
    TextAnchor _laidAlignment = TextAnchor::UpperLeft;
    bool _hasLayout = false;
    bool _empty = true;
    int _layoutCount = 0;
};

}  // namespace quibo::ui

namespace quibo {
namespace ui_detail {
inline const char* const kTextAnchorNames[] = {"UpperLeft",   "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                               "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}
template <>
struct EnumNames<ui::TextAnchor> {
    static constexpr const char* const* names = ui_detail::kTextAnchorNames;
    static constexpr int count = 9;
};
}  // namespace quibo
