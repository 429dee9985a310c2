#pragma once
// Scene and prefab files (JSON) to objects, and objects back to descriptions.
//
// A scene file:   {"objects": [ OBJECT, ... ]}
// OBJECT:         {"name", "tag", "layer", "active", "position": [x, y, z], "rotation": degrees,
//                  "scale": [x, y], "components": [ {"type": "Name", "enabled": bool, FIELD: value} ],
//                  "children": [ OBJECT ]}
// or an instance: {"prefab": "prefabs/Leg.json", "name", ..., "overrides":
//                  [{"path": "Foot", "type": "Foot", "fields": {...}, "active": false}],
//                  "components": [...], "children": [...]}   (added to the instance)
// References are '/'-paths of object names: from the scene root in a scene file, from the
// instance root in a prefab ("." is the root itself).
//
// Bad data throws LoadError with one line naming the file, the object path and the field.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Scene.h"

namespace quibo {

class SceneFile {
public:
    /// Parses a file into JSON; LoadError on a missing file or a syntax error.
    static nlohmann::json ReadJson(const std::string& path);
    /// Builds every object of the scene file without running any hook (safe off the main thread).
    static std::unique_ptr<Scene> Build(const nlohmann::json& data, const std::string& file, const std::string& sceneName);
    /// Awake and OnEnable for every root, in execution order (main thread).
    static void Activate(Scene& scene);
    /// Build + Activate from a file.
    static std::unique_ptr<Scene> Load(const std::string& path, const std::string& sceneName);

    /// Writes an object and its subtree as an OBJECT description.
    static nlohmann::json Serialize(const Object& object, SaveContext& ctx);
    /// Builds a description (with no prefab-relative scope) under `parent` and adopts it.
    static Object& BuildObject(Scene& scene, const nlohmann::json& desc, const std::string& file, Transform* parent);
};

/// Clones a prefab into `scene`. The clone is active unless the prefab root is inactive.
Object& Instantiate(Scene& scene, const Prefab& prefab, Transform* parent = nullptr);
Object& Instantiate(Scene& scene, const Prefab& prefab, Vec3 position, float rotation, Transform* parent = nullptr);
/// Clones a live object with its subtree: fields are copied, references inside the subtree
/// point into the clone, references outside keep their targets.
Object& Instantiate(Scene& scene, const Object& original, Transform* parent = nullptr);
Object& Instantiate(Scene& scene, const Object& original, Vec3 position, float rotation, Transform* parent = nullptr);

}  // namespace quibo
