/*
 * Keeps the link between an item and its leg and seats items at the foot.
 */
#include "game/items/ItemBase.h"

#include "engine/core/Scene.h"
#include "game/creature/Leg.h"

namespace quibo {

void ItemBase::Attach(Leg& leg) { _bindingLeg = Ref<Leg>(&leg); }

void ItemBase::Detach() {
    _bindingLeg.Reset();
    GetScene().Destroy(GetObject());
}

void ItemBase::PlaceOnFoot(Leg& leg, float localRotation) {
    // Named with its class on purpose: a virtual call would re-enter overrides that call
    // PlaceOnFoot themselves, without end.
    ItemBase::Attach(leg);
    Object* foot = leg.legPoint.Get();
    // Still bound, but left where it is.
    if (!foot) return;
    Transform& t = GetTransform();
    t.SetParent(&foot->GetTransform(), false);
    t.SetLocalPosition(Vec3{0, 0, 0});
    t.SetLocalRotation(localRotation);
}

void ItemBase::Reflect(TypeBuilder<ItemBase>& t) { t.Field("itemType", &ItemBase::itemType); }

}  // namespace quibo
