// BENCH_ISA_CAP (0 portable, 1 AVX2, 2 AVX-512) holds every kernel to that
// instruction set, so a processor without AVX-512 (most laptops) can be
// timed on one that has it.
#pragma once

#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cstdlib>

inline void bench_isa_cap_from_env()
{
    if (const char *cap = getenv("BENCH_ISA_CAP"))
        gfx_isa_cap = std::clamp(atoi(cap), (int)gfx_isa_portable, (int)gfx_isa_avx512);
}
