// The picwave source: two pictures laid down as one-pixel-high strips.
// Every frame row is cut into overlapping segments whose lengths swing
// with time; each segment takes its source row from a vertical wave and
// cross-fades the second picture under the first by a shimmering level.
// What a frame leaves undrawn keeps the source's own last output, so the
// pictures smear. Optional anti-aliased lines follow the segment starts.
//
// Threads: a render walks the strips on its thread and draws their rows
// over the row loops' threads.
//
// Globals: picwave_pictures is written on the engine thread (msg_loaded);
// renders only read it. Everything else a render touches is its channel's
// block and frames.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/picwave.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/picture_source_pair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

picwave_params picwave_default_block;
collected_pictures picwave_pictures;

namespace {

// A frame stops after this many segments: with a length wave whose
// advances stay at 0 for a long stretch the rows would otherwise take
// seconds. The defaults take about 13,000 at 1920 x 1080.
constexpr int64_t picwave_segments_max = 1 << 19;

#define PW(f, lo, hi) {#f, offsetof(picwave_params, f), (uint8_t)sizeof(picwave_params::f), lo, hi}
const picture_source_number picwave_numbers[] = {
    PW(v1, 0, 100000), PW(v2, 0, 100000), PW(v3, 0, 100000), PW(v4, 0, 100000), PW(v5, 0, 100000),
    PW(v6, 0, 100000), PW(v7, 0, 100000), PW(v8, 0, 100000), PW(v9, 0, 100000), PW(v10, -2000, 2000),
    PW(v11, 0, 64), PW(v12, 0, 255), PW(v13, 0, 128), PW(keep_bg, 0, 1), PW(overlay, 0, 1),
    PW(col_r, 0, 255), PW(col_g, 0, 255), PW(col_b, 0, 255), {nullptr, 0, 0, 0, 0},
};
#undef PW

const picture_source_pair_lines picwave_lines{
    picwave_pictures, "Picwave: image %s not found", offsetof(picwave_params, pic1),
    offsetof(picwave_params, pic2), picwave_numbers};

picwave_params &block_of(source_ctx *ctx)
{
    return *static_cast<picwave_params *>(ctx->params);
}

void picwave_defaults()
{
    picwave_params &p = picwave_default_block;
    memset(&p, 0, sizeof p);
    p.v1 = 1000, p.v2 = 5, p.v3 = 10, p.v4 = 10000, p.v5 = 320, p.v6 = 7000, p.v7 = 8000, p.v8 = 8000;
    p.v9 = 200, p.v11 = 16, p.v12 = 255, p.v13 = 16;
    p.level_base = 128;
    p.keep_bg = 1;
    p.col_r = p.col_g = p.col_b = 255;
}

// A strip of the walk: `w` pixels of frame row `m` from column `x`, taken
// from row `y` of the pictures from column `s`, the second at level `q`
// under the first.
struct picwave_strip {
    int32_t x, m, w, s, y;
    uint8_t q;
};

// The strips. Rows from 2,048 on are painted like the others; only their
// running start positions are not recorded. The walk that places the
// strips runs in order; the strips themselves are drawn a row at a time
// over the row loops' threads, each row's in the walk's order (a strip
// writes its own row only).
void picwave_paint(uint32_t *frame, const picture &first, const picture &second, picwave_params &p)
{
    // Kept from frame to frame by the thread that renders: no allocation
    // once they have grown.
    thread_local std::vector<picwave_strip> strips;
    thread_local std::vector<size_t> row_starts;
    strips.clear();
    row_starts.clear();
    const int64_t t = engine_time;
    const int64_t W1 = first.width;
    std::fill(std::begin(p.row_x), std::end(p.row_x), 0);
    if (W1 < 1)
        return;
    const double l = (double)(std::max<int64_t>((int64_t)second.height - y_res, 0) / 4);
    const double d = (double)(p.v5 / 2);
    const int64_t j = (int64_t)(p.v9 * picture_source_sine(t, p.v6));
    const int64_t a = (int64_t)(100.0 + 100.0 * picture_source_sine(t, p.v1));
    const uint8_t alpha2 = p.pic2 >= 0, alpha1 = p.pic1 >= 0;
    int64_t m = 0, e = 0, s = 0, p2 = 0, p3 = 0;
    int64_t b_row = -1;
    double b = 0.0;
    for (int64_t segment = 0; m < y_res && segment < picwave_segments_max; segment++) {
        const int64_t before = e;
        e = (int64_t)((double)e + d + d * picture_source_sine(t - p2, p.v4));
        // An advance of 0 repeats forever when the length wave cannot move:
        // no lag per segment, no length, or no period.
        if (e == before && (p.v2 == 0 || d == 0.0 || p.v4 == 0))
            break;
        if (e >= W1) {
            m += e / W1;
            e %= W1;
            if (m >= y_res)
                break;
        }
        // The wave depends on the row alone: worked out once a row.
        if (m != b_row)
            b = std::sin(3.0 * (double)m + 6.283185306 * (double)((t % 100) + 3 * m) / 100.0), b_row = m;
        const int32_t q = (int32_t)std::clamp<int64_t>((int64_t)((double)a + 27.0 + 27.0 * b) + p.level_base, 0, 255);
        const int64_t x = s + j;
        if (m < picwave_rows)
            p.row_x[m] = (int32_t)(((int64_t)p.row_x[m] + x) >> 1);
        const int64_t y = (int64_t)((double)m + 2.0 * l +
                                    l * (picture_source_sine(t - p2, p.v7) + picture_source_sine(t - p3, p.v8)));
        if (strips.empty() || strips.back().m != (int32_t)m)
            row_starts.push_back(strips.size());
        strips.push_back({(int32_t)x, (int32_t)m, (int32_t)(e - s + 1), (int32_t)s, (int32_t)y, (uint8_t)q});
        s = std::max<int64_t>(e - 20, 0);
        p2 += p.v2;
        p3 += p.v3;
    }
    row_starts.push_back(strips.size());
    // The lists by address: inside the loop their names would mean the
    // running thread's own.
    const picwave_strip *all = strips.data();
    const size_t *starts = row_starts.data();
    // Thousands of short strips: the blend table is checked against its
    // rule once, not for each.
    const bool rule = gfx_blit_follows_rule();
    rows_for(0, (int64_t)row_starts.size() - 1, [&](int64_t r) {
        for (size_t i = starts[r]; i < starts[r + 1]; i++) {
            const picwave_strip &k = all[i];
            gfx_blit_ruled(frame, k.x, k.m, k.w, 1, &second, k.s, k.y, alpha2, 0, k.q, rule);
            gfx_blit_ruled(frame, k.x, k.m, k.w, 1, &first, k.s, k.y, alpha1, 0, (uint8_t)(255 - k.q), rule);
        }
    });
}

// v11 lines, each a polyline down the frame in steps of v11 rows through
// the recorded segment starts; rows from 2,048 on have none and read 0.
void picwave_draw_overlay(const picwave_params &p, uint32_t *frame)
{
    const int32_t n = p.v11;
    if (n <= 0 || y_res < 1)
        return;
    const uint8_t rgb[3] = {p.col_r, p.col_g, p.col_b};
    // The lines cross and blend: every band of rows draws all of them, in
    // order, over its own rows.
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int32_t i = 0; i < n; i++) {
            int32_t px = 0, py = 0;
            for (int32_t k = 0; k < y_res; k += n) {
                const int32_t row = (i + k) % y_res;
                const int32_t x = p.v10 + i * p.v13 + (row < picwave_rows ? p.row_x[row] : 0);
                const int32_t y = k + (n >> 1);
                if (k > 0 && gfx_line_meets_rows(py, y, first, end))
                    gfx_line_aa_rows(frame, px, py, x, y, rgb, (uint8_t)p.v12, 0, first, end);
                px = x, py = y;
            }
        }
    });
}

void picwave_render(source_ctx *ctx)
{
    picwave_params &p = block_of(ctx);
    uint32_t *painted = picture_source_render_kept(ctx, p.keep_bg, [&](uint32_t *frame) {
        picture first, second;
        if (picture_source_resolve_pair(ctx, picwave_pictures, p.pic1, p.pic2, first, second))
            picwave_paint(frame, first, second, p);
    });
    if (painted && p.overlay)
        picwave_draw_overlay(p, painted);
}

}  // namespace

void picwave_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, picwave_panels, picwave_panel);
    } else if (code == msg_free) {
        source_panel_release_both(picwave_panels);
    }
    switch (code) {
    case msg_reset: picwave_defaults(); break;
    case msg_input:
        if (channel)
            picture_source_step_keys(ctx, picwave_pictures.count(), block_of(ctx).pic1, block_of(ctx).pic2);
        break;
    case msg_render: if (channel) picwave_render(ctx); break;
    case msg_save: if (channel) picture_source_pair_save(ctx, picwave_lines); break;
    case msg_load_line: if (channel) picture_source_pair_load_line(ctx, picwave_lines); break;
    case msg_loaded:
        picwave_pictures.pictures.clear();
        picture_source_collect(picwave_pictures, "picwave");
        break;
    default: break;
    }
    source_answer(ctx, &picwave_default_block, sizeof picwave_default_block);
}
