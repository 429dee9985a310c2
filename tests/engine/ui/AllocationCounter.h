#pragma once
// Counts heap allocations made through operator new in this test program.
namespace quibo::ui::test {
long AllocationCount();
}
