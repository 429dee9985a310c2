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
        // The camera shows 10 units of height at any screen size: 6% of it is 0.6 units.
        const float reach = 0.55f;  // just inside a fingertip
        const float area = 0.64f;   // the grab areas' radius
        Antenna* antenna = s.GetQuibo()->wings1->GetComponent<Antenna>();
        ASSERT_NE(antenna, nullptr);
        // A limb's grab area is round about its centre (the foot, the antenna's bulb); the drag
        // control takes, among the areas under the finger, the limb whose own position is nearest.
        auto centre = [&](int limb) {
            return limb < 2 ? PlaygroundSession::At(s.Foot(limb))
                            : antenna->GetTransform().TransformPoint(antenna->ControlCollider()->offset);
        };
        auto origin = [&](int limb) {
            return limb < 2 ? PlaygroundSession::At(s.Foot(limb)) : PlaygroundSession::At(antenna->GetObject());
        };
        for (int target = 0; target < 3; ++target) {
            for (int k = 0; k <= 8; ++k) {
                // The centre, then eight points around it at the reach.
                const float a = k * 0.785398f;
                const Vec2 p = k == 0 ? centre(target) : centre(target) + Vec2{std::cos(a), std::sin(a)} * reach;
                int expected = -1;
                for (int limb = 0; limb < 3; ++limb)
                    if ((centre(limb) - p).Length() < area &&
                        (expected < 0 || (origin(limb) - p).Length() < (origin(expected) - p).Length()))
                        expected = limb;
                SCOPED_TRACE("limb " + std::to_string(target) + ", direction " + std::to_string(k) + ", expected " +
                             std::to_string(expected));
                ASSERT_GE(expected, 0);
                PressAndRelease(s, s.Screen(p), [&] {
                    if (expected < 2) {
                        EXPECT_EQ(s.Control()->BindingLeg(), s.LegAt(expected));
                    } else {
                        EXPECT_EQ(s.Control()->BindingAntenna(), antenna);
                    }
                });
            }
        }
        auto foot = [&](int i) { return s.Screen(PlaygroundSession::At(s.Foot(i))); };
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
