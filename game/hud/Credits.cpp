/*
 * Runs the credits as one coroutine, started by Start, that swaps pages on a timer and then asks
 * the scene transfer for the title. Three pages take 3 x 2.2 + 1 = 7.6 s.
 */
#include "game/hud/Credits.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/presentation/SceneTransfer.h"

namespace quibo {

void Credits::Start() { StartRoutine(Roll()); }

Routine Credits::Roll() {
    // Pages left active in the scene would otherwise show through the first one.
    for (auto& page : credits)
        if (Object* o = page.Get()) o->SetActive(false);
    Object* shown = nullptr;
    for (std::size_t i = 0; i < credits.size(); ++i) {
        if (shown) shown->SetActive(false);
        // An empty entry still takes its 2.2 s, with nothing shown.
        shown = credits[i].Get();
        if (shown) shown->SetActive(true);
        _page = static_cast<int>(i);
        co_await Seconds(2.2);
    }
    co_await Seconds(1.0);
    if (SceneTransfer* transfer = SceneTransfer::GetSceneTransfer()) transfer->Transfer("MainMenu");
    else Log::Error("Credits: no SceneTransfer in the scene; cannot go back to the title");
}

void Credits::Reflect(TypeBuilder<Credits>& t) {
    t.Field("credits", &Credits::credits).Property("CurrentPage", &Credits::CurrentPage);
}

}  // namespace quibo
