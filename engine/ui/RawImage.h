#pragma once
// A UI quad showing a whole texture (or a part of it through the uv rect) with a material:
// run-time textures such as the map's fog, video frames, and the full-screen fade overlay.
#include "engine/core/Vec2.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiMaterial.h"
#include "engine/ui/UiTexture.h"

namespace quibo::ui {

using UiTextureAsset = Asset<UiTexture>;

class RawImage : public Graphic {
public:
    /// Scene data names a PNG; code sets run-time textures through SetTexture.
    UiTextureAsset texture;
    /// Empty means the plain Sprite look.
    UiMaterialAsset material;
    /// Part of the texture shown, normalised with (0, 0) at the bottom-left.
    Vec2 uvOffset{0, 0};
    Vec2 uvSize{1, 1};

    static void Reflect(TypeBuilder<RawImage>& t);

    void SetTexture(std::shared_ptr<UiTexture> t) { texture = UiTextureAsset(std::move(t), ""); }
    /// Gives the image its own copy of its material (or a new Sprite material) and returns it,
    /// so parameters set on it change this image only.
    UiMaterial& MakeMaterialInstance();

    void Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) override;
};

}  // namespace quibo::ui
