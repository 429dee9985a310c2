// The bag opened for the first time in a drawn playground, long after the scene started: its
// texts, fonts, pictures and button were readied with the scene's first drawn frame, so the
// opening takes nothing from the heap of the game's own (the GL driver's inside the present
// is left out).
#include <gtest/gtest.h>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "game/hud/Bag.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

TEST(BagOpeningAllocation, TheFirstOpeningAtAPickerAllocatesNothingOfTheGamesOwn) {
    AudioEngine::InitHeadless();
    TemporaryDataDir data("quibo-bag-opening-alloc");
    PlaygroundSession s(320, 180);
    testing::HeadlessView view;
    ASSERT_TRUE(view.IsOpen());
    Pointer::Move({-100, -100});
    // At the glue picker: the bag opens with the glue waiting in its spare slot.
    ASSERT_TRUE(s.Load([](nlohmann::json& d) {
        d["playerPositionX"] = 15;
        d["playerPositionY"] = 1.2;
    }));
    Bag* bag = s.GetScene().FindObjectOfType<Bag>();
    ASSERT_NE(bag, nullptr);
    s.Steps(60);  // the first second

    long heap = 0, heapAt = 0, presentAt = 0;
    s.beforeFrame = [&] {
        heapAt = test::HeapAllocationCount();
        presentAt = view.PresentAllocations();
    };
    s.onFrame = [&] { heap += test::HeapAllocationCount() - heapAt - (view.PresentAllocations() - presentAt); };
    // The button slides to the picker's prompt: clicked once it rests, as a person would.
    Object* button = s.GetScene().Find("BagHUD/Canvas/BagButton");
    ASSERT_NE(button, nullptr);
    Vec2 at = ui::RectTransform::ScreenRectOf(*button).Center();
    for (int i = 0; i < 200; ++i) {
        s.Steps(1);
        const Vec2 now = ui::RectTransform::ScreenRectOf(*button).Center();
        const bool resting = (now - at).Length() < 0.2f;
        at = now;
        if (resting) break;
    }
    s.Frame([&] { Pointer::Move(at); });
    s.Frame([&] { Pointer::Press(Pointer::Primary, at); });
    s.Frame([&] { Pointer::Release(Pointer::Primary, at); });
    s.Steps(10);
    s.beforeFrame = {};
    s.onFrame = {};
    EXPECT_TRUE(bag->IsBagOpened());
    EXPECT_EQ(heap, 0) << "heap allocations of the game's own while the bag first opened";
    s.Unload();
}

}  // namespace
}  // namespace quibo
