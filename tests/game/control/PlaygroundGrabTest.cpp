// A fingertip on the playground's creature: a press anywhere within about 6% of the screen's
// height of a foot's or an antenna's centre (7 mm on a 6-inch phone held sideways) binds that
// limb, on a desktop window and on a phone-shaped screen alike; where two grab areas overlap,
// the limb whose centre is nearest the finger is taken.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/Pointer.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "game/creature/Antenna.h"
#include "game/creature/Leg.h"
#include "game/creature/LegController.h"
#include "game/creature/Quibo.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

struct Screen {
    int width, height;
};

// Presses at `p` (screen pixels), notes what the drag control bound once the press has been
// latched and acted on (the next frame's physics step), and lets go.
template <class F>
void PressAndRelease(PlaygroundSession& s, Vec2 p, F&& check) {
    s.Frame([&] { Pointer::Press(Pointer::Primary, p); });
    s.Frame();
    check();
    s.Frame([&] { Pointer::Release(Pointer::Primary, p); });
    s.Steps(3);
}

TEST(PlaygroundGrab, APressWithinAFingertipOfAFootOrAntennaBindsTheNearestLimb) {
    TemporaryDataDir data("quibo-playground-grab");
    for (const Screen screen : {Screen{1280, 720}, Screen{2340, 1080}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        PlaygroundSession s(screen.width, screen.height);
        data.Clear();
        ASSERT_TRUE(s.Load([](nlohmann::json& d) { d["wingState"] = 1; }));
        ASSERT_NE(s.Control(), nullptr);
        s.Steps(60);  // standing; the antenna has grown
        const float reach = 0.055f * screen.height;  // just inside a fingertip's 6%
        Antenna* antenna = s.GetQuibo()->wings1->GetComponent<Antenna>();
        ASSERT_NE(antenna, nullptr);
        auto bulb = [&] {
            return s.Screen(antenna->GetTransform().TransformPoint(antenna->ControlCollider()->offset));
        };
        auto foot = [&](int i) { return s.Screen(PlaygroundSession::At(s.Foot(i))); };
        for (int target = 0; target < 3; ++target) {
            for (int k = 0; k <= 8; ++k) {
                // The centre, then eight points around it at the reach.
                const float a = k * 0.785398f;
                const Vec2 centre = target < 2 ? foot(target) : bulb();
                const Vec2 p = k == 0 ? centre : centre + Vec2{std::cos(a), std::sin(a)} * reach;
                // What a fingertip there should take: the nearest centre of the three.
                const float d[3] = {(foot(0) - p).Length(), (foot(1) - p).Length(), (bulb() - p).Length()};
                int nearest = 0;
                for (int j = 1; j < 3; ++j)
                    if (d[j] < d[nearest]) nearest = j;
                SCOPED_TRACE("limb " + std::to_string(target) + ", direction " + std::to_string(k) + ", nearest " +
                             std::to_string(nearest));
                PressAndRelease(s, p, [&] {
                    if (nearest < 2) {
                        EXPECT_EQ(s.Control()->BindingLeg(), s.LegAt(nearest));
                    } else {
                        EXPECT_EQ(s.Control()->BindingAntenna(), antenna);
                    }
                });
            }
        }
        // Well clear of every limb (a fifth of the screen below the feet), nothing is taken.
        const Vec2 clear = (foot(0) + foot(1)) * 0.5f - Vec2{0, 0.2f * screen.height};
        PressAndRelease(s, clear, [&] {
            EXPECT_EQ(s.Control()->BindingLeg(), nullptr);
            EXPECT_EQ(s.Control()->BindingAntenna(), nullptr);
        });
    }
}

}  // namespace
}  // namespace quibo
