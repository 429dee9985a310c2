/*
 * Parses the settings once, on the first call, and hands out references into static storage, so
 * they stay valid between calls.
 */
#include "engine/core/ProjectSettings.h"

#include <fstream>
#include <string>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

const nlohmann::json& ProjectSection(std::string_view name) {
    static const nlohmann::json project = [] {
        std::ifstream in(AssetPaths::Resolve("project.json"));
        try {
            nlohmann::json j = nlohmann::json::parse(in);
            if (j.is_object()) return j;
            Log::Error("project.json: expected an object");
        } catch (const std::exception& e) {
            Log::Error(std::string("project.json: ") + e.what());
        }
        // Reached after either kind of failure; the empty object makes every later lookup fall
        // back to the null value.
        return nlohmann::json::object();
    }();
    static const nlohmann::json missing;
    const auto it = project.find(name);
    return it != project.end() ? *it : missing;
}

}  // namespace quibo
