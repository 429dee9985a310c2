#pragma once
// Starts the level music on entering (only once the first break has happened: before it the
// level is meant to be silent) and fades the music out on leaving.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class MusicArea : public Component {
public:
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<MusicArea>&) {}
};

}  // namespace quibo
