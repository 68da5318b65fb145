// Failure injection for tests: makes the Nth allocation of the adjustment
// library fail so that the clean-up and reporting paths can be exercised.
// Not part of the library's interface; production code never arms it.
#pragma once

// The allocation that comes `n` allocations from now fails (0 = the next
// one); every later one succeeds again. A negative n disarms.
void adjustTestFailAfter(int n);
