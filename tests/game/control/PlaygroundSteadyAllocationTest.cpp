// A person walking the creature about the playground by its feet: after the first second,
// the game's frames take nothing from the heap (contacts come from a pool, templates were
// loaded with the scene, routines reuse their frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

TEST(PlaygroundSteadyAllocation, WalkingByTheFeetAllocatesNothingPerFrame) {
    TemporaryDataDir data("quibo-steady-alloc");
    PlaygroundSession s;
    // The pickers on the way are gone, so the walk is only walking.
    ASSERT_TRUE(s.Load([](nlohmann::json& d) {
        for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
    }));
    s.Steps(60);  // the first second: settling, the music's start, first contacts

    long before = 0, total = 0;
    int frames = 0;
    std::vector<long> perStride;
    s.beforeFrame = [&] { before = test::AllocationCount(); };
    s.onFrame = [&] {
        total += test::AllocationCount() - before;
        ++frames;
    };
    const float startX = s.Body().x;
    for (int stride = 0; stride < 8; ++stride) {
        const long atStride = total;
        s.Stride();
        perStride.push_back(total - atStride);
    }
    s.beforeFrame = {};
    s.onFrame = {};
    std::string strides;
    for (long n : perStride) strides += " " + std::to_string(n);
    EXPECT_GT(s.Body().x - startX, 0.5f) << "it walked";
    EXPECT_EQ(total, 0) << "heap allocations in " << frames << " frames of walking; per stride:" << strides;
}

}  // namespace
}  // namespace quibo
