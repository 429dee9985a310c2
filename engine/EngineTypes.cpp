/*
 * Runs the registration functions of seven engine modules on the first call and returns at once on
 * later ones.
 */
#include "engine/EngineTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "engine/video/VideoTypes.h"

namespace quibo {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations run, so a nested call would return instead of starting them
    // again.
    done = true;
    RegisterPhysicsTypes();
    RegisterAssetTypes();
    RegisterAnimTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterVideoTypes();
}

}  // namespace quibo
