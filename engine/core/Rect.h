/*
 * Defines the rectangle and its JSON form, a four-number array that FieldCodec writes and reads in
 * the same order.
 */
#pragma once
// An axis-aligned rectangle: x, y is the bottom-left corner, in world units.
#include "engine/core/FieldCodec.h"

namespace quibo {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 1;
    float height = 1;
    // Compares the floats exactly, with no tolerance.
    constexpr bool operator==(const Rect&) const = default;
};

template <>
struct FieldCodec<Rect> {
    static nlohmann::json Write(const Rect& r, SaveContext&) { return {r.x, r.y, r.width, r.height}; }
    static void Read(Rect& r, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() != 4) ctx.Fail("expected [x, y, width, height]");
        for (const auto& e : j)
            if (!e.is_number()) ctx.Fail("expected numbers in [x, y, width, height]");
        r = {ReadFloat(j[0], ctx), ReadFloat(j[1], ctx), ReadFloat(j[2], ctx), ReadFloat(j[3], ctx)};
        // Zero is accepted, so [0, 0, 0, 2] reads as an empty rectangle, while [0, 0, -1, 2] is
        // reported.
        if (r.width < 0 || r.height < 0) ctx.Fail("a rectangle's width and height must not be negative");
    }
};

}  // namespace quibo
