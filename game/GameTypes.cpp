#include "game/GameTypes.h"

#include "engine/assets/EngineAssets.h"

namespace quibo {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineTypes();
}

}  // namespace quibo
