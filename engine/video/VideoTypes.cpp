/*
 * Registers the clip loader first, then the player component whose clip field refers to such
 * clips.
 */
#include "engine/video/VideoTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"

namespace quibo {

void RegisterVideoTypes() {
    RegisterVideoClipLoader();
    TypeRegistry::Register<VideoPlayer>("VideoPlayer");
}

}  // namespace quibo
