/*
 * Each physics step picks a goal, the temporary target if there is one and else the normal target,
 * moves part of the way there, clamps the result and adds the shake offset. SetTempTarget and the
 * Shake routine mostly just leave state behind, which FixedUpdate reads on its next step. Start
 * must have run first, as it looks up the camera that Clamp needs and the input that slows the
 * follow rate.
 */
#include "game/presentation/CameraFollow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/GameTime.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/render/Camera.h"
#include "game/creature/PlayerInput.h"
#include "game/persistence/SaveManager.h"

namespace quibo {

int CameraFollow::SetterOf(const Component& caller) {
    // Only ever compared for equality; fold the address into an int.
    auto bits = reinterpret_cast<std::uintptr_t>(&caller);
    // Mixes the upper half of a 64-bit address into the lower, so both halves count in the result.
    return static_cast<int>(bits ^ (bits >> 32));
}

void CameraFollow::Start() {
    _moveLerp = moveFastLerp;
    _playerInput = Ref<PlayerInput>(PlayerInput::GetPlayerInput());
    _camera = Ref<Camera>(GetComponent<Camera>());
    if (SaveManager* save = SaveManager::GetSaveManager()) {
        const SaveData& data = save->GetSaveData();
        // Starts at the saved player position, so the view need not travel there; z keeps the
        // scene's own depth.
        Vec3 p = GetTransform().Position();
        GetTransform().SetPosition(Vec3{data.playerPositionX, data.playerPositionY, p.z});
    }
}

void CameraFollow::InstallDebugDraw() {
    DebugOverlay::SetSource("camera clamp", [](Scene& scene, DebugCanvas& canvas) {
        // Searched anew on each draw, so no component pointer is held between draws.
        std::vector<CameraFollow*> follows;
        scene.FindObjectsOfType(follows);
        for (const CameraFollow* f : follows) {
            if (!f->useClamp) continue;
            const Rect& r = f->clampRect;
            canvas.Rect({r.x, r.y}, {r.x + r.width, r.y + r.height}, Color{0.3f, 0.9f, 1.0f, 1});
        }
    });
}

// Lower bound first: a rectangle smaller than the view pins the camera to the upper bound.
Vec2 CameraFollow::Clamp(Vec2 p) const {
    if (!useClamp || !_camera) return p;
    // The camera's centre must stay half a view inside each edge. With orthographicSize 5 and
    // aspect 2, h is 5 and w is 10, so a rectangle from x 0 to 40 allows centres from 10 to 30.
    float h = _camera->orthographicSize;
    float w = h * _camera->Aspect();
    float minX = clampRect.x + w, maxX = clampRect.x + clampRect.width - w;
    float minY = clampRect.y + h, maxY = clampRect.y + clampRect.height - h;
    if (p.x < minX) p.x = minX;
    else if (p.x > maxX) p.x = maxX;
    if (p.y < minY) p.y = minY;
    else if (p.y > maxY) p.y = maxY;
    return p;
}

void CameraFollow::FixedUpdate() {
    const float dt = Time().fixedDeltaTime;
    Vec3 p = GetTransform().Position();
    Vec2 goal;
    float rate;
    // While a temporary target is followed, _moveLerp is left as it is, whatever the pointer does.
    if (Object* temp = tempTarget.Get()) {
        goal = temp->GetTransform().Position().XY();
        rate = tempTargetMoveLerp;
    } else {
        float s = moveSpeedSpeed * dt;
        bool held = _playerInput && _playerInput->MouseLeftButton();
        // The rate changes linearly and stops at either limit. With the defaults and a step of
        // 0.02 s it moves by 0.02, so going from 10 down to 0.5 takes 9.5 seconds of holding.
        _moveLerp = held ? std::max(moveSlowLerp, _moveLerp - s) : std::min(_moveLerp + s, moveFastLerp);
        Object* t = target.Get();
        // Without a target the goal is the camera's own position, which leaves only clamping and
        // shake to move it.
        goal = t ? t->GetTransform().Position().XY() : p.XY();
        rate = _moveLerp;
    }
    // The share of the remaining distance covered in this step: rate 10 at 0.02 s gives 0.2. The
    // cap at 1 keeps a high rate or long step from overshooting the goal.
    float t = std::clamp(rate * dt, 0.0f, 1.0f);
    Vec2 next{p.x + (goal.x - p.x) * t, p.y + (goal.y - p.y) * t};
    next = Clamp(next);
    GetTransform().SetPosition(Vec3{next.x + _shakeOffset.x, next.y + _shakeOffset.y, p.z + _shakeOffset.z});
}

void CameraFollow::SetTempTarget(Object* newTarget, int setter, bool immediately) {
    // The latest setter owns the target, so a late release from an earlier one must not cancel it.
    if (!newTarget && setter != _tempTargetSetter) return;
    tempTarget = Ref<Object>(newTarget);
    _tempTargetSetter = setter;
    if (!newTarget) {
        // Restarts from the slow rate, so the camera eases back to the normal target rather than
        // rushing.
        _moveLerp = moveSlowLerp;
        return;
    }
    if (immediately) {
        // Clamped as in FixedUpdate, or the next step would pull the camera back inside the
        // rectangle.
        Vec2 at = Clamp(newTarget->GetTransform().Position().XY());
        float z = GetTransform().Position().z;
        GetTransform().SetPosition(Vec3{at.x + _shakeOffset.x, at.y + _shakeOffset.y, z + _shakeOffset.z});
    }
}

void CameraFollow::ShakeCamera(float duration, float magnitude) { StartRoutine(Shake(duration, magnitude, 0.04f)); }

Routine CameraFollow::Shake(float duration, float magnitude, float interval) {
    float elapsed = 0, last = 0;
    while (elapsed < duration) {
        // The first offset comes once a full interval has passed, so a duration no longer than the
        // interval shows no shake.
        if (elapsed - last >= interval) {
            Vec2 r = GetScene().Rng().InsideUnitCircle();
            _shakeOffset = {r.x * magnitude, r.y * magnitude, 0};
            last = elapsed;
        }
        elapsed += Time().fixedDeltaTime;
        co_await NextPhysicsStep();
    }
    // FixedUpdate adds the offset on every step, so the last one must be cleared here.
    _shakeOffset = {};
}

void CameraFollow::Reflect(TypeBuilder<CameraFollow>& t) {
    t.Field("target", &CameraFollow::target)
        .Field("moveFastLerp", &CameraFollow::moveFastLerp)
        .Field("moveSlowLerp", &CameraFollow::moveSlowLerp)
        .Field("moveSpeedSpeed", &CameraFollow::moveSpeedSpeed)
        .Field("tempTarget", &CameraFollow::tempTarget)
        .Field("tempTargetMoveLerp", &CameraFollow::tempTargetMoveLerp)
        .Field("clampRect", &CameraFollow::clampRect)
        .Field("useClamp", &CameraFollow::useClamp)
        .Property("MoveLerp", &CameraFollow::MoveLerp)
        .Property("ShakeOffset", &CameraFollow::ShakeOffset)
        .Operation("ShakeCameraShort", &CameraFollow::ShakeCameraShort)
        .Operation("ShakeCameraLong", &CameraFollow::ShakeCameraLong);
}

CameraFollow* CameraFollow::GetMainCameraFollow() {
    // Looked up on each call and not cached, so a change of main camera is picked up.
    Camera* camera = Camera::Main();
    return camera ? camera->GetComponent<CameraFollow>() : nullptr;
}

}  // namespace quibo
