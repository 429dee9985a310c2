/*
 * Hands a sprite with its object's world transform to the batch, and lists the fields for
 * reflection.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Object.h"

namespace quibo {

void SpriteRenderer::Draw(SpriteBatch& batch) {
    // An empty asset has to stop here, since the next line dereferences it.
    if (!sprite) return;
    batch.DrawSprite(*sprite, GetTransform().LocalToWorld(), color, flipX, flipY, Key(), DrawMaterial());
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    ReflectBase(t);
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
}

}  // namespace quibo
