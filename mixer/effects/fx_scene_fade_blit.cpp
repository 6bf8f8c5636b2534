// The scene fades drawn with the picture blit: stripe_shift swings stripes
// of the snapshot on a sine wave, block_move lets windows of the darkened
// snapshot drift apart in eight directions.
//
// Threads: engine thread (mixer_do); stripe_shift's stripes and
// block_move's bands of rows go over the row loops' threads.
#include "mixer/effects/fx_scene.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t block_offsets[fx_blow_rows * fx_blow_cols];

// (dx, dy) per direction number of block_offsets.
static const int8_t block_directions[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                               {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// Coordinates that far off the frame draw nothing either way; holding
// them there keeps the line clipper's arithmetic inside 32 bits.
static constexpr int64_t fx_coord_limit = 1 << 20;

static int32_t fx_coord(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, -fx_coord_limit, fx_coord_limit);
}

picture fx_frame_picture(const uint32_t *frame)
{
    picture p{};
    p.kind = gfx_kind_32bit;
    p.width = x_res;
    p.height = y_res;
    p.pixels = reinterpret_cast<uint8_t *>(const_cast<uint32_t *>(frame));
    p.alpha = 2;
    return p;
}

// ---- stripe_shift ----

int32_t fx_scene_fade_stripe_shift_param(const char *text)
{
    return strcmp(text, "hor") == 0 || strcmp(text, "0") == 0 ? 0 : 1;
}

// Every alpha byte 255, so the blit's alpha weight is the level alone.
void fx_scene_fade_stripe_shift_init(uint32_t *snap)
{
    rows_map(snap, snap, (size_t)x_res, y_res, [](uint32_t p) { return p | 0xFF000000u; });
}

void fx_scene_fade_stripe_shift(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                                int32_t duration, int32_t param)
{
    const bool vertical = param != 0;
    const int32_t extent = vertical ? y_res : x_res;
    const int64_t amplitude = (int64_t)elapsed * extent / duration;
    const uint8_t level = (uint8_t)(255 - fx_scene_fade_weight(elapsed, duration));
    const int64_t step = ((int64_t)elapsed * 100 / duration + 20) * 16;
    frame_copy(dst, live);
    picture pic = fx_frame_picture(snap);
    const int32_t lines = vertical ? x_res : y_res;
    const int64_t now = (int64_t)engine_time;
    // The stripes cover rows (or columns) of their own: they go over the
    // row loops' threads, each drawn on its thread alone.
    rows_for(0, ((int64_t)lines + 15) / 16, [&](int64_t k) {
        const int64_t s = k * 16;
        int64_t phase = (now + k * step) % duration;
        int32_t offset = fx_coord((int64_t)(std::sin((double)phase * 6.283185306 / duration) * (double)amplitude));
        if (vertical)
            gfx_blit(dst, (int32_t)s, offset, 16, y_res, &pic, (int32_t)s, 0, 1, 0, level);
        else
            gfx_blit(dst, offset, (int32_t)s, x_res, 16, &pic, 0, (int32_t)s, 1, 0, level);
    });
}

// ---- block_move ----

void fx_scene_fade_block_move_init(uint32_t *snap)
{
    for (uint8_t &offset : block_offsets)
        offset = (uint8_t)(crand() % 8);
    auto *b = reinterpret_cast<uint8_t *>(snap);
    const size_t n = frame_bytes();
    for (size_t i = 0; i < n; i += 4) {
        b[i] = (uint8_t)((b[i] * 224) >> 8);
        b[i + 1] = (uint8_t)((b[i + 1] * 224) >> 8);
        b[i + 2] = (uint8_t)((b[i + 2] * 224) >> 8);
        b[i + 3] = 255;
    }
}

void fx_scene_fade_block_move(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                              int32_t duration, int32_t param)
{
    const int64_t distance = (int64_t)param * elapsed / duration;
    const int32_t bw = x_res / fx_blow_cols, bh = y_res / fx_blow_rows;
    const uint8_t level = (uint8_t)(255 - fx_scene_fade_weight(elapsed, duration));
    const uint8_t edge = level >> 1;
    static const uint8_t black[3] = {0, 0, 0};
    frame_copy(dst, live);
    picture pic = fx_frame_picture(snap);
    // The windows overlap as they drift: every band draws all of them in
    // order over its own rows.
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int32_t i = 0; i < fx_blow_rows; i++) {
            for (int32_t j = 0; j < fx_blow_cols; j++) {
                const int8_t *dir = block_directions[block_offsets[i * fx_blow_cols + j]];
                const int32_t x = fx_coord((int64_t)j * bw + dir[0] * distance);
                const int32_t y = fx_coord((int64_t)i * bh + dir[1] * distance);
                // The window and its edges lie in rows y - 1 .. y + bh + 1
                // (a line's pixel pairs one row more).
                if ((int64_t)y + bh + 2 < first || (int64_t)y - 2 >= end)
                    continue;
                // The window moves over a snapshot that stays in place:
                // only the part of it that lies on the picture, and on the
                // band, is read.
                const int32_t x0 = std::max(x, 0), y0 = std::max(y, first);
                const int32_t x1 = std::min(x + bw, x_res), y1 = std::min(y + bh, end);
                if (x0 < x1 && y0 < y1)
                    gfx_blit(dst, x0, y0, x1 - x0, y1 - y0, &pic, x0, y0, 1, 0, level);
                gfx_line_aa_rows(dst, x, y - 1, x + bw, y - 1, black, edge, 0, first, end);
                gfx_line_aa_rows(dst, x - 1, y - 1, x - 1, y + bh + 1, black, edge, 0, first, end);
            }
        }
    });
}
