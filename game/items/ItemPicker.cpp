/*
 * Keeps a pickup in the level in step with the live save data, using `id` as its slot. Start hides
 * a picker already taken or moves it to its recorded place; Pickup and Drop submit the change
 * first and then alter the object. Pickup hides the object only once its clip has run, and Drop
 * must be able to cancel that, so `_hideRoutine` holds the latest pending hide.
 */
#include "game/items/ItemPicker.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSlots.h"

namespace quibo {

void ItemPicker::Start() {
    const SaveData* data = saveslots::Live();
    // Without live save data the picker stays as the level placed it.
    if (!data) return;
    if (saveslots::At(data->itemPickerStates, id, false)) {
        GetObject().SetActive(false);
        return;
    }
    // The record holds every picker's position (the defaults hold the level's layout), so a
    // picker dropped elsewhere in an earlier session comes back where it was left.
    Vec3 here = GetTransform().Position();
    float x = saveslots::At(data->itemPickerPositionsX, id, here.x);
    float y = saveslots::At(data->itemPickerPositionsY, id, here.y);
    GetTransform().SetPosition(Vec3{x, y, 0});
}

void ItemPicker::Pickup() {
    const int slot = id;
    saveslots::Submit([&](SaveData& d) { saveslots::Set(d.itemPickerStates, slot, true); });
    AnimationPlayer* animation = GetComponent<AnimationPlayer>();
    if (animation) animation->Play("PickUpCircle");
    // The object stays active while the clip plays; with its collider off it cannot be touched
    // again meanwhile.
    SetColliderEnabled(false);
    // Without an animation player the wait is zero, but hiding still goes through the routine.
    const float wait = animation ? animation->DefaultClipLength() : 0.0f;
    // Leaves at most one hide pending if Pickup is called twice.
    StopRoutine(_hideRoutine);
    _hideRoutine = StartRoutine(HideAfterClip(wait));
}

Routine ItemPicker::HideAfterClip(float seconds) {
    co_await Seconds(seconds);
    GetObject().SetActive(false);
}

void ItemPicker::Drop(Vec2 position) {
    const int slot = id;
    saveslots::Submit([&](SaveData& d) {
        saveslots::Set(d.itemPickerStates, slot, false);
        saveslots::Set(d.itemPickerPositionsX, slot, position.x);
        saveslots::Set(d.itemPickerPositionsY, slot, position.y);
    });
    // A drop may come while the pickup clip still plays; the pending hide would then make the
    // dropped item vanish.
    StopRoutine(_hideRoutine);
    // The object may already be hidden, so it is woken before it is moved and animated.
    GetObject().SetActive(true);
    GetTransform().SetPosition(Vec3{position.x, position.y, 0});
    if (AnimationPlayer* animation = GetComponent<AnimationPlayer>()) animation->Play("DropCircle");
    // Undoes the switch-off in Pickup, so the item can be touched again.
    SetColliderEnabled(true);
}

Vec2 ItemPicker::GetBoxPosition() const { return GetTransform().Position().XY() + showBoxOffset; }

void ItemPicker::SetColliderEnabled(bool enabled) {
    if (Collider2D* collider = GetComponent<Collider2D>()) collider->SetEnabled(enabled);
}

void ItemPicker::Reflect(TypeBuilder<ItemPicker>& t) {
    t.Field("id", &ItemPicker::id)
        .Field("itemType", &ItemPicker::itemType)
        .Field("showBoxOffset", &ItemPicker::showBoxOffset)
        .Operation("Pickup", &ItemPicker::Pickup)
        .Checked([](const ItemPicker& picker, const Scene& scene, LoadContext& ctx) {
            saveslots::CheckId(scene, picker.id, &SaveData::itemPickerStates, "pickers", ctx);
        });
}

}  // namespace quibo
