/*
 * Turns a sprite into screen quads: one plain quad without a texture, one textured quad when
 * unsliced, or up to nine when a border is given. Both sizing and drawing go through the active
 * sprite, so an override affects them alike. Populate reads its own RectTransform to find how
 * large a texel appears on screen, then cuts the screen rect and the sprite's part of the texture
 * at matching lines.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/render/Texture.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace quibo::ui {

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Inherit<Graphic>();
    t.Field("sprite", &Image::sprite)
        .Field("sliced", &Image::sliced)
        .Field("border", &Image::border)
        .Operation("SetNativeSize", &Image::SetNativeSize);
}

void Image::SetNativeSize() {
    const Asset<Sprite>& s = ActiveSprite();
    if (!s) return;
    if (RectTransform* rt = GetComponent<RectTransform>()) {
        // Keep the stretch of spread anchors out of the size: the rect ends up exactly the sprite's.
        rt->anchorMax = rt->anchorMin;
        // With both anchors at one point the spread adds nothing, so sizeDelta is the whole size:
        // a 64 by 32 sprite gives a rect of 64 by 32 units.
        rt->sizeDelta = {static_cast<float>(s->rect.width), static_cast<float>(s->rect.height)};
    }
}

void Image::Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) {
    UiQuad q;
    q.rect = screenRect;
    q.color = color;
    const Asset<Sprite>& s = ActiveSprite();
    const Texture* texture = s ? s->texture : nullptr;
    if (!texture) {
        list.Add(q);
        return;
    }
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    const PixelRect& r = s->rect;
    q.texture = texture;
    if (!sliced || border.empty()) {
        q.uvTopLeft = {static_cast<float>(r.x) / tw, static_cast<float>(r.y) / th};
        q.uvBottomRight = {static_cast<float>(r.x + r.width) / tw, static_cast<float>(r.y + r.height) / th};
        list.Add(q);
        return;
    }
    // A border list shorter than four reads as 0 for the missing sides, and a side is held between
    // 0 and the sprite's extent, so a cut can't leave the sprite's rectangle.
    auto side = [&](std::size_t i, int limit) {
        return std::clamp(i < border.size() ? border[i] : 0.0f, 0.0f, static_cast<float>(limit));
    };
    const float left = side(0, r.width), bottom = side(1, r.height), right = side(2, r.width), top = side(3, r.height);
    // Screen pixels per sprite texel: the canvas's scale times the element's own.
    float perTexel = pixelsPerUnit;
    // A rect 200 units wide drawn 100 pixels wide gives 0.5, so a 10-texel border takes 5 pixels.
    // The width sets this scale for the top and bottom borders too; a zero width keeps the canvas
    // scale and avoids the division.
    if (const RectTransform* rt = GetComponent<RectTransform>()) {
        const float width = rt->Size().x;
        if (width > 0) perTexel = screenRect.Width() / width;
    }
    // Corners shrink together when the rect is smaller than the two borders.
    const float fitX = std::min(1.0f, screenRect.Width() / std::max(1e-6f, (left + right) * perTexel));
    // Borders of 10 and 10 texels at 0.5 need 10 pixels; in a rect 7.5 pixels high the factor is
    // 0.75, both shrink to 3.75 and the middle row vanishes.
    const float fitY = std::min(1.0f, screenRect.Height() / std::max(1e-6f, (bottom + top) * perTexel));
    const float xs[4] = {screenRect.min.x, screenRect.min.x + left * perTexel * fitX, screenRect.max.x - right * perTexel * fitX,
                         screenRect.max.x};
    // Screen y grows upwards but texture v grows downwards, so these run from top to bottom to
    // keep row 0 the sprite's top in both arrays.
    const float ys[4] = {screenRect.max.y, screenRect.max.y - top * perTexel * fitY, screenRect.min.y + bottom * perTexel * fitY,
                         screenRect.min.y};
    const float us[4] = {static_cast<float>(r.x) / tw, (static_cast<float>(r.x) + left) / tw,
                         (static_cast<float>(r.x + r.width) - right) / tw, static_cast<float>(r.x + r.width) / tw};
    const float vs[4] = {static_cast<float>(r.y) / th, (static_cast<float>(r.y) + top) / th,
                         (static_cast<float>(r.y + r.height) - bottom) / th, static_cast<float>(r.y + r.height) / th};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // A zero border or a collapsed middle leaves cells without area, which add no quad.
            if (xs[col + 1] - xs[col] <= 0 || ys[row] - ys[row + 1] <= 0) continue;
            q.rect = {{xs[col], ys[row + 1]}, {xs[col + 1], ys[row]}};
            q.uvTopLeft = {us[col], vs[row]};
            q.uvBottomRight = {us[col + 1], vs[row + 1]};
            list.Add(q);
        }
    }
}

}  // namespace quibo::ui
