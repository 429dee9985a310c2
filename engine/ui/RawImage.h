#pragma once
// A UI quad showing a whole texture (or a part of it through the uv rect) with a material:
// run-time textures such as the map's fog, video frames, and the full-screen fade overlay.
// The looks it honours are the render Material's Sprite, Mask and Fade; the others draw as
// Sprite.
#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace quibo::ui {

class RawImage : public Graphic {
public:
    /// Scene data names a PNG under the asset roots; code sets run-time textures through
    /// SetTexture and may keep uploading into them (the image draws the latest pixels).
    Asset<Texture> texture;
    /// Scene data names a material file; empty means the plain Sprite look.
    Asset<Material> material;
    /// Part of the texture shown, normalised with (0, 0) at the bottom-left.
    Vec2 uvOffset{0, 0};
    Vec2 uvSize{1, 1};

    static void Reflect(TypeBuilder<RawImage>& t);

    /// Shares ownership of a run-time texture with the code that fills it.
    void SetTexture(std::shared_ptr<Texture> t) { texture = Asset<Texture>(std::move(t), ""); }
    /// Gives the image its own copy of its material (or a new Sprite material) and returns it,
    /// so parameters set on it change this image only.
    Material& MakeMaterialInstance();

    void Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) override;
};

}  // namespace quibo::ui
