// Time distortion: every output pixel from a moment of the recent past.
// The last 17 output frames wait in a ring (pool slot 40, one allocation,
// entry n at n frames in); a byte map (pool slot 41) says per pixel how
// many frames back to look, its low four bits blending towards the next
// younger frame. The map is a fader map scaled by the level, cached until
// either changes, or the brightness of the frame just stored.
//
// Threads: engine thread (mixer_do, and the copper source's render on the
// engine thread). The four pixel runs go to the OpenMP team (the fast type
// too: each of its pixels is a plain copy); the ring index, the primed
// flag and the map cache are engine-thread state.
#include "mixer/effects/mixer_effects.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "gfxlib/gfx_blit.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

int32_t time_distort_index;

namespace {

inline constexpr int32_t ring_entries = 17;

// 1 once the ring was filled since the effect was switched on.
uint8_t time_distort_primed;
// The level and fader map the map was last built for (-1: build again).
int32_t map_cache_level = -1, map_cache_map = -1;

size_t frame_pixels()
{
    return (size_t)x_res * (size_t)y_res;
}

uint32_t *ring_entry(int32_t n)
{
    auto *ring = static_cast<uint32_t *>(frame_pool[pool_time_distort]);
    return ring ? ring + (size_t)n * frame_pixels() : nullptr;
}

uint8_t *distortion_map()
{
    return static_cast<uint8_t *>(frame_pool[pool_time_distort_map]);
}

// Map byte = v x 2L / 256: at most 253 for levels up to 127; the levels
// above it saturate at the oldest frames instead of wrapping round. The
// pointers come into each row's loop as parameters: a byte store may alias
// anything, so a loop that read them through a capture would load them
// again after every store and would not vectorise.
static void map_scale_run(uint8_t *map, const uint8_t *from, uint32_t twice, size_t begin, size_t end)
{
#pragma omp simd
    for (size_t i = begin; i < end; i++)
        map[i] = (uint8_t)std::min<uint32_t>(255u, from[i] * twice >> 8);
}

void map_scale(uint8_t *map, const uint8_t *from, int32_t level)
{
    const size_t w = (size_t)x_res;
    const uint32_t twice = 2u * (uint32_t)level;
    rows_for(0, y_res, [&](int64_t y) { map_scale_run(map, from, twice, (size_t)y * w, (size_t)(y + 1) * w); });
}

// The fader map's bytes scaled into the distortion map, unless the map
// already holds them. False when the number names no loaded picture.
bool map_from_fader_map(uint8_t *map, int32_t level)
{
    const int32_t number = mixer_state.time_distort_map;
    if (number < 0 || number >= mixer_fader_map_count)
        return false;
    std::lock_guard<std::mutex> hold(fader_map_locks[number]);
    const picture &p = fader_maps[number].map;
    if (!p.pixels || p.kind != gfx_kind_8bit || p.width != x_res || p.height != y_res)
        return false;
    if (level == map_cache_level && number == map_cache_map)
        return true;
    map_scale(map, p.pixels, level);
    map_cache_level = level;
    map_cache_map = number;
    return true;
}

// The four bytes of a pixel in four 16-bit lanes, and back.
uint64_t spread_bytes(uint32_t v)
{
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

uint32_t gather_bytes(uint64_t x)
{
    x &= 0x00FF00FF00FF00FFull;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    return (uint32_t)(x | x >> 16);
}

// out = a + floor((b - a) x 16f / 256) per byte, all four in one word:
// each lane carries b - a + 256 (1..511), times f (0..15) still fits its
// 16 bits, and the 16f the offset adds after the shift is taken off again.
uint32_t blend_bytes(uint32_t a, uint32_t b, uint32_t f)
{
    constexpr uint64_t lanes = 0x0001000100010001ull;
    const uint64_t sa = spread_bytes(a);
    const uint64_t d = spread_bytes(b) + 256 * lanes - sa;
    return gather_bytes(sa + ((d * f >> 4) & 0x0FFF * lanes) - 16 * f * lanes);
}

}  // namespace

bool time_distort_store(const void *frame, bool prime)
{
    uint32_t *entry = ring_entry(time_distort_index);
    if (!entry || !frame)
        return false;
    if (prime)
        for (int32_t n = 0; n < ring_entries; n++)
            frame_copy(ring_entry(n), frame);
    else
        frame_copy(entry, frame);
    return true;
}

void time_distort_advance()
{
    time_distort_index = (time_distort_index + 1) % ring_entries;
}

void time_distort(int32_t level, void *frame)
{
    const int32_t l = level & 255, type = mixer_state.time_distort_type;
    uint8_t *map = distortion_map();
    auto *out = static_cast<uint32_t *>(frame);
    const uint32_t *stored = ring_entry(time_distort_index);
    if (!map || !out || !stored || time_distort_index < 0 || time_distort_index >= ring_entries)
        return;
    if (type == 3) {
        gfx_luma(map, stored);
        map_scale(map, map, l);
        map_cache_level = map_cache_map = -1;
    } else if (!map_from_fader_map(map, l)) {
        return;
    }
    // E[m] is m + 1 frames old for m up to 15; E[16] the frame just stored.
    const uint32_t *e[ring_entries];
    for (int32_t m = 0; m < ring_entries; m++)
        e[m] = ring_entry((time_distort_index + ring_entries - 1 - m) % ring_entries);
    if (type < 0 || type > 3)
        return;
    // The rows over the team; each pixel is its own.
    const size_t w = (size_t)x_res;
    const bool fast = type == 2;
    rows_for(0, y_res, [&](int64_t y) {
        for (size_t i = (size_t)y * w, end = i + w; i < end; i++) {
            const uint32_t v = map[i];
            out[i] = fast ? e[v >> 4][i] : blend_bytes(e[v >> 4][i], e[(v >> 4) + 1][i], v & 15);
        }
    });
}

void time_distort_step()
{
    const mixer_state_record &m = mixer_state;
    if (m.time_distort_type == 0) {
        time_distort_primed = 0;
        return;
    }
    int32_t level = m.time_distort;
    if (m.time_distort_gen)
        level = std::clamp(level + m.gen.out_x, 0, 127);
    // Without the ring (its 17 frames may not have been had) there is
    // nothing to record or show.
    if (!time_distort_store(out_frame, !time_distort_primed))
        return;
    time_distort_primed = 1;
    if (level != 0)
        time_distort(level, out_frame);
    time_distort_advance();
}
