#pragma once
// Small particle effects: bursts and short emitters (coins, smoke, sparks, flames).
// Particles live in world space, fall with `gravity`, slow with `drag`, and blend from the
// start to the end colour and size over their life. Random draws use the scene's generator,
// so a replay shows the same sparks.
#include <vector>

#include "engine/render/Renderer2D.h"
#include "engine/render/Sprite.h"

namespace quibo {

class ParticleSystem : public Renderer2D {
public:
    Asset<Sprite> sprite;     // empty: flat-coloured squares
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1;       // seconds of emission per cycle
    float rateOverTime = 0;   // particles per second while emitting
    int burstCount = 10;      // particles emitted at the start of each cycle
    int maxParticles = 200;
    Vec2 startLifetime{0.5f, 1.0f};  // [min, max] seconds
    Vec2 startSpeed{1.0f, 3.0f};     // [min, max] units per second
    Vec2 startSize{0.1f, 0.2f};      // [min, max] world units (sprites: scale)
    Vec2 startRotation{0, 360};      // degrees
    Vec2 angularVelocity{-90, 90};   // degrees per second
    float spread = 360;              // degrees around the object's up direction
    float gravity = 0;               // units per second², downward
    float drag = 0;                  // fraction of speed lost per second
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float endSizeScale = 1;
    /// Destroy the object once the effect has finished (effect templates clone and forget).
    bool destroyWhenDone = false;

    void Play();
    void Stop();
    void Clear() { _particles.clear(); }
    bool IsPlaying() const { return _playing; }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }
    /// Emits `count` particles now.
    void Emit(int count);

    void Awake() override;
    void Update() override;
    void Draw(SpriteBatch& batch) override;

    static void Reflect(TypeBuilder<ParticleSystem>& t);

private:
    struct Particle {
        Vec2 position, velocity;
        float age, lifetime, size, rotation, spin;
    };
    std::vector<Particle> _particles;
    float _cycleTime = 0;
    float _emitCarry = 0;
    bool _playing = false;
};

}  // namespace quibo
