// Test hooks: failure injection (the Nth allocation of the adjustment library
// fails, so that the clean-up and reporting paths can be exercised) and a
// switch that keeps the vector kernels out, so that the plain table forms
// are checked on processors that have the vector instructions too.
// Not part of the library's interface; production code never uses them.
#pragma once

// The allocation that comes `n` allocations from now fails (0 = the next
// one); every later one succeeds again. A negative n disarms.
void adjustTestFailAfter(int n);

// false: every routine takes its scalar path even where the processor has the
// vector instructions; true (the default): the vector paths are used when the
// processor has them.
void adjustTestUseVectorKernels(bool use);
