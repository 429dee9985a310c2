#pragma once
// Shared, named data loaded once: sprites, prefabs, sprite groups, clips, materials.
// Asset<T> is what a component field holds; scene data names the asset by its path.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/FieldCodec.h"

namespace quibo {

/// One shared copy of each asset name for the program's life: copying an Asset (a sprite
/// switched every frame, say) then copies two pointers and never allocates.
const std::string* InternAssetName(std::string name);

template <class T>
class Asset {
public:
    Asset() = default;
    Asset(std::shared_ptr<T> ptr, std::string name) : _ptr(std::move(ptr)), _name(InternAssetName(std::move(name))) {}
    T* Get() const { return _ptr.get(); }
    T* operator->() const { return _ptr.get(); }
    T& operator*() const { return *_ptr; }
    explicit operator bool() const { return static_cast<bool>(_ptr); }
    const std::string& Name() const { return *_name; }
    const std::shared_ptr<T>& Shared() const { return _ptr; }
    friend bool operator==(const Asset& a, const Asset& b) { return a._ptr == b._ptr; }

private:
    std::shared_ptr<T> _ptr;
    const std::string* _name = InternAssetName({});
};

/// A key per asset type that, unlike typeid, works while the type is only declared.
template <class T>
const void* AssetTypeKey() {
    static const char key = 0;
    return &key;
}

/// Loaders by asset type; loaded assets are cached by (type, name). Thread-safe: scenes load
/// in the background.
class AssetRegistry {
public:
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& name, std::string& error)>;

    template <class T>
    static void RegisterLoader(Loader<T> loader) {
        std::lock_guard lock(Mutex());
        Loaders()[AssetTypeKey<T>()] = [loader](const std::string& name, std::string& error) {
            return std::static_pointer_cast<void>(loader(name, error));
        };
    }

    /// The cached asset or a freshly loaded one; empty with `error` set when it cannot be loaded.
    template <class T>
    static Asset<T> Load(const std::string& name, std::string* error = nullptr) {
        std::string err;
        // The aliasing form works with T incomplete, so headers may hold Asset<Sprite> by declaration.
        std::shared_ptr<void> erased = LoadErased(AssetTypeKey<T>(), name, err);
        std::shared_ptr<T> ptr(erased, static_cast<T*>(erased.get()));
        if (error) *error = err;
        if (!ptr) return {};
        return Asset<T>(ptr, name);
    }

    /// Puts an asset made in code under a name (tests, run-time assets).
    template <class T>
    static Asset<T> Add(const std::string& name, std::shared_ptr<T> asset) {
        std::lock_guard lock(Mutex());
        Cache()[{AssetTypeKey<T>(), name}] = asset;
        return Asset<T>(asset, name);
    }

    /// Drops every cached asset (loaders stay).
    static void ClearCache();

private:
    using ErasedLoader = std::function<std::shared_ptr<void>(const std::string&, std::string&)>;
    static std::shared_ptr<void> LoadErased(const void* type, const std::string& name, std::string& error);
    static std::recursive_mutex& Mutex();
    static std::map<const void*, ErasedLoader>& Loaders();
    static std::map<std::pair<const void*, std::string>, std::shared_ptr<void>>& Cache();
};

template <class T>
struct FieldCodec<Asset<T>> {
    static nlohmann::json Write(const Asset<T>& a, SaveContext&) {
        if (!a) return nullptr;
        return a.Name();
    }
    static void Read(Asset<T>& a, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            a = {};
            return;
        }
        if (!j.is_string()) ctx.Fail("expected an asset name, got " + JsonTypeName(j));
        std::string error;
        a = AssetRegistry::Load<T>(j.get<std::string>(), &error);
        if (!a) ctx.Fail("cannot load asset \"" + j.get<std::string>() + "\": " + error);
    }
};

}  // namespace quibo
