#pragma once
// One wing sprite of an antenna: swings between downAngle and upAngle while flying, rests at
// idleAngle otherwise.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class WingAnimation : public Component {
public:
    /// Rest angle when not flying, and the angles at phase 0 (down) and phase 1 (up), degrees.
    float idleAngle = 0;
    float upAngle = 30;
    float downAngle = -30;
    /// Phase units per second: 2 goes from down to up in 0.5 s.
    float moveSpeed = 2;

    void SetIsFlying(bool value) { _isFlying = value; }
    bool IsFlying() const { return _isFlying; }
    /// The angle applied last frame.
    float CurrentAngle() const { return _currentAngle; }

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<WingAnimation>& t);

private:
    float _currentAngle = 0;
    float _t = 0;
    float _direction = 1;
    bool _isFlying = false;
};

}  // namespace quibo
