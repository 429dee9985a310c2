#pragma once
// The project's settings file (assets/project.json), read once. Each subsystem takes its own
// section: "sortingLayers", "physics", ...
#include <nlohmann/json.hpp>
#include <string_view>

namespace quibo {

/// The named top-level section, or null when the file or the section is missing. A file that
/// does not parse logs one error and counts as empty.
const nlohmann::json& ProjectSection(std::string_view name);

}  // namespace quibo
