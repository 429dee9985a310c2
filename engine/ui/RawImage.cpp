/*
 * Draws one quad for a texture under a material that may tint it, turn it into a mask or make it a
 * fade. Populate settles the tint first, then the fade, which ignores the texture, and last the
 * textured case.
 */
#include "engine/ui/RawImage.h"

#include <algorithm>

#include "engine/ui/UiDrawList.h"

namespace quibo::ui {

void RawImage::Reflect(TypeBuilder<RawImage>& t) {
    t.Inherit<Graphic>();
    t.Field("texture", &RawImage::texture)
        .Field("material", &RawImage::material)
        .Field("uvOffset", &RawImage::uvOffset)
        .Field("uvSize", &RawImage::uvSize);
}

Material& RawImage::MakeMaterialInstance() {
    auto copy = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
    // The old material is copied and its name read before this assignment replaces it. A second
    // call installs another copy, so a reference from the first no longer affects this image.
    material = Asset<Material>(copy, material ? material.Name() + " (instance)" : "Sprite (instance)");
    return *copy;
}

void RawImage::Populate(UiDrawList& list, const UiRect& screenRect, float) {
    UiQuad q;
    q.rect = screenRect;
    q.color = color;
    const MaterialLook look = material ? material->Look() : MaterialLook::Sprite;
    if (material) q.color = {color.r * material->color.r, color.g * material->color.g, color.b * material->color.b,
                             color.a * material->color.a};
    if (look == MaterialLook::Fade) {
        float clip = std::clamp(material->GetFloat(Material::AlphaClipID()), 0.0f, 1.0f);
        // A clip of 0.25 inverted is 0.75; with a tint alpha of 0.8 the quad gets 0.6.
        if (material->GetFloat(Material::InvertID()) >= 0.5f) clip = 1.0f - clip;
        q.color.a *= clip;
        if (q.color.a <= 0) return;
        list.Add(q);
        return;
    }
    if (!texture) {
        // Without a texture a raw image is a plain quad, as an image without a sprite is.
        list.Add(q);
        return;
    }
    q.texture = texture.Get();
    q.invertAlpha = look == MaterialLook::Mask && material->GetFloat(Material::InvertID()) >= 0.5f;
    // The uv fields count from the bottom, quads from the top: offset 0 and height 0.5 give v from
    // 0.5 to 1, the lower half.
    q.uvTopLeft = {uvOffset.x, 1.0f - (uvOffset.y + uvSize.y)};
    q.uvBottomRight = {uvOffset.x + uvSize.x, 1.0f - uvOffset.y};
    list.Add(q);
}

}  // namespace quibo::ui
