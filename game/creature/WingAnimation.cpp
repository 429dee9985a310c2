/*
 * Swings a wing by running a phase back and forth between 0 and 1 each frame and mapping it to a
 * local rotation.
 */
#include "game/creature/WingAnimation.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace quibo {

void WingAnimation::Start() {
    _t = 0;
    _direction = 1;
}

void WingAnimation::Update() {
    float angle;
    if (_isFlying) {
        // The phase may overshoot an end by one frame's step; it turns around on the next frame.
        if (_t <= 0) _direction = 1;
        else if (_t >= 1) _direction = -1;
        _t += Time().deltaTime * moveSpeed * _direction;
        // With the default angles a phase of 0.25 gives -30 + 60 × 0.25 = -15 degrees; an
        // overshoot to 1.03 still shows 30.
        angle = downAngle + (upAngle - downAngle) * std::clamp(_t, 0.0f, 1.0f);
    } else {
        angle = idleAngle;
        // Rewinding makes the next flight begin at the down angle, wherever the last one stopped.
        _t = 0;
    }
    _currentAngle = angle;
    GetTransform().SetLocalRotation(angle);
}

void WingAnimation::Reflect(TypeBuilder<WingAnimation>& t) {
    t.Field("idleAngle", &WingAnimation::idleAngle)
        .Field("upAngle", &WingAnimation::upAngle)
        .Field("downAngle", &WingAnimation::downAngle)
        .Field("moveSpeed", &WingAnimation::moveSpeed)
        .Property("IsFlying", &WingAnimation::IsFlying)
        .Property("CurrentAngle", &WingAnimation::CurrentAngle)
        .Operation("SetIsFlying", &WingAnimation::SetIsFlying);
}

}  // namespace quibo
