// The wider instruction sets the whole-frame kernels may use. The build
// targets plain x86-64 (SSE2); a kernel with a wider clone asks here once
// per call which one to run. Every clone gives the same bytes as the
// portable loop, and the tests run each clone the processor has against it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

enum gfx_isa_level : int32_t {
    gfx_isa_portable = 0, // SSE2 / plain C++
    gfx_isa_avx2 = 1,     // AVX2 and FMA (the clones that use FMA say so in their target)
    gfx_isa_avx512 = 2,   // AVX-512 F, BW, VL and VBMI (byte permutes)
};

// The highest level the kernels may use; starts at the top. Tests lower it
// to run the narrower clones on a processor that has the wider ones.
// Threads: set by tests and benchmarks before a kernel runs, read by any
// thread.
extern std::atomic<int32_t> gfx_isa_cap;

// The level to run: what the processor has (asked once), at most the cap.
int32_t gfx_isa();

// Of a kernel's three builds, the one gfx_isa() allows (where the wider
// builds do not exist, the caller passes the portable one for them).
template <class F> inline F gfx_isa_pick(F portable, F avx2, F avx512)
{
    const int32_t isa = gfx_isa();
    return isa >= gfx_isa_avx512 ? avx512 : isa >= gfx_isa_avx2 ? avx2 : portable;
}

// `body(args...)` built for each level, the body's code inlined into the
// build that gfx_isa() allows: a plain loop in it vectorises at that
// level's width. Every build gives the same results unless a loop of the
// body claims `#pragma omp simd` over work whose order matters (a float
// sum), which the wider builds then add up in another order.
template <class Body, class... Args> [[gnu::flatten]] void gfx_isa_body_portable(const Body &body, Args... args)
{
    body(args...);
}

#if defined(__x86_64__)
#include <immintrin.h>

// The target of the AVX-512 clones (the gfx_isa_avx512 level).
#define GFX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

template <class Body, class... Args>
[[gnu::flatten]] __attribute__((target("avx2"))) void gfx_isa_body_avx2(const Body &body, Args... args)
{
    body(args...);
}

template <class Body, class... Args>
[[gnu::flatten]] GFX_AVX512 void gfx_isa_body_avx512(const Body &body, Args... args)
{
    body(args...);
}
#endif

template <class Body, class... Args> inline void gfx_isa_run(const Body &body, Args... args)
{
#if defined(__x86_64__)
    gfx_isa_pick(&gfx_isa_body_portable<Body, Args...>, &gfx_isa_body_avx2<Body, Args...>,
                 &gfx_isa_body_avx512<Body, Args...>)(body, args...);
#else
    gfx_isa_body_portable(body, args...);
#endif
}

#if defined(__x86_64__)

// A 256-byte table as four registers, for gfx_lookup_bytes.
GFX_AVX512 inline void gfx_table_load(__m512i t[4], const uint8_t *table)
{
    for (int q = 0; q < 4; q++)
        t[q] = _mm512_loadu_si512(table + 64 * q);
}

// t[v] for each of the 64 bytes v of idx: the low seven bits pick within
// each half of the table (two-register byte permutes), the top bit picks
// the half.
GFX_AVX512 inline __m512i gfx_lookup_bytes(const __m512i t[4], __m512i idx)
{
    const __m512i lo = _mm512_permutex2var_epi8(t[0], idx, t[1]);
    const __m512i hi = _mm512_permutex2var_epi8(t[2], idx, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

// The lanes of the first `count` pixels of sixteen (all when count >= 16),
// as a pixel mask.
inline __mmask16 gfx_pixels16(size_t count)
{
    return count >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << count) - 1);
}
#endif
