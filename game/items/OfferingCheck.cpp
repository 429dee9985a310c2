/*
 * Every check runs before the first change, so a failed attempt alters neither the place nor the
 * creature and can be repeated on a later physics step.
 */
#include "game/items/OfferingCheck.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/items/ItemBase.h"
#include "game/vocabulary/GameNames.h"
#include "game/world/ThinkVolume.h"

namespace quibo {

bool TryOffer(ItemBase& item, float radius, LayerMask mask, int shellCount) {
    Leg* leg = item.BindingLeg();
    if (!leg) return false;
    const Vec2 at = item.GetTransform().Position().XY();
    // One collider only: another collider of the mask in reach hides the place for this step.
    Collider2D* found = Physics2D::OverlapCircleSingle(item.GetScene(), at, radius, mask);
    if (!found || found->GetObject().Tag() != names::kApplePlaceTag) return false;
    ThinkVolume* place = found->GetObject().GetComponent<ThinkVolume>();
    // A place that already reports an accepted offering is passed over, which keeps a second item
    // on its foot.
    if (!place || place->Accepted()) return false;
    const SpriteRenderer* renderer = item.GetComponent<SpriteRenderer>();
    // A missing renderer does not stop the offering; the place then gets an empty sprite along
    // with the count.
    place->PutApple(renderer ? renderer->sprite : Asset<Sprite>{}, shellCount);
    if (quibo::Quibo* owner = leg->Quibo()) owner->DetachItemFromBody(leg->bodyType);
    return true;
}

}  // namespace quibo
