#pragma once
// ---- sprite adapter ----
// What a UI image shows: a region of a texture. The engine's Sprite (engine/render/Sprite.h:
// texture region, pivot, pixels per unit) is the long-term type; this adapter has the same
// shape so that the swap is local: make UiSpriteAsset an Asset<Sprite>, and let
// UiSprite::TextureOf return the main texture's handle. Everything else in the UI only uses
// UiSpriteAsset, TextureOf and RectSize.
//
// Scene data names a UI sprite by a PNG path under the asset roots ("art/hud/bag.png");
// the whole picture is the sprite.
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/Vec2.h"
#include "engine/ui/UiTexture.h"

namespace quibo::ui {

struct UiPixelRect {
    int x = 0;  ///< left, texels from the texture's left edge
    int y = 0;  ///< top, texels from the texture's top edge
    int width = 0;
    int height = 0;
    bool operator==(const UiPixelRect&) const = default;
};

struct UiSprite {
    std::string name;
    std::shared_ptr<UiTexture> texture;
    UiPixelRect rect;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    /// The sprite's rectangle size in texels: what "size the image to its sprite" uses.
    Vec2 RectSize() const { return {static_cast<float>(rect.width), static_cast<float>(rect.height)}; }
    static const UiTexture* TextureOf(const UiSprite& sprite) { return sprite.texture.get(); }

    /// A sprite covering a whole texture.
    static std::shared_ptr<UiSprite> FromTexture(std::shared_ptr<UiTexture> texture, std::string name = "");
    /// The asset loader: a PNG path under the asset roots.
    static std::shared_ptr<UiSprite> Load(const std::string& name, std::string& error);
};

using UiSpriteAsset = Asset<UiSprite>;

}  // namespace quibo::ui
