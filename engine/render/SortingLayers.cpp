/*
 * Keeps one process-wide list of layer names whose positions are the draw order. Every method goes
 * through the list in Storage, which is filled from the project settings on first use and can be
 * replaced by Set. "Default" is inserted wherever the list is built, because IndexOf falls back to
 * it.
 */
#include "engine/render/SortingLayers.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

namespace quibo {

std::vector<std::string>& SortingLayers::Storage() {
    // The project's list ("sortingLayers" in project.json) until a test sets its own.
    static std::vector<std::string> names = [] {
        std::vector<std::string> list;
        try {
            const nlohmann::json& section = ProjectSection("sortingLayers");
            if (!section.is_null()) list = section.get<std::vector<std::string>>();
        } catch (const std::exception& e) {
            Log::Error(std::string("project.json: sortingLayers: ") + e.what());
        }
        // Also covers a failed read, which leaves the list empty. ["Back", "Front"] becomes
        // ["Default", "Back", "Front"], so "Front" has index 2 and an unknown name 0.
        if (std::find(list.begin(), list.end(), "Default") == list.end()) list.insert(list.begin(), "Default");
        return list;
    }();
    return names;
}

void SortingLayers::Set(std::span<const std::string> names) {
    std::vector<std::string> layers;
    for (const std::string& name : names) {
        if (std::find(layers.begin(), layers.end(), name) != layers.end()) {
            Log::Warning("Duplicate sorting layer " + name);
            continue;
        }
        layers.push_back(name);
    }
    if (std::find(layers.begin(), layers.end(), "Default") == layers.end()) layers.insert(layers.begin(), "Default");
    // Replacing the list last lets names view the current one. Spans from Names() are invalid
    // afterwards.
    Storage() = std::move(layers);
}

int SortingLayers::IndexOf(std::string_view name) {
    const auto& layers = Storage();
    auto it = std::find(layers.begin(), layers.end(), name);
    if (it != layers.end()) return static_cast<int>(it - layers.begin());
    Log::Warning("Unknown sorting layer " + std::string(name));
    auto fallback = std::find(layers.begin(), layers.end(), "Default");
    return static_cast<int>(fallback - layers.begin());
}

std::span<const std::string> SortingLayers::Names() { return Storage(); }

}  // namespace quibo
