/*
 * Scales pictures down to small previews and thumbnails, and to the frame width. The 32 x 24
 * preview, the 128-column thumbnail and the grey thumbnail pick their source pixels here, the
 * first two by 16.16 fixed-point steps and the last by whole bytes. The 36 x 27 thumbnail and the
 * frame-width fit instead describe the work in a gfx_resample_job and hand it to
 * gfx_resample_bilinear. Apart from gfx_thumb_128, which writes into the caller's buffer, they
 * allocate their target first and go on only if it has pixels.
 */
#include "gfxlib/gfx_thumb.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_resample.h"
#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

void gfx_preview_32x24(const picture *src, picture *preview)
{
    if (!src || !preview)
        return;
    const bool grey = src->kind == gfx_kind_8bit;
    if (grey)
        gfx_picture_alloc8(preview, 32, 24);
    else
        gfx_picture_alloc32(preview, 32, 24);
    if (!preview->pixels || !src->pixels || src->width <= 0 || src->height <= 0)
        return;

    const int64_t w = src->width;
    // Steps are half an output pixel, hence 64 and 48, and each output pixel samples at half steps
    // 2i and 2i + 1. A width of 640 gives a dx of about 9.98 pixels, so colour output column 1
    // reads source columns 19 and 29.
    const int64_t dx = ((w - 1) << 16) / 64, dy = (((int64_t)src->height - 1) << 16) / 48;
    for (int j = 0; j < 24; j++) {
        const int64_t r1 = (2 * j * dy) >> 16, r2 = (2 * j * dy + dy) >> 16;
        for (int i = 0; i < 32; i++) {
            const int64_t c1 = (2 * i * dx) >> 16;
            if (grey) {
                // Grey adds the whole part of the step to c1 instead of rounding the second
                // position down on its own: in the 640-wide case column 1 reads 19 and 28.
                const int64_t c2 = c1 + (dx >> 16);
                const uint8_t *s = src->pixels;
                preview->pixels[j * 32 + i] =
                    (uint8_t)((s[r1 * w + c1] + s[r1 * w + c2] + s[r2 * w + c1] + s[r2 * w + c2]) >> 2);
                continue;
            }
            const int64_t c2 = (2 * i * dx + dx) >> 16;
            const uint8_t *a = src->pixels + (r1 * w + c1) * 4, *b = src->pixels + (r1 * w + c2) * 4;
            const uint8_t *c = src->pixels + (r2 * w + c1) * 4, *d = src->pixels + (r2 * w + c2) * 4;
            uint8_t *o = preview->pixels + (j * 32 + i) * 4;
            // Only three bytes are averaged; the fourth stays as the allocation left it.
            for (int k = 0; k < 3; k++)
                o[k] = (uint8_t)((a[k] + b[k] + c[k] + d[k]) >> 2);
        }
    }
}

void gfx_thumb_36x27(const uint32_t *pixels, int32_t width, int32_t height, picture *thumb, int flip)
{
    if (!thumb)
        return;
    gfx_picture_alloc32(thumb, 36, 27);
    if (!thumb->pixels)
        return;
    if (pixels && width > 0 && height > 0) {
        gfx_resample_job job{};
        job.src = reinterpret_cast<const uint8_t *>(pixels);
        job.src_width = width;
        job.src_height = height;
        job.bpp = 4;
        job.dst = thumb->pixels;
        job.dst_width = 36;
        job.dst_height = 27;
        // The span is width - 1, so 36 steps end on the last column and the last sample falls
        // short of it: for 640 the step is 17.75 and column 35 lies at 621.25.
        job.dx = (((int64_t)width - 1) << 16) / 36;
        job.dy = (((int64_t)height - 1) << 16) / 27;
        job.weights = &gfx_bilinear2;
        job.fourth = 255;
        gfx_resample_bilinear(job);
    }
    if (flip) {
        uint32_t *px = reinterpret_cast<uint32_t *>(thumb->pixels);
        // Thirteen swaps exchange rows 0..12 with 26..14; row 13 is the middle and stays.
        for (int i = 0; i < 13; i++)
            std::swap_ranges(px + i * 36, px + i * 36 + 36, px + (26 - i) * 36);
    }
}

void gfx_thumb_128(uint32_t *dst, int32_t out_width, int32_t rows, const uint32_t *src,
                   int32_t width, int32_t height, int32_t stride)
{
    (void)out_width;    // always 128
    if (!dst || !src || rows <= 0)
        return;
    const int64_t step = stride ? stride : width;
    // Sources narrower or lower than 3 pixels sample their first column or row.
    const int64_t dy = std::max<int64_t>(0, (((int64_t)height - 3) << 16) / (4 * (int64_t)rows));
    // There are 512 sample columns, four per output pixel. A width of 1923 gives a step of 3.75,
    // so output column 1 reads source columns 15, 18, 22 and 26.
    const int64_t dx = std::max<int64_t>(0, (((int64_t)width - 3) << 16) / 512);
    for (int64_t j = 0; j < rows; j++) {
        const uint8_t *srow[4];
        for (int k = 0; k < 4; k++)
            srow[k] = reinterpret_cast<const uint8_t *>(src + (((4 * j + k) * dy) >> 16) * step);
        for (int64_t i = 0; i < 128; i++) {
            int sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; k++)
                for (int m = 0; m < 4; m++) {
                    const uint8_t *p = srow[k] + (((4 * i + m) * dx) >> 16) * 4;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            // Sixteen bytes add up to at most 4080, so the shift by 4 brings each sum back into a
            // byte.
            dst[j * 128 + i] = 0xFF000000u | (uint32_t)(sum[2] >> 4) << 16 |
                               (uint32_t)(sum[1] >> 4) << 8 | (uint32_t)(sum[0] >> 4);
        }
    }
}

void gfx_thumb_grey_32x24(const picture *src, picture *thumb)
{
    gfx_picture_alloc8(thumb, 32, 24);
    if (!thumb->pixels || !src || !src->pixels || src->kind != gfx_kind_8bit || src->width <= 0 ||
        src->height <= 0)
        return;
    const int64_t w = src->width, h = src->height;
    // Below 32 pixels of width the step is 0, and all 32 samples of a row read the same pixel.
    const int64_t step = w / 32;
    // For 640 x 480 this is 640 + 19 * 640 = 12800 bytes, or 20 rows, and thumbnail row 23 reads
    // source row 460.
    const int64_t row_stride = 32 * step + ((h - 1) / 24) * w;
    for (int64_t r = 0; r < 24; r++) {
        int64_t start = r * row_stride;
        // The test uses the row's last sample, so the whole row stays inside. With 32 x 25 the
        // spacing is two rows: thumbnail row 12 reads source row 24, and rows 13 to 23 fall back
        // to it.
        if (start + 31 * step >= w * h)
            start = (h - 1) * w;
        for (int64_t k = 0; k < 32; k++)
            thumb->pixels[r * 32 + k] = src->pixels[start + k * step];
    }
}

void gfx_picture_fit_width(picture *p)
{
    if (!p || !p->pixels || p->width <= 0 || p->height <= 0 || x_res <= 0 || y_res <= 0) {
        engine_log("> gfxlib < can't fit an empty picture to the frame width");
        return;
    }
    const bool grey = p->kind == gfx_kind_8bit;
    // The height that keeps the aspect at the new width. A 400 x 100 picture in a 1920 x 1080
    // frame gets 480 rows, and top becomes 300.
    const int64_t f = (int64_t)x_res * p->height / p->width;
    if (f > INT32_MAX) {
        engine_log("> gfxlib < can't fit a %dx%d picture to the frame width", p->width, p->height);
        return;
    }
    picture wide{};
    if (grey)
        gfx_picture_alloc8(&wide, x_res, (int32_t)std::max<int64_t>(y_res, f));
    else
        gfx_picture_alloc32(&wide, x_res, (int32_t)std::max<int64_t>(y_res, f));

    // A very wide, flat picture can round to f = 0; skipping it also avoids dividing by f below.
    if (wide.pixels && f > 0) {
        const int bpp = grey ? 1 : 4;
        const int64_t top = f < y_res ? (y_res - f) >> 1 : 0;
        gfx_resample_job job{};
        job.src = p->pixels;
        job.src_width = p->width;
        job.src_height = p->height;
        job.bpp = bpp;
        job.dst = wide.pixels + top * x_res * bpp;
        job.dst_width = x_res;
        job.dst_height = (int32_t)f;
        job.dx = (((int64_t)p->width - 2) << 16) / x_res;
        job.dy = (((int64_t)p->height - 2) << 16) / f;
        job.weights = &gfx_bilinear;
        job.fourth = 0;
        gfx_resample_bilinear(job);
    }
    // The colour map goes with the indices; the new fourth bytes are 0, so
    // they carry no alpha.
    wide.palette_planes = std::exchange(p->palette_planes, nullptr);
    // Taking the maps out of p first leaves gfx_picture_release none to touch, since they now
    // belong to wide.
    wide.palette_rgb = std::exchange(p->palette_rgb, nullptr);
    gfx_picture_release(p);
    *p = wide;
}
