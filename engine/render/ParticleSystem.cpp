/*
 * Simulates and draws a pool of short-lived particles. Play starts a cycle with a burst; Update
 * then emits by rate, moves and ages the particles, and removes the expired ones, so Draw can
 * blend by age over lifetime. Emission and particle life are separate: the emitter may have
 * stopped while its particles are still in flight. Positions are taken from the object at the
 * moment of emission, so later movement of the object doesn't drag them along.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameTime.h"
#include "engine/core/Scene.h"

namespace quibo {

void ParticleSystem::Awake() {
    // Emit stops at maxParticles, so with this reserve the vector doesn't grow during play unless
    // the limit is raised later.
    _particles.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    if (playOnAwake) Play();
}

// Restarts the cycle and drops any fraction of a particle still owed, but keeps the particles
// already alive, which count toward maxParticles.
void ParticleSystem::Play() {
    _playing = true;
    _cycleTime = 0;
    _emitCarry = 0;
    Emit(burstCount);
}

// Ends emission only; Update goes on moving the living particles until their lifetimes run out.
void ParticleSystem::Stop() { _playing = false; }

void ParticleSystem::Emit(int count) {
    Random& rng = GetScene().Rng();
    Vec2 origin = GetTransform().Position().XY();
    float up = GetTransform().Rotation() + 90.0f;
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        Particle p;
        // Angles are measured from the x axis, hence the 90 degrees added for up. An unrotated
        // object with spread 30 emits between 75 and 105 degrees; the factor turns degrees into
        // radians.
        float angle = (up + rng.Range(-spread * 0.5f, spread * 0.5f)) * 0.017453292519943295f;
        float speed = rng.Range(startSpeed.x, startSpeed.y);
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.age = 0;
        // The lower limit keeps Draw's division by lifetime away from zero.
        p.lifetime = std::max(0.01f, rng.Range(startLifetime.x, startLifetime.y));
        p.size = rng.Range(startSize.x, startSize.y);
        p.rotation = rng.Range(startRotation.x, startRotation.y);
        p.spin = rng.Range(angularVelocity.x, angularVelocity.y);
        _particles.push_back(p);
    }
}

void ParticleSystem::Update() {
    float dt = Time().deltaTime;
    if (_playing) {
        _cycleTime += dt;
        float emitting = std::min(_cycleTime, duration);
        // Counts just the part of this step that lies inside the cycle. With duration 1, a step of
        // 0.1 from 0.95 to 1.05 earns 0.05 seconds of emission.
        _emitCarry += rateOverTime * std::min(dt, std::max(0.0f, emitting - (_cycleTime - dt)));
        // Whole particles are emitted and the fraction is carried over, or low rates would emit
        // nothing. At 20 per second and steps of 0.016 each step earns 0.32: the fourth reaches
        // 1.28, emits one and keeps 0.28.
        int n = static_cast<int>(_emitCarry);
        _emitCarry -= static_cast<float>(n);
        Emit(n);
        if (_cycleTime >= duration) {
            if (loop) {
                _cycleTime = 0;
                Emit(burstCount);
            } else {
                _playing = false;
            }
        }
    }
    // Clamped at zero so that strong drag or a long step stops a particle rather than reversing
    // it. Drag 2 with a step of 0.1 keeps 0.8 of the velocity.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    // Particles emitted above are already in the list, so they move and age by this step too.
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.velocity = p.velocity * keep;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // remove_if keeps the survivors in order, so older particles stay ahead of newer ones in the
    // drawing loop.
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     _particles.end());
    // Waits for both the end of emission and the last particle, so the tail of the effect isn't
    // cut off.
    if (destroyWhenDone && !_playing && _particles.empty()) GetScene().Destroy(GetObject());
}

void ParticleSystem::Draw(SpriteBatch& batch) {
    SortKey key = Key();
    for (const Particle& p : _particles) {
        float t = p.age / p.lifetime;
        Color c = Color::Lerp(startColor, endColor, t);
        // With endSizeScale 0.5, a particle halfway through its life is drawn at 0.75 of its
        // starting size.
        float size = p.size * (1.0f + (endSizeScale - 1.0f) * t);
        if (sprite) {
            SpriteDraw d;
            d.position = p.position;
            d.rotation = p.rotation;
            d.scale = {size, size};
            d.color = c;
            batch.DrawSprite(*sprite, d, key, DrawMaterial());
        } else {
            // Without a sprite, size is the side of a square turned about its centre, so the
            // corners lie half a side away before rotation.
            float h = size * 0.5f;
            Vec2 quad[4] = {p.position + Vec2::Rotate({-h, -h}, p.rotation), p.position + Vec2::Rotate({h, -h}, p.rotation),
                            p.position + Vec2::Rotate({h, h}, p.rotation), p.position + Vec2::Rotate({-h, h}, p.rotation)};
            batch.DrawPolygon(quad, c, key, DrawMaterial());
        }
    }
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    ReflectBase(t);
    t.Field("sprite", &ParticleSystem::sprite)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop)
        .Field("duration", &ParticleSystem::duration)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startRotation", &ParticleSystem::startRotation)
        .Field("angularVelocity", &ParticleSystem::angularVelocity)
        .Field("spread", &ParticleSystem::spread)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("drag", &ParticleSystem::drag)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("endSizeScale", &ParticleSystem::endSizeScale)
        .Field("destroyWhenDone", &ParticleSystem::destroyWhenDone)
        .Property("ParticleCount", &ParticleSystem::ParticleCount)
        .Property("IsPlaying", &ParticleSystem::IsPlaying)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::Stop);
}

}  // namespace quibo
