#pragma once
// Hands control back to the player when anything enters it (placed where a scripted
// sequence that took control away is known to end).
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class InputActiveVolume : public Component {
public:
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<InputActiveVolume>&) {}
};

}  // namespace quibo
