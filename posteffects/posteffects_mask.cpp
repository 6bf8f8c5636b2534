// The mask pass: after a set's stages, the channel frame darkens through a
// mask picture (one of the loaded masks, a frame of a mask animation
// stepped by a generator, or a cross-fade of two masks) at an intensity.
//
// Threads: the thread rendering the set; it writes the frame and the
// render slot's scratch frame; the masks are read-only after start-up.
#include "posteffects/posteffects.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_rows.h"
#include "show/midi.h"

#include <algorithm>
#include <cstring>

// How far into its animation a mask is: a generator's output wrapped into
// 0..len, or the pad's position scaled (the sensor's level clamped) to it.
static int32_t posteffects_mask_offset(const posteffect_set *set, int32_t len, uint8_t gen, int32_t slot)
{
    if (gen == 0 || len <= 0)
        return 0;
    if (gen >= 1 && gen <= 8)
        return posteffects_wrap(set->gen[gen - 1].out_x, 0, len);
    if (gen != 76 && gen != 77)
        return 0;
    // The generator rule moves a level 0..len: use the value it would store.
    int32_t v = 0;
    posteffects_gen_level(set, v, gen, 0, len, slot);
    return std::clamp(v, 0, len);
}

static int32_t posteffects_mod(int64_t v, int32_t n)
{
    return (int32_t)(((v % n) + n) % n);
}

void posteffects_mask_pass(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t n = std::min(posteffects_mask_count, posteffects_list_max);
    auto *frame = static_cast<uint8_t *>(*ctx->frame);
    if (n <= 0 || !set || !frame || ctx->slot > 4)
        return;
    const int32_t s = ctx->slot;
    const int32_t intensity = posteffects_gen_level(set, set->mask_intensity, set->mask_intensity_gen, 0, 255, s);
    uint8_t dark[256];
    for (int32_t v = 0; v < 256; v++) {
        const int32_t t = v < 128 ? 255 - 2 * v : 0;
        dark[v] = (uint8_t)(t + (255 - t) * (255 - intensity) / 255);
    }
    const int32_t o1 = posteffects_mask_offset(set, set->mask1_len, set->mask1_len_gen, s);
    const int32_t o2 = posteffects_mask_offset(set, set->mask2_len, set->mask2_len_gen, s);
    const int32_t m1 = posteffects_mod((int64_t)posteffects_mod(set->mask1, n) + o1, n);
    const int32_t m2 = posteffects_mod((int64_t)posteffects_mod(set->mask2, n) + o2, n);
    const int32_t x = posteffects_gen_level(set, set->mask_xfade_level, set->mask_xfade_gen, 0, 255, s);
    const uint8_t *a = posteffects_masks[m1].pic.pixels, *b = posteffects_masks[m2].pic.pixels;
    const uint8_t *mask = x <= 0 ? a : x >= 255 ? b : nullptr;
    if (!mask) {
        auto *mixed = static_cast<uint8_t *>(frame_pool[pool_scratch + s]);
        if (!mixed || !a || !b)
            return;
        const size_t row = (size_t)x_res;
        rows_for(0, y_res, [&](int64_t y) {
            memcpy(mixed + y * row, a + y * row, row);
            posteffects_lerp_bytes(mixed + y * row, b + y * row, row, x);
        });
        mask = mixed;
    }
    if (!mask)
        return;
    // b - ceil(b * t / 256) for every byte of the pixel: (b * (256 - t)) >> 8,
    // two bytes at a time in the halves of a 32-bit word (255 * 256 fits a
    // half). The weights are 32-bit, so that the wider builds fetch sixteen
    // or eight of them at once.
    uint32_t keep_of[256];
    for (int32_t v = 0; v < 256; v++)
        keep_of[v] = 256u - dark[v];
    const uint32_t *keeps = keep_of;
    auto *pixels = reinterpret_cast<uint32_t *>(frame);
    posteffects_for_rows_wide([=](int32_t, size_t begin, size_t end) {
        // Each pixel reads and writes only its own place.
#pragma omp simd
        for (size_t i = begin; i < end; i++) {
            const uint32_t keep = keeps[mask[i]], p = pixels[i];
            pixels[i] =
                (((p & 0x00FF00FFu) * keep) >> 8 & 0x00FF00FFu) | (((p >> 8 & 0x00FF00FFu) * keep) & 0xFF00FF00u);
        }
    });
}
