// The gifmaker tool: the capture rectangle, its drag and upkeep, the
// frames it adds to the recording, the save and the overlay that shows
// the rectangle over the output on the TOL page.
//
// State: the static block (gifmaker_param_block), the panels and the
// "animation full" note; the engine thread and the thread that owns the
// screen, which is the same thread on the full-screen road.
#include "gui/pages/tool_gifmaker.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_gif_write.h"
#include "gui/pages/tool_panels.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cstdlib>

gifmaker_params gifmaker_param_block;

namespace {

gifmaker_params &gm = gifmaker_param_block;
gui_panel gifmaker_panels[2];
// The animation under way has reached its cap and said so: one log line
// per animation, however many frames are asked for after it.
bool gifmaker_full;

// The configured fixed size of one side: 512 without the key, and never
// outside 1..size, so a box of that size always fits the frame.
int32_t gifmaker_config_side(const char *key, int32_t size)
{
    const int32_t wanted = config_has(key) ? config_int(key) : 512;
    return std::clamp(wanted, 1, std::max(size, 1));
}

// One side of the rectangle at a tick: both corners inside the frame; with
// the fixed size the end follows the start, and a box that would stick out
// moves to the frame's edge at 0; without it the fixed size follows the
// dragged box (either way round).
void gifmaker_keep_side(int32_t &start, int32_t &end, int32_t &fixed, int32_t size, bool fix)
{
    const int32_t last = std::max(size, 1) - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, 0, last);
    if (!fix) {
        fixed = std::abs(end - start) + 1;
        return;
    }
    fixed = std::clamp(fixed, 1, last + 1);
    end = std::min(start + fixed - 1, last);
    if (end - start + 1 < fixed) {
        start = 0;
        end = fixed - 1;
    }
}

void gifmaker_tick()
{
    // The panel's ranges hold these too; the block may have been written
    // by other means (a preset, a copy), and a snap rate of 0 divides.
    gm.snap_fps = std::clamp(gm.snap_fps, 1, 100);
    gm.frame_delay = std::clamp(gm.frame_delay, 0, 999);
    gm.repeat_count = std::clamp(gm.repeat_count, 0, 65536);
    gifmaker_keep_side(gm.sx, gm.ex, gm.fix_width, x_res, gm.fix_dim);
    gifmaker_keep_side(gm.sy, gm.ey, gm.fix_height, y_res, gm.fix_dim);
}

void gifmaker_drag(const input_event *ev)
{
    if (!ev || ev->type != input_mouse_event)
        return;
    if (!ev->button1) {
        gm.dragging = 0;
        return;
    }
    if (!gm.dragging) {
        gm.sx = ev->x;
        gm.sy = ev->y;
    }
    gm.ex = ev->x;
    gm.ey = ev->y;
    gm.dragging = 1;
}

// Room for one more frame in the animation: below the frame cap, and its
// index bytes within what the engine's reader takes of one file. The
// first refusal of an animation is logged.
bool gifmaker_room()
{
    int64_t box = (int64_t)gm.width * gm.height;
    if (gm.frames == 0) {
        gifmaker_full = false;
        box = ((int64_t)std::abs(gm.ex - gm.sx) + 1) * ((int64_t)std::abs(gm.ey - gm.sy) + 1);
    }
    if (gm.frames < gifmaker_frame_cap && (int64_t)(gm.frames + 1) * box <= gfx_gif_limits.model_pixels)
        return true;
    if (!gifmaker_full)
        engine_log("gifmaker: animation full at %d frames, no more frames added", gm.frames);
    gifmaker_full = true;
    return false;
}

void gifmaker_add_frame(int32_t slot)
{
    // A count edited on the panel while no animation exists starts one,
    // rather than adding frames to nothing.
    if (!gfx_gif_recording)
        gm.frames = 0;
    if (!out_frame || !gifmaker_room())
        return;
    gfx_gif_capture c{};
    c.frames = gm.frames;
    c.x0 = gm.sx, c.y0 = gm.sy, c.x1 = gm.ex, c.y1 = gm.ey;
    c.use_fps = gm.snap_delay;
    c.fps = std::max(gm.snap_fps, 1);
    c.delay = gm.frame_delay;
    c.loop = gm.repeat;
    c.loop_forever = gm.endless;
    c.loop_count = gm.repeat_count;
    c.left = gm.left, c.top = gm.top, c.width = gm.width, c.height = gm.height;
    c.last_time = gm.last_snap;
    gfx_gif_add_frame(slot, static_cast<const uint32_t *>(out_frame), &c);
    gm.frames = c.frames;
    gm.left = c.left, gm.top = c.top, gm.width = c.width, gm.height = c.height;
    gm.last_snap = c.last_time;
}

void gifmaker_save()
{
    if (gm.frames == 0 || !gfx_gif_recording) {
        engine_log("gifmaker: no frames to save");
        return;
    }
    gfx_gif_snapshot_save();
}

// A closed line path through four corners.
void gifmaker_outline(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                      uint8_t opacity)
{
    gfx_line_aa(frame, x0, y0, x1, y0, rgb, opacity, 0);
    gfx_line_aa(frame, x1, y0, x1, y1, rgb, opacity, 0);
    gfx_line_aa(frame, x1, y1, x0, y1, rgb, opacity, 0);
    gfx_line_aa(frame, x0, y1, x0, y0, rgb, opacity, 0);
}

void gifmaker_render(source_ctx *ctx)
{
    if (gm.clear_request) {
        gfx_gif_free();
        gm.frames = 0;
        gm.add_request = gm.save_request = gm.clear_request = 0;
    }
    const int64_t since = (int64_t)engine_run_time - gm.last_snap;
    const bool snap_due = gm.auto_snap && since >= 1000 / std::max(gm.snap_fps, 1);
    if (gm.add_request || snap_due) {
        gifmaker_add_frame(ctx->slot);
        gm.add_request = 0;
    }
    if (gm.save_request) {
        gifmaker_save();
        gm.save_request = 0;
    }
    if (!ctx->frame || !*ctx->frame)
        return;
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (out_frame)
        frame_copy(frame, out_frame);
    else
        frame_clear(frame);
    static const uint8_t black[3] = {0, 0, 0}, orange[3] = {255, 192, 0};
    gifmaker_outline(frame, gm.sx - 1, gm.sy - 1, gm.ex + 1, gm.ey + 1, black, 128);
    gifmaker_outline(frame, gm.sx, gm.sy, gm.ex, gm.ey, orange, 200);
    gfx_rect(frame, gm.sx - 1, gm.sy - 1, gm.sx + 1, gm.sy + 1, orange);
    gfx_rect(frame, gm.ex - 1, gm.ey - 1, gm.ex + 1, gm.ey + 1, orange);
}

// ---- the panel ----

// A 4-digit number; its maximum is set when the panels are built.
gui_rec_number_fmt position(const char *format, int32_t minimum, int32_t *value)
{
    return {format, minimum, minimum, 4, value, -1, "^DESC^", -1};
}
gui_rec_number_fmt sx_number = position("%04d--sx", 0, &gm.sx);
gui_rec_number_fmt sy_number = position("%04d--sy", 0, &gm.sy);
gui_rec_number_fmt ex_number = position("%04d--ex", 0, &gm.ex);
gui_rec_number_fmt ey_number = position("%04d--ey", 0, &gm.ey);
gui_rec_number_fmt fix_width_number = position("%04d--fix wid", 1, &gm.fix_width);
gui_rec_number_fmt fix_height_number = position("%04d--fix hei", 1, &gm.fix_height);
gui_rec_number frames_number = source_panel_number("--frames", 0, gifmaker_frame_cap, &gm.frames, "^DESC^");
const gui_buttonrow_entry button_entries[4] = {
    {0, 0, "create", ""},
    {10, 0, "add frame", ""},
    {0, 2, "save", ""},
    {10, 2, "erase", ""},
};
gui_rec_buttonrow buttons = {4, gifmaker_panel_buttons, button_entries};
gui_rec_toggle auto_snap_toggle = SOURCE_PANEL_TOGGLE("auto snap", &gm.auto_snap);
gui_rec_number snap_fps_number = source_panel_number("--snap fps", 1, 100, &gm.snap_fps, "^DESC^");
gui_rec_toggle fix_dim_toggle = SOURCE_PANEL_TOGGLE("fix dim", &gm.fix_dim);
gui_rec_number frame_delay_number = source_panel_number("--frame delay", 0, 999, &gm.frame_delay, "^DESC^");
gui_rec_toggle snap_delay_toggle = SOURCE_PANEL_TOGGLE("snap delay", &gm.snap_delay);
gui_rec_toggle repeat_toggle = SOURCE_PANEL_TOGGLE("repeat", &gm.repeat);
gui_rec_number repeat_number = source_panel_number("--repeat", 0, 65536, &gm.repeat_count, "^DESC^");
gui_rec_toggle endless_toggle = SOURCE_PANEL_TOGGLE("endless", &gm.endless);

const gui_layout_entry gifmaker_rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_number_fmt, 1, 1, 0, &sx_number},
    {widget_number_fmt, 1, 2, 0, &sy_number},
    {widget_number_fmt, 1, 3, 0, &ex_number},
    {widget_number_fmt, 1, 4, 0, &ey_number},
    {widget_number, 20, 1, 0, &frames_number},
    {widget_buttonrow, 20, 3, 0, &buttons},
    {widget_toggle, 20, 7, 0, &auto_snap_toggle},
    {widget_number, 20, 8, 0, &snap_fps_number},
    {widget_toggle, 1, 10, 0, &fix_dim_toggle},
    {widget_number_fmt, 1, 11, 0, &fix_width_number},
    {widget_number_fmt, 1, 12, 0, &fix_height_number},
    {widget_number, 1, 7, 0, &frame_delay_number},
    {widget_toggle, 1, 8, 0, &snap_delay_toggle},
    {widget_toggle, 20, 10, 0, &repeat_toggle},
    {widget_number, 20, 11, 0, &repeat_number},
    {widget_toggle, 20, 12, 0, &endless_toggle},
    {widget_end, 0, 0, 0, nullptr},
};

// The positions' maxima follow the frame the panels are built for; the
// fixed size may be the whole frame.
void gifmaker_prepare()
{
    const int32_t last_x = std::max(x_res, 1) - 1, last_y = std::max(y_res, 1) - 1;
    sx_number.maximum = ex_number.maximum = last_x;
    sy_number.maximum = ey_number.maximum = last_y;
    fix_width_number.maximum = last_x + 1;
    fix_height_number.maximum = last_y + 1;
}

}  // namespace

void gifmaker_reset()
{
    gm = gifmaker_params{};
    gm.ex = x_res - 1;
    gm.ey = y_res - 1;
    gm.snap_fps = 25;
    gm.frame_delay = 25;
    gm.snap_delay = 1;
    gm.repeat = 1;
    gm.endless = 1;
    gm.last_snap = engine_run_time;
    gm.fix_dim = config_has("gifmaker_fixdim") ? 1 : 0;
    gm.fix_width = gifmaker_config_side("gifmaker_wid", x_res);
    gm.fix_height = gifmaker_config_side("gifmaker_hei", y_res);
    if (gm.fix_dim) {
        gm.sx = (x_res - gm.fix_width) >> 1;
        gm.sy = (y_res - gm.fix_height) >> 1;
    }
}

void gifmaker_panel_buttons(int32_t index)
{
    switch (index) {
    case 0:
    case 3:
        gm.clear_request = 1;
        break;
    case 1:
        gm.add_request = 1;
        break;
    case 2:
        gm.save_request = 1;
        break;
    default:
        break;
    }
}

void gifmaker_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        ctx->tool_flag = 1;
        gfx_gif_palette_332();
        break;
    case msg_reset:
        gifmaker_reset();
        break;
    case msg_tick:
        gifmaker_tick();
        break;
    case msg_input:
        gifmaker_drag(ctx->input);
        break;
    case msg_render:
        gifmaker_render(ctx);
        break;
    case msg_build_panels:
        tool_panels_answer(ctx, gifmaker_panels, "GIFMAKER", gifmaker_rows, gifmaker_prepare);
        break;
    case msg_free:
        source_panel_release_both(gifmaker_panels);
        gfx_gif_free();
        gm.frames = 0;
        break;
    default:
        break;
    }
    source_answer(ctx, &gifmaker_param_block, sizeof gifmaker_param_block);
}
