#include "engine/render/SpriteRenderer.h"

#include "engine/core/Object.h"

namespace quibo {

void SpriteRenderer::Draw(SpriteBatch& batch) {
    if (!sprite) return;
    Affine2 m = GetTransform().LocalToWorld();
    batch.DrawSprite(*sprite, Affine2D{m.a, m.b, m.c, m.d, m.tx, m.ty}, color, flipX, flipY, Key(), DrawMaterial());
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    ReflectBase(t);
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
}

}  // namespace quibo
