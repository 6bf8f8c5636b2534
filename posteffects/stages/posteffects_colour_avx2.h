// The AVX2 clones of the per-pixel colour loops, for processors without
// AVX-512 (most laptops). Each takes a run of `n` pixels in place and gives
// the portable loop's bytes; the caller (posteffects_colour_wide.cpp) asks
// gfx_isa() first and calls these only at the AVX2 level.
//
// Threads: any; they touch only the pixels they are given.
#pragma once

#include <cstddef>
#include <cstdint>

// Every colour byte through the 256-byte table `t`, by shuffles or gathers
// as gfxlib/gfx_table_avx2.h measures; the fourth byte stays.
void posteffects_avx2_table_bytes(uint32_t *px, size_t n, const uint8_t *t);
// Every colour byte v to v / level * level (level 0..255; below 2 the
// bytes stay); the fourth byte stays.
void posteffects_avx2_posterize(uint32_t *px, size_t n, int32_t level);
// Every colour byte v to (v (256 - w) + (255 - v) w) >> 8 (w 0..255); the
// fourth byte stays.
void posteffects_avx2_invert_toward(uint32_t *px, size_t n, int32_t w);
// Red, green and blue times lr, lg, lb (0..255) / 256, the fourth byte
// times 255 / 256.
void posteffects_avx2_levels(uint32_t *px, size_t n, uint32_t lr, uint32_t lg, uint32_t lb);
// Every byte pulled toward (or pushed from) the pixel's luma by s / 64
// (s 0..127), clamped to 0..255.
void posteffects_avx2_saturation(uint32_t *px, size_t n, int32_t s);
// Every byte the pixel's luma.
void posteffects_avx2_gray(uint32_t *px, size_t n);
// Every colour byte v to 255 - v; the fourth byte stays.
void posteffects_avx2_nega(uint32_t *px, size_t n);
// The hue turn by k (0..127) in `third` (0..2) where coltab's rows k and
// 127 - k follow their file rule: the bytes of posteffects_stage_hue.
void posteffects_avx2_hue_rule(uint32_t *px, size_t n, int32_t k, int32_t third);
