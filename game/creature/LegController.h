#pragma once
// How the player moves the creature: a press over a foot or an antenna binds it, and while the
// finger is held the bound limb is pulled toward it every physics step, harder the further
// away it is, up to a limit. A line from the finger to the limb shows the pull and fades out
// quickly after the release. One in the game scene; every decision is taken in the physics
// step from PlayerInput's latches.
#include <array>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Color.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

class Antenna;
class Collider2D;
class Leg;
class LineRenderer;
class Object;
class PlayerInput;

class LegController : public Component {
public:
    /// Id of the line material's "_Clip" parameter (0 shows the whole line, 1 hides it).
    static int Clip();

    /// Layers of the leg and antenna control-point colliders.
    LayerMask controlPointLayer;
    /// Drag strength per world unit of distance, and the cap on the drag vector's length, legs.
    float legFollowSpeed = 30;
    float legMaxSpeed = 5;
    /// Drag strength per world unit, antennae; the drag vector is capped per axis.
    float antennaFollowSpeed = 10;
    float antennaMaxVertical = 20;
    float antennaMaxHorizontal = 20;
    /// The drag line: point 0 at the finger, point 1 at the bound limb (world space).
    Ref<LineRenderer> lineRenderer;
    /// Line width by finger-to-limb distance in world units.
    AnimationCurve lengthWidthCurve;
    /// Seconds of game time for the line to fade out after a release.
    float fadeTime = 0.1f;
    /// Kept for the scene's wiring; the drag itself does not use it.
    Ref<Object> bagHUD;

    /// The bound control point's ring on the physics debug overlay.
    static constexpr Color kBoundPointColor{0.2f, 1.0f, 0.6f, 1};
    /// Adds the bound control point to the overlay (once; it runs only while the overlay is on).
    static void InstallDebugDraw();

    /// The bound limb, or null. At most one of the two is set.
    Leg* BindingLeg() const { return _bindingLeg.Get(); }
    Antenna* BindingAntenna() const { return _bindingAntenna.Get(); }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<LegController>& t);

private:
    /// Where the camera's ray through the screen point meets the plane z = 0; false without a camera.
    bool PointerWorldPoint(Vec2 screen, Vec2& point) const;
    void Press();
    void Release();
    void Drag();
    void SetLineWidth(float width);
    void SetClip(float value);
    Routine LineFadeout(Ref<Object> point);

    Ref<Leg> _bindingLeg;
    Ref<Antenna> _bindingAntenna;
    Ref<PlayerInput> _playerInput;
    std::array<Collider2D*, 8> _colliders{};
    bool _noCameraLogged = false;
    // What was under the finger when it went down: the press is acted on in a later physics
    // step, by when a quick drag (or the camera) may already have left the control point.
    Vec2 _pressWorldPoint;
    bool _hasPressPosition = false;
};

}  // namespace quibo
