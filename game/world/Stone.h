#pragma once
// A stone that blocks a passage until the hammer breaks it in one blow: it crumbles through
// its frames while the camera shakes, then is gone. Broken stones are remembered by id in the
// save record and removed at scene start. The object carries a sprite renderer and a collider
// on the layer "Stone" (how the hammer and the glue know it).
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class Stone : public Component {
public:
    /// Index into the saved stoneStates; unique per stone.
    int id = 0;
    /// The crumbling frames.
    Asset<SpriteGroupObject> stoneBreak;
    /// Seconds per crumbling frame.
    float frameTime = 0.05f;

    bool IsBreaking() const { return _breaking; }

    /// Breaks the stone (the hammer's blow); a stone already crumbling ignores it.
    void BreakStone();

    void Start() override;

    static void Reflect(TypeBuilder<Stone>& t);

private:
    Routine Crumble();

    bool _breaking = false;
};

}  // namespace quibo
