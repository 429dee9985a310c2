#pragma once
// Records the level's one-time events in the save state. So far: the first start of a new
// game (the legs show their plain look, and the level has then been entered, which the
// title reads to offer continuing). The scripted entrance and the rock and tail drops it
// restores come with the level's scripted events.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class SpecialEventRecorder : public Component {
public:
    void Start() override;

    static void Reflect(TypeBuilder<SpecialEventRecorder>& t);
};

}  // namespace quibo
