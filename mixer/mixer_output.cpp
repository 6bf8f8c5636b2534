// The steps of the frame mix that work on whole frames without a fader:
// the render history, the effect rows and the output stage.
//
// Threads: engine thread, inside mixer_do; the whole-frame steps run their
// rows over the row loops' team.
#include "mixer/mixer_do.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_settings.h"
#include "core/frame_pool.h"
#include "core/rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The history's use count at the end of the previous frame.
static uint8_t history_last_use_count;

void mixer_history_store(uint8_t point, const void *frame)
{
    render_history_record &h = render_history;
    if (h.use_count == 0 || h.store_point != point || !frame)
        return;
    h.newest = (uint8_t)((h.newest + 1) & 7);
    // A render source that just started finds eight equal frames. The
    // copies go over the row threads.
    if (h.use_count == history_last_use_count) {
        frame_copy(h.frames[h.newest], frame);
        return;
    }
    for (void *entry : h.frames)
        frame_copy(entry, frame);
}

void mixer_history_turn_end()
{
    history_last_use_count = render_history.use_count;
}

// value + ms * add, plus a random multiple of ms when rand_range is set,
// brought into 0..size-1 (a negative speed moves backwards).
static int32_t mixer_row_advance(int32_t value, int32_t add, int32_t rand_range, int32_t ms, int32_t size)
{
    int64_t v = (int64_t)value + (int64_t)ms * add;
    if (rand_range != 0)
        v += (int64_t)(crand() % rand_range) * ms;
    v %= size;
    return (int32_t)(v < 0 ? v + size : v);
}

// A restarted clock starts the rows from the top-left again: the
// positions they carried forward are their only running state.
void mixer_effect_rows_clear()
{
    mixer_state.effect_row_start = 0;
    mixer_state.effect_row_pos = 0;
}

void mixer_effect_rows(int32_t ms)
{
    mixer_state_record &m = mixer_state;
    m.effect_row_start = mixer_row_advance(m.effect_row_start, m.effect_row_start_add, m.effect_row_start_add_rand,
                                           ms, y_res);
    m.effect_row_pos = mixer_row_advance(m.effect_row_pos, m.effect_row_pos_add, m.effect_row_pos_add_rand, ms, x_res);
    if (m.effect_row_size_rand != 0)
        m.effect_row_size = crand() % m.effect_row_size_rand;
    if (m.effect_row_start_add + m.effect_row_start_add_rand == 0 && m.effect_row_pos_add + m.effect_row_pos_add_rand == 0)
        m.effect_row_start = m.effect_row_pos = 0;
    if (m.effect_row_start == 0 && m.effect_row_pos == 0 && m.effect_row_size == 0)
        return;
    auto *src = static_cast<const uint32_t *>(mix_frame);
    auto *dst = static_cast<uint32_t *>(frame_pool[pool_scratch]);
    if (!src || !dst)
        return;
    int64_t n = (int64_t)x_res * y_res;
    int64_t d = ((int64_t)m.effect_row_start * x_res + m.effect_row_pos) % n;
    int64_t skip = m.effect_row_size % n;
    if (skip < 0)
        skip += n;
    // The k-th pixel written goes to d + k; row r reads on from
    // r (x_res + skip), its pixels one after another (all modulo the
    // frame), so every row can start on its own.
    const int64_t stride = ((int64_t)x_res + skip) % n;
    rows_for(0, y_res, [=](int64_t row) {
        int64_t s = row * stride % n, to = (d + row * x_res) % n;
        for (int32_t x = 0; x < x_res; x++) {
            dst[to] = src[s];
            if (++to == n)
                to = 0;
            if (++s == n)
                s = 0;
        }
    });
    frame_copy(mix_frame, dst);
}

// The pixel at (x, y) becomes the one at (x - sx, y + sy): the picture
// moves right and up, and what leaves one edge comes back at the other.
static void mixer_output_shift(int32_t sx, int32_t sy)
{
    auto *src = static_cast<const uint32_t *>(out_frame);
    auto *dst = static_cast<uint32_t *>(frame_pool[pool_scratch]);
    if (!src || !dst)
        return;
    sx = ((sx % x_res) + x_res) % x_res;
    sy = ((sy % y_res) + y_res) % y_res;
    rows_for(0, y_res, [=](int64_t y) {
        const uint32_t *from = src + (size_t)((y + sy) % y_res) * x_res;
        uint32_t *to = dst + (size_t)y * x_res;
        memcpy(to, from + (x_res - sx), (size_t)sx * 4);
        memcpy(to + sx, from, (size_t)(x_res - sx) * 4);
    });
    std::swap(out_frame, frame_pool[pool_scratch]);
}

// Every byte, the fourth too, scaled by the same byte of the shader
// picture; the rows in parallel. The row's bytes come in as locals: a
// byte store may alias anything, and a loop that read them through the
// capture would load them again after every store.
static void mixer_output_shader(const uint8_t *shade)
{
    auto *bytes = static_cast<uint8_t *>(out_frame);
    const size_t row_bytes = (size_t)x_res * 4;
    rows_for(0, y_res, [=](int64_t y) {
        uint8_t *out = bytes + (size_t)y * row_bytes;
        const uint8_t *by = shade + (size_t)y * row_bytes;
#pragma omp simd
        for (size_t i = 0; i < row_bytes; i++)
            out[i] = (uint8_t)((out[i] * by[i]) >> 8);
    });
}

static void mixer_master_levels(int32_t level)
{
    level = std::clamp(level, 0, 255);
    auto *frame = static_cast<uint32_t *>(out_frame);
    const uint32_t k = (uint32_t)level;
    rows_map(frame, frame, (size_t)x_res, y_res, [k](uint32_t p) {
        const uint32_t b = ((p & 0xFF) * k) >> 8;
        const uint32_t g = (((p >> 8) & 0xFF) * k) >> 8;
        const uint32_t r = (((p >> 16) & 0xFF) * k) >> 8;
        return r << 16 | g << 8 | b;
    });
}

static void mixer_scanline_blank(int32_t top, int32_t bottom)
{
    top = std::clamp(top, 0, y_res);
    bottom = std::clamp(bottom, 0, y_res);
    auto *px = static_cast<uint8_t *>(out_frame);
    size_t row = (size_t)x_res * 4;
    memset(px, 0, row * top);
    memset(px + row * (y_res - bottom), 0, row * bottom);
}

void mixer_output_stage()
{
    const engine_settings_record &s = engine_settings;
    if (!out_frame)
        return;
    if (s.output_shift_x != 0 || s.output_shift_y != 0)
        mixer_output_shift(s.output_shift_x, s.output_shift_y);
    const picture &shader = s.output_shader_picture;
    if (s.output_shader_on && shader.pixels && shader.width == x_res && shader.height == y_res)
        mixer_output_shader(static_cast<const uint8_t *>(shader.pixels));
    if (mixer_state.master_levels != 255)
        mixer_master_levels(mixer_state.master_levels);
    if (mixer_state.output_scanline_blank)
        mixer_scanline_blank(mixer_state.scanline_top_hei, mixer_state.scanline_bottom_hei);
}
