/*
 * Parameter names become small integer ids in one table shared by the whole process, while the
 * values sit in each material's own pair of parallel arrays. Looking a name up takes a lock and
 * builds a string; reading or writing by id scans just that material's few used slots and takes no
 * lock.
 */
#include "engine/render/Material.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace quibo {

int Material::PropertyToID(std::string_view name) {
    // Scenes may be loaded on a worker thread, which names parameters too.
    static std::mutex mutex;
    static std::unordered_map<std::string, int> ids;
    std::lock_guard lock(mutex);
    auto it = ids.find(std::string(name));
    if (it != ids.end()) return it->second;
    // Names are never erased, so the table's size gives the next free id: 1 for the first name, 2
    // for the second.
    const int id = static_cast<int>(ids.size()) + 1;
    ids.emplace(std::string(name), id);
    return id;
}

int Material::ClipID() {
    // Initialised on the first call, so later calls skip the table and its lock.
    static const int id = PropertyToID("_Clip");
    return id;
}
int Material::AlphaClipID() {
    static const int id = PropertyToID("_AlphaClip");
    return id;
}
int Material::IntensityID() {
    static const int id = PropertyToID("_Intensity");
    return id;
}
int Material::InvertID() {
    static const int id = PropertyToID("_Invert");
    return id;
}

BlendMode Material::Blend() const { return _look == MaterialLook::Glow ? BlendMode::Additive : BlendMode::Alpha; }

void Material::SetFloat(int id, float value) {
    // A known id is overwritten in place, so it can still be changed when all eight slots are
    // taken.
    for (int i = 0; i < _count; ++i) {
        if (_ids[static_cast<std::size_t>(i)] == id) {
            _values[static_cast<std::size_t>(i)] = value;
            return;
        }
    }
    if (_count == MaxParameters) {
        Log::Warning("Material has no room for another parameter");
        return;
    }
    _ids[static_cast<std::size_t>(_count)] = id;
    _values[static_cast<std::size_t>(_count)] = value;
    ++_count;
}

float Material::GetFloat(int id, float fallback) const {
    for (int i = 0; i < _count; ++i)
        if (_ids[static_cast<std::size_t>(i)] == id) return _values[static_cast<std::size_t>(i)];
    return fallback;
}

bool Material::HasFloat(int id) const {
    for (int i = 0; i < _count; ++i)
        if (_ids[static_cast<std::size_t>(i)] == id) return true;
    return false;
}

}  // namespace quibo
