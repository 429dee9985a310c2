#pragma once
// The offering place at the end of the level, where the thinking figure waits. The first item
// laid here (the apple or the complete shell) decides the ending: it is shown changing, then
// either the chest opens and coins fly (three shells) or the camera closes in, tilting, to a
// rising hum until the offering explodes and blows the creature apart (the apple). Either way
// the game goes on to the ending scene. From the offering on the player has no control, the
// HUD is hidden and no flag saves, so the slot keeps the state from before the offering.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class CameraFollow;
class Object;
class ParticleSystem;
class Quibo;
class Sprite;
class SpriteRenderer;

class ThinkVolume : public Component {
public:
    /// The thought bubble; hidden once an offering is accepted.
    Ref<SpriteRenderer> thinkSpriteRenderer;
    /// Shows the offered item, its change frames and the explosion; the camera looks at it.
    Ref<SpriteRenderer> appleSprite;
    /// The treasure chest of the good ending.
    Ref<SpriteRenderer> treasureSprite;
    /// Eight change frames per shell count: frames 8 × count … 8 × count + 7.
    Asset<SpriteGroupObject> appleChange;
    Asset<SpriteGroupObject> explode;
    Asset<SpriteGroupObject> treasureOpen;
    Ref<ParticleSystem> coins;
    /// The HUD objects, hidden for the ending (a scene may keep its panels apart).
    std::vector<Ref<Object>> hud;

    bool Accepted() const { return _accepted; }
    /// Takes the offering: `sprite` is the offered item's picture, `shellCount` 3 for the
    /// complete shell (good ending) or 0 for the apple (bad ending). Callers check Accepted first.
    void PutApple(Asset<Sprite> sprite, int shellCount);

    static void Reflect(TypeBuilder<ThinkVolume>& t);

private:
    Routine RotateApple(int shellCount);
    void Explode(Quibo* quibo, CameraFollow* cameraFollow);

    bool _accepted = false;
};

}  // namespace quibo
