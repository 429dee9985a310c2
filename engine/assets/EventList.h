#pragma once
// Editor-bound events: an ordered list of (target object, component type, operation, argument)
// set in scene data and invoked by game code, e.g. a target's "on broken" event opening a door.
//   "onBroken": [{"target": "Gate/Door", "type": "ForestDoor", "op": "Open"}]
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"

namespace quibo {

class Object;

struct BoundCall {
    Ref<Object> target;
    const ComponentType* type = nullptr;
    const OperationInfo* operation = nullptr;
    nlohmann::json argument;
};

class EventList {
public:
    std::vector<BoundCall> calls;

    /// Calls each bound operation in order; a destroyed target or a missing component is skipped.
    void Invoke() const;
    /// Takes this thread's room for the copies Invoke runs from (it would otherwise be taken at
    /// the first call, a button's first click in play).
    static void Prepare();
    bool Empty() const { return calls.empty(); }
};

/// Calls operation `name` on the first component of `object` whose type offers it (animation
/// events). Returns false, with a warning line, when no component offers it.
bool InvokeOperation(Object& object, std::string_view name, const nlohmann::json& argument = nullptr);

template <>
struct FieldCodec<EventList> {
    static nlohmann::json Write(const EventList& e, SaveContext& ctx);
    static void Read(EventList& e, const nlohmann::json& j, LoadContext& ctx);
};

}  // namespace quibo
