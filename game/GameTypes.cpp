#include "game/GameTypes.h"

#include "engine/assets/EngineAssets.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/PlayerInput.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineTypes();

    // creature
    TypeRegistry::Register<PlayerInput>("PlayerInput");

    // presentation
    TypeRegistry::Register<SoundPlayer>("SoundPlayer");
    TypeRegistry::Register<LoopMusicPlayer>("LoopMusicPlayer");
}

}  // namespace quibo
