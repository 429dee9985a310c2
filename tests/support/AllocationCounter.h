#pragma once
// Counts heap allocations made in this program. Every test and benchmark program links the
// counting allocator (tests/support/AllocationCounter.cpp), so a steady-frame check is one
// subtraction.
namespace quibo::test {
/// Allocations through operator new (the game's own C++ code and the standard library).
long AllocationCount();
/// Every heap allocation: operator new plus malloc, calloc and realloc, the libraries' C
/// allocations included (SDL, the GL driver, stb). Equal to AllocationCount() in builds
/// with a sanitizer, which owns malloc itself.
long HeapAllocationCount();

/// Heap allocations made inside some calls, kept apart from the rest: a frame's figure is the
/// game's own only once what the GL driver allocates inside the present (where SDL hands it
/// the frame's queued draws) is told apart from it. Wrap those calls in Inside().
class AllocationsInside {
public:
    template <class Call>
    void Inside(Call&& call) {
        const long at = HeapAllocationCount(), newAt = AllocationCount();
        call();
        _count += HeapAllocationCount() - at;
        _newCount += AllocationCount() - newAt;
    }
    /// Every heap allocation made inside.
    long Count() const { return _count; }
    /// Those through operator new (the driver's shader compiler is C++).
    long NewCount() const { return _newCount; }

private:
    long _count = 0;
    long _newCount = 0;
};
}  // namespace quibo::test
