// The Lanczos resampler ZOOM, ZOOM OUT and NOISE share.
//
// Threads: any thread; rows run in parallel. Each calling thread keeps its
// own weight tables and line buffers (grown, never shrunk), so render
// slots on different threads never share them and a steady size allocates
// nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// ceil(y * w / x) in single precision: the rows of a w-wide copy of an
// x by y frame's shape (the resized areas of ZOOM and NOISE).
inline int32_t posteffects_shape_rows(int32_t x, int32_t y, int32_t w)
{
    return (int32_t)std::ceil((float)y * (float)w / (float)x);
}

// Resamples the 32-bit src rectangle (src_w x src_h, rows src_stride bytes
// apart) into dst (dst_w x dst_h, rows dst_stride bytes apart) with the
// 3-lobe Lanczos kernel, six taps a direction, normalised weights, sampled
// at ((x + 0.5) * src_w / dst_w - 0.5) and likewise down; taps beyond the
// rectangle take its nearest edge pixel (nothing outside it is read). All
// four bytes of a pixel alike, rounded and saturated. Sizes it refuses
// (non-positive, over 16384, strides short of a row or not whole pixels,
// null pointers) or a failed allocation write nothing.
void posteffects_resize_lanczos(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride, uint32_t *dst,
                                int32_t dst_w, int32_t dst_h, int32_t dst_stride);
// The same, telling whether it wrote: false exactly when it refused.
bool posteffects_resize_lanczos_checked(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride,
                                        uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t dst_stride);

// The resampler's fixed point: six taps of 2.14 weights a direction; the
// vertical pass keeps lanczos_mid_shift fewer fraction bits than it makes.
inline constexpr int32_t posteffects_lanczos_lobes = 3;
inline constexpr int32_t posteffects_lanczos_taps = 2 * posteffects_lanczos_lobes;
inline constexpr int32_t posteffects_lanczos_one = 1 << 14;
inline constexpr int32_t posteffects_lanczos_max_side = 16384;
inline constexpr int32_t posteffects_lanczos_mid_shift = 8;
inline constexpr int32_t posteffects_lanczos_out_shift = 14 + 14 - posteffects_lanczos_mid_shift;

// The int16 elements between two threads' line buffers in one block for a
// line of n: whole cache lines and one more, so that no two threads write
// into one cache line (on eight threads that sharing cost NOISE's coarse
// grain a tenth of its time).
inline constexpr size_t posteffects_line_stride(size_t n)
{
    return (n + 31) / 32 * 32 + 32;
}

// The six taps of output position i of dst_n over src_n: the first source
// index (up to 3 before the start or 2 past the end) and weights summing
// to exactly posteffects_lanczos_one.
void posteffects_lanczos_taps_at(int32_t i, int32_t src_n, int32_t dst_n, int32_t *first, int16_t *w);
// The taps of every row of dst_h over src_h: a first index and six
// weights each (may throw std::bad_alloc).
void posteffects_lanczos_rows(std::vector<int32_t> &first, std::vector<int16_t> &weights, int32_t src_h, int32_t dst_h);
// Whether the resampler refuses a w x h picture with rows stride bytes
// apart at p.
bool posteffects_lanczos_refused(const void *p, int32_t w, int32_t h, int32_t stride);

// The resize above for a grey picture whose fourth byte is one value A
// throughout (each pixel g * 0x010101 | A << 24): one plane is resampled
// and written to the three colour bytes, A to the fourth, the same bytes
// the four-byte resize writes at about a quarter of the work. Refuses what
// it refuses.
bool posteffects_resize_lanczos_grey(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride,
                                     uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t dst_stride);
