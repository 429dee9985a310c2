#pragma once
// The finishing steps every generated sound goes through, so that all of them sit at
// one loudness and none clips: reverb, seamless loop points, end fades, normalisation.
#include "tools/sfx/StereoBuffer.h"

#include <cstddef>

namespace quibo::sfx {

class Mastering {
public:
    /// Adds a room: `mix` of wet signal over the dry one.
    static void ApplyReverb(StereoBuffer& buffer, double mix, double size, double damping);
    /// `buffer` holds loopFrames + crossfade frames; the extra tail is blended over the
    /// head, leaving exactly loopFrames that wrap without a seam. Equal power keeps noise
    /// level through the blend; linear suits tones, whose two halves are correlated.
    static void MakeLoop(StereoBuffer& buffer, std::size_t loopFrames, std::size_t crossfadeFrames, bool equalPower);
    static void FadeOut(StereoBuffer& buffer, double seconds);
    static void FadeIn(StereoBuffer& buffer, double seconds);
    /// Short-term loudness: RMS (dBFS, both channels) of the loudest window.
    static double LoudestWindowDb(const StereoBuffer& buffer, double windowSeconds);
    /// Gain that brings the loudest window to `targetDb`, lowered as needed so the peak
    /// stays at or under `peakDb`.
    static double NormalisingGain(const StereoBuffer& buffer, double targetDb, double peakDb, double windowSeconds);
};

}  // namespace quibo::sfx
