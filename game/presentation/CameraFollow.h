#pragma once
// Moves the main camera in the physics step: follows the creature at a rate that drops while
// the player drags and recovers on release, stays inside the level's clamp rectangle, follows
// a temporary target for scripted moments, and shakes.
#include "engine/core/Component.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec3.h"

namespace quibo {

class Camera;
class PlayerInput;

class CameraFollow : public Component {
public:
    Ref<Object> target;
    float moveFastLerp = 10;     // follow rate, per second, with the pointer up
    float moveSlowLerp = 0.5f;   // follow rate while the pointer is held
    float moveSpeedSpeed = 1;    // how fast the rate moves between the two, per second
    Ref<Object> tempTarget;
    float tempTargetMoveLerp = 2;
    Rect clampRect;
    bool useClamp = true;

    /// Sets (always accepted) or releases (only by the setter that set it) the temporary target.
    void SetTempTarget(Object* newTarget, int setter, bool immediately);
    void ShakeCameraShort(float magnitude) { ShakeCamera(0.2f, magnitude); }
    void ShakeCameraLong(float magnitude) { ShakeCamera(0.6f, magnitude); }
    void ShakeCamera(float duration, float magnitude);

    /// The identity a caller passes as `setter`: unique to that component.
    /// The follow component on the main camera, or nullptr (no camera, or a camera that does
    /// not follow): the one world effects shake and point.
    static CameraFollow* GetMainCameraFollow();
    static int SetterOf(const Component& caller);

    float MoveLerp() const { return _moveLerp; }
    Vec3 ShakeOffset() const { return _shakeOffset; }
    int TempTargetSetter() const { return _tempTargetSetter; }

    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<CameraFollow>& t);
    /// Shows every clamp rectangle in use on the physics debug overlay.
    static void InstallDebugDraw();

private:
    Vec2 Clamp(Vec2 p) const;
    Routine Shake(float duration, float magnitude, float interval);

    int _tempTargetSetter = 0;
    float _moveLerp = 10;
    Ref<PlayerInput> _playerInput;
    Ref<Camera> _camera;
    Vec3 _shakeOffset{};
};

}  // namespace quibo
