#pragma once
// AnimationCurve as a tunable field: the curve's own JSON form.
#include "engine/anim/AnimationCurve.h"
#include "engine/core/FieldCodec.h"

namespace quibo {

template <>
struct FieldCodec<AnimationCurve> {
    static nlohmann::json Write(const AnimationCurve& c, SaveContext&) { return c.ToJson(); }
    static void Read(AnimationCurve& c, const nlohmann::json& j, LoadContext& ctx) {
        std::string error;
        if (!c.FromJson(j, &error)) ctx.Fail("bad curve: " + error);
    }
};

}  // namespace quibo
