// NOISE lays a scaled noise picture over the frame through the stage fader
// blend; JSCODE runs a slot script of the scripted drawing source over the
// frame.
//
// Threads: the thread rendering the set. Each render slot has its own
// noise store, scratch frame and drawing instance; the noise texture is
// only read. The row offsets of a new noise picture are drawn from the
// rendering thread's generator before the rows are copied in parallel.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_resize.h"
#include "posteffects/stages/posteffects_noise_rows.h"
#include "sources/jscode/jscode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- NOISE ----

posteffects_noise_geometry posteffects_noise_geometry_of(int32_t x, int32_t y, int32_t grain)
{
    posteffects_noise_geometry g{};
    if (x <= 0 || y <= 0)
        return g;
    const int32_t half = x / 2, edge = std::max(half - 5, 0);
    grain = std::clamp(grain, 0, 640);
    const int32_t b = grain + 5 >= half ? edge : grain;
    int32_t d = b * half / 640;
    if (d + 5 >= half)
        d = edge;
    g.area_col = b;
    g.area_w = x - 2 * b;
    g.area_h = posteffects_shape_rows(x, y, g.area_w);
    g.area_row = (int32_t)((int64_t)y * b / x);
    g.rect_col = d;
    g.rect_w = x - 2 * d;
    g.rect_h = posteffects_shape_rows(x, y, g.rect_w);
    g.rect_row = (int32_t)((int64_t)y * d / x);
    // The rectangle that is scaled lies inside the area on frames of 1,280
    // pixels and wider; on narrower ones it reaches past the area, and
    // what lay around the area would be stale scratch pixels: the noise
    // then fills the whole rectangle.
    const bool rect_outside = d < b;
    g.fill_col = rect_outside ? g.rect_col : g.area_col;
    g.fill_row = rect_outside ? g.rect_row : g.area_row;
    g.fill_w = rect_outside ? g.rect_w : g.area_w;
    g.fill_h = rect_outside ? g.rect_h : g.area_h;
    // Rounding up may reach one row past the frame's foot.
    g.fill_h = std::min(g.fill_h, y - g.fill_row);
    g.rect_h = std::min(g.rect_h, y - g.rect_row);
    return g;
}

// The most rows one noise picture takes from the texture.
constexpr int32_t noise_max_rows = 16384;

bool posteffects_noise_rect_filled(const posteffects_noise_geometry &g)
{
    return g.rect_col >= g.fill_col && g.rect_row >= g.fill_row && g.rect_col + g.rect_w <= g.fill_col + g.fill_w &&
           g.rect_row + g.rect_h <= g.fill_row + std::min(g.fill_h, noise_max_rows);
}

// The row offsets of a new noise picture, drawn from the generator in row
// order; returns the rows (0 for a type that writes nothing).
static int32_t posteffects_noise_offsets(int32_t *offsets, const posteffects_noise_geometry &g, uint8_t type)
{
    if (type > 1 || g.fill_w <= 0 || g.fill_h <= 0)
        return 0;
    const int64_t span = 4 * (int64_t)x_res * (y_res - 1);
    const int64_t texture_bytes = 4 * (int64_t)x_res * y_res;
    const int64_t row_bytes = type == 0 ? 4 * (int64_t)g.fill_w : g.fill_w;
    const int32_t rows = std::min(g.fill_h, noise_max_rows);
    for (int32_t r = 0; r < rows; r++) {
        // A one-row frame has no span to move in: every row starts at 0.
        int64_t at = span > 0 ? crand() % span : 0;
        at = std::min(at, texture_bytes - row_bytes);
        offsets[r] = (int32_t)std::max<int64_t>(at, 0);
    }
    return rows;
}

// Rows of noise from the texture, each from its offset: "rgb" copies whole
// pixels, "b&w" spreads each byte over the three colours. With `fade`
// 0..255 the rows are the whole frame and the frame is cross-faded toward
// each as soon as it is made, while it is still in cache; with no
// `scratch` the rows go into the frame only.
static void posteffects_noise_rows(uint32_t *scratch, const uint8_t *texture, const posteffects_noise_geometry &g,
                                   uint8_t type, const int32_t *offsets, int32_t rows, uint32_t *frame = nullptr,
                                   int32_t fade = -1)
{
    const size_t w = (size_t)x_res;
    rows_for(0, rows, [&](int64_t r) {
        uint8_t *frame_row = fade >= 0 ? reinterpret_cast<uint8_t *>(frame + (size_t)r * w) : nullptr;
        if (!scratch) {
            posteffects_noise_fade_from(frame_row, texture + offsets[r], w, type, fade);
            return;
        }
        uint32_t *out = scratch + (size_t)(g.fill_row + r) * w + g.fill_col;
        if (frame_row)
            posteffects_noise_row_fade(out, texture + offsets[r], frame_row, w, type, fade);
        else
            posteffects_noise_row(out, texture + offsets[r], (size_t)g.fill_w, type);
    });
}

// A new noise picture into `scratch` (and the frame, with `fade`).
static void posteffects_noise_fill(uint32_t *scratch, const uint8_t *texture, const posteffects_noise_geometry &g,
                                   uint8_t type, uint32_t *frame = nullptr, int32_t fade = -1)
{
    int32_t offsets[noise_max_rows];
    const int32_t rows = posteffects_noise_offsets(offsets, g, type);
    posteffects_noise_rows(scratch, texture, g, type, offsets, rows, frame, fade);
}

// A picture that went into the frame as it was made but not into the
// store: a whole-frame one, or b&w noise scaled up from its rectangle.
// With a delay of 0 every frame makes a new picture and cross-fades toward
// it, so the store would be written every frame and never read; instead
// the rows' offsets (and the grain that placed them) are kept, and the
// store is written from them only when a frame comes that reads it (the
// delay or the blend changed, or a resize failed and keeps the old
// picture). One per render slot, used by the thread rendering that slot.
struct posteffects_noise_held {
    const uint32_t *store = nullptr;
    const uint8_t *texture = nullptr;
    int32_t w = 0, h = 0;
    int32_t rows = 0;    // 0: nothing held
    uint8_t type = 0;
    int32_t grain = 0;
    bool scaled = false; // b&w, scaled from the rectangle
    int32_t offsets[noise_max_rows];
};
static posteffects_noise_held posteffects_noise_pending[4];

// Writes the picture held for slot s into its store, if it belongs there.
static void posteffects_noise_settle(int32_t s, uint32_t *store, const uint8_t *texture)
{
    posteffects_noise_held &held = posteffects_noise_pending[s];
    if (held.rows == 0)
        return;
    if (held.store == store && held.texture == texture && held.w == x_res && held.h == y_res) {
        const posteffects_noise_geometry g = posteffects_noise_geometry_of(x_res, y_res, held.grain);
        if (held.scaled)
            posteffects_noise_grey_plane_scale(texture + (g.rect_col - g.fill_col), held.offsets + (g.rect_row - g.fill_row),
                                               g.rect_w, g.rect_h, store, x_res, y_res, 4 * x_res);
        else
            posteffects_noise_rows(store, texture, g, held.type, held.offsets, held.rows);
    }
    held.rows = 0;
}

uint32_t *posteffects_noise_store(int32_t slot)
{
    if (slot < 0 || slot > 3)
        return nullptr;
    auto *store = static_cast<uint32_t *>(frame_pool[pool_noise + slot]);
    posteffects_noise_settle(slot, store, static_cast<const uint8_t *>(frame_pool[pool_noise_work]));
    return store;
}

void posteffects_noise_forget(int32_t slot)
{
    if (slot >= 0 && slot <= 3)
        posteffects_noise_pending[slot].rows = 0;
}

void posteffects_stage_noise(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t s = ctx->slot;
    if (s > 3 || !*ctx->frame)
        return;
    // The level the blend will use, read without letting a pad selector
    // store into it twice.
    int32_t probe = set->noise_level;
    if (posteffects_gen_level(set, probe, set->noise_level_gen, 0, 255, s) <= 0)
        return;
    void *&store = frame_pool[pool_noise + s];
    auto *scratch = static_cast<uint32_t *>(frame_pool[pool_scratch + s]);
    const auto *texture = static_cast<const uint8_t *>(frame_pool[pool_noise_work]);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    // Fader 0 blending "up" is a plain cross-fade of the frame toward the
    // store at the blend's level (its selector read once, here); it runs
    // here so that a new full-frame picture fades in row by row as it is
    // made. Every other blend goes through the stage fader blend.
    const bool fade_here = set->noise_fader == 0 && set->noise_level_dir == 0 && store;
    bool faded = false;
    // The cross-fade's level, read once whichever path fades (a pad or the
    // hand sensor stores into the level as it is read).
    int32_t fade_level = 0;
    bool level_read = false;
    auto fade_level_now = [&] {
        if (!level_read)
            fade_level = posteffects_gen_level(set, set->noise_level, set->noise_level_gen, 0, 255, s), level_read = true;
        return fade_level;
    };
    const bool renew = set->noise_count == 0 && set->noise_delay != 255 && store && scratch && texture;
    posteffects_noise_geometry g{};
    int32_t grain = 0;
    if (renew) {
        grain = posteffects_gen_level(set, set->noise_grain, set->noise_grain_gen, 0, 640, s);
        g = posteffects_noise_geometry_of(x_res, y_res, grain);
    }
    // A rectangle of the frame's own size scales 1:1, where the Lanczos
    // weights are 1 at the centre tap and 0 at every other: the noise goes
    // straight into the store.
    const bool whole = renew && g.rect_w == x_res && g.rect_h == y_res && g.fill_w == x_res && g.fill_h == y_res;
    const bool scaled = renew && g.rect_w > 0 && g.rect_h > 0 && (g.rect_w != x_res || g.rect_h != y_res);
    // b&w noise that covers the whole rectangle is grey with a zero fourth
    // byte: the texture's bytes are its one plane, scaled without a
    // picture being made of them.
    const bool grey_plane = scaled && set->noise_type == 1 && posteffects_noise_rect_filled(g);
    // Renewed every frame and faded here: into the frame alone (see
    // posteffects_noise_held). Anything else may read the store.
    const bool frame_only =
        fade_here && set->noise_delay == 0 && ((whole && set->noise_type <= 1) || grey_plane);
    if (!frame_only)
        posteffects_noise_settle(s, static_cast<uint32_t *>(store), texture);
    if (frame_only && grey_plane) {
        // The scale may refuse, and then the frame fades toward the
        // picture before, held or stored: the new rows are kept apart
        // until it has gone in.
        int32_t offsets[noise_max_rows];
        const int32_t rows = posteffects_noise_offsets(offsets, g, set->noise_type);
        faded = posteffects_noise_grey_plane_scale(texture + (g.rect_col - g.fill_col),
                                                   offsets + (g.rect_row - g.fill_row), g.rect_w, g.rect_h, nullptr,
                                                   x_res, y_res, 4 * x_res, frame, std::max(fade_level_now(), 0));
        posteffects_noise_held &held = posteffects_noise_pending[s];
        if (faded) {
            std::copy(offsets, offsets + rows, held.offsets);
            held.rows = rows, held.grain = grain, held.scaled = true;
            held.store = static_cast<const uint32_t *>(store), held.texture = texture;
            held.w = x_res, held.h = y_res, held.type = set->noise_type;
        } else {
            posteffects_noise_settle(s, static_cast<uint32_t *>(store), texture);
        }
    } else if (frame_only) {
        posteffects_noise_held &held = posteffects_noise_pending[s];
        held.rows = posteffects_noise_offsets(held.offsets, g, set->noise_type);
        held.store = static_cast<const uint32_t *>(store), held.texture = texture;
        held.w = x_res, held.h = y_res, held.type = set->noise_type;
        held.grain = grain, held.scaled = false;
        posteffects_noise_rows(nullptr, texture, g, set->noise_type, held.offsets, held.rows, frame,
                               std::max(fade_level_now(), 0));
        faded = true;
    } else if (renew) {
        if (whole) {
            if (fade_here && set->noise_type <= 1) {
                posteffects_noise_fill(static_cast<uint32_t *>(store), texture, g, set->noise_type, frame,
                                       std::max(fade_level_now(), 0));
                faded = true;
            } else {
                posteffects_noise_fill(static_cast<uint32_t *>(store), texture, g, set->noise_type);
            }
        }
        if (grey_plane) {
            // The cross-fade, when this stage runs it, takes each new row
            // while it is in cache.
            int32_t offsets[noise_max_rows];
            posteffects_noise_offsets(offsets, g, set->noise_type);
            const int32_t l = fade_here ? std::max(fade_level_now(), 0) : -1;
            faded = posteffects_noise_grey_plane_scale(texture + (g.rect_col - g.fill_col),
                                                       offsets + (g.rect_row - g.fill_row), g.rect_w, g.rect_h,
                                                       static_cast<uint32_t *>(store), x_res, y_res, 4 * x_res,
                                                       fade_here ? frame : nullptr, l) &&
                    fade_here;
        } else if (!whole) {
            posteffects_noise_fill(scratch, texture, g, set->noise_type);
            if (scaled)
                posteffects_resize_lanczos(scratch + (size_t)g.rect_row * x_res + g.rect_col, g.rect_w, g.rect_h,
                                           4 * x_res, static_cast<uint32_t *>(store), x_res, y_res, 4 * x_res);
        }
    }
    set->noise_count = set->noise_count + 1 > set->noise_delay ? 0 : set->noise_count + 1;
    if (fade_here) {
        if (!faded && fade_level_now() > 0)
            posteffects_lerp_frame(frame, static_cast<const uint32_t *>(store), fade_level);
        return;
    }
    // Blending "down" writes into the stage frame and hands it to the
    // channel; the store must keep its picture for the frames that do not
    // renew it, so that blend works on a copy in the scratch frame.
    void **place = &store;
    if (set->noise_level_dir != 0) {
        if (!scratch || !store)
            return;
        frame_copy(scratch, store);
        place = &frame_pool[pool_scratch + s];
    }
    posteffects_blend(ctx, place, set->noise_level, set->noise_level_gen, set->noise_level_dir,
                      set->noise_level_key, set->noise_fader);
}

// ---- JSCODE ----

std::string posteffects_jscode_prologue(const posteffect_set *set, int32_t clock_ms)
{
    char text[512];
    snprintf(text, sizeof text,
             "x_res=%d; y_res=%d; time=%f; init=%d; slider1=%f; slider2=%f; slider3=%f; btn1=%d; btn2=%d; "
             "btn3=%d; val1=%d; val2=%d; mouse_x=%d; mouse_y=%d; PI=3.1415926;\n",
             x_res, y_res, (double)((int64_t)clock_ms - set->jscode_stamp) / 1000.0, set->jscode_reload,
             set->jscode_slider1 / 1024.0, set->jscode_slider2 / 1024.0, set->jscode_slider3 / 1024.0,
             set->jscode_button1, set->jscode_button2, set->jscode_button3, set->jscode_value1, set->jscode_value2,
             set->jscode_mouse_x, set->jscode_mouse_y);
    return text;
}

static bool posteffects_jscode_ready()
{
    return jscode_ready != 0;
}

static std::string posteffects_jscode_run(int32_t channel, int32_t slot, uint32_t *frame, bool init,
                                          const std::string &prologue)
{
    std::string error;
    jscode_run_stage(channel, slot, frame, init, prologue, &error);
    return error;
}

posteffects_jscode_host posteffects_jscode_runner = {posteffects_jscode_ready, posteffects_jscode_run};

void posteffects_stage_jscode(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    // Not loaded yet: the reload stays pending for the first real run.
    if (!frame || ctx->slot > 3 || !posteffects_jscode_runner.ready())
        return;
    // A slot outside the 26 scripts names nothing to run.
    if (set->jscode_slot >= 0 && set->jscode_slot < jscode_slot_count) {
        const std::string error = posteffects_jscode_runner.run(
            ctx->slot, set->jscode_slot, frame, set->jscode_reload != 0, posteffects_jscode_prologue(set, engine_time));
        if (!error.empty())
            engine_log("JSCode (PFX): %s\n", error.c_str());
    }
    set->jscode_reload = 0;
}
