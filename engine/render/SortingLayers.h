#pragma once
// Named sorting layers ("sortingLayers" in assets/project.json), drawn in list order.
#include <string>
#include <string_view>

namespace quibo {

class SortingLayers {
public:
    /// Index of the named layer; -1 when the project does not define it.
    static int IndexOf(std::string_view name);
    static const std::string& NameOf(int index);
};

}  // namespace quibo
