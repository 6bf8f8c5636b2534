// The picplasma source: one picture (or another channel's frame) read row
// by row with a variable stride. After each copied pixel the read position
// moves on by one pixel plus a step that the pixel's blue byte picks from
// a triangle table; the triangle's height swings with time and with a
// delay per row, and the whole picture sways sideways.
//
// Globals: picplasma_pictures is written on the engine thread
// (msg_loaded); renders only read it. The step tables belong to each block
// of rows of each call, so channels render at once and rows run in
// parallel.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/picplasma.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/layer_blend.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/picture_source_pair.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

picplasma_params picplasma_default_block;
collected_pictures picplasma_pictures;

namespace {

#define PP(f) {#f, offsetof(picplasma_params, f), 4, 0, 100000}
const picture_source_number picplasma_numbers[] = {
    PP(v1), PP(v2), PP(v3), PP(v4), PP(v5), PP(v6), PP(v7), PP(v8), {nullptr, 0, 0, 0, 0},
};
#undef PP

picplasma_params &block_of(source_ctx *ctx)
{
    return *static_cast<picplasma_params *>(ctx->params);
}

void picplasma_defaults()
{
    picplasma_params &p = picplasma_default_block;
    memset(&p, 0, sizeof p);
    p.pic = picplasma_pictures.count() > 0 ? 0 : -2;
    p.v1 = 5000, p.v2 = 1024, p.v3 = 4, p.v4 = 3000, p.v5 = 4000, p.v6 = 16, p.v7 = 24, p.v8 = 1024;
}

// h + h x sin of a period, truncated; a zero period holds it at h.
int64_t picplasma_swing(int64_t t, int32_t period, int64_t h)
{
    return (int64_t)((double)h + (double)h * picture_source_sine(t, period));
}

// The step table of row y: 1 + T[b] for every blue byte b. Products are
// taken in 64 bits and a negative step counts as 0, so large parameters
// never walk backwards; a step is held at the picture's size, which
// restarts the walk at the first pixel just as any longer step would.
void picplasma_steps(const picplasma_params &p, int64_t t, int32_t y, int64_t end, int32_t *step)
{
    const int64_t p_t = t - picplasma_swing(t, p.v5, (int64_t)p.v6 * y / 2);
    const int64_t amp = picplasma_swing(p_t, p.v4, p.v7 / 2);
    const int64_t R = (int64_t)p.v3 + (((int64_t)p.v8 * amp) >> 10);
    for (int64_t j = 0; j < 128; j++) {
        step[j] = (int32_t)std::min(1 + std::max<int64_t>(R * j / 127, 0), end);
        step[128 + j] = (int32_t)std::min(1 + std::max<int64_t>(R * (127 - j) / 127, 0), end);
    }
}

// Rows y0 .. y0 + N - 1 walked side by side: each pixel's read waits for
// the one before it in the same row, so a lone row runs at the latency of
// two dependent loads; N rows at once keep N such chains in flight.
template <int N>
void picplasma_rows(const picplasma_params &p, uint32_t *frame, const picture &P, int64_t t, int64_t sway, int32_t y0)
{
    const uint32_t *pixels = reinterpret_cast<const uint32_t *>(P.pixels);
    const int64_t end = (int64_t)P.width * P.height;
    int32_t step[N][256];
    uint64_t q[N];
    uint32_t *out[N];
    for (int k = 0; k < N; k++) {
        const int32_t y = y0 + k;
        picplasma_steps(p, t, y, end, step[k]);
        q[k] = (uint64_t)((int64_t)(y % P.height) * P.width + sway);
        out[k] = frame + (int64_t)y * x_res;
    }
    for (int32_t x = 0; x < x_res; x++)
        for (int k = 0; k < N; k++) {
            if (q[k] >= (uint64_t)end)
                q[k] = 0;
            const uint32_t c = pixels[q[k]];
            out[k][x] = c;
            q[k] += (uint64_t)step[k][c & 255];
        }
}

void picplasma_render(source_ctx *ctx)
{
    const picplasma_params &p = block_of(ctx);
    uint32_t *frame = picture_source_frame(ctx);
    picture P;
    if (!frame || y_res < 1 || !picture_source_resolve(ctx, picplasma_pictures, p.pic, P))
        return;
    const int64_t t = engine_time;
    const int64_t sway = picplasma_swing(t, p.v1, p.v2 / 2);
    // Eight rows at a time; the last block of a frame takes what is left.
    using rows_fn = void (*)(const picplasma_params &, uint32_t *, const picture &, int64_t, int64_t, int32_t);
    static constexpr rows_fn rows_of[9] = {nullptr,
                                           picplasma_rows<1>,
                                           picplasma_rows<2>,
                                           picplasma_rows<3>,
                                           picplasma_rows<4>,
                                           picplasma_rows<5>,
                                           picplasma_rows<6>,
                                           picplasma_rows<7>,
                                           picplasma_rows<8>};
    const int32_t blocks = (y_res + 7) / 8;
    rows_for_dynamic(0, blocks, 1, [&](int64_t b) {
        rows_of[std::min(8, y_res - 8 * (int32_t)b)](p, frame, P, t, sway, 8 * (int32_t)b);
    }, layer_blend_team() > 1);
}

void picplasma_input(source_ctx *ctx)
{
    picplasma_params &p = block_of(ctx);
    const uint8_t key = picture_source_key(ctx);
    if (key == 'Q' || key == 'W')
        p.pic = picture_source_step(p.pic, key == 'Q' ? -1 : 1, picplasma_pictures.count());
}

void picplasma_load_line(source_ctx *ctx)
{
    picplasma_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    if (line.name == "pic")
        picture_source_pick(picplasma_pictures, line.value, -4, "Picplasma: image %s not found", p.pic);
    else
        picture_source_read_number(picplasma_numbers, &p, line.name.c_str(), line.value.c_str());
}

void picplasma_save(source_ctx *ctx)
{
    const picplasma_params &p = block_of(ctx);
    picture_source_write_choice(ctx, "pic", picplasma_pictures, p.pic);
    picture_source_write_numbers(ctx, picplasma_numbers, &p);
}

}  // namespace

void picplasma_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, picplasma_panels, picplasma_panel);
    } else if (code == msg_free) {
        source_panel_release_both(picplasma_panels);
    }
    switch (code) {
    case msg_reset: picplasma_defaults(); break;
    case msg_input: if (channel) picplasma_input(ctx); break;
    case msg_render: if (channel) picplasma_render(ctx); break;
    case msg_save: if (channel) picplasma_save(ctx); break;
    case msg_load_line: if (channel) picplasma_load_line(ctx); break;
    case msg_loaded:
        picplasma_pictures.pictures.clear();
        picture_source_collect(picplasma_pictures, "picplasma");
        break;
    default: break;
    }
    source_answer(ctx, &picplasma_default_block, sizeof picplasma_default_block);
}
