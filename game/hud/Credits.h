#pragma once
// The credits roll: shows its pages one after another, 2.2 s each, holds the last one a
// second longer and goes back to the title. It starts when its object first becomes active,
// so the title's credits button and the ending scene both show it by activating it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class Object;

class Credits : public Component {
public:
    /// The pages in order.
    std::vector<Ref<Object>> credits;

    /// The page shown now (-1 before the first).
    int CurrentPage() const { return _page; }

    void Start() override;

    static void Reflect(TypeBuilder<Credits>& t);

private:
    Routine Roll();

    int _page = -1;
};

}  // namespace quibo
