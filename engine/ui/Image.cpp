#include "engine/ui/Image.h"

#include "engine/render/Texture.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace quibo::ui {

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Inherit<Graphic>();
    t.Field("sprite", &Image::sprite).Operation("SetNativeSize", &Image::SetNativeSize);
}

void Image::SetNativeSize() {
    const Asset<Sprite>& s = ActiveSprite();
    if (!s) return;
    if (RectTransform* rt = GetComponent<RectTransform>()) {
        // Keep the stretch of spread anchors out of the size: the rect ends up exactly the sprite's.
        rt->anchorMax = rt->anchorMin;
        rt->sizeDelta = {static_cast<float>(s->rect.width), static_cast<float>(s->rect.height)};
    }
}

void Image::Populate(UiDrawList& list, const UiRect& screenRect, float) {
    UiQuad q;
    q.rect = screenRect;
    q.color = color;
    if (const Asset<Sprite>& s = ActiveSprite()) {
        if (const Texture* texture = s->texture) {
            float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
            q.texture = texture;
            q.uvTopLeft = {static_cast<float>(s->rect.x) / w, static_cast<float>(s->rect.y) / h};
            q.uvBottomRight = {static_cast<float>(s->rect.x + s->rect.width) / w,
                               static_cast<float>(s->rect.y + s->rect.height) / h};
        }
    }
    list.Add(q);
}

}  // namespace quibo::ui
