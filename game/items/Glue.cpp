/*
 * Switches a foot between loose and held, one decision per physics step. `_shouldTrySticking` is
 * off during a drag, and `_isSticking` tells whether the joint holds. FixedUpdate waits out the
 * cooldown and then calls TryStick, which ends in Stick, Unstick or no change. Each Stick reports
 * +1 to the owner and each release -1, so `_isSticking` must guard both or the owner's count
 * drifts. Attach has to come first: it supplies the leg, the owner and the joint's other body.
 */
#include "game/items/Glue.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/vocabulary/GameNames.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

namespace {

// An unknown layer name gives a negative number and matches no object.
bool OnLayer(const Object& object, const char* layerName) {
    const int layer = Layers::NameToLayer(layerName);
    return layer >= 0 && object.Layer() == layer;
}

}  // namespace

void Glue::Awake() {
    _rigidBody = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
    _joint = Ref<HingeJoint2D>(GetComponent<HingeJoint2D>());
    // The joint stays off until Stick has put the glue's body in place.
    if (HingeJoint2D* joint = _joint.Get()) joint->SetEnabled(false);
}

void Glue::Attach(Leg& leg) {
    ItemBase::Attach(leg);
    _quibo = Ref<quibo::Quibo>(leg.Quibo());
    // Connects the lower leg while the joint is still disabled; Stick only has to enable it.
    if (HingeJoint2D* joint = _joint.Get()) joint->connectedBody = leg.lowerLegBody;
    _shouldTrySticking = true;
    MoveToFoot();
    ShowHint(false);
}

// Releases by hand instead of through Unstick, which would start an animation on an object that is
// about to be destroyed. The base call comes last because it forgets the leg and destroys the
// object.
void Glue::Detach() {
    _shouldTrySticking = false;
    if (HingeJoint2D* joint = _joint.Get()) joint->SetEnabled(false);
    StopAllRoutines();
    if (SpriteRenderer* r = spriteRenderer.Get()) r->sprite = originalSprite;
    // Only a foot that was holding has a +1 to take back.
    if (_isSticking) {
        _isSticking = false;
        _isStikingColliderStatic = false;
        if (quibo::Quibo* owner = _quibo.Get()) owner->SetGlue(-1);
    }
    ItemBase::Detach();
}

// The flag goes off before the release, so FixedUpdate does not try to stick again while the drag
// lasts. No cooldown is set here.
void Glue::OnBeginDrag() {
    _shouldTrySticking = false;
    Unstick();
}

void Glue::OnDrag() {
    bool any = false;
    // The hint obeys the same two conditions as TryStick: a usable surface and no spike. The
    // glue's object follows the foot only while both hold.
    if (SurfaceInReach(any) && !SpikeInReach()) {
        MoveToFoot();
        ShowHint(true);
    } else {
        ShowHint(false);
    }
}

void Glue::OnEndDrag() {
    _shouldTrySticking = true;
    ShowHint(false);
}

void Glue::UnStick(float cd) {
    // Has to precede Unstick, which clears the flag tested here. A foot that is already loose
    // keeps whatever cooldown it had.
    if (_isSticking) _unstickTime = cd;
    Unstick();
}

void Glue::FixedUpdate() {
    if (!_bindingLeg) {
        // The leg went without detaching us: nothing is left to hold.
        Unstick();
        return;
    }
    if (_shouldTrySticking) {
        if (_unstickTime > 0) {
            // The step that uses up the cooldown still returns; sticking is tried from the next
            // one.
            _unstickTime -= Time().fixedDeltaTime;
            return;
        }
        TryStick();
    } else if (SpikeInReach()) {
        Unstick();
    }
}

void Glue::TryStick() {
    quibo::Quibo* owner = _quibo.Get();
    // Flight comes before any surface test, so it releases even a foot held by a fixed surface.
    if (owner && owner->IsFlying()) {
        Unstick();
        return;
    }
    bool any = false;
    if (_isSticking) {
        // A fixed surface is not tested again: the hold lasts until a drag, flight, UnStick,
        // Detach or the loss of the leg ends it.
        if (_isStikingColliderStatic) return;
        // A stone may be pushed away or broken: hold it only while it is still in reach.
        SurfaceInReach(any);
        // Tests `any`, not the returned surface: a solid collider on the mask keeps the hold even
        // if it is slippery or not the one first gripped.
        if (!any) Unstick();
        return;
    }
    Collider2D* surface = SurfaceInReach(any);
    // SpikeInReach overwrites `_hits`, but `surface` is a copied pointer and still names the
    // collider found before.
    if (!surface || SpikeInReach()) return;
    Stick(*surface);
}

void Glue::Stick(Collider2D& surface) {
    MoveToFoot();
    // The joint is made from both bodies' poses: the glue's body must be at the foot first.
    Physics2D::SyncTransforms(GetScene());
    if (HingeJoint2D* joint = _joint.Get()) joint->SetEnabled(true);
    // Two animations at once would both write `_currentFrame`. The new one carries on from the
    // frame the stopped one had reached.
    StopAllRoutines();
    // Index of the last frame; without a sprite group, or with an empty one, it comes out as 0.
    const int last = spriteGroupObject ? spriteGroupObject->GetSpriteCount() - 1 : 0;
    StartRoutine(StickAnimation(last > 0 ? last : 0));
    _isSticking = true;
    if (quibo::Quibo* owner = _quibo.Get()) owner->SetGlue(+1);
    // Whatever is not on the stone layer counts as fixed.
    _isStikingColliderStatic = !OnLayer(surface.GetObject(), names::kStoneLayer);
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::glueStickID, 0.4f);
}

void Glue::Unstick() {
    // Callers need not check the state first; a second release does nothing, so -1 is never
    // reported twice.
    if (!_isSticking) return;
    if (quibo::Quibo* owner = _quibo.Get()) owner->SetGlue(-1);
    if (HingeJoint2D* joint = _joint.Get()) joint->SetEnabled(false);
    StopAllRoutines();
    if (GetObject().ActiveInHierarchy()) StartRoutine(StickAnimation(0));
    _isSticking = false;
    _isStikingColliderStatic = false;
}

// Gives two answers from one query: the first solid, non-slippery collider, and through
// `anyInReach` whether there was a solid one at all. For a trigger, a slippery wall and a rock, in
// that order, the wall sets `anyInReach` and the rock is returned.
Collider2D* Glue::SurfaceInReach(bool& anyInReach) {
    anyInReach = false;
    const int n = Physics2D::OverlapCircle(GetScene(), FootPosition(), stickRadius, _hits.data(),
                                           static_cast<int>(_hits.size()), stickLayerMask);
    Collider2D* usable = nullptr;
    for (int i = 0; i < n; ++i) {
        Collider2D* c = _hits[static_cast<std::size_t>(i)];
        // Trigger areas (water, volumes) are not surfaces.
        if (c->isTrigger) continue;
        anyInReach = true;
        if (!usable && !c->GetObject().CompareTag(names::kSlippyTag)) usable = c;
    }
    return usable;
}

bool Glue::SpikeInReach() {
    const int spike = Layers::NameToLayer(names::kSpikeLayer);
    if (spike < 0) return false;
    // Unlike SurfaceInReach this skips no triggers: whatever the query reports on the spike layer
    // counts.
    return Physics2D::OverlapCircle(GetScene(), FootPosition(), stickRadius, _hits.data(),
                                    static_cast<int>(_hits.size()), LayerMask::Of(spike)) > 0;
}

// Falls back from the leg's point to the leg itself, and without a leg to the glue's own position.
Vec2 Glue::FootPosition() const {
    Leg* leg = _bindingLeg.Get();
    if (!leg) return GetTransform().Position().XY();
    Object* point = leg->legPoint.Get();
    return (point ? point->GetTransform() : leg->GetTransform()).Position().XY();
}

void Glue::MoveToFoot() {
    Leg* leg = _bindingLeg.Get();
    if (!leg) return;
    Object* point = leg->legPoint.Get();
    GetTransform().SetPosition((point ? point->GetTransform() : leg->GetTransform()).Position());
}

void Glue::ShowHint(bool visible) {
    if (LineRenderer* hint = glueHint.Get()) hint->SetEnabled(visible);
}

void Glue::ShowFrame(int frame) {
    SpriteRenderer* renderer = spriteRenderer.Get();
    if (!renderer) return;
    // Frame 0 shows `originalSprite` when one is set, otherwise the group's own first frame.
    if (frame == 0 && originalSprite) {
        renderer->sprite = originalSprite;
    } else if (spriteGroupObject) {
        renderer->sprite = spriteGroupObject->GetSprite(frame);
    }
}

// Plays from the current frame towards `end`, forwards or backwards, by elapsed time, so a slow
// frame rate skips sprites instead of lengthening the animation.
Routine Glue::StickAnimation(int end) {
    const int d = end - _currentFrame;
    if (d == 0) co_return;
    const int direction = d > 0 ? 1 : -1;
    const int start = _currentFrame;
    const int n = std::abs(d);
    const double t0 = Time().time;
    // From frame 0 to 4 at 0.05 s, n is 4 and the duration 0.15 s; after 0.075 s, a is 0.5 and
    // frame 2 shows. A single step has duration 0 and jumps straight to the end.
    const double duration = static_cast<double>(animationFrameTime) * (n - 1);
    while (true) {
        const double a = duration > 0 ? (Time().time - t0) / duration : 1.0;
        if (!(a < 1)) break;
        const int frame = start + direction * static_cast<int>(std::floor(a * n));
        // Stored at each pass, so an animation that replaces this one starts where it stopped.
        _currentFrame = frame;
        if (SpriteRenderer* renderer = spriteRenderer.Get(); renderer && spriteGroupObject)
            renderer->sprite = spriteGroupObject->GetSprite(frame);
        co_await NextFrame();
    }
    _currentFrame = end;
    ShowFrame(end);
}

void Glue::LateUpdate() {
    SpriteRenderer* renderer = spriteRenderer.Get();
    if (!renderer) return;
    // The blob follows the foot upright.
    const Vec2 foot = FootPosition();
    Transform& t = renderer->GetTransform();
    // Keeps the blob's own z, taking only x and y from the foot.
    t.SetPositionAndRotation(Vec3{foot.x, foot.y, t.Position().z}, 0);
}

void Glue::Reflect(TypeBuilder<Glue>& t) {
    t.Inherit<ItemBase>();
    t.Field("stickRadius", &Glue::stickRadius)
        .Field("stickLayerMask", &Glue::stickLayerMask)
        .Field("spriteRenderer", &Glue::spriteRenderer)
        .Field("spriteGroupObject", &Glue::spriteGroupObject)
        .Field("originalSprite", &Glue::originalSprite)
        .Field("animationFrameTime", &Glue::animationFrameTime)
        .Field("glueHint", &Glue::glueHint)
        .Property("IsSticking", &Glue::IsSticking)
        .Operation("UnStick", &Glue::UnStick);
}

}  // namespace quibo
