#pragma once
// The top of a body of water, drawn as a line that ripples. The line is a straight segment
// between two world points, sampled at even spacing; each sample is a damped spring along the
// segment's normal, and neighbours are smoothed toward each other so a push spreads as a wave.
// Bodies in the water push the samples with their momentum and splash on entering and
// leaving. The surface only draws and sounds: it exerts no force.
//
// A settled surface sleeps: no simulation and no redraw until a push within reach wakes it,
// so still water costs nothing per frame.
//
// The object carries a line renderer (the surface line) and a trigger area covering the water.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/world/WaterPoint.h"

namespace quibo {

class LineRenderer;
class Rigidbody2D;

class SimpleWaterSurface : public Component {
public:
    /// Entering splashes are ignored this long after the scene loads (bodies placed in water).
    static constexpr double kEnterGraceSeconds = 0.1;
    /// Wave sounds stay quiet this long after the scene loads.
    static constexpr double kWaveSoundQuietSeconds = 3.0;
    /// A push with less momentum than this does nothing.
    static constexpr float kMinimumStrength = 0.01f;

    /// Ends of the surface, world coordinates, left then right.
    Vec2 startPoint{-5, 0};
    Vec2 endPoint{5, 0};
    /// Distance between samples, units.
    float sampleSpacing = 0.1f;
    /// Applied to every sample's velocity once per frame.
    float waveDamping = 0.98f;
    /// Spring stiffness pulling a sample back to rest, 1/s².
    float waveSpeed = 150;
    /// Largest displacement of a sample, units.
    float maxWaveHeight = 0.3f;
    /// Reach of a disturbance, units.
    float waveEffectRadius = 0.81f;
    /// Exponent of a disturbance's falloff with distance.
    float waveFalloffPower = 2;
    /// Smoothing passes per frame (1 to 30).
    int iterations = 1;
    /// Displacement below which a sample counts as still, units.
    float sleepThreshold = 0.001f;
    Ref<LineRenderer> lineRenderer;

    /// Pushes the samples near `position` (world) with `strength` (a momentum).
    void CreateWaveAtPosition(Vec2 position, Vec2 strength);

    const std::vector<WaterPoint>& WaterPoints() const { return _waterPoints; }
    int PointCount() const { return _pointCount; }
    float TotalLength() const { return _totalLength; }
    bool IsSleeping() const { return _isSleeping; }
    /// Frames in which the surface simulated and redrew (a sleeping one adds none).
    int SimulatedFrames() const { return _simulatedFrames; }
    /// Splashes played so far for bodies going in and coming out.
    int EnterSplashes() const { return _enterSplashes; }
    int ExitSplashes() const { return _exitSplashes; }
    /// Rest position of sample `index`, world.
    Vec2 RestPosition(int index) const;
    Vec2 Normal() const { return GetPerpendicularDirection(); }

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerStay2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<SimpleWaterSurface>& t);

private:
    void InitializeWater();
    void UpdateWaterPhysics();
    void UpdatePointPhysics(int index);
    void PropagateWaves();
    void UpdateLineRenderer();
    Vec2 GetPerpendicularDirection() const;
    void Splash(Collider2D& other, int soundId, bool silent);
    /// Counts `body`'s heavy colliders in the water up (+1) or down (-1); returns how many are
    /// in now. A body that carries two (the creature's solid head and its wider sensing area)
    /// enters once, when the first goes in, and leaves once, when the last comes out.
    int CountInWater(const Rigidbody2D* body, int change);

    std::vector<WaterPoint> _waterPoints;
    // Scratch for a smoothing pass, kept between frames so an awake surface allocates nothing.
    std::vector<float> _smoothed;
    float _totalLength = 0;
    int _pointCount = 0;
    bool _isSleeping = true;
    int _simulatedFrames = 0;
    int _enterSplashes = 0;
    int _exitSplashes = 0;
    struct BodyInWater {
        const Rigidbody2D* body = nullptr;
        int colliders = 0;
    };
    // A pool holds a few bodies at a time; a fixed table keeps the contact callbacks free of
    // allocation. Should it ever fill, further bodies simply splash per collider.
    std::array<BodyInWater, 16> _inWater{};
    int _quiboBodyLayer = -1;
    int _legLayer = -1;
    int _obstacleLayer = -1;
};

}  // namespace quibo
