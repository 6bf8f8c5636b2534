// Previews, thumbnails and the widening of a picture to the frame width.
// Each call releases the pixels its target held and owns the new ones
// (counted in alloc_mem_total); a failed allocation leaves the target empty.
//
// Threads: any thread; each call touches only the pictures it is given.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

// The 32 x 24 preview of a picture, of the same kind: each output pixel
// averages four samples.
void gfx_preview_32x24(const picture *src, picture *preview);
// A 36 x 27 bilinear thumbnail (kind 2, fourth byte 255) of a 32-bit pixel
// buffer; flip reverses its rows.
void gfx_thumb_36x27(const uint32_t *pixels, int32_t width, int32_t height, picture *thumb,
                     int flip);
// A 128-column thumbnail of `rows` rows into dst; each output pixel averages
// 4 x 4 samples, fourth byte 255. stride is in pixels (0: the width); a
// negative stride walks upwards from the row `src` points at.
void gfx_thumb_128(uint32_t *dst, int32_t out_width, int32_t rows, const uint32_t *src,
                   int32_t width, int32_t height, int32_t stride);
// The 32 x 24 thumbnail of an 8-bit picture (fader maps, masks): 32
// samples every (width / 32) bytes in rows spaced (height - 1) / 24 + 1
// apart. It reads only inside the picture: on a short picture the rows
// past its last row repeat the last row.
void gfx_thumb_grey_32x24(const picture *src, picture *thumb);
// Replaces the picture by a copy x_res wide with its aspect kept and at
// least y_res high; a shorter image sits between black bars.
void gfx_picture_fit_width(picture *p);
