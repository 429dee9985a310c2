#pragma once
// A short effect (an impact puff, shards, a lit spark) that can be reused: every time its
// object becomes active it replays its particle systems and its default animation, and after
// `lifetime` seconds of game time it goes back to the scene's pool (or is destroyed if it
// was cloned outside one).
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class PooledEffect : public Component {
public:
    /// Seconds the effect shows before it is put away.
    float lifetime = 0.5f;

    void OnEnable() override;
    void Update() override;

    static void Reflect(TypeBuilder<PooledEffect>& t);

private:
    float _age = 0;
    bool _replay = false;
};

}  // namespace quibo
