// The processor's instruction sets, asked once.
#include "gfxlib/gfx_isa.h"

#include <algorithm>

std::atomic<int32_t> gfx_isa_cap{gfx_isa_avx512};

static int32_t gfx_isa_detect()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
        return gfx_isa_avx512;
    // Every processor with AVX2 has FMA too; a virtual machine that hides
    // one and not the other gets the portable loops.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return gfx_isa_avx2;
#endif
    return gfx_isa_portable;
}

int32_t gfx_isa()
{
    static const int32_t detected = gfx_isa_detect();
    return std::min(detected, gfx_isa_cap.load(std::memory_order_relaxed));
}
