#pragma once
// The scene's sorting layers by name, in draw order ("Default" is always present). Renderer
// components resolve their layer name once and hand the index to SpriteBatch as SortKey.layer.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

class SortingLayers {
public:
    /// Replaces the layer list (back to front). "Default" is added at the front if missing.
    /// Duplicates are dropped with a warning.
    static void Set(std::span<const std::string> names);
    /// Draw position of a layer; an unknown name logs a warning and sorts as "Default".
    static int IndexOf(std::string_view name);
    static std::span<const std::string> Names();

private:
    static std::vector<std::string>& Storage();
};

}  // namespace quibo
