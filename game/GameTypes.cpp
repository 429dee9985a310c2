#include "game/GameTypes.h"

#include "engine/assets/EngineAssets.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/persistence/SaveManager.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineTypes();

    // persistence
    TypeRegistry::Register<SaveManager>("SaveManager");

    // presentation
    TypeRegistry::Register<CameraFollow>("CameraFollow");
    TypeRegistry::Register<SoundPlayer>("SoundPlayer");
    TypeRegistry::Register<LoopMusicPlayer>("LoopMusicPlayer");

    // creature
    SpriteGroupObject::RegisterLoader();
    TypeRegistry::Register<PlayerInput>("PlayerInput");
}

}  // namespace quibo
