// The AVX-512 and AVX2 clones of the per-pixel colour loops (GAMMA,
// POSTERIZE and STROBO's byte tables, LEVELS, SATURATION, GRAY, NEGA). Each takes
// a run of `n` pixels in place and gives the portable loop's bytes; each
// returns false, having done nothing, where the processor (or the cap in
// gfxlib/gfx_isa.h) allows neither, and the caller runs its portable loop.
//
// Threads: any; they touch only the pixels they are given.
#pragma once

#include <cstddef>
#include <cstdint>

// Every colour byte through the 256-byte table `t`; the fourth byte stays.
bool posteffects_wide_table_bytes(uint32_t *px, size_t n, const uint8_t *t);
// POSTERIZE's and STROBO's tables: `t` is the table of v / level * level
// (level 0..255), or of (v (256 - w) + (255 - v) w) >> 8 (w 0..255).
// AVX-512 looks `t` up; AVX2 works the rule out in 16-bit lanes, where
// its sixteen table lookups a byte cost more.
bool posteffects_wide_posterize(uint32_t *px, size_t n, int32_t level, const uint8_t *t);
bool posteffects_wide_invert_toward(uint32_t *px, size_t n, int32_t w, const uint8_t *t);
// Red, green and blue times lr, lg, lb (0..255) / 256, the fourth byte
// times 255 / 256.
bool posteffects_wide_levels(uint32_t *px, size_t n, uint32_t lr, uint32_t lg, uint32_t lb);
// Every byte pulled toward (or pushed from) the pixel's luma by s / 64
// (s 0..127), clamped to 0..255.
bool posteffects_wide_saturation(uint32_t *px, size_t n, int32_t s);
// Every byte the pixel's luma.
bool posteffects_wide_gray(uint32_t *px, size_t n);
// Every colour byte v to 255 - v (NEGA); the fourth byte stays.
bool posteffects_wide_nega(uint32_t *px, size_t n);
