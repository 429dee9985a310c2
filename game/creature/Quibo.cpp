#include "game/creature/Quibo.h"

#include "engine/anim/CurveCodec.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/creature/AntennaLink.h"
#include "game/creature/BodyBase.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/items/ItemPicker.h"

namespace quibo {

BodyBase* Quibo::GetBody(BodyType bodyType) const {
    const int i = static_cast<int>(bodyType);
    return (i >= 0 && i < kBodyTypeCount) ? _bodies[static_cast<std::size_t>(i)].Get() : nullptr;
}
Leg* Quibo::GetLeg(int legIndex) const {
    return (legIndex >= 0 && legIndex < kLegCount) ? _legs[static_cast<std::size_t>(legIndex)].Get() : nullptr;
}
bool Quibo::IsFlying() const { return false; }
ItemPicker* Quibo::CurrentItemPicker() const { return _currentItemPicker.Get(); }
bool Quibo::InfoDirty() {
    bool dirty = _infoDirty;
    _infoDirty = false;
    return dirty;
}
void Quibo::SetInfoDirty(bool dirty) { _infoDirty = _infoDirty || dirty; }
Rigidbody2D* Quibo::MainBody() const { return GetComponent<Rigidbody2D>(); }
void Quibo::AttachItemToBody(BodyType, ItemType) {}
void Quibo::DetachItemFromBody(BodyType) {}
void Quibo::SetPause(bool) {}
bool Quibo::HasItem(ItemType) const { return false; }
void Quibo::RemoveBody(BodyType) {}
void Quibo::ApplyPickups(std::span<const ItemType>, ItemPicker*, bool) {}
bool Quibo::DropItem(ItemType) { return false; }
void Quibo::AddShell() {}
void Quibo::Start() {}
void Quibo::LateUpdate() {}
void Quibo::OnTriggerEnter2D(Collider2D&) {}
void Quibo::OnTriggerExit2D(Collider2D&) {}
void Quibo::OnCollisionEnter2D(const Collision2D&) {}
void Quibo::SetWingState(int) {}
Routine Quibo::AddSingleLeg() { co_return; }
Routine Quibo::AddWings(Ref<Object>) { co_return; }
Leg* Quibo::CloneLeg(int, bool) { return nullptr; }
void Quibo::AddBodyPart(BodyType) {}
void Quibo::TakeBodyPicker(ItemPicker&) {}
void Quibo::TakeAntennaPicker(ItemPicker&) {}
void Quibo::SpikeHit(const Collision2D&) {}
void Quibo::ContactSound(float, float) {}
AntennaLink* Quibo::LinkOf(Object*) { return nullptr; }

void Quibo::Reflect(TypeBuilder<Quibo>& t) {
    t.Field("isTitleQuibo", &Quibo::isTitleQuibo)
        .Field("legPoints", &Quibo::legPoints)
        .Field("leftLegPrefab", &Quibo::leftLegPrefab)
        .Field("rightLegPrefab", &Quibo::rightLegPrefab)
        .Field("spikeForce", &Quibo::spikeForce)
        .Field("unstickTime", &Quibo::unstickTime)
        .Field("wings1", &Quibo::wings1)
        .Field("wings2", &Quibo::wings2)
        .Field("scratchLoopTime", &Quibo::scratchLoopTime)
        .Field("scratchFadeSpeed", &Quibo::scratchFadeSpeed)
        .Field("impactCurve", &Quibo::impactCurve)
        .Field("scratchCurve", &Quibo::scratchCurve)
        .Field("addGridEffect", &Quibo::addGridEffect)
        .Field("errorEffect", &Quibo::errorEffect)
        .Property("ContactCount", &Quibo::ContactCount)
        .Property("LegCount", &Quibo::LegCount)
        .Property("WingState", &Quibo::WingState)
        .Property("ShellCount", &Quibo::ShellCount)
        .Property("Mass", &Quibo::Mass)
        .ExecutionOrder(-100);
}

}  // namespace quibo
