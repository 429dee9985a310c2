#pragma once
// What reflection knows of a component type: its name, execution order, tunable fields,
// read-only properties and bound operations. Scene loading, editor-bound events, animation
// events, cloning and the state dump all go through this one description.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace quibo {

class Component;
class Scene;
struct LoadContext;
struct SaveContext;

struct FieldInfo {
    std::string name;
    std::function<nlohmann::json(const Component&, SaveContext&)> write;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
};

struct PropertyInfo {
    std::string name;
    std::function<nlohmann::json(const Component&, SaveContext&)> get;
};

struct OperationInfo {
    std::string name;
    int arity = 0;  // 0 or 1
    std::function<void(Component&, const nlohmann::json& argument, LoadContext&)> invoke;
};

struct ComponentType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    int executionOrder = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;
    std::vector<OperationInfo> operations;
    /// Checks of a whole component read from scene data, run once the file's objects and
    /// references all exist: values that cannot be meant together, a field against the scene.
    /// Each throws LoadError naming the field.
    std::vector<std::function<void(const Component&, const Scene&, LoadContext&)>> checks;
    /// Made only by the game's code (a slot the creature adds to itself): scene data may not name it.
    bool madeByCodeOnly = false;
    /// The contact hooks (ContactHook bits) the type overrides; all of them unless registered.
    uint8_t contactHooks = 63;
    /// The per-frame hooks (PhaseHook bits) the type overrides; all of them unless registered.
    uint8_t phaseHooks = 7;

    const FieldInfo* FindField(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const OperationInfo* FindOperation(std::string_view n) const {
        for (const auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

}  // namespace quibo
