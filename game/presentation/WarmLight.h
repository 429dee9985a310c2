#pragma once
// The level's light warms as the camera travels toward its end. Between camera x `fromX` and
// `toX` (world units) the share of warmth runs from 0 to 1 (clamped outside): every
// ParallaxLayer under this object is tinted from the colours it was loaded with toward those
// colours times `warmTint`, and a haze in `hazeColor` (its alpha times the share) is laid over
// the whole view. Put it on a late sorting layer ("Effects") so the haze covers the level; the
// HUD's canvases draw after the world and stay clear.
//
// The share follows the camera after the physics step has moved it (late update), so a frame
// drawn shows the light for where its camera is.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer2D.h"

namespace quibo {

class ParallaxLayer;

class WarmLight : public Renderer2D {
public:
    float fromX = 0;
    float toX = 100;
    /// Multiplied into the background layers' colours at full warmth.
    Color warmTint{1.0f, 0.86f, 0.66f, 1.0f};
    /// The haze over the view at full warmth.
    Color hazeColor{1.0f, 0.85f, 0.42f, 0.12f};

    /// The share of warmth for a camera at world x `cameraX`, 0 to 1.
    float WarmthAt(float cameraX) const;
    /// The share applied by the last late update.
    float Warmth() const { return _warmth; }

    void Start() override;
    void LateUpdate() override;
    void Draw(SpriteBatch& batch) override;

    static void Reflect(TypeBuilder<WarmLight>& t);

private:
    struct Layer {
        Ref<ParallaxLayer> layer;
        Color color, fillBelow, fillAbove;
    };
    void Apply(float warmth);

    std::vector<Layer> _layers;
    float _warmth = -1;
};

}  // namespace quibo
