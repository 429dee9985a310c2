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
}  // namespace quibo::test
