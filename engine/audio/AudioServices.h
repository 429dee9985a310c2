#pragma once
namespace quibo {
/// Plugs the audio output into the app shell: a window plays through the sound device (or,
/// without one, runs silently on the frame clock); a headless run mixes on the frame clock
/// and, with --audio-out, records everything it would have played.
void InstallAudioServices();
}  // namespace quibo
