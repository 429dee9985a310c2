#pragma once
// Assets kept as JSON files under the asset roots, named with or without ".json"
// ("anim/Wave", "materials/DragLine.json"). `read` fills a fresh asset from the parsed file.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/Asset.h"

namespace quibo {

/// The file behind a JSON asset name, and its parsed content; throws LoadError.
nlohmann::json ReadJsonAsset(const std::string& name, std::string& path);

template <class T>
void RegisterJsonAsset(std::function<bool(T& asset, const std::string& path, const nlohmann::json& data, std::string& error)> read) {
    AssetRegistry::RegisterLoader<T>([read](const std::string& name, std::string& error) -> std::shared_ptr<T> {
        std::string path;
        try {
            nlohmann::json data = ReadJsonAsset(name, path);
            auto asset = std::make_shared<T>();
            if (!read(*asset, path, data, error)) {
                error = path + ": " + error;
                return nullptr;
            }
            return asset;
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
    });
}

}  // namespace quibo
