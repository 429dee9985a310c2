#pragma once
// A shell on the foot: it shows the creature's whole stack (0 to 3 shells), and once the stack
// is complete it can be laid at the offering place, which leads to the good ending.
#include "engine/assets/Asset.h"
#include "engine/core/Layers.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/items/ItemBase.h"

namespace quibo {

class Shell : public ItemBase {
public:
    Shell() { itemType = ItemType::Shell; }

    /// Frame k shows a stack of k shells.
    Asset<SpriteGroupObject> shellSpriteGroup;
    /// Reach of the offering check around the shell, in world units.
    float checkRadius = 0.2f;
    /// Must take the offering place's layer.
    LayerMask checkLayerMask;

    void Attach(Leg& leg) override;
    void FixedUpdate() override;
    /// Shows the frame of the creature's current shell count.
    virtual void RefreshShell();

    static void Reflect(TypeBuilder<Shell>& t);
};

}  // namespace quibo
