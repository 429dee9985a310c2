#pragma once
// A template of objects kept as data (assets/prefabs/*.json), cloned into scenes at run time.
#include <nlohmann/json.hpp>
#include <string>

namespace quibo {

struct Prefab {
    std::string file;     // where it came from, for error lines
    nlohmann::json root;  // one object description
};

}  // namespace quibo
