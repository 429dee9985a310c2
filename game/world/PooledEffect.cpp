/*
 * Counts the time since the last activation and returns the object to the pool when its lifetime
 * is over. Each later Take activates it again, which restarts the count and replays its effects.
 */
#include "game/world/PooledEffect.h"

#include <vector>

#include "engine/core/Scene.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "game/world/ObjectPool.h"

namespace quibo {

void PooledEffect::OnEnable() {
    _age = 0;
    // Particle systems start themselves on their first activation; replays need a push.
    if (_replay) {
        // Index -1 stands for the object itself, followed by its direct children; deeper
        // descendants are not restarted.
        for (int i = -1; i < GetTransform().ChildCount(); ++i) {
            Object& o = i < 0 ? GetObject() : GetTransform().GetChild(i)->GetObject();
            if (ParticleSystem* particles = o.GetComponent<ParticleSystem>()) {
                particles->Clear();
                particles->Play();
            }
        }
        if (AnimationPlayer* anim = GetComponent<AnimationPlayer>()) anim->Play();
    }
    _replay = true;
}

void PooledEffect::Update() {
    _age += Time().deltaTime;
    if (_age < lifetime) return;
    // Reset first, so if no pool is available the next try comes a full lifetime later.
    _age = 0;
    if (ObjectPool* pool = ObjectPool::GetObjectPool()) pool->Release(GetObject());
}

void PooledEffect::Reflect(TypeBuilder<PooledEffect>& t) { t.Field("lifetime", &PooledEffect::lifetime); }

}  // namespace quibo
