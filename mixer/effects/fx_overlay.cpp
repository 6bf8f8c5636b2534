// Scene overlays: the row table with its run-time state, the envelope, the
// steps mixer_do runs, and the overlays that work on the frame's bytes or
// draw a picture (fade, rgb_split, flash, pic, pic2). The spectrum figures
// live in fx_overlay_fft.cpp.
//
// Threads: engine thread; fade, rgb_split and flash run their rows over
// the team, and the pictures' blits theirs.
#include "mixer/effects/fx_scene.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/text.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_load.h"
#include "mixer/effects/fx_blit.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

fx_scene_overlay_row fx_scene_overlay_type[] = {
    {.name = "fade", .render = fx_scene_overlay_fade},
    {.name = "rgb_split", .render = fx_scene_overlay_rgb_split, .parse_param = fx_scene_overlay_rgb_split_param},
    {.name = "fft_osci", .render = fx_scene_overlay_fft_osci, .parse_param = fx_scene_overlay_fft_osci_param},
    {.name = "fft_hex", .render = fx_scene_overlay_fft_hex, .parse_param = fx_scene_overlay_fft_param},
    {.name = "fft_lines", .render = fx_scene_overlay_fft_lines, .parse_param = fx_scene_overlay_fft_param},
    {.name = "flash", .render = fx_scene_overlay_flash},
    {.name = "pic", .render = fx_scene_overlay_pic, .parse_param = fx_scene_overlay_pic_param},
    {.name = "pic2", .render = fx_scene_overlay_pic2, .parse_param = fx_scene_overlay_pic2_param},
    {.name = nullptr},
};

// ---- envelope and steps ----

int32_t fx_overlay_level(const fx_scene_overlay_row &row, int32_t now)
{
    const int64_t t = (int64_t)now - row.start;
    if (t < 0 || t >= row.total)
        return -1;
    const int64_t lo = (int64_t)row.start_percent * 2047 / 100;
    const int64_t hi = (int64_t)row.peak_percent * 2047 / 100;
    if (t < row.attack)
        return (int32_t)(lo + t * (hi - lo) / row.attack);
    if (t < (int64_t)row.attack + row.hold)
        return (int32_t)hi;
    return (int32_t)(hi - (t - row.attack - row.hold) * (hi - lo) / row.release);
}

void fx_overlay_snapshots()
{
    for (fx_scene_overlay_row *row = fx_scene_overlay_type; row->name; row++)
        if (row->active && row->own_frame && row->restart_pending)
            frame_copy(row->frame, out_frame);
}

void fx_overlay_step()
{
    const int32_t now = engine_time;
    for (fx_scene_overlay_row *row = fx_scene_overlay_type; row->name; row++) {
        if (!row->active)
            continue;
        if (row->restart_pending) {
            row->restart_pending = 0;
            row->shown = 1;
        }
        if ((int64_t)now < row->start)
            continue;
        const int32_t level = fx_overlay_level(*row, now);
        if (level < 0) {
            // Past the end, or the turn t equals the total: the row ends
            // without drawing.
            row->restart_pending = 0;
            row->active = 0;
            continue;
        }
        if (row->shown && out_frame)
            row->render(static_cast<uint32_t *>(out_frame), static_cast<uint32_t *>(row->frame), level,
                        row->param);
    }
}

void mixer_alloc_overlay_buffers()
{
    for (fx_scene_overlay_row *row = fx_scene_overlay_type; row->name; row++) {
        row->frame = nullptr;
        if (row->own_frame)
            frame_pool_take(&row->frame, frame_bytes());
    }
}

// ---- fade ----

// m = L x 255 / 2047: the byte opacity of a level.
static int32_t fx_opacity(int32_t level)
{
    return level * 255 / 2047;
}

void fx_scene_overlay_fade(uint32_t *frame, uint32_t *, int32_t level, int32_t)
{
    const uint32_t m = (uint32_t)fx_opacity(level);
    const size_t w = (size_t)x_res;
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *p = frame + (size_t)y * w;
#pragma omp simd
        for (size_t i = 0; i < w; i++) {
            const uint32_t c = p[i];
            p[i] = ((((c >> 16) & 255) * m >> 8) << 16) | ((((c >> 8) & 255) * m >> 8) << 8) | ((c & 255) * m >> 8);
        }
    });
}

// ---- rgb_split ----

int32_t fx_scene_overlay_rgb_split_param(const char *text)
{
    return strcmp(text, "rnd") == 0 ? 32 : text_atoi(text);
}

// The channel byte under `mask` of four pixels from `from`, the other
// bytes from `keep`.
static inline __m128i fx_split_pick(__m128i keep, __m128i from, __m128i mask)
{
    return _mm_or_si128(_mm_andnot_si128(mask, keep), _mm_and_si128(mask, from));
}

// One channel byte of every pixel of a row moved left (towards x = 0) by
// s; the freed end mirrors the row's last values. Four pixels a step from
// the left: a step reads its sources before it writes, and they lie at or
// right of it, where no step has written yet.
static void fx_split_left(uint32_t *row, int32_t c, int32_t s)
{
    const int32_t w = x_res;
    const __m128i mask = _mm_set1_epi32((int)(0xFFu << (8 * c)));
    int32_t x = 0;
    for (; x + 4 <= w - s; x += 4) {
        auto *at = reinterpret_cast<__m128i *>(row + x);
        _mm_storeu_si128(at, fx_split_pick(_mm_loadu_si128(at),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x + s)), mask));
    }
    auto *bytes = reinterpret_cast<uint8_t *>(row);
    for (; x < w - s; x++)
        bytes[x * 4 + c] = bytes[(x + s) * 4 + c];
    for (int32_t k = 0; k < s; k++)
        bytes[(w - s + k) * 4 + c] = bytes[(w - 1 - k) * 4 + c];
}

// As fx_split_left, to the right: four pixels a step from the right end.
static void fx_split_right(uint32_t *row, int32_t c, int32_t s)
{
    const __m128i mask = _mm_set1_epi32((int)(0xFFu << (8 * c)));
    int32_t x = x_res - 1;
    for (; x - 3 >= s; x -= 4) {
        auto *at = reinterpret_cast<__m128i *>(row + x - 3);
        _mm_storeu_si128(at, fx_split_pick(_mm_loadu_si128(at),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x - 3 - s)), mask));
    }
    auto *bytes = reinterpret_cast<uint8_t *>(row);
    for (; x >= s; x--)
        bytes[x * 4 + c] = bytes[(x - s) * 4 + c];
    for (int32_t k = 0; k < s; k++)
        bytes[(s - 1 - k) * 4 + c] = bytes[k * 4 + c];
}

void fx_scene_overlay_rgb_split(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    int32_t s = fx_opacity(level);
    if (param & 32)
        s = level > 0 ? (crand() % level) * 255 / 2047 : 0;
    s = std::min(s, x_res);
    // Channel bytes: 0 blue, 1 green, 2 red; the first moves left.
    static const int8_t pairs[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    const int32_t mode = param & ~32;
    if (mode < 0 || mode > 2 || s == 0)
        return;
    const int32_t left = pairs[mode][0], right = pairs[mode][1];
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *row = frame + (size_t)y * x_res;
        fx_split_left(row, left, s);
        fx_split_right(row, right, s);
    });
}

// ---- flash ----

void fx_scene_overlay_flash(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    uint32_t add[3];   // blue, green, red
    if (param == 0) {
        add[0] = add[1] = add[2] = (uint32_t)fx_opacity(level);
    } else {
        add[0] = (uint32_t)((int64_t)level * ((param >> 16) & 255) / 2047);
        add[1] = (uint32_t)((int64_t)level * ((param >> 8) & 255) / 2047);
        add[2] = (uint32_t)((int64_t)level * (param & 255) / 2047);
    }
    // Each colour byte gains its amount, saturated at 255 (an amount past
    // 255 saturates every byte as 255 does); the fourth byte gains 0. Four
    // pixels a step by saturating byte adds.
    const uint32_t add_b = std::min(add[0], 255u), add_g = std::min(add[1], 255u), add_r = std::min(add[2], 255u);
    const uint32_t adds = add_b | add_g << 8 | add_r << 16;
    const __m128i four = _mm_set1_epi32((int)adds);
    const int32_t w = x_res;
    rows_for(0, y_res, [=](int64_t y) {
        uint32_t *p = frame + (size_t)y * w;
        int32_t x = 0;
        for (; x + 4 <= w; x += 4) {
            auto *at = reinterpret_cast<__m128i *>(p + x);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), four));
        }
        for (; x < w; x++)
            p[x] = (uint32_t)_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128((int)p[x]), four));
    });
}

// ---- pic, pic2 ----

// Pictures the parser loaded itself because no source had registered
// them: owned here for the whole run, registered in the cache under the
// name they were asked by. A picture that covers the frame is kept as it
// is, so its alpha bytes survive (the scaling load drops them); a smaller
// one is scaled up to the frame and serves the additive blit.
static constexpr int fx_pic_loaded_max = 16;
static picture fx_pic_loaded[fx_pic_loaded_max];
static int fx_pic_loaded_count;

static bool fx_pic_load(const char *name, picture &pic)
{
    if (gfx_picture_load_unscaled(name, &pic) != 0 || pic.kind != gfx_kind_32bit) {
        gfx_picture_release(&pic);
        return false;
    }
    if (pic.width >= x_res && pic.height >= y_res)
        return true;
    gfx_picture_release(&pic);
    if (gfx_picture_load(name, &pic, x_res, y_res) == 0 && pic.kind == gfx_kind_32bit)
        return true;
    gfx_picture_release(&pic);
    return false;
}

static picture *fx_pic_find(const std::string &name)
{
    if (name.empty())
        return nullptr;
    if (picture *pic = gfx_cache_find(name.c_str()))
        return pic;
    if (fx_pic_loaded_count == fx_pic_loaded_max) {
        engine_log("fx_overlay > no room for picture %s", name.c_str());
        return nullptr;
    }
    picture &pic = fx_pic_loaded[fx_pic_loaded_count];
    if (!fx_pic_load(name.c_str(), pic)) {
        engine_log("fx_overlay > picture %s not found", name.c_str());
        return nullptr;
    }
    fx_pic_loaded_count++;
    gfx_cache_add(&pic, name.c_str(), "<engine>");
    return &pic;
}

// "name" or "name+col:rrggbb": the picture goes into the slot, the colour
// is the answer (0 without one).
static int32_t fx_pic_parse(const char *text, int slot)
{
    std::string s = text;
    size_t at = s.find("+col:");
    std::string name = at == std::string::npos ? s : s.substr(0, at);
    frame_pool[slot] = fx_pic_find(name);
    unsigned colour = 0;
    if (at != std::string::npos && at > 0 && sscanf(s.c_str() + at + 5, "%x", &colour) != 1)
        colour = 0;
    return (int32_t)colour;
}

int32_t fx_scene_overlay_pic_param(const char *text)
{
    return fx_pic_parse(text, pool_overlay_pic);
}

int32_t fx_scene_overlay_pic2_param(const char *text)
{
    return fx_pic_parse(text, pool_overlay_pic2);
}

static void fx_pic_draw(uint32_t *frame, const picture *pic, int32_t level, int32_t param)
{
    if (!pic)
        return;
    const int32_t m = fx_opacity(level);
    // Both blits run their rows over the threads themselves.
    if (param == 0xffffff)
        fx_blit_add(frame, 0, 0, -1, y_res, pic, 0, 0, m);
    else
        gfx_blit(frame, 0, 0, -1, y_res, pic, 0, 0, 1, (uint32_t)param, (uint8_t)m);
}

void fx_scene_overlay_pic(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    fx_pic_draw(frame, static_cast<const picture *>(frame_pool[pool_overlay_pic]), level, param);
}

void fx_scene_overlay_pic2(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    fx_pic_draw(frame, static_cast<const picture *>(frame_pool[pool_overlay_pic2]), level, param);
}
