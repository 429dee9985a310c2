// The forest level drawn as the game draws it, the creature walked by its feet after the first
// second: its frames take nothing from the heap of the game's own, the libraries' C
// allocations included. What the GL driver allocates inside the present (where SDL hands it
// the frame's draws) is the driver's and is left out.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

TEST(LevelSteadyAllocation, AStrideByTheLakeInTheDrawnLevelAllocatesNothingOfTheGamesOwn) {
    // By the lake the warm haze is over the view and the HUD queues the most commands of the
    // level's sections; a small view keeps the driver's rasterising cheap.
    AudioEngine::InitHeadless();
    TemporaryDataDir data("quibo-level-steady-alloc");
    PlaygroundSession s(320, 180);
    testing::HeadlessView view;
    ASSERT_TRUE(view.IsOpen());
    ASSERT_TRUE(s.Load(
        [](nlohmann::json& d) {
            d["firstHasBeenBroken"] = true;
            d["playerPositionX"] = 154;
            d["playerPositionY"] = -4.5f;
        },
        "scenes/SampleScene.json"));
    s.Steps(60);  // the first second

    long heap = 0, news = 0, heapAt = 0, newAt = 0, presentAt = 0, presentNewAt = 0;
    int frames = 0;
    s.beforeFrame = [&] {
        heapAt = test::HeapAllocationCount();
        newAt = test::AllocationCount();
        presentAt = view.PresentAllocations();
        presentNewAt = view.PresentNewAllocations();
    };
    s.onFrame = [&] {
        heap += test::HeapAllocationCount() - heapAt - (view.PresentAllocations() - presentAt);
        news += test::AllocationCount() - newAt - (view.PresentNewAllocations() - presentNewAt);
        ++frames;
    };
    const float startX = s.Body().x;
    s.Stride();
    s.beforeFrame = {};
    s.onFrame = {};
    EXPECT_GT(std::abs(s.Body().x - startX), 0.2f) << "it walked";
    EXPECT_EQ(news, 0) << "operator new in " << frames << " frames";
    EXPECT_EQ(heap, 0) << "heap allocations, the libraries' included, in " << frames << " frames";
    s.Unload();
}

}  // namespace
}  // namespace quibo
