// The processor's vector instruction sets, asked once, and the tests' switch
// that keeps every vector kernel of the engine out.
#include "engine_kit.h"
#include "engine_testing.h"

#include <atomic>

static std::atomic<bool> s_useVector{true};

void engineTestUseVectorKernels(bool use)
{
    s_useVector.store(use, std::memory_order_relaxed);
}

#if defined(__x86_64__) || defined(__i386__)
bool engineCpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && s_useVector.load(std::memory_order_relaxed);
}

bool engineCpuHasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && s_useVector.load(std::memory_order_relaxed);
}
#else
bool engineCpuHasAvx2()
{
    return false;
}

bool engineCpuHasSsse3()
{
    return false;
}
#endif
