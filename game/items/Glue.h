#pragma once
// The sticky foot. Whenever its leg is not dragged and the creature is not flying, the glue
// pins the leg's lower segment with a hinge joint to any stickable surface within reach of
// the foot, so the creature can hang from walls and ceilings. Slippery surfaces and spikes
// refuse it; "Stone"-layer surfaces count as movable and are let go once out of reach.
// The glue's object is not parented to the leg: it carries a body that holds its place and
// the hinge joint, and is moved to the foot whenever it sticks.
#include <array>

#include "engine/assets/Asset.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "game/creature/GlueLink.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/items/ItemBase.h"

namespace quibo {

class Collider2D;
class HingeJoint2D;
class LineRenderer;
class Quibo;
class Rigidbody2D;
class SpriteRenderer;

class Glue : public ItemBase, public GlueLink {
public:
    Glue() { itemType = ItemType::Glue; }

    /// Reach of the foot in world units, for every overlap test.
    float stickRadius = 0.2f;
    /// Layers of stickable surfaces.
    LayerMask stickLayerMask;
    /// The glue blob drawn at the foot.
    Ref<SpriteRenderer> spriteRenderer;
    /// Frames of the stick animation: 0 loose, the last fully stuck.
    Asset<SpriteGroupObject> spriteGroupObject;
    /// The blob's look when loose and idle.
    Asset<Sprite> originalSprite;
    /// Seconds per animation step.
    float animationFrameTime = 0.05f;
    /// Shown while dragging over a surface the foot could stick to.
    Ref<LineRenderer> glueHint;

    void Attach(Leg& leg) override;
    void Detach() override;
    void OnBeginDrag() override;
    void OnDrag() override;
    void OnEndDrag() override;
    /// A stuck foot lets go and may not stick again for `cd` seconds of undragged physics time.
    void UnStick(float cd) override;

    bool IsSticking() const { return _isSticking; }
    int CurrentFrame() const { return _currentFrame; }

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<Glue>& t);

private:
    void TryStick();
    void Stick(Collider2D& surface);
    void Unstick();
    /// The first usable surface in reach: on stickLayerMask, solid, not "Slippy"; null if none.
    Collider2D* SurfaceInReach(bool& anyInReach);
    bool SpikeInReach();
    Vec2 FootPosition() const;
    void MoveToFoot();
    void ShowHint(bool visible);
    Routine StickAnimation(int end);
    void ShowFrame(int frame);

    Ref<Rigidbody2D> _rigidBody;
    Ref<HingeJoint2D> _joint;
    Ref<quibo::Quibo> _quibo;
    bool _shouldTrySticking = false;
    bool _isSticking = false;
    int _currentFrame = 0;
    float _unstickTime = 0;
    bool _isStikingColliderStatic = false;
    std::array<Collider2D*, 8> _hits{};
};

}  // namespace quibo
