// VERTICAL 3D: every pixel raised by its brightness (or each colour byte
// by its own value) like a height field seen from the front, as solid
// columns, as wire rows, or upside down with fading lines.
//
// Threads: the thread rendering the set; it writes the render slot's work
// frame and cursors. Column bands run in parallel.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Columns go in bands of this many: a band's rows share cache lines, so
// walking a band row by row reads and writes whole lines, not a pixel each.
static constexpr int32_t posteffects_v3d_band = 16;

// The column bands of a frame w pixels wide, the last one maybe narrower.
static int32_t posteffects_v3d_bands(int32_t w)
{
    return (w + posteffects_v3d_band - 1) / posteffects_v3d_band;
}

// Per render slot: the drawing cursors of a column group (three per column
// for the colour types), sized once per frame width.
static std::vector<int32_t> posteffects_v3d_cursors[5];

// The heights of a set's size: by brightness sum (luma types) and by
// colour byte (colour types), looked up instead of divided per pixel.
struct posteffects_v3d_heights {
    int32_t luma[766];
    int32_t colour[256];

    explicit posteffects_v3d_heights(int32_t z)
    {
        for (int32_t b = 0; b < 766; b++)
            luma[b] = z * (b / 3) / 255;
        for (int32_t v = 0; v < 256; v++)
            colour[v] = z * v / 255;
    }
    int32_t of(uint32_t p) const { return luma[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)]; }
};

// Types 0 and 1: every column drawn from the bottom with a cursor (one per
// colour byte for type 1) that only climbs, so nearer rows hide farther.
// The cursor rests on the first row not yet drawn: resting on the last
// drawn row would let the next pixel overwrite it, and a frame with no
// height would come out one row lower.
static void posteffects_v3d_lines(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz, bool rgb,
                                  int32_t *cursors)
{
    const int32_t w = x_res, h = y_res, lanes = rgb ? 3 : 1;
    std::fill(cursors, cursors + (size_t)w * lanes, h - 1);
    auto *bytes = reinterpret_cast<uint8_t *>(work);
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        for (int32_t r = h - 1; r >= 0; r--)
            for (int32_t x = x0; x < x1; x++) {
                const uint32_t p = frame[(size_t)r * w + x];
                int32_t *cur = cursors + (size_t)x * lanes;
                if (!rgb) {
                    const int32_t t = std::max(r - hz.of(p), 0);
                    for (int32_t y = cur[0]; y >= t; y--)
                        work[(size_t)y * w + x] = p;
                    cur[0] = std::min(cur[0], t - 1);
                    continue;
                }
                for (int32_t c = 0; c < 3; c++) {
                    const uint8_t v = (uint8_t)(p >> (8 * c));
                    const int32_t t = std::max(r - hz.colour[v], 0);
                    for (int32_t y = cur[c]; y >= t; y--)
                        bytes[((size_t)y * w + x) * 4 + c] = v;
                    cur[c] = std::min(cur[c], t - 1);
                }
            }
    });
}

// Types 2 and 3: every fourth row as single raised pixels on black.
static void posteffects_v3d_wires(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz, bool rgb)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
    auto *bytes = reinterpret_cast<uint8_t *>(work);
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        for (int32_t r = 0; r < h; r += 4)
            for (int32_t x = x0; x < x1; x++) {
                const uint32_t p = frame[(size_t)r * w + x];
                if (!rgb) {
                    const int32_t t = r - 1 - hz.of(p);
                    if (t >= 0)
                        work[(size_t)t * w + x] = p;
                    continue;
                }
                for (int32_t c = 0; c < 3; c++) {
                    const uint8_t v = (uint8_t)(p >> (8 * c));
                    const int32_t t = r - 1 - hz.colour[v];
                    if (t >= 0)
                        bytes[((size_t)t * w + x) * 4 + c] = v;
                }
            }
    });
}

// Type 4: upside down, each source row rising as a line that fades into
// what the column already holds.
static void posteffects_v3d_alfa(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                 const uint8_t *t)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        for (int32_t j = 0; j < h; j++)
            for (int32_t x = x0; x < x1; x++) {
                const uint32_t p = frame[(size_t)(h - 1 - j) * w + x];
                const int32_t hs = hz.of(p), step = 127 / (hs + 1);
                const uint8_t b0 = (uint8_t)p, b1 = (uint8_t)(p >> 8), b2 = (uint8_t)(p >> 16);
                for (int32_t k = 0; k <= hs + 1 && j - k >= 0; k++) {
                    uint32_t &o = work[(size_t)(j - k) * w + x];
                    const uint8_t *a = t + (127 - k * step) * 256, *b = t + k * step * 256;
                    o = (o & 0xFF000000u) | (uint32_t)std::min(255, a[b0] + b[o & 255]) |
                        (uint32_t)std::min(255, a[b1] + b[o >> 8 & 255]) << 8 |
                        (uint32_t)std::min(255, a[b2] + b[o >> 16 & 255]) << 16;
                }
            }
    });
}

void posteffects_stage_vertical3d(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t z =
        posteffects_gen_level(set, set->vertical3d_size, set->vertical3d_size_gen, 0, 255, ctx->slot);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame), *work = posteffects_work_frame(ctx);
    const int32_t type = set->vertical3d_type;
    if (z <= 0 || !frame || !work || type > 4)
        return;
    const posteffects_v3d_heights heights(z);
    switch (type) {
    case 0:
    case 1: {
        std::vector<int32_t> &cursors = posteffects_v3d_cursors[ctx->slot];
        if (cursors.size() < (size_t)x_res * 3)
            cursors.resize((size_t)x_res * 3);
        posteffects_v3d_lines(work, frame, heights, type == 1, cursors.data());
        break;
    }
    case 2:
    case 3:
        posteffects_v3d_wires(work, frame, heights, type == 3);
        break;
    default: {
        const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
        if (!t)
            return;
        posteffects_v3d_alfa(work, frame, heights, t);
        break;
    }
    }
    posteffects_swap_work(ctx);
}
