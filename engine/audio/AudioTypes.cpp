/*
 * Registers the clip loader, then the audio source component under the type name "AudioSource".
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

void RegisterAudioTypes() {
    RegisterAudioClipLoader();
    TypeRegistry::Register<AudioSource>("AudioSource");
}

}  // namespace quibo
