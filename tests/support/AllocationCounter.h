#pragma once
// Counts heap allocations made through operator new in this program. Every test and benchmark
// program links the counting allocator (tests/support/AllocationCounter.cpp), so a steady-frame
// check is one subtraction.
namespace quibo::test {
long AllocationCount();
}
