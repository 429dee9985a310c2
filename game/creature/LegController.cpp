/*
 * Turns a press on a foot or antenna into a pull on that limb. Update only records where the
 * finger went down, in world space; FixedUpdate then picks the nearest tagged control point, binds
 * its leg or antenna and hands it a drag vector in each step while the button is held. Release
 * starts the line's fade before it clears the binding. The line is set from several places: Drag
 * moves the finger end and the width, LateUpdate the limb end, and the fade routine the clip value
 * and the limb end.
 */
#include "game/creature/LegController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "game/creature/Antenna.h"
#include "game/vocabulary/GameNames.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"

namespace quibo {

// The id is looked up on the first call and kept in a function-local static, so a fade that sets
// the parameter every frame does not look up the name again.
int LegController::Clip() {
    static const int id = Material::PropertyToID("_Clip");
    return id;
}

void LegController::Start() {
    _playerInput = Ref<PlayerInput>(PlayerInput::GetPlayerInput());
    // Two keys, reserved now, so rebuilding the width every frame never allocates.
    if (LineRenderer* line = lineRenderer.Get()) {
        line->widthCurve.Reserve(2);
        // Drag writes point 0 and LateUpdate point 1, so both must exist before the first press.
        if (line->PositionCount() < 2) line->SetPositionCount(2);
    }
}

void LegController::Update() {
    // Latched alongside PlayerInput's press latch, which is also read in the next step. The
    // point is where the finger went down, not where this frame left it: a quick drag off a
    // small antenna often brings its first moves in the press's own frame.
    PlayerInput* input = _playerInput.Get();
    // A press while control is off leaves no point behind, just as PlayerInput latches no button
    // then. Without a camera the flag stays false, and Press tries again with the pointer's
    // current position.
    if (input && input->isActive && Pointer::GetButtonDown(Pointer::Primary))
        _hasPressPosition = PointerWorldPoint(Pointer::PressPosition(Pointer::Primary), _pressWorldPoint);
}

bool LegController::PointerWorldPoint(Vec2 screen, Vec2& point) const {
    Camera* camera = Camera::Main();
    if (!camera) return false;
    // An orthographic camera looks along z: every point of the ray has the same x and y, so
    // the screen-to-world point is where the ray meets z = 0.
    const Ray ray = camera->ScreenPointToRay(screen);
    Vec3 dir = ray.direction;
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A ray of no length, or one parallel to the plane z = 0, has no single meeting point with it,
    // and the division below would fail; the camera's own conversion is used instead.
    if (len <= 0.00001f || ray.direction.z == 0) {
        point = camera->ScreenToWorldPoint(Vec3{screen.x, screen.y, 0}).XY();
        return true;
    }
    // For a unit direction this is the distance to the plane: from origin (2, 3, -8) along (0.6,
    // 0, 0.8) it is 10, which gives the point (8, 3).
    const float along = std::fabs(ray.origin.z / ray.direction.z);
    point = Vec2{ray.origin.x + dir.x / len * along, ray.origin.y + dir.y / len * along};
    return true;
}

void LegController::SetClip(float value) {
    if (LineRenderer* line = lineRenderer.Get()) line->GetMaterial().SetFloat(Clip(), value);
}

void LegController::SetLineWidth(float width) {
    LineRenderer* line = lineRenderer.Get();
    if (!line) return;
    line->startWidth = width;
    line->endWidth = width;
    // A line with width keys draws by them; keep them in step with the two widths.
    const Keyframe keys[2] = {{0, width, 0, 0}, {1, width, 0, 0}};
    line->widthCurve.SetKeys(keys);
}

void LegController::FixedUpdate() {
    PlayerInput* input = _playerInput.Get();
    if (!input) {
        // GetPlayerInput gives null while there is no active scene, so a failed search in Start is
        // repeated here in each step until it succeeds.
        _playerInput = Ref<PlayerInput>(PlayerInput::GetPlayerInput());
        input = _playerInput.Get();
        if (!input) return;
    }
    if (input->MouseLeftButtonDown()) {
        Press();
    } else if (input->MouseLeftButtonUp() || !input->isActive ||
               (_bindingAntenna && _bindingAntenna->Energy() < 0)) {
        // An antenna whose energy falls below zero is let go even with the finger still down. The
        // binding is empty afterwards, so the held button alone does not lead back to Drag.
        Release();
    }
    if (input->MouseLeftButton() && (_bindingLeg || _bindingAntenna)) Drag();
}

void LegController::Press() {
    Vec2 p = _pressWorldPoint;
    const bool known = _hasPressPosition || PointerWorldPoint(Pointer::Position(), p);
    _hasPressPosition = false;
    if (!known) {
        if (!_noCameraLogged) Log::Warning("Drag control: no main camera to place the pointer");
        _noCameraLogged = true;
        return;
    }
    // The fixed buffer takes at most eight colliders. Only the first n entries belong to this
    // query; later ones may be left from an earlier press.
    const int n = Physics2D::OverlapPoint(GetScene(), p, _colliders.data(), static_cast<int>(_colliders.size()),
                                          controlPointLayer);
    Collider2D* picked = nullptr;
    float best = 0;
    for (int i = 0; i < n; ++i) {
        Collider2D* c = _colliders[static_cast<std::size_t>(i)];
        const Object& o = c->GetObject();
        if (!o.CompareTag(names::kLegTag) && !o.CompareTag(names::kAntennaTag)) continue;
        // Squared distances are enough to find the nearest: offsets (1, 2) and (2, 2) give 5 and
        // 8, in the same order as their lengths.
        const Vec2 d = c->GetTransform().Position().XY() - p;
        const float dist = d.x * d.x + d.y * d.y;
        // Strictly nearer only: of two equally near, the one listed first wins.
        if (!picked || dist < best) {
            picked = c;
            best = dist;
        }
    }
    if (!picked) return;

    // A fade still running from the last release would go on raising the clip value and hide the
    // new line, so it is stopped before the clip is set to 0.
    StopAllRoutines();
    SetClip(0);
    if (picked->GetObject().CompareTag(names::kLegTag)) {
        // The search for the leg starts at the body the foot collider belongs to and goes up
        // through the parents; if that finds none, it starts again from the collider's own object.
        Rigidbody2D* body = picked->AttachedRigidbody();
        const Object& holder = body ? body->GetObject() : picked->GetObject();
        Leg* leg = holder.GetComponentInParent<Leg>();
        if (!leg) leg = picked->GetObject().GetComponentInParent<Leg>();
        _bindingLeg = Ref<Leg>(leg);
        if (leg && leg->Quibo()) {
            GetTransform().SetPosition(picked->GetTransform().Position());
            leg->OnBeginDrag(p);
        }
        _bindingAntenna.Reset();
    } else {
        Antenna* antenna = picked->GetObject().GetComponent<Antenna>();
        _bindingAntenna = Ref<Antenna>(antenna);
        if (antenna) antenna->OnBeginDrag();
        _bindingLeg.Reset();
    }
}

// Does nothing without a bound limb, so FixedUpdate can call it in every step while control is
// off. The fade gets its own reference to the limb's object, because the binding is cleared right
// after.
void LegController::Release() {
    if (Antenna* antenna = _bindingAntenna.Get()) {
        StartRoutine(LineFadeout(Ref<Object>(&antenna->GetObject())));
        antenna->OnEndDrag();
        _bindingAntenna.Reset();
    } else if (Leg* leg = _bindingLeg.Get()) {
        StartRoutine(LineFadeout(leg->legPoint));
        leg->OnEndDrag();
        _bindingLeg.Reset();
    }
}

void LegController::Drag() {
    Vec2 p;
    if (!PointerWorldPoint(Pointer::Position(), p)) return;
    Leg* leg = _bindingLeg.Get();
    Antenna* antenna = _bindingAntenna.Get();
    Vec2 limb;
    if (leg) {
        Object* point = leg->legPoint.Get();
        limb = (point ? point->GetTransform() : leg->GetTransform()).Position().XY();
    } else if (antenna) {
        limb = antenna->GetTransform().Position().XY();
    } else {
        return;
    }
    const Vec2 d = p - limb;
    if (LineRenderer* line = lineRenderer.Get()) line->SetPosition(0, Vec3{p.x, p.y, 0});
    SetLineWidth(lengthWidthCurve.Evaluate(d.Length()));

    if (leg) {
        // With the default values a foot 0.1 units from the finger is pulled with 3, and from
        // about 0.17 units on the cap of 5 holds. Scaling the whole vector keeps its direction.
        Vec2 f = d * legFollowSpeed;
        if (f.x * f.x + f.y * f.y > legMaxSpeed * legMaxSpeed) f = f * (legMaxSpeed / f.Length());
        // With nothing underfoot and no glued foot, a leg cannot pull the creature up.
        const quibo::Quibo* owner = leg->Quibo();
        // The upward part is cut after the cap and the sideways part is not scaled up again: an
        // offset of (0.3, 0.4) becomes (9, 12), then (3, 4), and without ground (3, 0).
        if ((!owner || owner->ContactCount() <= 0) && f.y > 0) f.y = 0;
        leg->OnDrag(f);
    } else {
        // Each axis is limited by itself, so the direction can change: with the defaults an offset
        // of (4, 1) gives (20, 10), not (40, 10).
        const Vec2 f{std::clamp(d.x * antennaFollowSpeed, -antennaMaxHorizontal, antennaMaxHorizontal),
                     std::clamp(d.y * antennaFollowSpeed, -antennaMaxVertical, antennaMaxVertical)};
        antenna->OnDrag(f);
    }
}

// Frames and physics steps do not run one to one, so the limb end is placed again in every frame
// while the button is held; otherwise the line could trail behind the drawn limb.
void LegController::LateUpdate() {
    PlayerInput* input = _playerInput.Get();
    LineRenderer* line = lineRenderer.Get();
    if (!input || !line || !input->MouseLeftButton()) return;
    if (Leg* leg = _bindingLeg.Get()) {
        if (Object* point = leg->legPoint.Get()) line->SetPosition(1, point->GetTransform().Position());
    } else if (Antenna* antenna = _bindingAntenna.Get()) {
        line->SetPosition(1, antenna->GetTransform().Position());
    }
}

// Raises the clip value from 0 to 1 over fadeTime, 0.5 after half of it, while the line's end
// keeps following the limb. A fadeTime of zero or less, or a limb that is gone, hides the line at
// once.
Routine LegController::LineFadeout(Ref<Object> point) {
    const double t0 = Time().time;
    while (true) {
        const float u = fadeTime > 0 ? static_cast<float>((Time().time - t0) / fadeTime) : 1.0f;
        if (!(u < 1)) break;
        SetClip(u);
        Object* p = point.Get();
        if (!p) break;
        if (LineRenderer* line = lineRenderer.Get()) line->SetPosition(1, p->GetTransform().Position());
        co_await NextFrame();
    }
    SetClip(1);
}

void LegController::InstallDebugDraw() {
    DebugOverlay::SetSource("bound control point", [](Scene& scene, DebugCanvas& canvas) {
        std::vector<LegController*> controls;
        scene.FindObjectsOfType(controls);
        for (const LegController* c : controls) {
            // The same point the drag pulls toward the finger.
            const Object* bound = nullptr;
            if (const Leg* leg = c->BindingLeg()) bound = leg->legPoint.Get() ? leg->legPoint.Get() : &leg->GetObject();
            else if (const Antenna* antenna = c->BindingAntenna()) bound = &antenna->GetObject();
            if (!bound) continue;
            const Vec2 p = bound->GetTransform().Position().XY();
            canvas.Circle(p, 9 * canvas.Pixel(), Color::Clear(), kBoundPointColor);
            canvas.Dot(p, 5, kBoundPointColor);
        }
    });
}

void LegController::Reflect(TypeBuilder<LegController>& t) {
    t.Field("controlPointLayer", &LegController::controlPointLayer)
        .Field("legFollowSpeed", &LegController::legFollowSpeed)
        .Field("legMaxSpeed", &LegController::legMaxSpeed)
        .Field("antennaFollowSpeed", &LegController::antennaFollowSpeed)
        .Field("antennaMaxVertical", &LegController::antennaMaxVertical)
        .Field("antennaMaxHorizontal", &LegController::antennaMaxHorizontal)
        .Field("lineRenderer", &LegController::lineRenderer)
        .Field("lengthWidthCurve", &LegController::lengthWidthCurve)
        .Field("fadeTime", &LegController::fadeTime)
        .Field("bagHUD", &LegController::bagHUD);
}

}  // namespace quibo
