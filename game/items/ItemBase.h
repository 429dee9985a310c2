#pragma once
// What a leg carries at its foot. The leg and the drag control talk to every item only
// through these five operations; subclasses override them and call the base.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/vocabulary/ItemType.h"

namespace quibo {

class Leg;

class ItemBase : public Component {
public:
    /// The kind of this item; each subclass's constructor sets its own. May change at run
    /// time (a torch that goes out becomes a stick).
    ItemType itemType = ItemType::None;

    /// Remembers `leg` as the binding leg. Called once, right after the leg cloned the item.
    virtual void Attach(Leg& leg);
    /// Forgets the binding leg and destroys the item's own object (deferred to frame end).
    virtual void Detach();
    /// Drag notifications from the drag control and the leg, all in the physics step.
    virtual void OnBeginDrag() {}
    virtual void OnDrag() {}
    virtual void OnEndDrag() {}

    /// The leg the item is attached to, or nullptr before Attach, after Detach or once the
    /// leg is destroyed.
    Leg* BindingLeg() const { return _bindingLeg.Get(); }

    static void Reflect(TypeBuilder<ItemBase>& t);

protected:
    /// The attach rule shared by the items that sit on the foot: child of the leg's legPoint,
    /// local position zero, local rotation `localRotation` degrees (torch, hammer, gun, apple
    /// and shell use -90; the wing uses 0).
    void PlaceOnFoot(Leg& leg, float localRotation);

    Ref<Leg> _bindingLeg;
};

}  // namespace quibo
