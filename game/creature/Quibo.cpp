/*
 * Keeps the creature's slots for legs, body parts and antennae, and carries changes to them
 * through to the save record. Start rebuilds everything from that record: first legs and parts,
 * then the items on them, then the antenna stage. During play, trigger contacts add limbs, swap
 * items or remember a nearby pickup, while collisions with spikes throw the creature back.
 * LateUpdate measures mass, ground contacts and contact speeds; the drag control and the spike
 * impulse use the first two, the sounds the last. A leg is held in both _legs and _bodies, which
 * must change together.
 */
#include "game/creature/Quibo.h"

#include <algorithm>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/CurveCodec.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/AntennaLink.h"
#include "game/creature/BodyPart.h"
#include "game/vocabulary/GameNames.h"
#include "game/creature/GlueLink.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/persistence/SaveSlots.h"
#include "game/items/ItemBase.h"
#include "game/items/ItemPicker.h"
#include "game/items/Shell.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

namespace {

// The most contacts read from one body in a frame; the buffer lives on the stack and is reused for
// each body.
constexpr int kContactBufferSize = 16;
// A contact whose normal points this far up holds the creature up.
constexpr float kGroundNormalY = 0.2f;
// Curve results up to this value count as silence, for impacts and scratches alike.
constexpr float kAudibleVolume = 0.01f;

// A layer name that resolves to a negative number matches no object.
bool OnLayer(const Object& object, const char* layerName) {
    const int layer = Layers::NameToLayer(layerName);
    return layer >= 0 && object.Layer() == layer;
}

void SetInputActive(const Ref<PlayerInput>& input, bool active) {
    if (PlayerInput* p = input.Get()) p->isActive = active;
}

// Control is off while a grow clip plays and back on however the routine ends: at its end, or
// stopped part-way (its frame, and this with it, is destroyed then).
class InputOffWhile {
public:
    explicit InputOffWhile(Ref<PlayerInput> input) : _input(std::move(input)) { SetInputActive(_input, false); }
    ~InputOffWhile() { SetInputActive(_input, true); }
    // A copy would switch control back on when it is destroyed, while the original is still meant
    // to hold it off.
    InputOffWhile(const InputOffWhile&) = delete;
    InputOffWhile& operator=(const InputOffWhile&) = delete;

private:
    Ref<PlayerInput> _input;
};

}  // namespace

// ---------------------------------------------------------------- properties

BodyBase* Quibo::GetBody(BodyType bodyType) const {
    // An index out of range gives nullptr just like an empty slot, so callers need only the one
    // test.
    const int i = static_cast<int>(bodyType);
    return (i >= 0 && i < kBodyTypeCount) ? _bodies[static_cast<std::size_t>(i)].Get() : nullptr;
}

Leg* Quibo::GetLeg(int legIndex) const {
    return (legIndex >= 0 && legIndex < kLegCount) ? _legs[static_cast<std::size_t>(legIndex)].Get() : nullptr;
}

// Accepts a null object and gives null for it, so callers can pass an unset antenna reference
// straight on.
AntennaLink* Quibo::LinkOf(Object* antenna) {
    if (!antenna) return nullptr;
    for (const auto& c : antenna->Components())
        if (auto* link = dynamic_cast<AntennaLink*>(c.get())) return link;
    return nullptr;
}

bool Quibo::IsFlying() const {
    for (const Ref<Object>* wings : {&wings1, &wings2})
        if (AntennaLink* link = LinkOf(wings->Get()); link && link->IsFlying()) return true;
    return false;
}

ItemPicker* Quibo::CurrentItemPicker() const { return _currentItemPicker.Get(); }

bool Quibo::InfoDirty() {
    // Reading takes the flag down, so a change is reported once, to whoever asks first.
    const bool dirty = _infoDirty;
    _infoDirty = false;
    return dirty;
}

void Quibo::SetInfoDirty(bool dirty) {
    // Passing false changes nothing; only InfoDirty takes the flag down.
    if (dirty) _infoDirty = true;
}

Rigidbody2D* Quibo::MainBody() const { return GetComponent<Rigidbody2D>(); }

// ---------------------------------------------------------------- slots

void Quibo::AttachItemToBody(BodyType bodyType, ItemType itemType) {
    // None is not a way to empty a slot: it is ignored here, and DetachItemFromBody does that
    // work.
    if (itemType == ItemType::None) return;
    if (BodyBase* body = GetBody(bodyType)) body->AttachItem(itemType);
}

void Quibo::DetachItemFromBody(BodyType bodyType) {
    if (BodyBase* body = GetBody(bodyType)) body->DetachItem();
}

bool Quibo::HasItem(ItemType itemType) const {
    for (const Ref<BodyBase>& body : _bodies)
        if (body && body->CurrentItemType() == itemType) return true;
    return false;
}

void Quibo::RemoveBody(BodyType bodyType) {
    BodyBase* body = GetBody(bodyType);
    if (!body) return;
    // The item goes first, while the slot is still filled, because DetachItemFromBody finds the
    // part through _bodies. A leg must then leave both arrays, or GetLeg would still hand it out.
    if (body->CurrentItemType() != ItemType::None) DetachItemFromBody(bodyType);
    body->RemoveBody();
    _bodies[static_cast<std::size_t>(bodyType)].Reset();
    if (IsLeg(bodyType)) _legs[static_cast<std::size_t>(LegIndex(bodyType))].Reset();
}

void Quibo::SetPause(bool pause) {
    // The member buffer is reused, so repeated pausing need not allocate a new list.
    std::vector<Rigidbody2D*>& bodies = _bodyBuffer;
    bodies.clear();
    GetObject().GetComponentsInChildren(bodies, false);
    bool first = true;
    for (Rigidbody2D* body : bodies) {
        if (!body->IsActiveAndEnabled()) continue;
        body->constraints = pause ? RigidbodyConstraints2D::FreezeAll : RigidbodyConstraints2D::None;
        // The first active body in the list only has its constraints changed; the others also lose
        // their motion, both on pausing and on resuming.
        if (!first) {
            body->SetVelocity({0, 0});
            body->SetAngularVelocity(0);
        }
        first = false;
    }
}

Leg* Quibo::CloneLeg(int legIndex, bool immediately) {
    // Template and attachment point are checked before anything is created, so a failure here
    // leaves no trace. The saved leg state is not touched: Start clones legs that are already
    // recorded, and AddSingleLeg records its own.
    const Asset<Prefab>& prefab = IsLeftLeg(legIndex) ? leftLegPrefab : rightLegPrefab;
    Object* point = legIndex < static_cast<int>(legPoints.size()) ? legPoints[static_cast<std::size_t>(legIndex)].Get() : nullptr;
    if (!prefab || !point) {
        Log::Warning("No leg template or attachment point for leg " + std::to_string(legIndex));
        return nullptr;
    }
    Object& clone = Instantiate(GetScene(), *prefab, &GetTransform());
    Leg* leg = clone.GetComponent<Leg>();
    if (!leg) {
        Log::Warning("Leg template " + prefab.Name() + " has no Leg");
        // Without a Leg component the clone could not be put in a slot, so it is removed and the
        // slot stays empty.
        GetScene().Destroy(clone);
        return nullptr;
    }
    // The slot is set before Initialize runs, so the leg already knows which one it fills.
    leg->bodyType = LegBodyType(legIndex);
    leg->Initialize(*this, *point, IsBiLeg(legIndex), immediately);
    _legs[static_cast<std::size_t>(legIndex)] = Ref<Leg>(leg);
    _bodies[static_cast<std::size_t>(leg->bodyType)] = Ref<BodyBase>(leg);
    ++_legCount;
    return leg;
}

void Quibo::AddBodyPart(BodyType bodyType) {
    // Replaces whatever the slot held without removing it, so the slot must be empty: Start resets
    // all of them first, and TakeBodyPicker tests for a part beforehand.
    Object& object = GetScene().CreateObject(BodyTypeName(bodyType));
    BodyPart* part = object.AddComponent<BodyPart>();
    part->bodyType = bodyType;
    _bodies[static_cast<std::size_t>(bodyType)] = Ref<BodyBase>(part);
}

// ---------------------------------------------------------------- start-up

void Quibo::Start() {
    // Needed before SetWingState below, since the antenna's grow routine takes control away
    // through this reference.
    _playerInput = Ref<PlayerInput>(PlayerInput::GetPlayerInput());
    std::vector<ItemPicker*> pickers;
    GetScene().FindObjectsOfType(pickers, true);
    _allItemPickers.clear();
    // DropItem later looks for a matching pickup in this list and does not search the scene again.
    for (ItemPicker* p : pickers) _allItemPickers.emplace_back(p);

    for (auto& leg : _legs) leg.Reset();
    for (auto& body : _bodies) body.Reset();

    // Copied: building the slots submits changes to the live record while we read it.
    const SaveData* live = saveslots::Live();
    const SaveData data = live ? *live : SaveData{};
    if (!live) Log::Warning("No save manager: the creature starts empty");
    // The title creature stays where its scene put it; any other one moves to the saved position.
    if (!isTitleQuibo && live) GetTransform().SetPosition(Vec3{data.playerPositionX, data.playerPositionY, 0});
    _wingState = static_cast<WingStage>(data.wingState);
    _shellCount = std::clamp(data.shellCount, 0, kMaxShells);

    // A record without this list gives no legs, and entries beyond kLegCount are ignored. These
    // legs are fitted at once, without the growing phase.
    if (data.legStates)
        for (int i = 0; i < static_cast<int>(data.legStates->size()) && i < kLegCount; ++i)
            if ((*data.legStates)[static_cast<std::size_t>(i)]) CloneLeg(i, true);
    // The index is the BodyType value itself, so entries 0 to 2 map directly to their slots.
    if (data.bodyStates)
        for (int i = 0; i < static_cast<int>(data.bodyStates->size()) && i < 3; ++i)
            if ((*data.bodyStates)[static_cast<std::size_t>(i)]) AddBodyPart(static_cast<BodyType>(i));
    // Items come after all legs and parts, because attaching to an empty slot does nothing and the
    // saved item would not appear.
    for (int b = 0; b < kBodyTypeCount; ++b)
        if (_bodies[static_cast<std::size_t>(b)])
            AttachItemToBody(static_cast<BodyType>(b), saveslots::At(data.itemTypes, b, ItemType::None));
    // The stage was already loaded above; this call brings the antenna objects into line with it
    // and starts the grow clip.
    SetWingState(_wingState);
}

void Quibo::SetWingState(WingStage state) {
    _wingState = state;
    // Stage and record change first, so they hold the new value even if an antenna object is not
    // set.
    saveslots::Submit([&](SaveData& d) { d.wingState = state; });
    Object* first = wings1.Get();
    Object* second = wings2.Get();
    AntennaLink* firstLink = LinkOf(first);
    AntennaLink* secondLink = LinkOf(second);
    // Until an antenna component is fitted, its object's own renderer and collider stand in.
    auto ownRenderer = [](Object* o, AntennaLink* link) -> SpriteRenderer* {
        return link ? link->OwnRenderer() : (o ? o->GetComponent<SpriteRenderer>() : nullptr);
    };
    auto controlCollider = [](Object* o, AntennaLink* link) -> Collider2D* {
        return link ? link->ControlCollider() : (o ? o->GetComponent<Collider2D>() : nullptr);
    };
    switch (state) {
        case SecondWings:
            if (first) {
                first->SetActive(true);
                // The first antenna object stays active in this stage, but it is neither drawn nor
                // open to a grab, and its energy display is hidden. IsFlying still asks its link.
                if (SpriteRenderer* r = ownRenderer(first, firstLink)) r->SetEnabled(false);
                if (Collider2D* c = controlCollider(first, firstLink)) c->SetEnabled(false);
                if (firstLink) firstLink->SetEnergyDisplayVisible(false);
            }
            if (second) {
                second->SetActive(true);
                if (secondLink) secondLink->SetEnergyDisplayVisible(!isTitleQuibo);
                StartRoutine(AddWings(wings2));
            }
            break;
        case FirstWings:
            if (first) {
                first->SetActive(true);
                if (SpriteRenderer* r = ownRenderer(first, firstLink)) r->SetEnabled(true);
                if (Collider2D* c = controlCollider(first, firstLink)) c->SetEnabled(true);
                if (firstLink) firstLink->SetEnergyDisplayVisible(!isTitleQuibo);
            }
            if (second) second->SetActive(false);
            if (first) StartRoutine(AddWings(wings1));
            break;
        case NoWings:
            if (first) first->SetActive(false);
            if (second) second->SetActive(false);
            break;
        default:
            break;
    }
}

// The reference is taken by value because the routine goes on after its caller has returned.
// Without an animation player it ends before control is taken away; otherwise control stays off
// for the length of the default clip.
Routine Quibo::AddWings(Ref<Object> antenna) {
    AnimationPlayer* animation = antenna ? antenna->GetComponent<AnimationPlayer>() : nullptr;
    if (!animation) co_return;
    animation->Play();
    const InputOffWhile growing(_playerInput);
    co_await Seconds(animation->DefaultClipLength());
}

// Grows one leg in the lowest free slot: with only slot 0 filled, slot 1 gets it. If cloning
// fails, the next free slot is tried.
Routine Quibo::AddSingleLeg() {
    const InputOffWhile growing(_playerInput);
    for (int i = 0; i < kLegCount; ++i) {
        if (_legs[static_cast<std::size_t>(i)]) continue;
        Leg* leg = CloneLeg(i, false);
        if (!leg) continue;
        // Recorded before the wait, so the leg is saved even if the routine is stopped while it
        // grows.
        saveslots::Submit([&](SaveData& d) { saveslots::Set(d.legStates, i, true); });
        AnimationPlayer* animation = leg->GetComponent<AnimationPlayer>();
        co_await Seconds(animation ? animation->DefaultClipLength() : 0.0f);
        break;
    }
}

// ---------------------------------------------------------------- per-frame measurement

const std::vector<Rigidbody2D*>& Quibo::HierarchyBodies() {
    // The list is rebuilt only when the scene's hierarchy version has changed since the last
    // build, which spares a search through all children in every frame. It can hold inactive
    // bodies, so LateUpdate tests each one.
    const uint64_t version = GetScene().HierarchyVersion();
    if (!_hierarchyBodiesValid || _hierarchyBodiesVersion != version) {
        _hierarchyBodies.clear();
        GetObject().GetComponentsInChildren(_hierarchyBodies, true);
        _hierarchyBodiesVersion = version;
        _hierarchyBodiesValid = true;
    }
    return _hierarchyBodies;
}

void Quibo::LateUpdate() {
    const std::vector<Rigidbody2D*>& bodies = HierarchyBodies();
    ContactPoint2D contacts[kContactBufferSize];
    int ground = 0;
    float mass = 0, impactSpeed = 0, scratchSpeed = 0;
    for (Rigidbody2D* body : bodies) {
        if (!body->IsActiveAndEnabled()) continue;
        const int n = body->GetContacts(contacts, kContactBufferSize);
        for (int i = 0; i < n; ++i) {
            const Vec2 normal = contacts[i].normal;
            // For a normal of length 1, 0.2 means ground up to about 78 degrees steep counts,
            // while a vertical wall with y = 0 does not.
            if (normal.y > kGroundNormalY) ++ground;
            const Vec2 v = body->GetPointVelocity(contacts[i].point);
            // Splits the speed at the contact into a part along the normal and a part along the
            // surface: normal (0, 1) and velocity (3, 4) give 4 and 3. The largest of each over
            // all contacts decides the sound.
            const float normalSpeed = Vec2::Dot(normal, v);
            const float tangentSpeed = (v - normal * normalSpeed).Length();
            impactSpeed = std::max(impactSpeed, normalSpeed);
            scratchSpeed = std::max(scratchSpeed, tangentSpeed);
        }
        if (!body->IsKinematic()) mass += body->Mass();
    }
    ContactSound(impactSpeed, scratchSpeed);
    // Stored once all bodies are counted, so physics steps before the next LateUpdate work with
    // complete totals from this frame.
    _mass = mass;
    _contactCount = ground;
}

void Quibo::ContactSound(float impactSpeed, float scratchSpeed) {
    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    // An audible impact takes precedence: scratching is not evaluated in that frame, though a
    // scratch loop already running goes on through its hold and fade below.
    const float impactVolume = impactCurve.Evaluate(impactSpeed);
    if (impactVolume > kAudibleVolume) {
        if (sound) {
            sound->PlaySoundNotBlocking(SoundPlayer::bodyImpactID, impactVolume);
            sound->SetSoundLoopMaxVolume(SoundPlayer::bodyImpactID, impactVolume);
        }
    } else {
        const float scratchVolume = scratchCurve.Evaluate(scratchSpeed);
        if (scratchVolume > kAudibleVolume) {
            // Each audible scratch starts the hold time again, so short gaps between contacts do
            // not break the loop. The louder of old and new volume is kept as the level from which
            // the fade starts.
            _scratchTime = scratchLoopTime;
            _scratchVolume = std::max(_scratchVolume, scratchVolume);
            if (sound) {
                sound->PlaySoundLoop(SoundPlayer::bodyScratchID, scratchVolume);
                sound->SetSoundLoopMaxVolume(SoundPlayer::bodyScratchID, scratchVolume);
            }
        }
    }
    const float dt = Time().deltaTime;
    if (_scratchTime > 0) {
        _scratchTime -= dt;
    } else {
        // Once the hold time is used up, the volume falls evenly: from 0.5 with a scratchFadeSpeed
        // of 2, silence comes after a quarter of a second.
        _scratchVolume -= scratchFadeSpeed * dt;
        if (_scratchVolume < 0) {
            // Held at zero so a long silence does not push the next scratch's fade start below it.
            _scratchVolume = 0;
            if (sound) sound->StopSoundLoop(SoundPlayer::bodyScratchID);
        } else if (sound) {
            sound->SetSoundLoopVolume(SoundPlayer::bodyScratchID, _scratchVolume);
        }
    }
}

// ---------------------------------------------------------------- contacts and pickups

void Quibo::OnTriggerEnter2D(Collider2D& other) {
    Object& object = other.GetObject();
    if (OnLayer(object, names::kItemPickerLayer)) {
        ItemPicker* picker = object.GetComponent<ItemPicker>();
        // The collider may sit on a child of the object that carries the picker.
        if (!picker) picker = object.GetComponentInParent<ItemPicker>();
        if (!picker) return;
        // The body and its trigger area may both report the same picker in one step; a
        // picker already taken (collider off) is not taken twice.
        const bool present = other.IsActiveAndEnabled() && object.ActiveInHierarchy();
        switch (picker->itemType) {
            case ItemType::Foot:
                if (!present) return;
                picker->Pickup();
                if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::growLegID, 0.6f);
                // The leg grows in a routine of its own, which also records it, so this call
                // returns before the leg is finished.
                StartRoutine(AddSingleLeg());
                _infoDirty = true;
                return;
            case ItemType::Body:
                if (present) TakeBodyPicker(*picker);
                return;
            case ItemType::Antenna:
                if (present) TakeAntennaPicker(*picker);
                return;
            default:
                // Other kinds are not taken on touch, only remembered as within reach until the
                // creature leaves them.
                _currentItemPicker = Ref<ItemPicker>(picker);
                return;
        }
    }
    if (OnLayer(object, names::kWaterLayer)) {
        // Water puts out torches in these three slots by replacing each with a stick. The torch
        // must be detached first, so that the slot is free for its successor.
        for (BodyType slot : {BodyType::Head, BodyType::Chest, BodyType::Tail}) {
            BodyBase* body = GetBody(slot);
            if (!body || body->CurrentItemType() != ItemType::Torch) continue;
            DetachItemFromBody(slot);
            AttachItemToBody(slot, ItemType::Stick);
            _infoDirty = true;
        }
        return;
    }
    if (OnLayer(object, names::kHintBoardLayer)) {
        if (other.GetObject().CompareTag(names::kHintsTag)) _currentHintBoard = Ref<Object>(&object);
        else if (other.GetObject().CompareTag(names::kMapTag)) _currentMapBoard = Ref<Object>(&object);
    }
}

void Quibo::TakeBodyPicker(ItemPicker& picker) {
    // The pickup is used up even if the slot already has a part; in that case nothing is added,
    // saved or shown as an effect.
    picker.Pickup();
    const BodyType slot = picker.GetObject().Name() == names::kChestPickerName ? BodyType::Chest : BodyType::Tail;
    _infoDirty = true;
    if (GetBody(slot)) return;
    AddBodyPart(slot);
    const int index = static_cast<int>(slot);
    saveslots::Submit([&](SaveData& d) { saveslots::Set(d.bodyStates, index, true); });
    if (addGridEffect) Instantiate(GetScene(), *addGridEffect, picker.GetTransform().Position(), 0);
}

void Quibo::TakeAntennaPicker(ItemPicker& picker) {
    // One place per slot, so the list cannot overflow even if every slot holds a wing.
    BodyType wings[kBodyTypeCount];
    int found = 0;
    for (int b = 0; b < kBodyTypeCount; ++b)
        if (BodyBase* body = _bodies[static_cast<std::size_t>(b)].Get(); body && body->CurrentItemType() == ItemType::Wing)
            wings[found++] = static_cast<BodyType>(b);
    _infoDirty = true;
    // An antenna costs two wing items. With none or one, the error effect appears and both the
    // items and the pickup stay where they are.
    if (found < 2) {
        if (errorEffect) Instantiate(GetScene(), *errorEffect, picker.GetTransform().Position(), 0);
        return;
    }
    DetachItemFromBody(wings[0]);
    DetachItemFromBody(wings[1]);
    // Goes up one stage and stops at SecondWings. The two wings with the lowest slot numbers have
    // been spent by now, so their items are gone before the antenna grows.
    SetWingState(static_cast<WingStage>(std::min(_wingState + 1, static_cast<int>(SecondWings))));
    picker.Pickup();
}

void Quibo::OnTriggerExit2D(Collider2D& other) {
    Object& object = other.GetObject();
    if (OnLayer(object, names::kItemPickerLayer)) {
        ItemPicker* picker = object.GetComponent<ItemPicker>();
        if (!picker) picker = object.GetComponentInParent<ItemPicker>();
        // Compared first, so that leaving an earlier pickup does not clear one entered since.
        if (picker && _currentItemPicker.Get() == picker) _currentItemPicker.Reset();
        return;
    }
    if (OnLayer(object, names::kHintBoardLayer)) {
        if (object.CompareTag(names::kHintsTag)) _currentHintBoard.Reset();
        else if (object.CompareTag(names::kMapTag)) _currentMapBoard.Reset();
    }
}

void Quibo::OnCollisionEnter2D(const Collision2D& collision) {
    if (collision.collider && OnLayer(collision.GetObject(), names::kSpikeLayer)) SpikeHit(collision);
}

void Quibo::SpikeHit(const Collision2D& collision) {
    // Glued feet are released before the push, since they would otherwise hold the creature
    // against it.
    for (const Ref<Leg>& leg : _legs) {
        if (!leg || leg->CurrentItemType() != ItemType::Glue) continue;
        if (auto* glue = dynamic_cast<GlueLink*>(leg->CurrentItem())) glue->UnStick(unstickTime);
    }
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::spikeHitID, 1);
    // Scaled by the measured mass, so a creature with more limbs and items is pushed in
    // proportion: a spikeForce of 3 gives an impulse of 6 at mass 2 and 12 at mass 4.
    if (Rigidbody2D* body = MainBody(); body && collision.ContactCount() > 0)
        body->AddImpulse(collision.GetContact(0).normal * (spikeForce * _mass));
    if (Camera* camera = Camera::Main())
        if (auto* follow = camera->GetObject().GetComponent<CameraFollow>()) follow->ShakeCamera(0.2f, 0.08f);
}

void Quibo::ApplyPickups(std::span<const ItemType> itemTypes, ItemPicker* picker, bool picked) {
    if (picked && picker) picker->Pickup();
    if (static_cast<int>(itemTypes.size()) != kBodyTypeCount)
        Log::Warning("ApplyPickups: expected " + std::to_string(kBodyTypeCount) + " slots, got " +
                     std::to_string(itemTypes.size()));
    // With a wrong number of entries, only the slots that both sides have are changed.
    const int count = std::min(static_cast<int>(itemTypes.size()), kBodyTypeCount);
    for (int b = 0; b < count; ++b) {
        BodyBase* body = _bodies[static_cast<std::size_t>(b)].Get();
        const ItemType wanted = itemTypes[static_cast<std::size_t>(b)];
        // A slot that already has the wanted item is left alone, so its live item is not destroyed
        // and built anew. If None is wanted, the old item is detached and the attach call below
        // does nothing.
        if (!body || body->CurrentItemType() == wanted) continue;
        if (body->CurrentItemType() != ItemType::None) DetachItemFromBody(static_cast<BodyType>(b));
        AttachItemToBody(static_cast<BodyType>(b), wanted);
    }
}

bool Quibo::DropItem(ItemType itemType) {
    for (const Ref<ItemPicker>& picker : _allItemPickers) {
        // An inactive picker of the right kind is one that can be put back into the world, so it
        // is reused at the creature's position. If there is none, the caller gets false and
        // nothing is dropped.
        if (!picker || picker->itemType != itemType || picker->GetObject().ActiveInHierarchy()) continue;
        picker->Drop(GetTransform().Position().XY());
        return true;
    }
    return false;
}

void Quibo::AddShell() {
    // At kMaxShells the count stays as it is. It is stored and submitted before the shells on the
    // legs are refreshed, so they can already read the new value.
    _shellCount = std::clamp(_shellCount + 1, 0, kMaxShells);
    const int count = _shellCount;
    saveslots::Submit([&](SaveData& d) { d.shellCount = count; });
    for (const Ref<Leg>& leg : _legs) {
        if (!leg || leg->CurrentItemType() != ItemType::Shell) continue;
        if (auto* shell = dynamic_cast<Shell*>(leg->CurrentItem())) shell->RefreshShell();
    }
}

void Quibo::Reflect(TypeBuilder<Quibo>& t) {
    t.Field("isTitleQuibo", &Quibo::isTitleQuibo)
        .Field("legPoints", &Quibo::legPoints)
        .Field("leftLegPrefab", &Quibo::leftLegPrefab)
        .Field("rightLegPrefab", &Quibo::rightLegPrefab)
        .Field("spikeForce", &Quibo::spikeForce)
        .Field("unstickTime", &Quibo::unstickTime)
        .Field("wings1", &Quibo::wings1)
        .Field("wings2", &Quibo::wings2)
        .Field("scratchLoopTime", &Quibo::scratchLoopTime)
        .Field("scratchFadeSpeed", &Quibo::scratchFadeSpeed)
        .Field("impactCurve", &Quibo::impactCurve)
        .Field("scratchCurve", &Quibo::scratchCurve)
        .Field("addGridEffect", &Quibo::addGridEffect)
        .Field("errorEffect", &Quibo::errorEffect)
        .Property("ContactCount", &Quibo::ContactCount)
        .Property("LegCount", &Quibo::LegCount)
        .Property("WingState", &Quibo::WingState)
        .Property("ShellCount", &Quibo::ShellCount)
        .Property("Mass", &Quibo::Mass)
        .Operation("AddShell", &Quibo::AddShell)
        .ExecutionOrder(-100);
}

}  // namespace quibo
