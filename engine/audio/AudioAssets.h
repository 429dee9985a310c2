#pragma once
// Sound clips as assets (Asset<AudioClip> fields in scene data). A clip is named one of two ways:
//
//   "audio/intoWater.wav"   a file (.wav or .ogg) under the asset roots;
//   "intoWaterID"           a sound effect of the audio index, by its sound id name;
//   "music/title/intro"     the intro or loop ("music/title/loop") of a music track of the index.
//
// The index names (audio/index.json, written by the asset build) are what the game's data
// uses: they keep scenes independent of which file format the build chose for each sound.
namespace quibo {
/// Registers the AudioClip loader (called by RegisterAudioTypes).
void RegisterAudioClipLoader();
}  // namespace quibo
