#include "game/creature/Leg.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/creature/Quibo.h"
#include "game/items/ItemBase.h"

namespace quibo {

quibo::Quibo* Leg::Quibo() const { return _quibo.Get(); }
ItemBase* Leg::CurrentItem() const { return _currentItem.Get(); }
ItemType Leg::CurrentItemType() const { return _currentItem ? _currentItem->itemType : ItemType::None; }
void Leg::AttachItem(ItemType itemType) { BodyBase::AttachItem(itemType); }
void Leg::DetachItem() { BodyBase::DetachItem(); }
void Leg::RemoveBody() {}
void Leg::Initialize(quibo::Quibo&, Object&, bool, bool) {}
void Leg::ChangeBiLeg(bool) {}
void Leg::OnBeginDrag(Vec2) {}
void Leg::OnDrag(Vec2) {}
void Leg::OnEndDrag() {}
void Leg::Awake() {}
void Leg::Start() {}
void Leg::FixedUpdate() {}
Routine Leg::Grow() { co_return; }
Routine Leg::DelayDestroy() { co_return; }
void Leg::SetCollisions(bool) {}
Vec2 Leg::LegPointPosition() const { return {}; }

void Leg::Reflect(TypeBuilder<Leg>& t) {
    t.Inherit<BodyBase>();
    t.Field("upperLegBody", &Leg::upperLegBody)
        .Field("lowerLegBody", &Leg::lowerLegBody)
        .Field("legPoint", &Leg::legPoint)
        .Field("legUpperSprite", &Leg::legUpperSprite)
        .Field("legLowerSprite", &Leg::legLowerSprite)
        .Field("biLegUpperSprite", &Leg::biLegUpperSprite)
        .Field("biLegLowerSprite", &Leg::biLegLowerSprite)
        .Field("itemPrefabs", &Leg::itemPrefabs)
        .Field("picker", &Leg::picker);
}

}  // namespace quibo
