#pragma once
// Draws one sprite at its object's transform (the sprite's pivot at the object's origin).
#include "engine/anim/AnimationClip.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Sprite.h"

namespace quibo {

class SpriteRenderer : public Renderer2D, public AnimatedVisual {
public:
    /// Empty: nothing is drawn (an out-of-range sprite-group index blanks the picture).
    Asset<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;

    void Draw(SpriteBatch& batch) override;

    void SetAnimatedSprite(const Asset<Sprite>& s) override { sprite = s; }
    Color AnimatedColor() const override { return color; }
    void SetAnimatedColor(Color c) override { color = c; }

    static void Reflect(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace quibo
