// Scene fades: the type table, the two steps mixer_do runs, and the types
// that work byte by byte (cross, adds, adds_blur, motion). The mesh types
// live in fx_scene_fade_mesh.cpp, the blit types in fx_scene_fade_blit.cpp.
//
// Threads: engine thread; the byte loops split their rows over an OpenMP
// team (static schedule), each row touched by one thread.
#include "mixer/effects/fx_scene.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "gfxlib/gfx_bytes.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cstring>
#include <utility>

const fx_scene_fade_row fx_scene_fade_type[] = {
    {"cross", nullptr, 1, fx_scene_fade_cross, nullptr},
    {"adds", nullptr, 1, fx_scene_fade_adds, nullptr},
    {"blow", fx_scene_fade_blow_init, 1, fx_scene_fade_blow, nullptr},
    {"stripe_shift", fx_scene_fade_stripe_shift_init, 1, fx_scene_fade_stripe_shift,
     fx_scene_fade_stripe_shift_param},
    {"block_move", fx_scene_fade_block_move_init, 1, fx_scene_fade_block_move, nullptr},
    {"motion", fx_scene_fade_motion_init, 0, fx_scene_fade_motion, nullptr},
    {"adds_blur", nullptr, 1, fx_scene_fade_adds_blur, nullptr},
    {"banner", nullptr, 1, fx_scene_fade_banner, nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr},
};
static constexpr int fx_fade_type_count = 8;

fx_scene_fade_record fx_scene_fade_state;

int32_t fx_scene_fade_weight(int32_t elapsed, int32_t duration)
{
    if (duration <= 0)
        return 255;
    return (int32_t)std::clamp<int64_t>((int64_t)elapsed * 255 / duration, 0, 255);
}

// ---- the steps ----

void fx_scene_fade_snapshot()
{
    fx_scene_fade_record &f = fx_scene_fade_state;
    if ((f.state != 1 && f.state != 3) || f.type >= fx_fade_type_count)
        return;
    // A launch-pad request (3) for "motion" starts too: it needs no snapshot.
    if (fx_scene_fade_type[f.type].snapshot)
        frame_copy(frame_pool[pool_fade_snapshot], out_frame);
    f.state = 1;
}

void fx_scene_fade_step()
{
    fx_scene_fade_record &f = fx_scene_fade_state;
    if (f.state != 1 && f.state != 2)
        return;
    if (f.type >= fx_fade_type_count) {
        f.state = 0;
        return;
    }
    const fx_scene_fade_row &row = fx_scene_fade_type[f.type];
    auto *snap = static_cast<uint32_t *>(frame_pool[pool_fade_snapshot]);
    auto *dst = static_cast<uint32_t *>(frame_pool[pool_fade_result]);
    if (f.state == 1) {
        f.state = 2;
        f.start = engine_time;
        if (row.init && snap)
            row.init(snap);
    }
    int64_t elapsed = (int64_t)engine_time - f.start;
    if (elapsed >= f.duration || !snap || !dst || !out_frame) {
        f.state = 0;
        return;
    }
    row.render(dst, snap, static_cast<const uint32_t *>(out_frame), (int32_t)std::max<int64_t>(elapsed, 0),
               f.duration, f.param);
    std::swap(out_frame, frame_pool[pool_fade_result]);
}

// ---- byte loops ----

static size_t fx_row_bytes()
{
    return (size_t)x_res * 4;
}

// A byte rule of three frames applied row by row over the team; each row
// is one call of row(d, s, l, bytes).
template <typename Row>
static void fx_frame_rows(uint32_t *dst, const uint32_t *snap, const uint32_t *live, Row row)
{
    const size_t n = fx_row_bytes();
    auto *d = reinterpret_cast<uint8_t *>(dst);
    auto *s = reinterpret_cast<const uint8_t *>(snap);
    auto *l = reinterpret_cast<const uint8_t *>(live);
    rows_for_dynamic(0, y_res, 8, [&](int64_t y) { row(d + (size_t)y * n, s + (size_t)y * n, l + (size_t)y * n, n); });
}

// d = s + floor((l - s) x w / 256) per byte: the difference wraps in 16
// bits and the product keeps its low 16 bits, so the shift floors it
// without a sign and the sum wraps back into 0..255.
void fx_scene_fade_cross_frames(uint32_t *dst, const uint32_t *snap, const uint32_t *live, int32_t w)
{
    fx_frame_rows(dst, snap, live, [w](uint8_t *d, const uint8_t *s, const uint8_t *l, size_t n) {
        gfx_blend_bytes(d, s, l, n, (uint16_t)w);
    });
}

void fx_scene_fade_cross(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                         int32_t)
{
    fx_scene_fade_cross_frames(dst, snap, live, fx_scene_fade_weight(elapsed, duration));
}

// Below 128 the live frame rises onto the snapshot, from 128 the snapshot
// falls away over the live frame; both saturate.
static void fx_adds_row(uint8_t *d, const uint8_t *s, const uint8_t *l, size_t n, int32_t w)
{
    if (w < 128)
        gfx_add_scaled_bytes(d, s, l, n, (uint16_t)w);
    else
        gfx_add_scaled_bytes(d, l, s, n, (uint16_t)(255 - w));
}

void fx_scene_fade_adds(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                        int32_t)
{
    const int32_t w = fx_scene_fade_weight(elapsed, duration);
    fx_frame_rows(dst, snap, live, [w](uint8_t *d, const uint8_t *s, const uint8_t *l, size_t n) {
        fx_adds_row(d, s, l, n, w);
    });
}

// One row of the eight-neighbour blur; the row's first and last pixel keep
// the snapshot's own bytes (the blur has no neighbours for them).
static void fx_blur_row(uint8_t *d, const uint8_t *up, const uint8_t *mid, const uint8_t *down, size_t n)
{
    memcpy(d, mid, 4);
    memcpy(d + n - 4, mid + n - 4, 4);
#pragma omp simd
    for (size_t i = 4; i < n - 4; i++) {
        uint16_t sum = (uint16_t)(up[i - 4] + up[i] + up[i + 4] + mid[i - 4] + mid[i + 4] + down[i - 4] + down[i] +
                                  down[i + 4]);
        d[i] = (uint8_t)(sum >> 3);
    }
}

void fx_scene_fade_adds_blur(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                             int32_t duration, int32_t)
{
    const int32_t w = fx_scene_fade_weight(elapsed, duration);
    const size_t n = fx_row_bytes();
    auto *d = reinterpret_cast<uint8_t *>(dst);
    auto *s = reinterpret_cast<uint8_t *>(snap);
    auto *l = reinterpret_cast<const uint8_t *>(live);
    // The blur reads the whole snapshot before anything is written back.
    rows_for(0, y_res, [&](int64_t y) {
        uint8_t *row = d + (size_t)y * n;
        const uint8_t *mid = s + (size_t)y * n;
        if (y == 0 || y == y_res - 1 || x_res < 3)
            memcpy(row, mid, n);
        else
            fx_blur_row(row, mid - n, mid, mid + n, n);
    });
    // The blurred picture becomes the snapshot, so the blur grows frame by
    // frame; then the adds rule with it in the snapshot's place.
    rows_for(0, y_res, [&](int64_t y) {
        uint8_t *row = d + (size_t)y * n;
        memcpy(s + (size_t)y * n, row, n);
        fx_adds_row(row, row, l + (size_t)y * n, n, w);
    });
}

// ---- motion ----

void fx_scene_fade_motion_init(uint32_t *)
{
    motion_count = 0;
}

// The first half records the live frames, the second plays them back
// latest first while crossing into the live frame. Entries whose frame
// could not be allocated are stepped over both ways.
void fx_scene_fade_motion(uint32_t *dst, uint32_t *, const uint32_t *live, int32_t elapsed, int32_t duration,
                          int32_t)
{
    const int32_t half = duration / 2;
    const int32_t stored = std::min(motion_max, fx_motion_frames_max);
    if (elapsed < half) {
        while (motion_count < stored && !motion_frames[motion_count])
            motion_count++;
        if (motion_count < stored) {
            frame_copy(motion_frames[motion_count], live);
            motion_times[motion_count] = elapsed;
            motion_count++;
        }
        frame_copy(dst, live);
        return;
    }
    const int32_t t = elapsed - half;
    for (int32_t i = std::min(motion_count, stored) - 1; i >= 0; i--) {
        if (motion_frames[i] && half - motion_times[i] > t) {
            fx_scene_fade_cross_frames(dst, static_cast<const uint32_t *>(motion_frames[i]), live,
                                       fx_scene_fade_weight(t, half));
            return;
        }
    }
    engine_log("full motion buffer");
    frame_copy(dst, live);
}
