/*
 * Changes the physics of a leg's two bodies while the wing is fitted and turns the picture after
 * each frame's updates. Attach stores the old drag and gravity in the wing, and Detach writes them
 * back, so the two calls must alternate.
 */
#include "game/items/Wing.h"

#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/creature/Leg.h"

namespace quibo {

void Wing::Attach(Leg& leg) {
    PlaceOnFoot(leg, 0);
    Rigidbody2D* upper = leg.upperLegBody.Get();
    Rigidbody2D* lower = leg.lowerLegBody.Get();
    // Saved before the loop below overwrites them; attaching twice in a row would save the wing's
    // own values as the originals.
    if (upper) {
        _originalUpperDrag = upper->linearDrag;
        _originalUpperGravity = upper->gravityScale;
    }
    if (lower) {
        _originalLowerDrag = lower->linearDrag;
        _originalLowerGravity = lower->gravityScale;
    }
    for (Rigidbody2D* body : {upper, lower}) {
        if (!body) continue;
        body->linearDrag = kDrag;
        body->gravityScale = kGravityScale;
        body->material = slippyMaterial;
    }
}

void Wing::Detach() {
    if (Leg* leg = _bindingLeg.Get()) {
        if (Rigidbody2D* upper = leg->upperLegBody.Get()) {
            upper->linearDrag = _originalUpperDrag;
            upper->gravityScale = _originalUpperGravity;
            // Attach records no earlier material, so the slot is cleared.
            upper->material = {};
        }
        if (Rigidbody2D* lower = leg->lowerLegBody.Get()) {
            lower->linearDrag = _originalLowerDrag;
            lower->gravityScale = _originalLowerGravity;
            lower->material = {};
        }
    }
    // Runs last because the bodies above are reached through _bindingLeg.
    ItemBase::Detach();
}

void Wing::LateUpdate() {
    Transform& t = GetTransform();
    t.SetLocalRotation(t.LocalRotation() + rotateSpeed * Time().deltaTime);
}

void Wing::Reflect(TypeBuilder<Wing>& t) {
    t.Inherit<ItemBase>();
    t.Field("slippyMaterial", &Wing::slippyMaterial).Field("rotateSpeed", &Wing::rotateSpeed);
}

}  // namespace quibo
