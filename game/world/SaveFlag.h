#pragma once
// A checkpoint flag. Touching it waves the flag and writes the live record to the save slot
// when anything changed since the last write; touching a flag other than the last one also
// makes it the creature's respawn point. Its object carries a trigger collider and a sprite
// renderer whose sprite and material are put back after every wave.
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class SpriteRenderer;

class SaveFlag : public Component {
public:
    static constexpr float kFrameWait = 0.07f;
    /// Touches this soon after a scene loads are ignored, so a creature placed on a flag
    /// does not save at once.
    static constexpr double kIgnoreAfterLoad = 0.1;

    int id = 0;
    Asset<SpriteGroupObject> flagAnimation;
    int loopTime = 2;
    Asset<Material> savingMaterial;

    /// Id of the flag whose position the live record holds; shared by every flag and kept
    /// across scene loads (each flag re-reads it from the record when it starts).
    static int LastID() { return _lastID; }
    static void SetLastID(int value) { _lastID = value; }
    bool IsWaving() const { return _waving; }

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<SaveFlag>& t);

private:
    Routine SaveFlagAnimation();
    void RestoreLook();

    static inline int _lastID = -1;
    Asset<Material> _originalMaterial;
    Asset<Sprite> _originalSprite;
    RoutineHandle _animation;
    bool _waving = false;
};

}  // namespace quibo
