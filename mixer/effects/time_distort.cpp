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
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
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

#if defined(__x86_64__)
// blend_bytes of eight pixels a step (count a multiple of eight) from
// pixel `begin`: the two ages' pixels fetched one by one into a stretch,
// then blended in 16-bit lanes, where (b - a) f lies within +-255 x 15 and
// its arithmetic shift by 4 is the floor of (b - a) 16 f / 256.
__attribute__((target("avx2"))) void blend_ages_avx2(uint32_t *out, const uint8_t *map, const uint32_t *const *e,
                                                     size_t begin, size_t count)
{
    constexpr size_t stretch = 256;
    alignas(32) uint32_t older[stretch], newer[stretch];
    const __m256i zero = _mm256_setzero_si256(), sixteenths = _mm256_set1_epi32(15);
    for (size_t x0 = 0; x0 < count; x0 += stretch) {
        const size_t n = std::min(stretch, count - x0), from = begin + x0;
        for (size_t k = 0; k < n; k++) {
            const uint32_t age = map[from + k] >> 4;
            older[k] = e[age][from + k];
            newer[k] = e[age + 1][from + k];
        }
        for (size_t k = 0; k < n; k += 8) {
            const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(older + k));
            const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(newer + k));
            const __m256i f = _mm256_and_si256(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(map + from + k))), sixteenths);
            auto half = [&](__m256i a16, __m256i b16, __m256i f16) __attribute__((target("avx2"))) {
                return _mm256_add_epi16(a16, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b16, a16), f16), 4));
            };
            const __m256i low = half(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                     gfx_avx2_spread_low(f));
            const __m256i high = half(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                      gfx_avx2_spread_high(f));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + from + k), _mm256_packus_epi16(low, high));
        }
    }
}
#endif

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
        size_t i = (size_t)y * w;
        const size_t end = i + w;
#if defined(__x86_64__)
        if (!fast && gfx_isa() >= gfx_isa_avx2) {
            blend_ages_avx2(out, map, e, i, w / 8 * 8);
            i += w / 8 * 8;
        }
#endif
        for (; i < end; i++) {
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
