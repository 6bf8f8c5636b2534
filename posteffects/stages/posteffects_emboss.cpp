// EMBOSS (relief lit through the slot's light map) and COUNTOUR
// (iso-brightness lines, by summed brightness or per colour).
//
// Threads: the thread rendering the set; rows run in parallel. The light
// map belongs to the render slot; only the set rendering in that slot
// rebuilds it.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_picture.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_outline.h"
#include "posteffects/stages/posteffects_countour_rows.h"
#include "posteffects/stages/posteffects_emboss_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t light_map_side = 512;

// The light curves by their knots (entry, value); straight between them.
// Dark stays 0 up to entry 52, bright reaches 255 at entry 241.
struct curve_knot {
    int16_t at, value;
};
const curve_knot emboss_dark_knots[] = {{0, 0},     {52, 0},    {64, 2},    {96, 16},   {128, 45},
                                        {160, 93},  {192, 153}, {224, 212}, {255, 255}, {-1, 0}};
const curve_knot emboss_bright_knots[] = {{0, 0},     {32, 46},   {64, 98},   {96, 157},  {128, 206},
                                          {160, 236}, {192, 249}, {224, 254}, {241, 255}, {255, 255}, {-1, 0}};

void curve_from_knots(const curve_knot *k, int32_t *curve)
{
    for (; k[1].at >= 0; k++)
        for (int32_t i = k[0].at; i <= k[1].at; i++)
            curve[i] = k[0].value + (k[1].value - k[0].value) * (i - k[0].at) / (k[1].at - k[0].at);
}

// The light picture through the level's curve into the map, shifted by the
// light position; bytes outside the picture's window keep what they held.
// A picture missing or not 256 x 256 gives only the part it has.
void emboss_build_light_map(uint8_t *map, int32_t level, int32_t ex, int32_t ey)
{
    int32_t curve[256], t[256];
    curve_from_knots(level < 64 ? emboss_dark_knots : emboss_bright_knots, curve);
    for (int32_t i = 0; i < 256; i++)
        t[i] = level < 64 ? i + (curve[i] - i) * (63 - level) / 63 : i + (curve[i] - i) * (level - 64) / 63;
    const auto *light = static_cast<const picture *>(frame_pool[pool_emboss_light]);
    if (!light || !light->pixels || (light->kind != gfx_kind_8bit && light->kind != gfx_kind_32bit))
        return;
    const int32_t rows = std::min(light->height, 256), cols = std::min(light->width, 256);
    for (int32_t r = 0; r < rows; r++) {
        uint8_t *out = map + (size_t)(128 + ey + r) * light_map_side + 128 + ex;
        for (int32_t j = 0; j < cols; j++) {
            const size_t at = (size_t)r * light->width + j;
            const uint32_t v = light->kind == gfx_kind_8bit
                                   ? light->pixels[at]
                                   : gfx_pixel_luma(reinterpret_cast<const uint32_t *>(light->pixels)[at]);
            out[j] = (uint8_t)std::clamp(t[v], 0, 255);
        }
    }
}

// out[i] + in[i] (add) or out[i] - in[i], saturated, over `count` bytes.
void bytes_add_saturated(uint8_t *out, const uint8_t *in, size_t count, bool add)
{
    if (add)
        for (size_t i = 0; i < count; i++)
            out[i] = (uint8_t)std::min(out[i] + in[i], 255);
    else
        for (size_t i = 0; i < count; i++)
            out[i] = (uint8_t)std::max(out[i] - in[i], 0);
}

void frame_add_saturated(uint32_t *frame, const uint32_t *work, bool add)
{
    const size_t row = (size_t)x_res * 4;
    uint8_t *f = reinterpret_cast<uint8_t *>(frame);
    const uint8_t *w = reinterpret_cast<const uint8_t *>(work);
    rows_for(0, y_res, [&](int64_t y) { bytes_add_saturated(f + (size_t)y * row, w + (size_t)y * row, row, add); });
}

// The three ways the lines reach the frame: alone (swap), added, taken off.
void lines_combine(source_ctx *ctx, uint32_t *work, int32_t mode)
{
    if (mode == 0)
        posteffects_swap_work(ctx);
    else
        frame_add_saturated(static_cast<uint32_t *>(*ctx->frame), work, mode == 1);
}

} // namespace

void posteffects_stage_emboss(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *work = posteffects_work_frame(ctx);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    const int32_t w = x_res, h = y_res;
    if (ctx->slot > 3 || !work || w < 3 || h < 3)
        return;
    auto *map = static_cast<uint8_t *>(frame_pool[pool_emboss_map + ctx->slot]);
    if (!map)
        return;
    const int32_t lv = std::clamp(set->emboss_level, 0, 127);
    const int32_t ex = std::clamp(set->emboss_x, -32, 32), ey = std::clamp(set->emboss_y, -32, 32);
    if (lv != set->emboss_cache_level || ex != set->emboss_cache_x || ey != set->emboss_cache_y) {
        set->emboss_cache_level = lv, set->emboss_cache_x = ex, set->emboss_cache_y = ey;
        emboss_build_light_map(map, lv, ex, ey);
    }
    // Only the horizontal difference lights: row 255 of the map, centred.
    const uint8_t *lit = map + 255 * light_map_side + 255;
    const int32_t type = set->emboss_type, mix = lv * 255 / 127;
    // A row's relief reads only that row, so each row is lit into its row
    // of the work frame and mixed back while both are in the cache; the
    // top and bottom rows mix with black (they are then copied over).
    rows_for(0, h, [&](int64_t y) {
        const size_t bytes = (size_t)w * 4;
        uint8_t *relief = reinterpret_cast<uint8_t *>(work + (size_t)y * w);
        uint8_t *row = reinterpret_cast<uint8_t *>(frame + (size_t)y * w);
        std::memset(relief, 0, bytes);
        if (y != 0 && y != h - 1) {
            const int32_t end = (w - 1) * 4;
            for (int32_t i = posteffects_emboss_row_wide(row, relief, 4, end, lit); i < end; i++)
                if ((i & 3) != 3)
                    relief[i] = lit[row[i - 4] - row[i + 4]];
        }
        if (type == 1 || type == 2)
            bytes_add_saturated(row, relief, bytes, type == 1);
        else
            posteffects_lerp_bytes(row, relief, bytes, mix);
        uint32_t *px = frame + (size_t)y * w;
        px[0] = px[1];
        px[w - 1] = px[w - 2];
    });
    // The top and bottom rows from the rows inside, ends from their
    // neighbours as above.
    for (const auto &[to, from] : {std::pair{0, 1}, std::pair{h - 1, h - 2}}) {
        uint32_t *row = frame + (size_t)to * w;
        std::memcpy(row + 1, frame + (size_t)from * w + 1, (size_t)(w - 2) * 4);
        row[0] = row[1];
        row[w - 1] = row[w - 2];
    }
}

void posteffects_outline_rgb(void **frame_ref, int32_t slot, int32_t step, int32_t mode)
{
    if (!frame_ref || !*frame_ref || slot < 0 || slot > 4 || x_res < 3 || y_res < 3)
        return;
    // The lines written over the frame as they are found, where it is not
    // too wide for that: the frame read and written once, with no second
    // frame written and swapped in.
    const int32_t in_place_mode = mode == 0 ? 0 : mode == 1 ? 1 : 2;
    if (posteffects_countour_rgb_in_place(static_cast<uint32_t *>(*frame_ref), x_res, y_res, step, in_place_mode))
        return;
    uint32_t *work = static_cast<uint32_t *>(frame_pool[pool_scratch + slot]);
    if (!work)
        return;
    // The work frame takes the frame with the lines already added or taken
    // off, in the pass that finds them, and becomes the frame.
    posteffects_countour_rgb(static_cast<const uint32_t *>(*frame_ref), work, x_res, y_res, step, in_place_mode);
    source_ctx ctx{};
    ctx.slot = (uint8_t)slot;
    ctx.frame = frame_ref;
    posteffects_swap_work(&ctx);
}

void posteffects_stage_countour(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t q = posteffects_gen_level(set, set->countour_step, set->countour_step_gen, 16, 255, ctx->slot);
    const int32_t variant = set->countour_type / 3, mode = set->countour_type % 3;
    if (variant == 1) {
        posteffects_outline_rgb(ctx->frame, ctx->slot, q, mode);
        return;
    }
    uint32_t *work = posteffects_work_frame(ctx);
    if (variant != 0 || !work || x_res < 3 || y_res < 3)
        return;
    // The lines written over the frame as they are found: the frame is
    // read and written once, where the lines in the work frame and then
    // the swap or the sum wrote a second frame (and read it again).
    if (posteffects_countour_luma_in_place(static_cast<uint32_t *>(*ctx->frame), x_res, y_res, q, mode))
        return;
    posteffects_countour_luma(static_cast<const uint32_t *>(*ctx->frame), work, x_res, y_res, q);
    lines_combine(ctx, work, mode);
}
