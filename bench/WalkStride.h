#pragma once
// The walk the frame benchmarks take: the creature walked by its feet through the test
// driver's real pointer path, as the steady-allocation test walks it.
#include "tests/support/PlaygroundSession.h"

namespace quibo::bench {

/// One stride: the rear foot lifted past the front one (or the creature picked up by its
/// front foot when it sat down), then a rest.
inline void Stride(PlaygroundSession& s) {
    const int rear = PlaygroundSession::At(s.Foot(0)).x < PlaygroundSession::At(s.Foot(1)).x ? 0 : 1;
    const Vec2 foot = PlaygroundSession::At(s.Foot(rear));
    const Vec2 front = PlaygroundSession::At(s.Foot(1 - rear));
    if (s.HeadDown())
        s.Drag(s.Foot(1 - rear), front + Vec2{0.2f, 1.2f}, front + Vec2{0.4f, 0.6f}, 10, 10);
    else
        s.Drag(s.Foot(rear), foot + Vec2{0.3f, 0.5f}, Vec2{front.x + 0.3f, front.y}, 10, 40);
    s.Steps(8);
}

}  // namespace quibo::bench
