/*
 * Start turns the wire into a world-space path and measures it; from then on the switch is a
 * single distance along that path. FixedUpdate and the contact callbacks decide whether the switch
 * is on, and Update moves the distance forward or back accordingly. Reaching either end drives the
 * door and stops the sound loop. With the default speeds a 20 unit wire takes 2 seconds to open
 * the door and 10 seconds to run back.
 */
#include "game/world/ForestButton.h"

#include "engine/core/Scene.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Affine2D.h"
#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/presentation/SoundPlayer.h"
#include "game/world/ForestDoor.h"
#include "game/world/PathUtils.h"

namespace quibo {

void ForestButton::Awake() { _spriteRenderer = GetComponent<SpriteRenderer>(); }

void ForestButton::Start() {
    if (LineRenderer* wire = line.Get()) {
        const Affine2D toWorld = wire->GetTransform().LocalToWorld();
        _cachedPath.reserve(wire->positions.size());
        // Local points are converted once, so moving the wire later does not move the spark's
        // path.
        for (const Vec3& p : wire->positions) _cachedPath.push_back(wire->useWorldSpace ? p.XY() : toWorld.Apply(p.XY()));
    }
    _cachedLength = PathUtils::CalculatePathLength(_cachedPath);
    _currentDistance = 0;
    AudioSource* audio = GetObject().AddComponent<AudioSource>();
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->SetAudioSourceToTemplate(audio);
    _myAudio = Ref<AudioSource>(audio);
}

void ForestButton::BulletOn() { bulletOnTime = kBulletOnTime; }

void ForestButton::FixedUpdate() {
    // The look follows the state of the previous step.
    if (_spriteRenderer) _spriteRenderer->sprite = _isOn ? onSprite : offSprite;
    // Stops counting once below zero: the initial 0 drops by one step and then stays there.
    if (bulletOnTime >= 0) bulletOnTime -= Time().fixedDeltaTime;
    // Resets the state to the bullet timer alone. A press therefore lasts only while the contact
    // callbacks keep setting it again.
    _isOn = bulletOnTime > 0;
}

void ForestButton::OnCollisionStay2D(const Collision2D&) { _isOn = true; }
void ForestButton::OnTriggerStay2D(Collider2D&) { _isOn = true; }

void ForestButton::Update() {
    const float speed = _isOn ? electricGoSpeed : -electricBackSpeed;
    _currentDistance += speed * Time().deltaTime;
    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    ForestDoor* door = bindingDoor.Get();
    // The distance is clamped to the end, so a switch held on passes it again every frame and Open
    // is called repeatedly; the door ignores the repeats. With no wire the length is 0 and the
    // first frame that is on opens the door.
    if (_currentDistance > _cachedLength) {
        _currentDistance = _cachedLength;
        if (door) door->Open();
        if (sound) sound->StopSoundLoop(_myAudio.Get(), SoundPlayer::elecricID);
    } else if (_currentDistance < 0) {
        _currentDistance = 0;
        // A switch resting at zero also comes through here while off, so the door is told to close
        // only if it is open.
        if (door && door->IsOpen()) door->Close();
        if (sound) sound->StopSoundLoop(_myAudio.Get(), SoundPlayer::elecricID);
    } else if (_currentDistance > 0 && _currentDistance < _cachedLength) {
        if (sound) sound->PlaySoundLoop(_myAudio.Get(), SoundPlayer::elecricID, 0.5f);
    }
    // Placed after the clamping above, so the spark never overshoots the wire's ends.
    if (Object* spark = electric.Get()) {
        const Vec2 p = PathUtils::GetPointAtDistance(_cachedPath, _currentDistance);
        spark->GetTransform().SetPosition(Vec3{p.x, p.y, 0});
    }
}

void ForestButton::Reflect(TypeBuilder<ForestButton>& t) {
    t.Field("electric", &ForestButton::electric)
        .Field("line", &ForestButton::line)
        .Field("electricGoSpeed", &ForestButton::electricGoSpeed)
        .Field("electricBackSpeed", &ForestButton::electricBackSpeed)
        .Field("bindingDoor", &ForestButton::bindingDoor)
        .Field("onSprite", &ForestButton::onSprite)
        .Field("offSprite", &ForestButton::offSprite)
        .Field("bulletOnTime", &ForestButton::bulletOnTime)
        .Property("IsOn", &ForestButton::IsOn)
        .Property("CurrentDistance", &ForestButton::CurrentDistance)
        .Property("CachedLength", &ForestButton::CachedLength)
        .Operation("BulletOn", &ForestButton::BulletOn);
}

}  // namespace quibo
