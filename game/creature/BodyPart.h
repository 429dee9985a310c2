#pragma once
// The head, chest or tail: a slot on a plain object that records an item and shows nothing.
#include "game/creature/BodyBase.h"

namespace quibo {

class BodyPart : public BodyBase {
public:
    /// Submits bodyStates[bodyType] = false, then destroys the object.
    void RemoveBody() override;

    /// The creature adds its head, chest and tail slots itself (Quibo's start-up).
    static void Reflect(TypeBuilder<BodyPart>& t) { t.Inherit<BodyBase>().MadeByCodeOnly(); }
};

}  // namespace quibo
