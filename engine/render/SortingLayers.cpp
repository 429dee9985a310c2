#include "engine/render/SortingLayers.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

static const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        std::ifstream in(AssetPaths::Resolve("project.json"));
        try {
            nlohmann::json j = nlohmann::json::parse(in);
            if (j.contains("sortingLayers")) n = j["sortingLayers"].get<std::vector<std::string>>();
        } catch (const std::exception& e) {
            Log::Error(std::string("project.json: sortingLayers: ") + e.what());
        }
        if (n.empty()) n.push_back("Default");
        return n;
    }();
    return names;
}

int SortingLayers::IndexOf(std::string_view name) {
    const auto& n = Names();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& SortingLayers::NameOf(int index) {
    static const std::string none;
    const auto& n = Names();
    return index >= 0 && static_cast<size_t>(index) < n.size() ? n[static_cast<size_t>(index)] : none;
}

}  // namespace quibo
