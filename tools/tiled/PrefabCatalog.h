#pragma once
// The prefabs a map may place, each built once into a scratch scene (no hook runs) so that the
// converter and the editor's type list see exactly the components and fields the game builds:
// nothing about a prefab is written down twice.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace quibo::tiled {

/// A field of a component: where it lives below the prefab root and its reflection entry.
struct FieldAt {
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
};

class PrefabCatalog {
public:
    /// "World/Door" -> "prefabs/World/Door.json"; "" when the name cannot be a prefab's.
    static std::string AssetFor(const std::string& type);
    /// Every prefab's type name under the game's assets/prefabs/, sorted.
    static std::vector<std::string> AllTypes();

    /// The object a type places, built on first use: the prefab's root, or else, for the name
    /// of a component type that scene data may name, a plain object with that one component
    /// (`isComponent` set). nullptr with `error` set when the type is neither.
    Object* Root(const std::string& type, std::string& error, bool* isComponent = nullptr);
    /// The component types scene data may name that no prefab's name hides, sorted.
    static std::vector<std::string> ComponentTypes();

private:
    struct Built {
        std::unique_ptr<Scene> scene;
        Object* root = nullptr;
        std::string error;
        bool isComponent = false;
    };
    std::map<std::string, Built> _built;
};

/// Accepts every reference without resolving it, and remembers that one was asked for: a field
/// whose reader asks is a reference.
class AnyReference : public ReferenceResolver {
public:
    bool asked = false;
    void ResolveObject(const nlohmann::json&, std::function<void(Object&)>, const LoadContext&) override { asked = true; }
};

/// Reads `value` into the field as scene loading would; returns "" or the reader's complaint.
std::string TryRead(const FieldAt& at, const nlohmann::json& value, bool* isReference = nullptr);

/// Floats as the shortest text that reads back as the same float (0.1 rather than 0.10000000149).
nlohmann::json TidyNumbers(const nlohmann::json& value);

}  // namespace quibo::tiled
