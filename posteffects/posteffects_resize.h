// The Lanczos resampler ZOOM, ZOOM OUT and NOISE share.
//
// Threads: any thread; rows run in parallel. Each calling thread keeps its
// own weight tables and line buffers (grown, never shrunk), so render
// slots on different threads never share them and a steady size allocates
// nothing.
#pragma once

#include <cmath>
#include <cstdint>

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
