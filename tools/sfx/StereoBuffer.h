#pragma once
// Working buffer of the sound tools: two channels of doubles at the mixer rate.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quibo::sfx {

struct StereoBuffer {
    std::vector<double> l, r;

    explicit StereoBuffer(std::size_t frames = 0) : l(frames, 0.0), r(frames, 0.0) {}
    std::size_t Frames() const { return l.size(); }
    void Resize(std::size_t frames) {
        l.resize(frames, 0.0);
        r.resize(frames, 0.0);
    }
    void Add(std::size_t frame, double left, double right) {
        if (frame >= l.size()) return;
        l[frame] += left;
        r[frame] += right;
    }
    double Peak() const {
        double p = 0.0;
        for (std::size_t i = 0; i < l.size(); ++i) p = std::max({p, std::fabs(l[i]), std::fabs(r[i])});
        return p;
    }
    void Scale(double g) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] *= g;
            r[i] *= g;
        }
    }
    /// Interleaved float for the WAV writer.
    std::vector<float> Interleaved() const {
        std::vector<float> out(l.size() * 2);
        for (std::size_t i = 0; i < l.size(); ++i) {
            out[i * 2] = static_cast<float>(l[i]);
            out[i * 2 + 1] = static_cast<float>(r[i]);
        }
        return out;
    }
};

}  // namespace quibo::sfx
