/*
 * Rasterises a label into a texture of its own and places that texture in the element's rect as
 * one quad. Populate derives the wrap width from the rect and calls Layout, which returns the
 * stored result while its inputs are unchanged. Glyphs are rendered white and tinted by the quad,
 * so a colour change needs no new layout. The fonts come from FontLibrary and are shared, not
 * owned here.
 */
#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/UiDrawList.h"

namespace quibo::ui {

namespace {
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower
}  // namespace

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Inherit<Graphic>();
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap);
}

namespace {
// A size of 40 units at 0.5 pixels per unit gives 20; tiny or negative results are raised to 1.
int PixelSize(float fontSize, float pixelsPerUnit) { return std::max(1, static_cast<int>(std::lround(fontSize * pixelsPerUnit))); }
}  // namespace

const Texture* Text::Prepare(float pixelsPerUnit, int wrapWidth) {
    // Layout returns before opening a font when the text is empty, so this separate call is what
    // loads it in that case.
    FontLibrary::Get(font, PixelSize(fontSize, pixelsPerUnit));
    return Layout(pixelsPerUnit, wrapWidth);
}

const Texture* Text::Layout(float pixelsPerUnit, int wrapWidth) {
    int pixelSize = PixelSize(fontSize, pixelsPerUnit);
    // With wrapping off the width is dropped from the comparison below, so resizing the rect
    // causes no new layout.
    if (!wrap) wrapWidth = 0;
    if (_hasLayout && pixelSize == _laidPixelSize && wrapWidth == _laidWrap && alignment == _laidAlignment &&
        text == _laidText && font == _laidFont)
        return _empty ? nullptr : _texture.get();

    _hasLayout = true;
    _laidText = text;
    _laidFont = font;
    _laidPixelSize = pixelSize;
    _laidWrap = wrapWidth;
    _laidAlignment = alignment;
    // Assumed until the upload at the end succeeds. A failure is therefore remembered like an
    // empty text: the same inputs return null again without another attempt or warning, until one
    // of them changes.
    _empty = true;
    ++_layoutCount;
    if (text.empty()) return nullptr;

    TTF_Font* f = FontLibrary::Get(font, pixelSize);
    if (!f) return nullptr;
    const int aligns[] = {TTF_WRAPPED_ALIGN_LEFT, TTF_WRAPPED_ALIGN_CENTER, TTF_WRAPPED_ALIGN_RIGHT};
    // Alignment is state on the font, which other labels of the same file and size also use, so it
    // is set before rendering rather than once at opening.
    TTF_SetFontWrappedAlign(f, aligns[Column(alignment)]);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(std::max(0, wrapWidth)));
    if (!rendered) {
        Log::Warning("Cannot lay out text \"" + text + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        Log::Warning(std::string("Cannot convert laid-out text: ") + SDL_GetError());
        return nullptr;
    }
    // A layout of the same size reuses the texture (and its device copy); a new size needs a new one.
    if (!_texture || _texture->Width() != rgba->w || _texture->Height() != rgba->h)
        _texture = Texture::Create(rgba->w, rgba->h, TextureFormat::RGBA32, FilterMode::Bilinear);
    // Rows of the surface may be padded; the texture wants them packed.
    SDL_LockSurface(rgba);
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    std::vector<std::uint8_t> packed(rowBytes * static_cast<size_t>(rgba->h));
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(packed.data() + rowBytes * static_cast<size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y),
                    rowBytes);
    SDL_UnlockSurface(rgba);
    const bool uploaded = _texture->UploadRGBA(packed);
    SDL_FreeSurface(rgba);
    if (!uploaded) return nullptr;
    _empty = false;
    // The texture stays owned by this label. A later layout of another size replaces it, so a
    // pointer taken earlier, including one in a quad, must not be used after that.
    return _texture.get();
}

// Prepare must be given this same width for its layout to be reused when the label is drawn.
int Text::WrapWidth(const UiRect& screenRect) { return static_cast<int>(std::lround(screenRect.Width())); }

void Text::Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) {
    const Texture* t = Layout(pixelsPerUnit, WrapWidth(screenRect));
    if (!t) return;
    float w = static_cast<float>(t->Width()), h = static_cast<float>(t->Height());
    float x = screenRect.min.x;
    if (Column(alignment) == 1) x = screenRect.Center().x - w * 0.5f;
    else if (Column(alignment) == 2) x = screenRect.max.x - w;
    // The origin is at the bottom, so upper rows hang from max.y. The quad keeps the texture's own
    // size: text larger than the rect runs past it and is neither scaled nor cut here.
    float y = screenRect.max.y - h;
    if (Row(alignment) == 1) y = screenRect.Center().y - h * 0.5f;
    else if (Row(alignment) == 2) y = screenRect.min.y;
    // Whole pixels keep the glyphs as crisp as they were rasterised.
    x = std::round(x);
    // A texture 101 pixels wide centred on 200 would start at 149.5; rounding moves it to 150.
    y = std::round(y);
    UiQuad q;
    q.texture = t;
    q.rect = {{x, y}, {x + w, y + h}};
    q.color = color;
    list.Add(q);
}

}  // namespace quibo::ui
