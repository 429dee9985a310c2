/*
 * Counts the hits on a target and plays out its end. Start sets health and first frame from
 * maxHealth, or destroys a target whose id is already set in the save. BreakTarget takes one hit;
 * the last one switches off the colliders, starts two routines side by side and marks the id.
 * Shatter only shows frames and hides the picture, while RunWireBack narrows the wire away, fires
 * onDeath and destroys the object, so the wire's length and speed decide how long the object
 * lasts.
 */
#include "game/world/Target.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/core/Affine2D.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/persistence/SaveSlots.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundPlayer.h"
#include "game/world/PathUtils.h"

namespace quibo {

void Target::Awake() {
    _renderer = GetComponent<SpriteRenderer>();
    // Three keys at most, so rebuilding the wire's widths every frame never allocates.
    if (LineRenderer* wire = line.Get()) wire->widthCurve.Reserve(3);
}

void Target::Start() {
    if (const SaveData* data = saveslots::Live(); data && saveslots::At(data->targetStates, id, false)) {
        GetScene().Destroy(GetObject());
        return;
    }
    _health = maxHealth;
    // Fewer hits start further along the damaged frames, which keeps _health + _spriteID at 3
    // until the last hit: maxHealth 2 starts on frame 1, and one hit leaves health 1 and frame 2.
    _spriteID = 3 - maxHealth;
    ShowFrame(_spriteID);
}

void Target::ShowFrame(int frame) {
    if (_renderer && breakSpriteGroup) _renderer->sprite = breakSpriteGroup->GetSprite(frame);
}

void Target::BreakTarget() {
    // A second bullet in the same step as the last hit finds a target that is already going.
    if (_dying) return;
    _health -= 1;
    if (CameraFollow* follow = CameraFollow::GetMainCameraFollow()) follow->ShakeCameraShort(0.05f);
    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    if (_health > 0) {
        _spriteID += 1;
        if (sound) sound->PlaySound(SoundPlayer::targetHitID, 1);
        ShowFrame(_spriteID);
        return;
    }
    _dying = true;
    if (Collider2D* collider = GetComponent<Collider2D>()) collider->SetEnabled(false);
    if (EdgeCollider2D* wire = GetComponentInChildren<EdgeCollider2D>(true)) wire->SetEnabled(false);
    if (sound) sound->PlaySound(SoundPlayer::targetDieID, 1);
    if (shatterEffect) Instantiate(GetScene(), *shatterEffect, GetTransform().Position(), 0);
    StartRoutine(Shatter());
    StartRoutine(RunWireBack());
    // The id is submitted with the last hit, not when the wire is gone, so the record does not
    // depend on the routines reaching their end.
    const int slot = id;
    saveslots::Submit([slot](SaveData& d) { saveslots::Set(d.targetStates, slot, true); });
}

Routine Target::Shatter() {
    // This is -1 without a sprite group, so the loop is skipped. The last hit leaves _spriteID on
    // the picture for one hit left, frame 2, so the shattering begins at frame 3.
    const int last = breakSpriteGroup ? breakSpriteGroup->GetSpriteCount() - 1 : -1;
    for (int i = _spriteID + 1; i <= last; ++i) {
        ShowFrame(i);
        co_await Seconds(kShatterFrameTime);
    }
    if (_renderer) _renderer->SetEnabled(false);
}

Routine Target::RunWireBack() {
    LineRenderer* wire = line.Get();
    // A copy in world space: it makes the length match lineSpeed's world units, and Densify still
    // needs the old points while it overwrites the wire's own.
    std::vector<Vec2> points;
    if (wire) {
        const Affine2D toWorld = wire->GetTransform().LocalToWorld();
        points.reserve(wire->positions.size());
        for (const Vec3& p : wire->positions) points.push_back(wire->useWorldSpace ? p.XY() : toWorld.Apply(p.XY()));
    }
    const float length = PathUtils::CalculatePathLength(points);
    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    // A wire of no length (no points, one point) has nothing to run back: the event follows
    // the shatter at once instead of dividing by zero.
    if (length > 0 && lineSpeed > 0 && wire) {
        // The wire's width is taken at its points: give it enough of them, along the same
        // line, for the vanishing end to read as a tip rather than a taper over the whole wire.
        Densify(*wire, points, length);
        // The ramp as a fraction of the wire: 2 units of wire give 0.05 / 2 = 0.025, and at
        // lineSpeed 1 the run takes 2 seconds.
        const float ramp = kWireRamp / length;
        const double duration = length / lineSpeed;
        const double t0 = Time().time;
        if (sound) sound->PlaySoundLoop(SoundPlayer::vineDieLoopID, 1);
        while (true) {
            const float t = static_cast<float>((Time().time - t0) / duration);
            if (!(t < 1)) break;
            const float e = std::min(t + ramp, 1.0f);
            Keyframe keys[3];
            int n = 0;
            // Width is 0 at t and full from e on. With a ramp of 0.025 and t at 0.5 the keys lie
            // at 0.5, 0.525 and 1, and the slope is 1 / 0.025 = 40. Near the end e is held at 1
            // and the third key is left out, since it would fall on the second.
            keys[n++] = Keyframe{t, 0, 0, 0};
            keys[n++] = Keyframe{e, 1, e - t > 1e-4f ? 1.0f / (e - t) : 0.0f, 0};
            if (t + ramp < 1) keys[n++] = Keyframe{1, 1, 0, 0};
            // Looked up anew each frame because the wire may be gone after a wait; the timing runs
            // on without it, so onDeath still follows.
            if (LineRenderer* live = line.Get()) {
                live->widthCurve.SetKeys(std::span<const Keyframe>(keys, static_cast<std::size_t>(n)));
                // The vanishing end's tangents are the curve's own smoothing.
                live->widthCurve.SmoothTangents(0);
            }
            co_await NextFrame();
        }
        if (SoundPlayer* s = SoundPlayer::GetSoundPlayer()) s->StopSoundLoop(SoundPlayer::vineDieLoopID);
    }
    if (LineRenderer* live = line.Get()) live->SetEnabled(false);
    onDeath.Invoke();
    GetScene().Destroy(GetObject());
}

void Target::Densify(LineRenderer& wire, const std::vector<Vec2>& points, float length) {
    // One segment per ramp width, within the limit: 1.02 units give ceil(20.4) = 21 segments and
    // 22 points. Beyond about 20 units the count stays at 399 and the segments grow longer
    // instead.
    const int segments = std::clamp(static_cast<int>(std::ceil(length / kWireRamp)), 1, kMaxWirePoints - 1);
    // Read before the points are overwritten; the path is measured in x and y alone, so each new
    // point takes the first one's depth.
    const float z = wire.positions.empty() ? 0.0f : wire.positions.front().z;
    const Affine2D toLocal = wire.GetTransform().WorldToLocal();
    wire.positions.resize(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const Vec2 p = PathUtils::GetPointAtDistance(points, length * static_cast<float>(i) / static_cast<float>(segments));
        const Vec2 q = wire.useWorldSpace ? p : toLocal.Apply(p);
        wire.positions[static_cast<std::size_t>(i)] = Vec3{q.x, q.y, z};
    }
}

void Target::Reflect(TypeBuilder<Target>& t) {
    t.Checked([](const Target& target, const Scene& scene, LoadContext& ctx) {
         saveslots::CheckId(scene, target.id, &SaveData::targetStates, "targets", ctx);
     })
        .Field("id", &Target::id)
        .Field("breakSpriteGroup", &Target::breakSpriteGroup)
        .Field("maxHealth", &Target::maxHealth)
        .Field("onDeath", &Target::onDeath)
        .Field("line", &Target::line)
        .Field("lineSpeed", &Target::lineSpeed)
        .Field("shatterEffect", &Target::shatterEffect)
        .Property("Health", &Target::Health)
        .Property("SpriteID", &Target::SpriteID)
        .Property("IsDying", &Target::IsDying)
        .Operation("BreakTarget", &Target::BreakTarget);
}

}  // namespace quibo
