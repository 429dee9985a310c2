/*
 * Simulates a row of springs and draws them as a line. OnTriggerStay2D turns a body's momentum
 * into sample velocities through CreateWaveAtPosition, which also wakes the surface; Update then
 * integrates each sample, smooths neighbours and redraws, until PropagateWaves finds the inner
 * samples flat and puts it back to sleep. Splash sounds take a separate path: enter and exit
 * contacts go through Splash, which asks CountInWater whether a heavy body is really arriving or
 * leaving. Start has to size the sample arrays first; until then a point count of 0 makes updates
 * and pushes return.
 */
#include "game/world/SimpleWaterSurface.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void SimpleWaterSurface::Start() {
    _quiboBodyLayer = Layers::NameToLayer("QuiboBody");
    _legLayer = Layers::NameToLayer("Leg");
    _obstacleLayer = Layers::NameToLayer("Obstacle");
    InitializeWater();
}

void SimpleWaterSurface::InitializeWater() {
    if (!lineRenderer) lineRenderer = Ref<LineRenderer>(GetComponent<LineRenderer>());
    _totalLength = (endPoint - startPoint).Length();
    // A length of 10 at spacing 0.1 gives 100 steps and so 101 points. Since the points are spread
    // evenly over the whole segment, a length of 1 at spacing 0.3 gives 4 points about 0.333
    // apart. Zero spacing leaves just the two ends.
    const float steps = sampleSpacing > 0 ? std::floor(_totalLength / sampleSpacing) : 0.0f;
    // Held to what a line can sensibly carry; scene checks keep the spacing and ends sane.
    _pointCount = std::max(2, static_cast<int>(std::min(steps, 100000.0f)) + 1);
    _waterPoints.assign(static_cast<size_t>(_pointCount), WaterPoint(0));
    _smoothed.assign(static_cast<size_t>(_pointCount), 0.0f);
    if (LineRenderer* line = lineRenderer.Get()) {
        line->useWorldSpace = true;
        line->SetPositionCount(_pointCount);
    }
    // The surface starts asleep, so without this first draw the line would not be laid out until
    // something pushed it.
    UpdateLineRenderer();
}

void SimpleWaterSurface::Update() {
    if (_isSleeping || _pointCount == 0) return;
    UpdateWaterPhysics();
    UpdateLineRenderer();
    ++_simulatedFrames;
}

void SimpleWaterSurface::UpdateWaterPhysics() {
    for (int i = 0; i < _pointCount; ++i) UpdatePointPhysics(i);
    for (int k = 0; k < iterations; ++k) PropagateWaves();
}

// Velocity is updated before height, and the height step uses the new velocity, which keeps the
// spring steadier than the reverse order. From rest at height 0.1 with target 0, speed 150 and a
// 0.02 s frame, velocity becomes -0.3, damped to -0.294, and height drops to 0.09412.
void SimpleWaterSurface::UpdatePointPhysics(int index) {
    WaterPoint& p = _waterPoints[static_cast<size_t>(index)];
    const float dt = Time().deltaTime;
    p.velocity += (p.targetHeight - p.height) * waveSpeed * dt;
    p.velocity *= waveDamping;
    p.height += p.velocity * dt;
    if (std::fabs(p.height) > maxWaveHeight) {
        p.height = std::clamp(p.height, -maxWaveHeight, maxWaveHeight);
        // A sample that hits the limit also loses half its speed, so it does not keep pressing
        // against the clamp at full strength.
        p.velocity *= 0.5f;
    }
}

// Each inner sample moves halfway to the mean of its neighbours: heights 0, 0.2, 0 turn the middle
// one into 0.1. Results go to _smoothed first so that a sample reads its neighbours as they were
// before the pass; writing in place would drag waves to one side.
void SimpleWaterSurface::PropagateWaves() {
    const int last = _pointCount - 1;
    for (int i = 0; i <= last; ++i) {
        const float h = _waterPoints[static_cast<size_t>(i)].height;
        if (i == 0 || i == last) {
            _smoothed[static_cast<size_t>(i)] = h;
            continue;
        }
        const float neighbours = (_waterPoints[static_cast<size_t>(i - 1)].height + _waterPoints[static_cast<size_t>(i + 1)].height) * 0.5f;
        _smoothed[static_cast<size_t>(i)] = h + (neighbours - h) * 0.5f;
    }
    bool still = true;
    // The two ends keep their own spring height and have no say in whether the surface sleeps.
    // With several iterations, the last pass decides.
    for (int i = 1; i < last; ++i) {
        const float h = _smoothed[static_cast<size_t>(i)];
        _waterPoints[static_cast<size_t>(i)].height = h;
        if (std::fabs(h) > sleepThreshold) still = false;
    }
    _isSleeping = still;
}

// The direction is turned a quarter counterclockwise, so a surface running left to right has its
// normal pointing up: (10, 0) gives (0, 1). Ends that coincide give a zero normal, which makes
// pushes and displacements vanish.
Vec2 SimpleWaterSurface::GetPerpendicularDirection() const {
    const Vec2 d = endPoint - startPoint;
    const float length = d.Length();
    if (length > 0.00001f) return Vec2{-d.y / length, d.x / length};
    return Vec2{0, 0};
}

Vec2 SimpleWaterSurface::RestPosition(int index) const {
    const float t = _pointCount > 1 ? std::clamp(static_cast<float>(index) / static_cast<float>(_pointCount - 1), 0.0f, 1.0f) : 0.0f;
    return startPoint + (endPoint - startPoint) * t;
}

void SimpleWaterSurface::UpdateLineRenderer() {
    LineRenderer* line = lineRenderer.Get();
    if (!line) return;
    // The count is matched before the loop below writes positions by index.
    if (line->PositionCount() != _pointCount) line->SetPositionCount(_pointCount);
    const Vec2 normal = GetPerpendicularDirection();
    for (int i = 0; i < _pointCount; ++i) {
        const Vec2 p = RestPosition(i) + normal * _waterPoints[static_cast<size_t>(i)].height;
        line->positions[static_cast<size_t>(i)] = Vec3{p.x, p.y, 0};
    }
}

void SimpleWaterSurface::CreateWaveAtPosition(Vec2 position, Vec2 strength) {
    const float m = strength.Length();
    // Written as a negated comparison so that a NaN strength is turned away too.
    if (!(m > kMinimumStrength) || _pointCount == 0) return;
    const Vec2 normal = GetPerpendicularDirection();
    // The part of the push along the normal. Its sign picks the up or down sound and the direction
    // in which samples are driven.
    const float s = strength.x * normal.x + strength.y * normal.y;
    if (Time().timeSinceLevelLoad > kWaveSoundQuietSeconds) {
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) {
            const float volume = std::clamp(GetScene().Rng().Range(m - 0.1f, m + 0.1f), 0.0f, 0.5f);
            sound->PlaySoundNotBlocking(s > 0 ? SoundPlayer::waveUpID : SoundPlayer::waveDownID, volume);
        }
    }
    const float sign = s >= 0 ? 1.0f : -1.0f;
    for (int i = 0; i < _pointCount; ++i) {
        const float r = (RestPosition(i) - position).Length();
        // Skipping samples out of reach also keeps the base of the power below from going
        // negative.
        if (r > waveEffectRadius) continue;
        _isSleeping = false;
        const float g = std::pow(1.0f - r / waveEffectRadius, waveFalloffPower);
        // With strength (3, -4) and an upward normal, m is 5 and s is -4, so a sample at the
        // centre gains -20. At half the radius and the default exponent of 2, g is 0.25 and the
        // gain is -5.
        _waterPoints[static_cast<size_t>(i)].velocity += sign * m * std::fabs(s) * g;
    }
}

namespace {
bool IsBullet(const Object& o) { return o.CompareTag("Bullet"); }
}  // namespace

int SimpleWaterSurface::CountInWater(const Rigidbody2D* body, int change) {
    BodyInWater* free = nullptr;
    // An existing entry must win over a free slot, so the first free one is only remembered while
    // the search goes on. Otherwise a body could end up with two entries.
    for (BodyInWater& entry : _inWater) {
        if (entry.body == body && entry.colliders > 0) {
            entry.colliders = std::max(0, entry.colliders + change);
            if (entry.colliders == 0) entry.body = nullptr;
            return entry.colliders;
        }
        if (!free && entry.colliders == 0) free = &entry;
    }
    if (change <= 0) return 0;  // its entry was never made (the table was full, or it came in at load)
    // Reporting 1 for an untracked body makes Splash treat it as a first entry.
    if (!free) return 1;
    *free = {body, 1};
    return 1;
}

void SimpleWaterSurface::Splash(Collider2D& other, int soundId, bool silent) {
    const Object& o = other.GetObject();
    const bool entering = soundId == SoundPlayer::intoWaterID;
    const bool heavy = o.Layer() == _quiboBodyLayer || (o.Layer() == _obstacleLayer && o.CompareTag("Slippy"));
    const Rigidbody2D* body = other.AttachedRigidbody();
    if (heavy && body) {
        const int inWater = CountInWater(body, entering ? +1 : -1);
        // Head in gives 1 and splashes, sensing area in gives 2 and stays quiet; on the way out 1
        // is quiet and 0 splashes.
        if (entering ? inWater != 1 : inWater != 0) return;  // another of its colliders is in
    }
    // Tested after the counting, so a body that was in the water from the start is still matched
    // when it leaves.
    if (silent) return;
    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    if (!sound) return;
    int& count = entering ? _enterSplashes : _exitSplashes;
    if (heavy) {
        // The louder the splash, the heavier the body.
        if (body) {
            sound->PlaySound(soundId, body->Mass());
            ++count;
        }
    } else if (IsBullet(o)) {
        sound->PlaySound(soundId, 0.1f);
        ++count;
    }
}

void SimpleWaterSurface::OnTriggerEnter2D(Collider2D& other) {
    // Bodies placed in the water make no splash, but are known to be in it.
    Splash(other, SoundPlayer::intoWaterID, Time().timeSinceLevelLoad <= kEnterGraceSeconds);
}

void SimpleWaterSurface::OnTriggerExit2D(Collider2D& other) { Splash(other, SoundPlayer::outOfWaterID, false); }

void SimpleWaterSurface::OnTriggerStay2D(Collider2D& other) {
    const Object& o = other.GetObject();
    const bool makesWaves = o.Layer() == _legLayer || o.Layer() == _quiboBodyLayer ||
                            (o.Layer() == _obstacleLayer && o.CompareTag("Slippy")) || IsBullet(o);
    if (!makesWaves) return;
    const Rigidbody2D* body = other.AttachedRigidbody();
    if (!body) return;
    const Vec3 at = o.GetTransform().Position();
    // A body at rest has no momentum and falls under kMinimumStrength, so something lying in the
    // pool does not keep the surface awake.
    CreateWaveAtPosition(Vec2{at.x, at.y}, body->Velocity() * body->Mass());
}

void SimpleWaterSurface::Reflect(TypeBuilder<SimpleWaterSurface>& t) {
    t.Field("startPoint", &SimpleWaterSurface::startPoint)
        .Field("endPoint", &SimpleWaterSurface::endPoint)
        .Field("sampleSpacing", &SimpleWaterSurface::sampleSpacing)
        .Field("waveDamping", &SimpleWaterSurface::waveDamping)
        .Field("waveSpeed", &SimpleWaterSurface::waveSpeed)
        .Field("maxWaveHeight", &SimpleWaterSurface::maxWaveHeight)
        .Field("waveEffectRadius", &SimpleWaterSurface::waveEffectRadius)
        .Field("waveFalloffPower", &SimpleWaterSurface::waveFalloffPower)
        .Field("iterations", &SimpleWaterSurface::iterations)
        .Field("sleepThreshold", &SimpleWaterSurface::sleepThreshold)
        .Field("lineRenderer", &SimpleWaterSurface::lineRenderer)
        .Property("IsSleeping", &SimpleWaterSurface::IsSleeping)
        .Property("PointCount", &SimpleWaterSurface::PointCount)
        .Property("SimulatedFrames", &SimpleWaterSurface::SimulatedFrames)
        .Checked([](const SimpleWaterSurface& w, const Scene&, LoadContext& ctx) {
            // Below 1, PropagateWaves would not run, and it is the one place that puts the surface
            // to sleep.
            if (w.iterations < 1 || w.iterations > 30) ctx.FailAt("iterations", std::to_string(w.iterations) + " is outside 1 to 30");
            if (w.sampleSpacing < 0) ctx.FailAt("sampleSpacing", "a spacing cannot be negative");
            // Zero spacing is let through and skips this division. A length of 10 at 0.00005 would
            // need about 200000 samples and is refused.
            if (w.sampleSpacing > 0 && (w.endPoint - w.startPoint).Length() / w.sampleSpacing > 100000.0f)
                ctx.FailAt("sampleSpacing", "too fine for the surface's length (over 100000 samples)");
        });
}

}  // namespace quibo
