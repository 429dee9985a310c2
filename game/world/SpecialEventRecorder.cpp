/*
 * Restores one-time level events from the live save record when the scene starts, and stages the
 * opening shot for a new creature. Start moves objects already recorded as dropped to their
 * resting places; the Set...Dropped operations only write flags to that record, which a later
 * Start reads. The opening shot spans several frames: Start points the camera at firstTarget and
 * DelayStartQuibo gives camera and input back once the creature has touched something.
 */
#include "game/world/SpecialEventRecorder.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSlots.h"
#include "game/presentation/CameraFollow.h"
#include "game/vocabulary/BodyType.h"

namespace quibo {

namespace {
void SetInputActive(bool active) {
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = active;
}
}  // namespace

void SpecialEventRecorder::Start() {
    const SaveData* live = saveslots::Live();
    // The flags are copied out before anything is submitted. Without a live record they are all
    // false, so nothing is moved and the player simply gets control.
    const bool rock1Dropped = live && live->isRock1Dropped;
    const bool rockGroupDropped = live && live->isRockGroupDropped;
    const bool tailDropped = live && live->isTailDropped;
    if (live && live->isNewlyQuibo) {
        // The legs are set up before the camera and the routine. The loop relies on L1 to R3 being
        // consecutive enum values, and the cast skips a slot that is empty or holds something
        // other than a Leg.
        Quibo* quibo = GetScene().FindObjectOfType<Quibo>();
        if (quibo)
            for (int b = static_cast<int>(BodyType::L1); b <= static_cast<int>(BodyType::R3); ++b)
                if (Leg* leg = dynamic_cast<Leg*>(quibo->GetBody(static_cast<BodyType>(b)))) leg->ChangeBiLeg(false);
        if (CameraFollow* follow = CameraFollow::GetMainCameraFollow()) follow->SetTempTarget(firstTarget.Get(), CameraFollow::SetterOf(*this), true);
        if (quibo) {
            // Input is not switched on in this branch; that is left to the end of DelayStartQuibo.
            _staging = true;
            StartRoutine(DelayStartQuibo(Ref<Quibo>(quibo)));
        } else {
            // Nothing will land: staging would hold the player forever.
            SetInputActive(true);
        }
    } else {
        SetInputActive(true);
    }
    // Cleared once it has been acted on, so a later start from the same record does not replay the
    // opening.
    saveslots::Submit([](SaveData& d) { d.isNewlyQuibo = false; });

    if (rock1Dropped)
        if (Object* rock = rock1.Get()) PlaceLocal(*rock, rock1Pos, rock1Angle);
    if (rockGroupDropped) {
        // Scene checks hold the three lists to one length; stay within the shortest regardless.
        const size_t n = std::min({rockGroupRocks.size(), rockGroupPos.size(), rockGroupAngle.size()});
        // With 3 rocks, 3 positions and 2 angles, only the first two rocks are handled. A rock
        // that no longer exists is skipped without shifting the pairing of the others.
        for (size_t k = 0; k < n; ++k) {
            Object* rock = rockGroupRocks[k].Get();
            if (!rock) continue;
            // Group rocks are also handed to the physics simulation, whereas rock1 and the tail
            // are only repositioned.
            if (Rigidbody2D* body = rock->GetComponent<Rigidbody2D>()) body->bodyType = RigidbodyType2D::Dynamic;
            PlaceLocal(*rock, rockGroupPos[k], rockGroupAngle[k]);
        }
    }
    if (tailDropped)
        if (Object* t = tail.Get()) PlaceLocal(*t, tailPos, tailAngle);
}

// Positions and angles are relative to the object's parent, so the configured values hold only
// under the same parent. Local z is set to 0.
void SpecialEventRecorder::PlaceLocal(Object& o, Vec2 position, float angle) {
    o.GetTransform().SetLocalPosition(Vec3{position.x, position.y, 0});
    o.GetTransform().SetLocalRotation(angle);
}

Routine SpecialEventRecorder::DelayStartQuibo(Ref<Quibo> quibo) {
    for (;;) {
        // Resolved anew each frame, since the creature may be destroyed between two of them.
        const Quibo* q = quibo.Get();
        if (!q) break;  // gone: hand control back rather than hold it forever
        if (q->ContactCount() >= 1) break;
        co_await NextFrame();
    }
    // Also waited out when the creature is gone, before control is returned.
    co_await Seconds(kLandedDelay);
    // Released under the same setter that Start used to claim the camera.
    if (CameraFollow* follow = CameraFollow::GetMainCameraFollow()) follow->SetTempTarget(nullptr, CameraFollow::SetterOf(*this), false);
    SetInputActive(true);
    // Cleared last, so IsStaging stays true until camera and input are both back.
    _staging = false;
}

// This and the two operations below record the event without moving anything; the drop itself
// happens elsewhere, and repeating a call leaves the flag true.
void SpecialEventRecorder::SetRock1Dropped() {
    saveslots::Submit([](SaveData& d) { d.isRock1Dropped = true; });
}
void SpecialEventRecorder::SetRockGroupDropped() {
    saveslots::Submit([](SaveData& d) { d.isRockGroupDropped = true; });
}
void SpecialEventRecorder::SetTailDropped() {
    saveslots::Submit([](SaveData& d) { d.isTailDropped = true; });
}

void SpecialEventRecorder::Reflect(TypeBuilder<SpecialEventRecorder>& t) {
    t.Field("firstTarget", &SpecialEventRecorder::firstTarget)
        .Field("rock1", &SpecialEventRecorder::rock1)
        .Field("rock1Pos", &SpecialEventRecorder::rock1Pos)
        .Field("rock1Angle", &SpecialEventRecorder::rock1Angle)
        .Field("rockGroupRocks", &SpecialEventRecorder::rockGroupRocks)
        .Field("rockGroupPos", &SpecialEventRecorder::rockGroupPos)
        .Field("rockGroupAngle", &SpecialEventRecorder::rockGroupAngle)
        .Field("tail", &SpecialEventRecorder::tail)
        .Field("tailPos", &SpecialEventRecorder::tailPos)
        .Field("tailAngle", &SpecialEventRecorder::tailAngle)
        .Property("IsStaging", &SpecialEventRecorder::IsStaging)
        .Operation("SetRock1Dropped", &SpecialEventRecorder::SetRock1Dropped)
        .Operation("SetRockGroupDropped", &SpecialEventRecorder::SetRockGroupDropped)
        .Operation("SetTailDropped", &SpecialEventRecorder::SetTailDropped)
        // After the pickers: a dropped object may carry one (the tail on its branch), and a
        // picker's start puts it back at its saved place, which is where it hung before the drop.
        .ExecutionOrder(10)
        .Checked([](const SpecialEventRecorder& r, const Scene&, LoadContext& ctx) {
            // The rock list sets the expected length, and each of the other two is checked against
            // it separately, so both mismatches can be reported with their counts.
            const size_t n = r.rockGroupRocks.size();
            if (r.rockGroupPos.size() != n)
                ctx.FailAt("rockGroupPos", std::to_string(r.rockGroupPos.size()) + " places for " + std::to_string(n) + " rockGroupRocks");
            if (r.rockGroupAngle.size() != n)
                ctx.FailAt("rockGroupAngle", std::to_string(r.rockGroupAngle.size()) + " angles for " + std::to_string(n) + " rockGroupRocks");
        });
}

}  // namespace quibo
