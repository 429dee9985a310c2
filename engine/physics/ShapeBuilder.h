#pragma once
// The interface a collider uses to hand its Box2D shapes to the world, and the cheap hash by
// which the world notices that a collider's shape fields were edited.
#include <cstdint>
#include <cstring>

#include "engine/core/Transform.h"

class b2Shape;

namespace quibo {

class ShapeBuilder {
public:
    virtual ~ShapeBuilder() = default;
    /// Adds one shape in the body's frame; the world turns it into a fixture.
    virtual void Add(const b2Shape& shape, float densityScale = 1.0f) = 0;
};

/// FNV-1a over the bits of each value.
struct ShapeHash {
    uint64_t value = 1469598103934665603ull;
    void Mix(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        value = (value ^ bits) * 1099511628211ull;
    }
    void Mix(int i) { value = (value ^ static_cast<uint32_t>(i)) * 1099511628211ull; }
};

}  // namespace quibo
