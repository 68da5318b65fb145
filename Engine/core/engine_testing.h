// Failure injection for tests: lets a test make the Nth heap allocation or
// thread creation of the engine fail, so the clean-up paths can be exercised.
// Not part of the engine's interface; production code never arms them.
#pragma once

#include <cstdint>

// The allocation that comes `n` allocations from now fails (0 = the next one);
// every later one succeeds again. A negative n disarms.
void memTestFailAfter(int32_t n);
// Number of memAlloc calls that returned a block minus memFree calls on a
// non-null block since the process started (for leak checks in tests).
int64_t memTestOutstanding();
// Same for thread creation in threadStart and the pools.
void threadTestFailAfter(int32_t n);
// false: every engine routine takes its plain path even where the processor
// has the vector instructions, so that the tests check the plain forms there
// too; true (the default): the vector paths are used where the processor has
// them.
void engineTestUseVectorKernels(bool use);
