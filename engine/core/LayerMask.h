#pragma once
// A set of physics layers, one bit per layer index (0..31).
#include <cstdint>

namespace quibo {

struct LayerMask {
    uint32_t value = 0;
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static constexpr LayerMask Of(int layer) { return {layer >= 0 && layer < 32 ? (1u << layer) : 0u}; }
    static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
    constexpr LayerMask operator|(LayerMask o) const { return {value | o.value}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace quibo
