// Coming back at a flag: a flag's origin is where the creature's root is put when the level is
// loaded from the record the flag wrote. At every flag of every scene, a creature reloaded there
// (with its first two legs, and with all six) lands on its feet and stays by the flag, upright,
// for two seconds with no input: it neither sits in the splits nor slides off into a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "game/creature/Quibo.h"
#include "game/world/SaveFlag.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {


struct FlagAt {
    std::string name;
    int id;
    Vec2 position;
};

std::vector<std::string> Scenes() {
    // Hand-written scenes and those the build converts from level maps alike.
    std::vector<std::string> scenes;
    for (const std::string& name : App::SceneNames()) scenes.push_back("scenes/" + name + ".json");
    return scenes;
}

TEST(FlagRespawn, AtEveryFlagOfEverySceneTheCreatureLandsUprightAndStaysByIt) {
    TemporaryDataDir data("quibo-flag-respawn");
    SaveFlag::SetLastID(-1);
    PlaygroundSession s;
    int flagsSeen = 0;
    for (const std::string& scene : Scenes()) {
        SCOPED_TRACE(scene);
        data.Clear();
        if (!s.Load({}, scene)) continue;  // no creature to bring back here
        std::vector<SaveFlag*> found;
        s.GetScene().FindObjectsOfType(found, true);
        std::vector<FlagAt> flags;
        for (SaveFlag* f : found)
            flags.push_back({f->GetObject().Path(), f->id, PlaygroundSession::At(f->GetObject())});
        for (const FlagAt& flag : flags) {
            for (const bool sixLegs : {false, true}) {
                SCOPED_TRACE(flag.name + (sixLegs ? ", six legs" : ", two legs"));
                ++flagsSeen;
                data.Clear();
                ASSERT_TRUE(s.Load([&](nlohmann::json& d) {
                    d["playerPositionX"] = flag.position.x;
                    d["playerPositionY"] = flag.position.y;
                    d["flagID"] = flag.id;
                    if (sixLegs) d["legStates"] = {true, true, true, true, true, true};
                }, scene));
                s.Frame();
                EXPECT_LT((s.Body() - flag.position).Length(), 0.05f) << "put at the flag's origin";
                s.Steps(25);  // half a second to land
                float worstLean = 0, furthest = 0;
                int headDown = 0;
                for (int i = 0; i < 100; ++i) {
                    s.Frame();
                    worstLean = std::max(worstLean, s.Lean());
                    furthest = std::max(furthest, (s.Body() - flag.position).Length());
                    headDown += s.HeadDown();
                }
                EXPECT_LT(worstLean, 20.0f) << "upright";
                EXPECT_EQ(headDown, 0) << "frames with the head on the ground";
                EXPECT_LT(furthest, 0.5f) << "stays by the flag";
            }
        }
    }
    EXPECT_GT(flagsSeen, 0) << "the scenes have flags to come back at";
    s.Unload();
    SaveFlag::SetLastID(-1);
}

}  // namespace
}  // namespace quibo
