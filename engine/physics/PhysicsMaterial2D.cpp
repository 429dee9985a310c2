/*
 * Teaches the asset registry to read a surface material from a small JSON file. The loader
 * resolves the name, refuses unknown keys, then checks each value before storing it; any failure
 * yields null with a message that starts with the file's path.
 */
#include "engine/physics/PhysicsMaterial2D.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/AssetPaths.h"

namespace quibo {

void PhysicsMaterial2D::RegisterLoader() {
    AssetRegistry::RegisterLoader<PhysicsMaterial2D>(
        [](const std::string& name, std::string& error) -> std::shared_ptr<PhysicsMaterial2D> {
            // "materials/Slippy" and "materials/Slippy.json" lead to the same file.
            std::string path = AssetPaths::Resolve(name.ends_with(".json") ? name : name + ".json");
            std::ifstream in(path);
            if (!in) {
                error = path + ": physics material file not found";
                return nullptr;
            }
            try {
                nlohmann::json j = nlohmann::json::parse(in);
                if (!j.is_object()) throw std::runtime_error("expected an object");
                // A file of another kind (a template, say) is refused, not read as a default material.
                for (auto it = j.begin(); it != j.end(); ++it)
                    if (it.key() != "friction" && it.key() != "bounciness")
                        throw std::runtime_error("\"" + it.key() + "\" is not a physics material key (\"friction\", \"bounciness\")");
                // Starts from the struct's defaults, so an absent key keeps its own:
                // {"bounciness": 0.5} leaves friction at 0.4.
                auto material = std::make_shared<PhysicsMaterial2D>();
                for (const char* key : {"friction", "bounciness"}) {
                    if (!j.contains(key)) continue;
                    if (!j[key].is_number()) throw std::runtime_error(std::string("\"") + key + "\" must be a number");
                    float v = j[key].get<float>();
                    if (!std::isfinite(v) || v < 0) throw std::runtime_error(std::string("\"") + key + "\" must be >= 0");
                    (key[0] == 'f' ? material->friction : material->bounciness) = v;
                }
                // Only bounciness has an upper bound; a friction of 1.5 is accepted.
                if (material->bounciness > 1) throw std::runtime_error("\"bounciness\" must be at most 1");
                return material;
            } catch (const std::exception& e) {
                // Parse errors and the throws above both end here, so bad content is reported
                // through `error` and does not escape as an exception.
                error = path + ": " + e.what();
                return nullptr;
            }
        });
}

}  // namespace quibo
