#pragma once
// The scene as JSON for tests and debugging:
// {"scene", "frame", "time", "objects": [{"path", "active", "position", "rotation",
//  "components": [{"type", "enabled", FIELD..., PROPERTY...}]}]}
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Scene.h"

namespace quibo {

class StateDump {
public:
    static nlohmann::json Capture(const Scene& scene);
    static nlohmann::json CaptureObject(const Object& object);
    /// Writes the dump; false (with an error line) if the file cannot be written.
    static bool Write(const Scene& scene, const std::string& path);
};

}  // namespace quibo
