// The wider instruction sets the whole-frame kernels may use. The build
// targets plain x86-64 (SSE2); a kernel with a wider clone asks here once
// per call which one to run. Every clone gives the same bytes as the
// portable loop, and the tests run each clone the processor has against it.
#pragma once

#include <atomic>
#include <cstdint>

enum gfx_isa_level : int32_t {
    gfx_isa_portable = 0, // SSE2 / plain C++
    gfx_isa_avx2 = 1,     // AVX2
    gfx_isa_avx512 = 2,   // AVX-512 F, BW, VL and VBMI (byte permutes)
};

// The highest level the kernels may use; starts at the top. Tests lower it
// to run the narrower clones on a processor that has the wider ones.
// Threads: set by a test before a kernel runs, read by any thread.
extern std::atomic<int32_t> gfx_isa_cap;

// The level to run: what the processor has (asked once), at most the cap.
int32_t gfx_isa();
