/*
 * Keeps a small fixed table of named floats beside a look and a colour, and builds materials from
 * a look's name. Reads and writes search the used entries in order, and a new name takes the next
 * slot; entries are not removed.
 */
#include "engine/ui/UiMaterial.h"

#include <cstring>

#include "engine/core/Log.h"

namespace quibo::ui {

namespace {
bool SameName(const std::array<char, 24>& stored, std::string_view name) {
    // The length test comes first because it keeps the index below within the array. The
    // terminator test rejects prefixes: "_Inv" does not match a stored "_Invert".
    return name.size() < stored.size() && std::strncmp(stored.data(), name.data(), name.size()) == 0 &&
           stored[name.size()] == '\0';
}
}  // namespace

void UiMaterial::SetFloat(std::string_view name, float value) {
    for (int i = 0; i < _count; ++i)
        if (SameName(_parameters[static_cast<size_t>(i)].name, name)) {
            _parameters[static_cast<size_t>(i)].value = value;
            return;
        }
    // Known names were handled above, so a full table still accepts updates to them. A new name
    // may have at most 23 bytes, leaving one for the terminator.
    if (_count == MaxParameters || name.size() >= _parameters[0].name.size()) {
        Log::Warning("UiMaterial: no room for parameter " + std::string(name));
        return;
    }
    Parameter& p = _parameters[static_cast<size_t>(_count++)];
    std::memcpy(p.name.data(), name.data(), name.size());
    p.name[name.size()] = '\0';
    p.value = value;
}

float UiMaterial::GetFloat(std::string_view name, float fallback) const {
    for (int i = 0; i < _count; ++i)
        if (SameName(_parameters[static_cast<size_t>(i)].name, name)) return _parameters[static_cast<size_t>(i)].value;
    return fallback;
}

std::shared_ptr<UiMaterial> UiMaterial::Load(const std::string& name, std::string& error) {
    if (name == "Sprite") return std::make_shared<UiMaterial>(UiMaterialLook::Sprite);
    if (name == "Mask") return std::make_shared<UiMaterial>(UiMaterialLook::Mask);
    if (name == "Fade") return std::make_shared<UiMaterial>(UiMaterialLook::Fade, Color::Black());
    error = "unknown UI material \"" + name + "\" (Sprite, Mask or Fade)";
    return nullptr;
}

}  // namespace quibo::ui
