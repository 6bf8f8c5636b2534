// The master blur: a feedback blur that keeps an accumulation frame (pool
// slot 43) from turn to turn ("motion", "lumasatur", "luma") or a box blur
// of the turn's mix ("horizontal", "vertical", "gausian"). Every mode
// leaves its result in mix_frame; mixer_do then exchanges mix_frame and
// slot 43, so the result becomes the next turn's accumulation without a
// copy.
//
// Threads: engine thread, inside mixer_do. The pixel loops split their
// rows (the vertical pass its columns) over the OpenMP team; the engine
// thread is the only writer of blur_active.
#include "mixer/effects/mixer_effects.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects_blur.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// 1 while the blur ran in the previous turn: a turn without it lets the
// next one start the accumulation afresh from its own mix.
uint8_t blur_active;

uint32_t *blur_accumulation()
{
    return static_cast<uint32_t *>(frame_pool[pool_master_blur]);
}

// The accumulation pixel's brightness b + g + r (0..765) as a coltab row
// 0..s: bright trails keep more of themselves.
struct blur_luma_rows {
    uint8_t row[768];
    explicit blur_luma_rows(int32_t s)
    {
        for (int32_t i = 0; i < 768; i++)
            row[i] = (uint8_t)(s * (i / 3) / 255);
    }
};

// f(accumulation pixel, mix pixel) -> new accumulation pixel over every
// pixel, then mix_frame takes the result.
template <class F> void blur_feedback(F f)
{
    uint32_t *a = blur_accumulation();
    const auto *m = static_cast<const uint32_t *>(mix_frame);
    const uint8_t *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!a || !m || !t)
        return;
    const int32_t h = y_res;
    const size_t w = (size_t)x_res;
    rows_for(0, h, [&](int64_t y) {
        for (size_t i = (size_t)y * w, end = i + w; i < end; i++)
            a[i] = f(a[i], m[i], t);
    });
    std::swap(mix_frame, frame_pool[pool_master_blur]);
}

uint32_t blur_byte(uint32_t p, int c)
{
    return p >> (8 * c) & 255;
}

}  // namespace

// Each turn keeps k / 256 of the new frame over the trail: k = 255 - 2s,
// and 0 (a frozen picture) at the top strength.
void mixer_do_motion_blur(int32_t s)
{
    uint32_t *a = blur_accumulation();
    if (!a || !mix_frame)
        return;
    fx_scene_fade_cross_frames(a, a, static_cast<const uint32_t *>(mix_frame), s < 127 ? 255 - 2 * s : 0);
    std::swap(mix_frame, frame_pool[pool_master_blur]);
}

// The mix added to the share of the trail its brightness keeps, clamped:
// bright trails persist and saturate, dark ones vanish at once.
void mixer_do_lumasatur_blur(int32_t s)
{
    const blur_luma_rows rows(s);
    const uint8_t *clamp = mixer_clamp_table;
    blur_feedback([&rows, clamp](uint32_t a, uint32_t m, const uint8_t *t) {
        const uint8_t *keep = t + 256 * rows.row[blur_byte(a, 0) + blur_byte(a, 1) + blur_byte(a, 2)];
        uint32_t out = a & 0xFF000000u;
        for (int c = 0; c < 3; c++)
            out |= (uint32_t)clamp[blur_byte(m, c) + keep[blur_byte(a, c)]] << (8 * c);
        return out;
    });
}

// A blend of the mix and the trail at the trail's brightness: bright areas
// trail longer than dark ones.
void mixer_do_luma_blur(int32_t s)
{
    const blur_luma_rows rows(s);
    blur_feedback([&rows](uint32_t a, uint32_t m, const uint8_t *t) {
        const int32_t k = rows.row[blur_byte(a, 0) + blur_byte(a, 1) + blur_byte(a, 2)];
        const uint8_t *keep = t + 256 * k, *take = t + 256 * (127 - k);
        uint32_t out = a & 0xFF000000u;
        for (int c = 0; c < 3; c++)
            out |= (uint32_t)(uint8_t)(take[blur_byte(m, c)] + keep[blur_byte(a, c)]) << (8 * c);
        return out;
    });
}

void mixer_do_horizontal_blur(int32_t s)
{
    posteffects_blur_horizontal(&mix_frame, s, 0);
}

// A window as tall as the frame would run its sums and end rows off the
// columns: small frames take at most y_res - 1 rows.
void mixer_do_vertical_blur(int32_t s)
{
    posteffects_blur_columns(&mix_frame, std::min(s, y_res - 1), 0);
}

// Both box blurs of size s (the keyword names the mode, not its kernel).
void mixer_do_gausian_blur(int32_t s)
{
    mixer_do_horizontal_blur(s);
    mixer_do_vertical_blur(s);
}

// The hot keys are the bottom letter row, Z to N.
const mixer_blur_mode_row mixer_blur_modes[] = {
    {mixer_do_motion_blur, "motion", 90},
    {mixer_do_lumasatur_blur, "lumasatur", 88 | 1 << 8},
    {mixer_do_luma_blur, "luma", 67 | 2 << 8},
    {mixer_do_horizontal_blur, "horizontal", 86 | 3 << 8},
    {mixer_do_vertical_blur, "vertical", 66 | 4 << 8},
    {mixer_do_gausian_blur, "gausian", 78 | 5 << 8},
    {nullptr, nullptr, 0},
};

bool mixer_blur_step(int32_t strength, const char *mode)
{
    if (strength <= 0 || !blur_accumulation() || !mix_frame) {
        blur_active = 0;
        return false;
    }
    strength = std::min(strength, 127);
    for (const mixer_blur_mode_row *row = mixer_blur_modes; row->apply; row++)
        if (mode && strcmp(row->name, mode) == 0) {
            if (!blur_active)
                frame_copy(blur_accumulation(), mix_frame);
            row->apply(strength);
            break;
        }
    // Found or not, mix_frame and slot 43 are exchanged after colorize.
    blur_active = 1;
    return true;
}
