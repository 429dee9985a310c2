/*
 * Carries a pooled projectile from launch to impact. Shoot sets it moving, FixedUpdate ages it and
 * tests a circle around it, End shows the impact and gives the object back, and LateUpdate turns
 * it along its velocity. Since the object is reused, OnEnable resets the age and Shoot clears the
 * old motion. The rotation must be set before Shoot, which reads the launch direction from the
 * transform.
 */
#include "game/items/Bullet.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Layers.h"
#include "engine/core/Mathf.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/presentation/SoundPlayer.h"
#include "game/vocabulary/GameNames.h"
#include "game/world/ForestButton.h"
#include "game/world/ObjectPool.h"
#include "game/world/Target.h"

namespace quibo {

void Bullet::Awake() { _rigidbody = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>()); }

void Bullet::OnEnable() { _age = 0; }

void Bullet::Shoot(Vec2 shootSpeed) {
    Rigidbody2D* body = _rigidbody.Get();
    if (!body) return;
    // A pooled bullet may still carry its last flight.
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
    const float a = GetTransform().Rotation() * Mathf::Deg2Rad;
    // The up axis turned by the angle: 0 degrees gives (0, 1), 90 degrees gives (-1, 0).
    const Vec2 up{-std::sin(a), std::cos(a)};
    body->AddForce(shootSpeed * 0.5f + up * force, ForceMode2D::Impulse);
}

void Bullet::FixedUpdate() {
    _age += Time().fixedDeltaTime;
    const Vec2 here = _rigidbody ? _rigidbody->Position() : GetTransform().Position().XY();
    // The buffer has room for eight colliders, so one step handles no more than that.
    const int n = Physics2D::OverlapCircle(GetScene(), here, radius, _colliders.data(),
                                           static_cast<int>(_colliders.size()), attackLayer);
    if (n == 0) {
        if (_age >= maxLifetime) ObjectPool::GetObjectPool()->Release(GetObject());
        return;
    }
    // A negative number means no such layer; the test in the loop then matches no button.
    const int buttonLayer = Layers::NameToLayer(names::kButtonLayer);
    for (int i = 0; i < n; ++i) {
        Object& other = _colliders[static_cast<std::size_t>(i)]->GetObject();
        if (other.CompareTag(names::kTargetTag)) {
            // A tagged object without a Target does not end the search; the loop goes on to the
            // next collider.
            if (Target* target = other.GetComponent<Target>()) {
                target->BreakTarget();
                break;
            }
        } else if (buttonLayer >= 0 && other.Layer() == buttonLayer) {
            if (ForestButton* button = other.GetComponent<ForestButton>()) button->BulletOn();
        }
    }
    End();
}

void Bullet::End() {
    ObjectPool* pool = ObjectPool::GetObjectPool();
    if (effect && pool) pool->Take(effect, Vec3{GetTransform().Position().x, GetTransform().Position().y, 0}, 0);
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::bulletID, 0.7f);
    // Without a pool to return to, the object is destroyed instead.
    if (pool) pool->Release(GetObject());
    else GetScene().Destroy(GetObject());
}

void Bullet::LateUpdate() {
    Rigidbody2D* body = _rigidbody.Get();
    if (!body) return;
    Vec2 v = body->Velocity();
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A bullet almost at rest has no usable direction, and dividing by its length would blow up.
    v = length > 1e-5f ? v * (1.0f / length) : Vec2{0, 0};
    // atan2 measures from the x axis while the bullet points along its up axis, hence the 90
    // degrees: flight straight up gives 90 - 90 = 0, flight to the right gives 0 - 90 = -90.
    body->SetRotation(std::atan2(v.y, v.x) * 57.29578f - 90.0f);
}

void Bullet::Reflect(TypeBuilder<Bullet>& t) {
    t.Field("force", &Bullet::force)
        .Field("attackLayer", &Bullet::attackLayer)
        .Field("radius", &Bullet::radius)
        .Field("effect", &Bullet::effect)
        .Field("maxLifetime", &Bullet::maxLifetime);
}

}  // namespace quibo
