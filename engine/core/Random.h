#pragma once
// Deterministic random numbers (PCG32). Each scene holds one, seeded from its data or the
// command line, so a recorded session replays the same shakes, sparks and scatter.
#include <cstdint>

#include "engine/core/Vec2.h"

namespace quibo {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed) {
        _state = 0;
        _inc = (seed << 1u) | 1u;
        Next();
        _state += seed;
        Next();
    }
    uint32_t Next() {
        uint64_t old = _state;
        _state = old * 6364136223846793005ULL + _inc;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
    }
    /// Uniform in [0, 1).
    float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    /// Uniform in [min, max).
    float Range(float min, float max) { return min + (max - min) * Value(); }
    /// Uniform in [min, max) for integers (max exclusive); min when max <= min.
    int Range(int min, int max) { return max > min ? min + static_cast<int>(Next() % static_cast<uint32_t>(max - min)) : min; }
    /// A uniform point inside the unit circle.
    Vec2 InsideUnitCircle() {
        for (;;) {
            Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
            if (p.SqrLength() <= 1.0f) return p;
        }
    }

private:
    uint64_t _state = 0;
    uint64_t _inc = 1;
};

}  // namespace quibo
