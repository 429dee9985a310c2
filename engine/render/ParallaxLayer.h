#pragma once
// A background layer that repeats its sprite side by side across the whole view, wherever
// the camera goes, and follows the camera by `parallax`: 0 keeps it fixed in the world like
// any sprite, 1 keeps it fixed on the screen (infinitely far), values between make it
// scroll slower than the level, so farther layers (paler art, parallax nearer 1) read as
// deeper. The layer sits at its object's position when the camera is at the world origin;
// the sprite's pivot is on that point. `fillBelow` and `fillAbove` (when not transparent)
// paint the rest of the view under and over the sprite's strip, so no edge ever shows.
#include "engine/assets/Asset.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Sprite.h"

namespace quibo {

class ParallaxLayer : public Renderer2D {
public:
    Asset<Sprite> sprite;
    Color color = Color::White();
    /// Share of the camera's motion the layer follows, per axis.
    Vec2 parallax{0.5f, 0.5f};
    Color fillBelow{0, 0, 0, 0};
    Color fillAbove{0, 0, 0, 0};

    void Draw(SpriteBatch& batch) override;
    /// Where the sprite's pivot of the copy nearest the world origin is, for a camera at `camera`.
    Vec2 AnchorFor(Vec2 camera) const;

    static void Reflect(TypeBuilder<ParallaxLayer>& t);

private:
    std::vector<Vec2> _quad;
};

}  // namespace quibo
