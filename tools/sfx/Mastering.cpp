/*
 * Edits stereo buffers in place and measures how loud they are. The reverb, loop and fade steps
 * change samples directly, and the loop step also sets the length. NormalisingGain builds on
 * LoudestWindowDb and only returns a factor, which the caller applies.
 */
#include "tools/sfx/Mastering.h"

#include "tools/sfx/Dsp.h"

#include <algorithm>
#include <cmath>

namespace quibo::sfx {

// The dry signal keeps its full level. The buffer is not lengthened, so leave silence at its end
// for the tail to ring into.
void Mastering::ApplyReverb(StereoBuffer& buffer, double mix, double size, double damping) {
    if (mix <= 0.0) return;
    Reverb room(size, damping);
    for (std::size_t i = 0; i < buffer.Frames(); ++i) {
        double wl, wr;
        room.Process(buffer.l[i], buffer.r[i], wl, wr);
        buffer.l[i] += mix * wl;
        buffer.r[i] += mix * wr;
    }
}

void Mastering::MakeLoop(StereoBuffer& buffer, std::size_t loopFrames, std::size_t crossfadeFrames, bool equalPower) {
    // The blend can use no more tail than exists past loopFrames: with 1000 frames, a loop of 900
    // and a crossfade of 300, it shrinks to 100.
    crossfadeFrames = std::min(crossfadeFrames, buffer.Frames() > loopFrames ? buffer.Frames() - loopFrames : 0);
    crossfadeFrames = std::min(crossfadeFrames, loopFrames);
    for (std::size_t i = 0; i < crossfadeFrames; ++i) {
        // At i = 0 the head is all tail, which continues the loop's last frame exactly.
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(crossfadeFrames);
        // Equal-power gains have squares that sum to 1, about 0.707 each half-way; the linear ones
        // sum to 1 directly.
        const double in = equalPower ? std::sin(0.5 * kPi * x) : x;
        const double out = equalPower ? std::cos(0.5 * kPi * x) : 1.0 - x;
        buffer.l[i] = buffer.l[i] * in + buffer.l[loopFrames + i] * out;
        buffer.r[i] = buffer.r[i] * in + buffer.r[loopFrames + i] * out;
    }
    buffer.Resize(loopFrames);
}

void Mastering::FadeOut(StereoBuffer& buffer, double seconds) {
    const std::size_t n = std::min(buffer.Frames(), static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < n; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(n);
        // Counts back from the end, so the last frame gets gain 0. With n = 4 the gains from the
        // end are 0, 0.25, 0.5 and 0.75.
        const std::size_t at = buffer.Frames() - 1 - i;
        buffer.l[at] *= g;
        buffer.r[at] *= g;
    }
}

void Mastering::FadeIn(StereoBuffer& buffer, double seconds) {
    const std::size_t n = std::min(buffer.Frames(), static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < n; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(n);
        buffer.l[i] *= g;
        buffer.r[i] *= g;
    }
}

double Mastering::LoudestWindowDb(const StereoBuffer& buffer, double windowSeconds) {
    const std::size_t frames = buffer.Frames();
    if (frames == 0) return -120.0;
    // A sound shorter than the window is measured as a whole.
    const std::size_t window = std::clamp<std::size_t>(static_cast<std::size_t>(windowSeconds * kRate), 1, frames);
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += buffer.l[i] * buffer.l[i] + buffer.r[i] * buffer.r[i];
        // Dropping the frame that leaves the window keeps this to one pass, whatever the window
        // length.
        if (i >= window) sum -= buffer.l[i - window] * buffer.l[i - window] + buffer.r[i - window] * buffer.r[i - window];
        if (i + 1 >= window) best = std::max(best, sum);
    }
    // Repeated adding and subtracting can leave a tiny negative remainder, hence the floor before
    // the root. The 2 averages over both channels.
    return GainToDb(std::sqrt(std::max(best, 0.0) / (2.0 * static_cast<double>(window))));
}

double Mastering::NormalisingGain(const StereoBuffer& buffer, double targetDb, double peakDb, double windowSeconds) {
    const double loud = LoudestWindowDb(buffer, windowSeconds);
    const double peak = buffer.Peak();
    // Silence has no level to raise and would divide by zero below.
    if (peak <= 0.0) return 1.0;
    const double gain = DbToGain(targetDb - loud);
    // For a loudest window of -26 dB, a target of -20 asks for about 2.0; with a peak of 0.6 and a
    // limit of -1 dB, 0.891 / 0.6 = 1.49 wins.
    return std::min(gain, DbToGain(peakDb) / peak);
}

}  // namespace quibo::sfx
