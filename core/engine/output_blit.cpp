// The two blits that fill a display surface from out_frame. Both work in
// the surface's own width, height and pitch, so a surface of any size (the
// dummy driver's 1024x768, a real screen's mode) is filled without writing
// past it. Rows go over the engine thread's OpenMP team: the present is
// part of every turn's serial stretch.
#include "core/engine/output.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "core/rows.h"
#include "mixer/mixer.h"
#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <cstring>

namespace {

// A block of source rows and columns of out_frame.
struct blit_source {
    const uint32_t *origin;     // top-left pixel
    int32_t stride;             // pixels per frame row
    int32_t width;              // columns used
    int32_t rows;               // rows used
};

// Bilinear scale of `src` into `rows` destination rows of `width` pixels,
// in 16.16 fixed point. The steps keep the neighbours inside the source;
// a source one pixel wide or high samples its last column or row twice.
void scale_rows(uint8_t *dest, int32_t pitch, int32_t width, int32_t rows, const blit_source &src)
{
    if (width <= 0 || rows <= 0 || src.width <= 0 || src.rows <= 0)
        return;
    int32_t xstep = std::max(0, (int32_t)(((int64_t)(src.width - 2) << 16) / width));
    int32_t ystep = std::max(0, (int32_t)(((int64_t)(src.rows - 2) << 16) / rows));
    // Rows in parallel: each is its own source row and weights.
    rows_for(0, rows, [&](int64_t row_index) {
        const int32_t j = (int32_t)row_index;
        const int32_t fy = (int32_t)((int64_t)j * ystep);
        int32_t sy = fy >> 16;
        const uint8_t *row = (const uint8_t *)(src.origin + (int64_t)sy * src.stride);
        int32_t below = sy + 1 < src.rows ? src.stride * 4 : 0;
        const auto &wrow = gfx_bilinear[(fy >> 12) & 15];
        uint8_t *d = dest + (int64_t)j * pitch;
        int32_t fx = 0;
        for (int32_t i = 0; i < width; i++, fx += xstep, d += 4) {
            int32_t sx = fx >> 16;
            const uint8_t *p = row + sx * 4;
            int32_t right = sx + 1 < src.width ? 4 : 0;
            const uint8_t *w = wrow[(fx >> 12) & 15].data();
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)((p[c] * w[0] + p[c + right] * w[1] + p[c + below] * w[2] +
                                  p[c + below + right] * w[3]) >> 8);
        }
    });
}

}   // namespace

void output_blit(uint32_t *dest, int32_t pitch, int32_t width, int32_t height)
{
    if (!dest || !out_frame || width <= 0 || height <= 0 || pitch < width * 4 || x_res <= 0 || y_res <= 0)
        return;
    const engine_settings_record &s = engine_settings;
    const uint32_t *frame = (const uint32_t *)out_frame;
    int32_t w = x_res, h = y_res;
    int32_t top = std::clamp(s.output_scanline_start, 0, h - 1);
    int32_t bottom = std::clamp(s.output_scanline_end, top, h - 1);
    uint8_t *d = (uint8_t *)dest;

    if (width == w && height == h && top == 0 && bottom == h - 1) {
        rows_for_dynamic(0, h, 8, [&](int64_t y) { memcpy(d + y * pitch, frame + y * w, (size_t)w * 4); });
        return;
    }
    blit_source src = {frame + (int64_t)top * w, w, w, bottom - top + 1};
    if (s.output_nostretch) {
        // Letterbox: the bars above and below are left as they are.
        int64_t shown = (int64_t)h * width / w;
        int32_t bar = shown < height ? (int32_t)((height - shown) >> 1) : 0;
        scale_rows(d + (int64_t)bar * pitch, pitch, width, height - 2 * bar, src);
    } else if (top > 0 || bottom < h - 1) {
        scale_rows(d, pitch, width, height, src);
    } else {
        if (s.output_keep_aspect) {
            // An output wider than the frame's aspect has nothing to crop.
            int32_t crop = std::clamp(s.output_crop_left, 0, (w - 1) / 2);
            src.origin += crop;
            src.width = w - 2 * crop;
        }
        scale_rows(d, pitch, width, height, src);
    }
}

void output_copy_rows(uint32_t *dest, int32_t pitch, int32_t width, int32_t height)
{
    if (!dest || !out_frame || pitch < width * 4)
        return;
    int32_t rows = std::min(y_res, height);
    int32_t cols = std::min(x_res, width);
    if (rows <= 0 || cols <= 0)
        return;
    uint8_t *d = (uint8_t *)dest;
    const uint32_t *frame = (const uint32_t *)out_frame;
    rows_for(0, rows, [&](int64_t y) { memcpy(d + y * pitch, frame + y * x_res, (size_t)cols * 4); });
}
