#include "game/GameTypes.h"

#include "engine/assets/EngineAssets.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/PlayerInput.h"

namespace quibo {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineTypes();

    // creature
    TypeRegistry::Register<PlayerInput>("PlayerInput");
}

}  // namespace quibo
