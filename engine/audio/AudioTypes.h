#pragma once
namespace quibo {
/// The audio clip loader and the audio source component (called by RegisterEngineTypes).
void RegisterAudioTypes();
}  // namespace quibo
