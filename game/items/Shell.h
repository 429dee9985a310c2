#pragma once
// A shell on the foot.
#include "game/items/ItemBase.h"

namespace quibo {

class Shell : public ItemBase {
public:
    Shell() { itemType = ItemType::Shell; }
    void Attach(Leg& leg) override;
    /// Shows the creature's current shell count; the stacked picture comes with the shell's own behaviour.
    virtual void RefreshShell() {}
    static void Reflect(TypeBuilder<Shell>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
