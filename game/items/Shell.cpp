/*
 * Picks a worn shell's picture from its creature's shell count and, while that count equals the
 * full stack, tries an offering on each physics step. Both paths reach the creature through the
 * bound leg, so an unbound shell does neither.
 */
#include "game/items/Shell.h"

#include "engine/render/SpriteRenderer.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/items/OfferingCheck.h"

namespace quibo {

namespace {
constexpr int kFullStack = 3;
}

void Shell::Attach(Leg& leg) {
    PlaceOnFoot(leg, -90);
    RefreshShell();
}

void Shell::RefreshShell() {
    Leg* leg = BindingLeg();
    quibo::Quibo* owner = leg ? leg->Quibo() : nullptr;
    SpriteRenderer* renderer = GetComponent<SpriteRenderer>();
    if (!owner || !renderer || !shellSpriteGroup) return;
    renderer->sprite = shellSpriteGroup->GetSprite(owner->ShellCount());
}

void Shell::FixedUpdate() {
    Leg* leg = BindingLeg();
    quibo::Quibo* owner = leg ? leg->Quibo() : nullptr;
    // Tested for equality: a count of 2 makes no circle query at all.
    if (!owner || owner->ShellCount() != kFullStack) return;
    TryOffer(*this, checkRadius, checkLayerMask, kFullStack);
}

void Shell::Reflect(TypeBuilder<Shell>& t) {
    t.Inherit<ItemBase>();
    t.Field("shellSpriteGroup", &Shell::shellSpriteGroup)
        .Field("checkRadius", &Shell::checkRadius)
        .Field("checkLayerMask", &Shell::checkLayerMask);
}

}  // namespace quibo
