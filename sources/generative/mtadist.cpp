// The mtadist source: the handler, its lines and keys, and the paint (see
// mtadist.h). The columns are worked out first, then the frame is filled
// row by row from them, the rows in parallel.
#include "sources/generative/mtadist.h"
#include "sources/generative/generative_sources.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "core/source.h"
#include "core/text.h"
#include "show/audio.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/picture_source_pair.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

mtadist_params mtadist_default_block;
collected_pictures mtadist_pictures = {{}, 128, [](const picture &p) {
                                           return p.width >= x_res && p.height >= y_res;
                                       }};

namespace {

constexpr int32_t spectrum_last = audio_block_samples - 1;

#define MT(f, lo, hi) {#f, offsetof(mtadist_params, f), 4, lo, hi}
const picture_source_number mtadist_numbers[] = {
    MT(div1_add, 0, 64), MT(div1_mul, 0, 4096), MT(div2_add, 0, 64), MT(div2_mul, 0, 4096),
    MT(time1, 1, 60000), MT(time1_mul, 0, 64), MT(time1_amp, 0, 2048), MT(time2, 1, 60000),
    MT(time2_amp, 0, 2048), MT(time2_fft_mul, 1, 30000), MT(hor_shift_speed, 1, 128), MT(hor_fft_mul, 0, 60000),
    {nullptr, 0, 0, 0, 0},
};
#undef MT

void mtadist_defaults()
{
    mtadist_default_block = {10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5, 0};
}

// A spectrum divisor: add + sum x mul / 256, at least 1. Loud input makes
// the product huge, so it is held below a bound any column index stays
// under before it becomes an integer.
int32_t divisor(int32_t add, int32_t mul, float sum)
{
    const double d = (double)add + (double)sum * mul / 256.0;
    return std::isfinite(d) ? (int32_t)std::clamp(d, 1.0, 1e9) : 1;
}

// trunc(v) reduced modulo m (m > 0) without converting a value beyond the
// integers: for a finite v, trunc(fmod(v, m)) differs from trunc(v) by a
// multiple of m. Values that are not numbers count as 0.
int64_t reduced(double v, int64_t m)
{
    return std::isfinite(v) ? (int64_t)std::fmod(v, (double)m) : 0;
}

}  // namespace

void mtadist_columns(const mtadist_params &p, int32_t w, int32_t h, int64_t t, const float *s, mtadist_column *out)
{
    float sum = 0.0f;
    for (int32_t k = 0; k < audio_block_samples; k++)
        sum += s[k];
    const int32_t d1 = divisor(p.div1_add, p.div1_mul, sum), d2 = divisor(p.div2_add, p.div2_mul, sum);
    const int32_t time1 = std::max(p.time1, 1), time2 = std::max(p.time2, 1);
    const int64_t shift = t / std::max(p.hor_shift_speed, 1) % w;
    for (int32_t x = 0; x < x_res; x++) {
        const double a = picture_source_sine(t + (int64_t)x * p.time1_mul, time1);
        const float s1 = s[std::min(x / d1, spectrum_last)], s2 = s[std::min(x / d2, spectrum_last)];
        const int64_t u = reduced((double)s1 * p.time2_fft_mul, time2) + t;
        const double b = picture_source_sine(u, time2);
        const double window = (double)(h - y_res) + p.time1_amp * a + p.time2_amp * b;
        const int64_t rows = std::min<int64_t>(std::max<int64_t>((int64_t)window, 32), h - 1);
        int64_t c = std::llabs(reduced((double)s2 * p.hor_fft_mul, 2 * (int64_t)w) + shift + x);
        if (c >= w)
            c = 2 * (int64_t)w - 1 - c;
        if (c < 0 || c >= w)
            c = (c % w + w) % w;
        out[x] = {(int32_t)c, (h - rows) / 2 * 65536, rows * 65536 / y_res};
    }
}

namespace {

void mtadist_paint(source_ctx *ctx)
{
    const mtadist_params &p = *static_cast<const mtadist_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame || x_res < 1 || y_res < 1)
        return;
    picture pic;
    if (mtadist_pictures.count() == 0 || !picture_source_resolve(ctx, mtadist_pictures, p.pic, pic)) {
        picture_source_clear(frame);
        return;
    }
    // One table per thread, grown to the widest frame seen, so no render
    // allocates once the size is settled.
    thread_local std::vector<mtadist_column> columns;
    if (columns.size() < (size_t)x_res)
        columns.resize((size_t)x_res);
    mtadist_columns(p, pic.width, pic.height, engine_time, audio_spectrum, columns.data());
    const mtadist_column *col = columns.data();
    const auto *pixels = reinterpret_cast<const uint32_t *>(pic.pixels);
    const int64_t width = x_res, stride = pic.width;
    rows_for(0, y_res, [=](int64_t y) {
        uint32_t *row = frame + y * width;
        for (int64_t x = 0; x < width; x++)
            row[x] = pixels[((col[x].start + y * col[x].step) >> 16) * stride + col[x].column];
    });
}

void mtadist_input(source_ctx *ctx)
{
    mtadist_params &p = *static_cast<mtadist_params *>(ctx->params);
    const uint8_t key = picture_source_key(ctx);
    if (key == 'Q' || key == 'W')
        p.pic = picture_source_step(p.pic, key == 'Q' ? -1 : 1, mtadist_pictures.count());
}

// "pic" names a cache picture, or failing that is a number in -4..count - 1;
// anything else leaves the choice.
void mtadist_pick(const std::string &value, int32_t &pic)
{
    int32_t index = 0;
    switch (picture_source_find_name(mtadist_pictures, value, index)) {
    case picture_source_name::found: pic = index; break;
    case picture_source_name::not_collected: break;
    case picture_source_name::not_found:
        if (const int32_t n = text_atoi(value); n >= -4 && n < mtadist_pictures.count())
            pic = n;
        break;
    }
}

void mtadist_load_line(source_ctx *ctx)
{
    mtadist_params &p = *static_cast<mtadist_params *>(ctx->params);
    const picture_source_line line = picture_source_split(ctx);
    if (line.name == "pic")
        mtadist_pick(line.value, p.pic);
    else
        picture_source_read_number(mtadist_numbers, &p, line.name.c_str(), line.value.c_str());
}

void mtadist_save(source_ctx *ctx)
{
    const mtadist_params &p = *static_cast<const mtadist_params *>(ctx->params);
    picture_source_write_choice(ctx, "pic", mtadist_pictures, p.pic);
    picture_source_write_numbers(ctx, mtadist_numbers, &p);
}

}  // namespace

void mtadist_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels)
        source_panel_answer(ctx, mtadist_panels, mtadist_panel);
    else if (code == msg_free)
        source_panel_release_both(mtadist_panels);
    else if (code == msg_loaded && mtadist_pictures.count() == 0)
        picture_source_collect(mtadist_pictures, "mtadist");
    switch (ctx->params || code == msg_reset ? code : 0xFF) {
    case msg_reset: mtadist_defaults(); break;
    case msg_input: mtadist_input(ctx); break;
    case msg_render: mtadist_paint(ctx); break;
    case msg_save: mtadist_save(ctx); break;
    case msg_load_line: mtadist_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &mtadist_default_block, sizeof mtadist_default_block);
}
