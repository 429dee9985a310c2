#pragma once
// Where routine coroutine frames live: size classes of recycled blocks, so that a routine
// started in the middle of play (a leg let go, a door opening) takes a frame that is already
// there instead of going to the heap. Every class starts with a few blocks and grows by a
// few when they are all out; blocks come back to their class, never to the heap.
// Frames larger than the biggest class come from the heap as usual.
//
// Thread-safe: scenes are built (and their routines created) on a loading thread too.
#include <cstddef>

namespace quibo {

class RoutineFrames {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* frame, std::size_t size) noexcept;
    /// Blocks handed out and not yet given back (for tests).
    static long InUse();
};

}  // namespace quibo
