#include "game/creature/Leg.h"

#include <algorithm>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSlots.h"
#include "game/items/ItemBase.h"

namespace quibo {

namespace {

template <class T>
T* On(const Ref<Rigidbody2D>& body) {
    return body ? body->GetComponent<T>() : nullptr;
}

}  // namespace

quibo::Quibo* Leg::Quibo() const { return _quibo.Get(); }

ItemBase* Leg::CurrentItem() const {
    ItemBase* item = _currentItem.Get();
    // An item whose destruction is pending is already gone for the game's purposes.
    return (item && !item->GetObject().IsDestroyPending()) ? item : nullptr;
}

ItemType Leg::CurrentItemType() const {
    ItemBase* item = CurrentItem();
    return item ? item->itemType : ItemType::None;
}

void Leg::AttachItem(ItemType itemType) {
    BodyBase::AttachItem(itemType);
    const int index = static_cast<int>(itemType);
    if (index < 0 || index >= static_cast<int>(itemPrefabs.size()) || !itemPrefabs[static_cast<std::size_t>(index)]) {
        const char* name = ItemTypeName(itemType);
        Log::Warning(std::string("No item template for ") + (name ? name : std::to_string(index)) + " on leg " +
                     GetObject().Name());
        return;
    }
    Object& clone = Instantiate(GetScene(), *itemPrefabs[static_cast<std::size_t>(index)]);
    ItemBase* item = clone.GetComponent<ItemBase>();
    if (!item) {
        Log::Warning("Item template " + itemPrefabs[static_cast<std::size_t>(index)].Name() + " has no item component");
        GetScene().Destroy(clone);
        return;
    }
    _currentItem = Ref<ItemBase>(item);
    item->Attach(*this);
}

void Leg::DetachItem() {
    BodyBase::DetachItem();
    if (ItemBase* item = _currentItem.Get()) item->Detach();
    _currentItem.Reset();
}

void Leg::Initialize(quibo::Quibo& quibo, Object& attachPoint, bool isBiLeg, bool immediately) {
    // A joint made while its bodies still stand where the template was cloned would hold them
    // at that offset for good: take the joints down until the segments are in place.
    for (const Ref<Rigidbody2D>* body : {&upperLegBody, &lowerLegBody})
        if (HingeJoint2D* joint = On<HingeJoint2D>(*body)) joint->SetEnabled(false);
    Transform& t = GetTransform();
    t.SetParent(&quibo.GetTransform(), false);
    t.SetLocalPosition(attachPoint.GetTransform().LocalPosition());
    t.SetLocalRotation(attachPoint.GetTransform().LocalRotation());

    _quibo = Ref<quibo::Quibo>(&quibo);
    _quiboBody = Ref<Rigidbody2D>(quibo.MainBody());
    if (HingeJoint2D* joint = On<HingeJoint2D>(upperLegBody)) joint->connectedBody = _quiboBody;

    if (immediately) {
        SetCollisions(true);
    } else {
        SetCollisions(false);
        StartRoutine(Grow());
        if (AnimationPlayer* animation = _animation.Get()) animation->Play();
    }

    if (isBiLeg) {
        ChangeBiLeg(true);
        for (const Ref<Rigidbody2D>* body : {&upperLegBody, &lowerLegBody})
            if (SpriteRenderer* renderer = On<SpriteRenderer>(*body)) renderer->sortingOrder -= 1;
    }
}

void Leg::ChangeBiLeg(bool isBiLeg) {
    if (SpriteRenderer* upper = On<SpriteRenderer>(upperLegBody)) upper->sprite = isBiLeg ? biLegUpperSprite : legUpperSprite;
    if (SpriteRenderer* lower = On<SpriteRenderer>(lowerLegBody)) lower->sprite = isBiLeg ? biLegLowerSprite : legLowerSprite;
}

Routine Leg::Grow() {
    AnimationPlayer* animation = _animation.Get();
    co_await Seconds(animation ? animation->DefaultClipLength() : 0.0f);
    SetCollisions(true);
    StandOnNewLeg();
}

void Leg::StandOnNewLeg() {
    quibo::Quibo* owner = _quibo.Get();
    Rigidbody2D* lower = lowerLegBody.Get();
    if (!owner || !lower || !legPoint) return;
    // A leg that grows while the creature sits on the ground is laid out straight from its hip
    // into the ground. The contacts then push the shin out while the joints hold it in, and the
    // leg is flung off its knee. Instead the creature rises onto the new leg: every part of it
    // goes up until the shin is clear of whatever solid it ended inside.
    std::vector<Collider2D*> shin;
    lower->GetObject().GetComponents(shin);
    float bottom = 0;
    bool any = false;
    for (Collider2D* c : shin) {
        if (c->isTrigger || !c->IsActiveAndEnabled()) continue;
        bottom = any ? std::min(bottom, c->Bounds().min.y) : c->Bounds().min.y;
        any = true;
    }
    if (!any) return;
    const int layer = lower->GetObject().Layer();
    const Transform& creature = owner->GetTransform();
    const Vec2 knee = lower->Position();
    const Vec2 foot = legPoint->GetTransform().Position().XY();
    auto solid = [&](Vec2 p) {
        Collider2D* found[8];
        const int n = Physics2D::OverlapPoint(GetScene(), p, found, 8);
        for (int i = 0; i < n; ++i) {
            const Collider2D* c = found[i];
            if (c->isTrigger || !Layers::Collides(layer, c->GetObject().Layer())) continue;
            if (c->GetTransform().IsChildOf(creature) || &c->GetTransform() == &creature) continue;
            return true;
        }
        return false;
    };
    // Samples down the shin to its lowest point; the lift is the smallest that clears them all.
    // A shin a little way in is pushed out by its contacts within a step or two, joints intact;
    // only one laid deep inside is lifted out.
    constexpr float kStep = 0.02f, kLeastLift = 0.25f, kMostLift = 1.5f;
    const Vec2 tip{foot.x, bottom};
    float lift = 0;
    for (; lift <= kMostLift; lift += kStep) {
        const Vec2 up{0, lift};
        bool clear = true;
        for (float t = 0; t <= 1.0f && clear; t += 0.25f) clear = !solid(knee + (foot - knee) * t + up);
        if (clear && solid(tip + up)) clear = false;
        if (clear) break;
    }
    if (lift < kLeastLift || lift > kMostLift) return;
    std::vector<Rigidbody2D*> bodies;
    owner->GetObject().GetComponentsInChildren(bodies);
    for (Rigidbody2D* b : bodies) b->SetPosition(b->Position() + Vec2{0, lift});
    Physics2D::SyncTransforms(GetScene());
}

void Leg::SetCollisions(bool enable) {
    Rigidbody2D* quiboBody = _quiboBody.Get();
    if (!quiboBody) return;
    // Every collider of both segments (a shin carries its sole as well).
    std::vector<Collider2D*> own;
    for (Rigidbody2D* body : {upperLegBody.Get(), lowerLegBody.Get()})
        if (body) body->GetObject().GetComponents(own);
    const bool ignore = !enable;
    std::vector<Collider2D*> colliders;
    quiboBody->GetObject().GetComponentsInChildren(colliders, false);
    for (Collider2D* mine : own)
        for (Collider2D* c : colliders) {
            if (c == mine || !c->IsActiveAndEnabled()) continue;
            if (&c->GetObject() == &mine->GetObject()) continue;  // a segment never hits itself
            Physics2D::IgnoreCollision(*c, *mine, ignore);
        }

    if (Enabled() && upperLegBody && lowerLegBody) {
        // Lay the segments back on their joints: a growing leg may have drifted while it was
        // loose, and a leg that starts fitted must not start with a stretched joint.
        upperLegBody->GetTransform().SetLocalPosition(Vec3{0, 0, 0});
        Vec2 below;
        if (HingeJoint2D* lowerJoint = On<HingeJoint2D>(lowerLegBody)) below = lowerJoint->connectedAnchor;
        lowerLegBody->GetTransform().SetLocalPosition(Vec3{below.x, below.y, 0});
        Physics2D::SyncTransforms(GetScene());
        for (Rigidbody2D* body : {upperLegBody.Get(), lowerLegBody.Get()}) {
            body->SetVelocity({0, 0});
            body->SetAngularVelocity(0);
        }
    }

    if (HingeJoint2D* upperJoint = On<HingeJoint2D>(upperLegBody)) {
        upperJoint->autoConfigureConnectedAnchor = enable;
        upperJoint->SetEnabled(enable);
    }
    if (HingeJoint2D* lowerJoint = On<HingeJoint2D>(lowerLegBody)) lowerJoint->SetEnabled(enable);
    // Make the joints now, from the poses just pushed, rather than at a later step after
    // other code has moved things again.
    Physics2D::SyncTransforms(GetScene());
}

void Leg::OnBeginDrag(Vec2 /*controlPoint*/) {
    if (ItemBase* item = CurrentItem()) item->OnBeginDrag();
}

void Leg::OnDrag(Vec2 direction) {
    if (ItemBase* item = CurrentItem()) item->OnDrag();
    Rigidbody2D* lower = lowerLegBody.Get();
    quibo::Quibo* owner = _quibo.Get();
    if (!lower || !owner) return;
    if (direction.x == 0 && direction.y == 0) return;
    lower->AddImpulseAtPosition(direction * (owner->Mass() * Time().fixedDeltaTime), LegPointPosition());
}

void Leg::OnEndDrag() {
    if (ItemBase* item = CurrentItem()) item->OnEndDrag();
}

void Leg::RemoveBody() {
    GetTransform().SetParent(nullptr, true);
    if (Object* point = legPoint.Get()) point->SetActive(false);
    const int legIndex = LegIndex(bodyType);
    saveslots::Submit([&](SaveData& d) { saveslots::Set(d.legStates, legIndex, false); });
    if (HingeJoint2D* upperJoint = On<HingeJoint2D>(upperLegBody)) upperJoint->SetEnabled(false);
    StartRoutine(DelayDestroy());
}

Routine Leg::DelayDestroy() {
    co_await NextFrame();
    const bool carriesPicker = static_cast<bool>(picker);
    if (Rigidbody2D* lower = lowerLegBody.Get()) lower->AddImpulse(carriesPicker ? kDropKickWithPicker : kDropKick);
    if (!carriesPicker) {
        // The segments stay in the world as loose bodies; only the slot goes.
        GetScene().Destroy(*this);
        co_return;
    }
    Collider2D* pickerCollider = picker->GetComponent<Collider2D>();
    if (pickerCollider) pickerCollider->SetEnabled(false);
    const double start = Time().time;
    while (Time().time - start < 2.0) {
        if (Object* carried = picker.Get(); carried && lowerLegBody) {
            Vec2 p = lowerLegBody->Position();
            carried->GetTransform().SetPositionAndRotation(Vec3{p.x, p.y, 0}, lowerLegBody->GetTransform().Rotation());
        }
        co_await NextFrame();
    }
    if (Object* carried = picker.Get())
        if (Collider2D* c = carried->GetComponent<Collider2D>()) c->SetEnabled(true);
    co_await Until([this] { return !picker; });
    GetScene().Destroy(GetObject());
}

Vec2 Leg::LegPointPosition() const {
    Object* point = legPoint.Get();
    return point ? point->GetTransform().Position().XY() : GetTransform().Position().XY();
}

void Leg::Awake() { _animation = Ref<AnimationPlayer>(GetComponent<AnimationPlayer>()); }

void Leg::Start() {
    _lastLegPointPosition = LegPointPosition();
    if (Object* point = legPoint.Get())
        if (auto* capsule = point->GetComponent<CapsuleCollider2D>()) {
            // The grab area is larger than the drawn foot, so a finger finds it.
            capsule->size = Vec2{capsule->size.x * kGrabWidthFactor, capsule->size.y * kGrabHeightFactor};
        }
}

void Leg::FixedUpdate() {
    const float dt = Time().fixedDeltaTime;
    Vec2 now = LegPointPosition();
    if (dt > 0) _legPointVelocity = (now - _lastLegPointPosition) / dt;
    _lastLegPointPosition = now;
}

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
        .Field("picker", &Leg::picker)
        .Property("LegPointVelocity", &Leg::LegPointVelocity)
        .Operation("ChangeBiLeg", &Leg::ChangeBiLeg);
}

}  // namespace quibo
