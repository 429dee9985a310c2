/*
 * Runs the gate as a small state machine fed by trigger contacts. Entering caches the creature and
 * starts CheckAnimation, which ends in a verdict; leaving before the verdict cancels it and runs
 * EndCheckAnimation instead; once a verdict stands, Update watches the distance and starts
 * CloseDoors to re-arm. _isChecking marks a visit under way and _checkEnded a standing verdict,
 * and either one blocks a new check. Both trigger handlers stop the running routines before
 * starting their own, so a scan and its cancelling do not drive the eye and beam together.
 */
#include "game/world/QuiboChecker.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/BodyBase.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/persistence/SaveManager.h"
#include "game/presentation/SoundPlayer.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"
#include "game/world/ForestDoor.h"

namespace quibo {

namespace {
void SetInputActive(bool active) {
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = active;
}
void PlayGateSound() {
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::doorOpenSlowID, 0.3f);
}
}  // namespace

void QuiboChecker::Start() {
    SetBeam(false);
    ShowEyeFrame(0);
    SaveManager* save = SaveManager::GetSaveManager();
    if (checkType == 3 && save && save->GetSaveData().wingState != 0) {
        // Wings once fitted open the wing gate for good.
        SetBarrierY(checkerHeight);
        SetBarrierSolid(false);
        // With this set, both trigger handlers return at once, and Update skips type 3, so nothing
        // raises the barrier again.
        _checkEnded = true;
    }
}

// Read from the beam's own enabled state rather than a flag, so it follows SetBeam directly and is
// false without a beam.
bool QuiboChecker::IsScanning() const {
    const SpriteRenderer* beam = scanningSpriteRenderer.Get();
    return beam && beam->Enabled();
}

bool QuiboChecker::MeetsCriterion(const Quibo& quibo) const {
    const auto present = [&](BodyType b) { return static_cast<bool>(quibo.Bodies()[static_cast<size_t>(b)]); };
    switch (checkType) {
        case 0: return present(BodyType::Head) && present(BodyType::Chest) && present(BodyType::Tail);
        case 1:
            for (BodyType b : {BodyType::L1, BodyType::R1, BodyType::L2, BodyType::R2, BodyType::L3, BodyType::R3})
                if (!present(b)) return false;
            return true;
        case 2: return quibo.WingState() == 2;
        case 3: {
            // The count rises only for bodies whose current item is a wing, and the loop stops at
            // the second one.
            int wings = 0;
            for (const Ref<BodyBase>& body : quibo.Bodies())
                if (body && body->CurrentItemType() == ItemType::Wing && ++wings >= 2) return true;
            return false;
        }
        default: return false;
    }
}

void QuiboChecker::OnTriggerEnter2D(Collider2D& other) {
    if (_checkEnded || _isChecking) return;
    Quibo* quibo = other.GetObject().GetComponent<Quibo>();
    if (!quibo) return;
    _cachedQuibo = Ref<Quibo>(quibo);
    _isChecking = true;
    StopAllRoutines();
    // Compared once, on entry: turning round inside the trigger does not change which kind of
    // check runs.
    const bool fromTheRight = quibo->GetTransform().Position().x > GetTransform().Position().x;
    StartRoutine(CheckAnimation(fromTheRight));
}

// Matters only before the verdict. Afterwards _checkEnded makes it return, so walking out does not
// stop a barrier that is sinking.
void QuiboChecker::OnTriggerExit2D(Collider2D& other) {
    if (_checkEnded || !_isChecking) return;
    Quibo* quibo = other.GetObject().GetComponent<Quibo>();
    if (!quibo || quibo != _cachedQuibo.Get()) return;
    _isChecking = false;
    StopAllRoutines();
    StartRoutine(EndCheckAnimation());
}

void QuiboChecker::Update() {
    const Quibo* quibo = _cachedQuibo.Get();
    if (!_checkEnded || !quibo || checkType == 3) return;
    const Vec3 a = quibo->GetTransform().Position();
    const Vec3 b = GetTransform().Position();
    const float dx = a.x - b.x, dy = a.y - b.y;
    // Squares are compared to avoid a root. At the default distance of 5, an offset of (3, 4)
    // gives 25, which is not yet beyond 25; (4, 4) gives 32 and re-arms the gate.
    if (dx * dx + dy * dy > recheckDistance * recheckDistance) StartRoutine(CloseDoors());
}

// A scan with 5 eye frames takes about 0.4 s to open, 3 s of beam, a 0.2 s pause and 0.4 s to
// close, some 4 s in all at the default scanTime. A forced pass skips straight to the verdict.
Routine QuiboChecker::CheckAnimation(bool forceSuccessful) {
    if (!forceSuccessful) {
        const int n = EyeFrameCount();
        for (int i = 0; i < n; ++i) {
            ShowEyeFrame(i);
            co_await Seconds(kEyeFrameTime);
        }
        SetBeam(true);
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySoundLoop(SoundPlayer::scanningID, 0.3f);
        co_await Seconds(scanTime);
        SetBeam(false);
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->StopSoundLoop(SoundPlayer::scanningID);
        co_await Seconds(kAfterScanPause);
        for (int i = n - 1; i >= 0; --i) {
            ShowEyeFrame(i);
            co_await Seconds(kEyeFrameTime);
        }
    }
    // Looked up only now because the creature can vanish during the waits above.
    const Quibo* quibo = _cachedQuibo.Get();
    if (!quibo) co_return;  // gone before the verdict: none is given
    // Set before the barrier moves, so that leaving the trigger from here on no longer cancels the
    // routine.
    _checkEnded = true;
    if (forceSuccessful || MeetsCriterion(*quibo)) {
        _lastCheckSucceeded = true;
        PlayGateSound();
        // Input is off while the barrier sinks and comes back only after its collider is disabled.
        SetInputActive(false);
        const double start = Time().time;
        for (;;) {
            // The floor on the move time keeps a zero checkerMoveTime from dividing by zero. With
            // the defaults, 0.25 s in gives t = 0.25 and a barrier y of -0.3325.
            const float t = static_cast<float>((Time().time - start) / std::max(checkerMoveTime, 1e-4f));
            if (t >= 1) break;
            SetBarrierY(std::clamp(t, 0.0f, 1.0f) * checkerHeight);
            co_await NextFrame();
        }
        SetBarrierSolid(false);
        SetInputActive(true);
        co_return;
    }
    if (bindingDoors.empty()) {
        // With nothing to open, the gate waits for the creature to step out and try again.
        _checkEnded = false;
        co_return;
    }
    _lastCheckSucceeded = false;
    for (const Ref<ForestDoor>& door : bindingDoors)
        if (ForestDoor* d = door.Get()) d->Open();
    SaveManager* save = SaveManager::GetSaveManager();
    if (save && !save->GetSaveData().firstHasBeenBroken && checkType != 3) SetInputActive(false);
}

Routine QuiboChecker::EndCheckAnimation() {
    // The scan may have been cut off while the beam and its looping sound were on, so both are
    // ended here before the eye closes.
    SetBeam(false);
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->StopSoundLoop(SoundPlayer::scanningID);
    co_await Seconds(kAfterScanPause);
    for (int i = EyeFrameCount() - 1; i >= 0; --i) {
        ShowEyeFrame(i);
        co_await Seconds(kEyeFrameTime);
    }
    co_await NextFrame();
}

Routine QuiboChecker::CloseDoors() {
    // Dropping the creature makes Update return early, so this routine is not started again each
    // frame while the barrier rises.
    _cachedQuibo = nullptr;
    _isChecking = false;
    if (!_lastCheckSucceeded) {
        for (const Ref<ForestDoor>& door : bindingDoors)
            if (ForestDoor* d = door.Get(); d && d->IsOpen()) d->Close();
        _checkEnded = false;
        _lastCheckSucceeded = false;
        co_return;
    }
    PlayGateSound();
    // Solid from the start of the rise. _checkEnded stays true until the end, so a creature
    // entering meanwhile starts no check.
    SetBarrierSolid(true);
    const double start = Time().time;
    for (;;) {
        const float t = static_cast<float>((Time().time - start) / std::max(checkerMoveTime, 1e-4f));
        if (t >= 1) {
            _checkEnded = false;
            _lastCheckSucceeded = false;
            co_return;
        }
        // Runs from checkerHeight back toward 0: at t = 0.25 the default -1.33 has risen to
        // -0.9975.
        SetBarrierY(checkerHeight + std::clamp(t, 0.0f, 1.0f) * (0 - checkerHeight));
        co_await NextFrame();
    }
}

int QuiboChecker::EyeFrameCount() const { return eyeSpriteGroup ? eyeSpriteGroup->GetSpriteCount() : 0; }

void QuiboChecker::ShowEyeFrame(int index) {
    SpriteRenderer* eye = eyeSpriteRenderer.Get();
    // A missing sprite group counts 0 frames, so the range test also keeps the group from being
    // dereferenced when it is absent.
    if (eye && index >= 0 && index < EyeFrameCount()) eye->sprite = eyeSpriteGroup->GetSprite(index);
}

void QuiboChecker::SetBeam(bool on) {
    if (SpriteRenderer* beam = scanningSpriteRenderer.Get()) beam->SetEnabled(on);
}

void QuiboChecker::SetBarrierY(float y) {
    if (Object* barrier = checker.Get()) {
        Transform& t = barrier->GetTransform();
        // Only y is driven: the local x is kept and z is set to 0.
        t.SetLocalPosition(Vec3{t.LocalPosition().x, y, 0});
    }
}

void QuiboChecker::SetBarrierSolid(bool solid) {
    if (Object* barrier = checker.Get())
        if (Collider2D* c = barrier->GetComponent<Collider2D>()) c->SetEnabled(solid);
}

void QuiboChecker::Reflect(TypeBuilder<QuiboChecker>& t) {
    // The accepted range of checkType matches the cases in MeetsCriterion; any other value would
    // reach its default and fail each scan.
    t.Field("checkType", &QuiboChecker::checkType)
        .Field("bindingDoors", &QuiboChecker::bindingDoors)
        .Field("checker", &QuiboChecker::checker)
        .Field("recheckDistance", &QuiboChecker::recheckDistance)
        .Field("eyeSpriteGroup", &QuiboChecker::eyeSpriteGroup)
        .Field("eyeSpriteRenderer", &QuiboChecker::eyeSpriteRenderer)
        .Field("scanningSpriteRenderer", &QuiboChecker::scanningSpriteRenderer)
        .Field("scanTime", &QuiboChecker::scanTime)
        .Field("checkerHeight", &QuiboChecker::checkerHeight)
        .Field("checkerMoveTime", &QuiboChecker::checkerMoveTime)
        .Property("IsChecking", &QuiboChecker::IsChecking)
        .Property("CheckEnded", &QuiboChecker::CheckEnded)
        .Property("LastCheckSucceeded", &QuiboChecker::LastCheckSucceeded)
        .Property("IsScanning", &QuiboChecker::IsScanning)
        .Checked([](const QuiboChecker& gate, const Scene&, LoadContext& ctx) {
            // A gate that can never be passed from the left would wall the level off for good.
            if (gate.checkType < 0 || gate.checkType > 3)
                ctx.FailAt("checkType", std::to_string(gate.checkType) + " is no known check (0 to 3)");
        });
}

}  // namespace quibo
