/*
 * Burns a group of vines from the place where it is lit. BurnVine marks the id in the save, takes
 * control away, pauses the creature and starts two Burn fronts, which run from the nearest point
 * of the path to its two ends and place flames on the way. The front that finishes last hides the
 * vine and starts VineBreak, which takes the flames through the break frames, fires onBurnEnd if
 * SetComplete allows it, gives control back and destroys the object. The fronts share
 * _burningCount, _spareFlames and _fireRenders.
 */
#include "game/world/VineGroup.h"

#include <cmath>

#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSlots.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundPlayer.h"
#include "game/vocabulary/GameNames.h"
#include "game/world/PathUtils.h"

namespace quibo {

void VineGroup::Start() {
    const SaveData* data = saveslots::Live();
    if (data && saveslots::At(data->vineGroupStates, id, false)) {
        GetScene().Destroy(GetObject());
        return;
    }
    // Runs parallel to groups and records which members were already gone when this group started.
    // SetComplete needs it, since an empty reference alone does not tell those from members burnt
    // later. An unset reference counts as gone.
    _removedAtLoad.assign(groups.size(), false);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const VineGroup* member = groups[i].Get();
        // The save is asked as well as the reference, because a member that is about to remove
        // itself in its own Start may still be there.
        _removedAtLoad[i] = !member || (data && saveslots::At(data->vineGroupStates, member->id, false));
    }
}

// A side of 1 gives offsets between -0.5 and 0.5 on each axis. Without an active scene there is no
// random source, and the centre itself is returned.
Vec2 VineGroup::GetRandomPointInSquare(Vec2 center, float sideLength) {
    const float half = sideLength * 0.5f;
    Scene* scene = Scene::Active();
    if (!scene) return center;
    const float x = center.x + scene->Rng().Range(-half, half);
    const float y = center.y + scene->Rng().Range(-half, half);
    return {x, y};
}

void VineGroup::BurnVine(Vec2 position) {
    if (_isBurning) return;
    _isBurning = true;
    const int slot = id;
    saveslots::Submit([slot](SaveData& d) { saveslots::Set(d.vineGroupStates, slot, true); });
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = false;
    const float start = PathUtils::GetClosestDistanceOnPath(burnPath.points, position);
    // Set before either front starts, because each takes one off when it ends and the one that
    // reaches zero carries the burn on.
    _burningCount = 2;
    if (Quibo* quibo = GetScene().FindObjectOfType<Quibo>()) quibo->SetPause(true);
    const float total = PathUtils::CalculatePathLength(burnPath.points);
    PrepareFlames(total);
    // With start 3 on a path of 10, the fronts cover 3 and 7 units. The two sound conditions are
    // opposites, so exactly one front starts the loop: the one with the longer way, or the second
    // on a tie.
    StartRoutine(Burn(start, 0, start > total - start));
    StartRoutine(Burn(start, total, start <= total - start));
    if (Object* look = burnLookTarget.Get())
        if (CameraFollow* follow = CameraFollow::GetMainCameraFollow()) follow->SetTempTarget(look, CameraFollow::SetterOf(*this), false);
}

void VineGroup::PrepareFlames(float totalLength) {
    if (!burnFlamePrefab) return;
    // Every flame the two fronts can place, made now so that the burn itself allocates nothing.
    const float spacing = burnSpawnDistance > 1e-3f ? burnSpawnDistance : 1e-3f;
    // One flame per spacing, plus one for each front that oversteps its end: a path of 10 with a
    // spacing of 0.3 gives 34 + 2 = 36. The floor of 0.001 on the spacing avoids a division by
    // zero.
    const int count = static_cast<int>(std::ceil(totalLength / spacing)) + 2;
    Object& probe = Instantiate(GetScene(), *burnFlamePrefab, &GetTransform());
    probe.SetActive(false);
    // A flame template without a sprite renderer takes no part in the break: it is cloned
    // where it burns and left to itself, so there is nothing to keep ready.
    if (!probe.GetComponent<SpriteRenderer>()) {
        GetScene().Destroy(probe);
        return;
    }
    _fireRenders.reserve(static_cast<std::size_t>(count));
    _spareFlames.reserve(static_cast<std::size_t>(count));
    // The probe becomes the first spare, which is why the loop below starts at 1.
    _spareFlames.emplace_back(&probe);
    for (int i = 1; i < count; ++i) {
        Object& flame = Instantiate(GetScene(), *burnFlamePrefab, &GetTransform());
        flame.SetActive(false);
        _spareFlames.emplace_back(&flame);
    }
}

void VineGroup::PlaceFlame(Vec2 at) {
    const float rotation = static_cast<float>(GetScene().Rng().Range(-30, 30));
    Object* flame = nullptr;
    // A spare that no longer resolves is dropped and the next one tried. When none is left, or
    // none was prepared, a new flame is made below.
    while (!_spareFlames.empty() && !flame) {
        flame = _spareFlames.back().Get();
        _spareFlames.pop_back();
    }
    if (flame) {
        flame->GetTransform().SetPositionAndRotation(Vec3{at.x, at.y, 0}, rotation);
        flame->SetActive(true);
    } else {
        flame = &Instantiate(GetScene(), *burnFlamePrefab, Vec3{at.x, at.y, 0}, rotation);
    }
    SpriteRenderer* renderer = flame->GetComponent<SpriteRenderer>();
    if (!renderer) return;
    // VineBreak works through this list, so only flames that were really placed take part in the
    // break; unused spares stay inactive.
    _fireRenders.push_back(renderer);
    if (burnFlameSpriteGroup) {
        const int count = burnFlameSpriteGroup->GetSpriteCount();
        renderer->sprite = burnFlameSpriteGroup->GetSprite(GetScene().Rng().Range(0, count));
    }
    flame->GetTransform().SetParent(&GetTransform(), true);
}

Routine VineGroup::Burn(float startDistance, float endDistance, bool shouldPlaySound) {
    float current = startDistance;
    const float direction = endDistance - startDistance >= 0 ? 1.0f : -1.0f;
    float lastSpawn = startDistance;
    if (shouldPlaySound)
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySoundLoop(SoundPlayer::burnLoopID, 1);
    const int vine = Layers::NameToLayer(names::kVineLayer);
    const LayerMask vineMask = vine >= 0 ? LayerMask::Of(vine) : LayerMask{};
    // Multiplying by direction makes the remaining way positive for both fronts: from 3 to 0 it is
    // (0 - 3) × -1 = 3. A front that starts at its own end has nothing left and goes straight to
    // the count below.
    while ((endDistance - current) * direction > 0) {
        current += direction * burnSpeed * Time().deltaTime;
        // At most one flame per frame, however far the front has moved. lastSpawn moves on even
        // when the random point misses the vine, so a miss is not tried again until the next
        // spacing.
        if (std::fabs(lastSpawn - current) >= burnSpawnDistance) {
            lastSpawn = current;
            const Vec2 p = PathUtils::GetPointAtDistance(burnPath.points, current);
            const Vec2 q = GetRandomPointInSquare(p, burnRadius);
            // A flame only where the vine really is.
            if (burnFlamePrefab && Physics2D::OverlapCircle(GetScene(), q, 0.1f, _hit.data(), 1, vineMask) > 0) PlaceFlame(q);
        }
        co_await NextFrame();
    }
    _burningCount -= 1;
    // The first front to end leaves here; the other goes on to the shared ending.
    if (_burningCount > 0) co_return;
    // Only shapes and colliders are switched off, since the flames' sprite renderers must stay on
    // for VineBreak.
    std::vector<ShapeRenderer*> shapes;
    GetObject().GetComponentsInChildren(shapes, true);
    for (ShapeRenderer* shape : shapes) shape->SetEnabled(false);
    std::vector<Collider2D*> colliders;
    GetObject().GetComponentsInChildren(colliders, true);
    for (Collider2D* collider : colliders) collider->SetEnabled(false);
    // The last front stops the loop whichever front started it: two fronts that end in the
    // same frame must not leave the fire crackling on.
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->StopSoundLoop(SoundPlayer::burnLoopID);
    StartRoutine(VineBreak());
}

// Tells whether this group completes its set. If A and B list each other and A ends first, A sees
// B unburnt and gets false; B then finds A burnt out, or gone without a mark in _removedAtLoad,
// and gets true. A member already gone at the start keeps the answer false, so onBurnEnd does not
// fire. An empty list is complete. A group must not list itself, because its own _hasBurntOut is
// still false at this call.
bool VineGroup::SetComplete() const {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const VineGroup* member = groups[i].Get();
        if (member && !member->GetObject().IsDestroyPending()) {
            // Still here: done only if it has already reached the end of its own break, so
            // that of two groups ending together exactly the later one completes the set.
            if (!member->_hasBurntOut) return false;
        } else if (i >= _removedAtLoad.size() || _removedAtLoad[i]) {
            return false;
        }
    }
    return true;
}

Routine VineGroup::VineBreak() {
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::leaveDie, 1);
    const int count = vineBreakSpriteGroup ? vineBreakSpriteGroup->GetSpriteCount() : 0;
    for (SpriteRenderer* flame : _fireRenders) flame->material = vineBreakMaterial;
    for (int i = 0; i < count; ++i) {
        const Asset<Sprite> frame = vineBreakSpriteGroup->GetSprite(i);
        for (SpriteRenderer* flame : _fireRenders) flame->sprite = frame;
        co_await Seconds(vineBreakFrameTime);
    }
    for (SpriteRenderer* flame : _fireRenders) flame->SetEnabled(false);
    // No wait lies between this test and the flag, so two groups ending in the same frame cannot
    // both miss each other.
    const bool complete = SetComplete();
    _hasBurntOut = true;
    if (complete) {
        // Fired before the delay, so whatever it sets off begins while the creature is still
        // paused and the player has no control.
        onBurnEnd.Invoke();
        co_await Seconds(burnEndFinalDelay);
    } else {
        co_await Seconds(burnEndDelay);
    }
    if (Quibo* quibo = GetScene().FindObjectOfType<Quibo>()) quibo->SetPause(false);
    // Releases the camera under the same setter that BurnVine used, and only if there was a look
    // target to begin with.
    if (burnLookTarget)
        if (CameraFollow* follow = CameraFollow::GetMainCameraFollow()) follow->SetTempTarget(nullptr, CameraFollow::SetterOf(*this), false);
    // No wait follows the destroy request, so the routine still goes on to the line that gives
    // control back.
    GetScene().Destroy(GetObject());
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
}

void VineGroup::Reflect(TypeBuilder<VineGroup>& t) {
    // The check names vineGroupStates, the list that Start reads and BurnVine writes; all three
    // must use the same one.
    t.Checked([](const VineGroup& group, const Scene& scene, LoadContext& ctx) {
         saveslots::CheckId(scene, group.id, &SaveData::vineGroupStates, "vine groups", ctx);
     })
        .Field("id", &VineGroup::id)
        .Field("burnPath", &VineGroup::burnPath)
        .Field("burnRadius", &VineGroup::burnRadius)
        .Field("burnSpeed", &VineGroup::burnSpeed)
        .Field("burnSpawnDistance", &VineGroup::burnSpawnDistance)
        .Field("vineBreakFrameTime", &VineGroup::vineBreakFrameTime)
        .Field("burnLookTarget", &VineGroup::burnLookTarget)
        .Field("onBurnEnd", &VineGroup::onBurnEnd)
        .Field("burnEndDelay", &VineGroup::burnEndDelay)
        .Field("groups", &VineGroup::groups)
        .Field("burnEndFinalDelay", &VineGroup::burnEndFinalDelay)
        .Field("burnFlamePrefab", &VineGroup::burnFlamePrefab)
        .Field("burnFlameSpriteGroup", &VineGroup::burnFlameSpriteGroup)
        .Field("vineBreakSpriteGroup", &VineGroup::vineBreakSpriteGroup)
        .Field("vineBreakMaterial", &VineGroup::vineBreakMaterial)
        .Property("IsBurning", &VineGroup::IsBurning)
        .Property("BurningCount", &VineGroup::BurningCount)
        .Property("FlameCount", &VineGroup::FlameCount)
        .Operation("BurnVine", &VineGroup::BurnVine);
}

}  // namespace quibo
