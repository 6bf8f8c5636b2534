// The unit's reset: the default set that every set is reset from, the
// stage positions of the operator page and the slot's stores and combo
// fade record.
//
// Threads: engine thread.
#include "posteffects/posteffects.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/source.h"
#include "gui/gui_small_font.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"

#include <cstring>

// Rebuilds the one shared default set and answers the caller with it. A reset first notes the mask
// choice of the set being reset, then zeroes the default set, writes the values that differ from
// zero, puts the mask choice back if asked to, and lays out the stage names when the GUI is
// visible. For slots 0 to 3 it also clears the combo fade record, the noise state and, unless
// posteffects_frames_fresh is set, four of the slot's pool frames. Higher slots get the default
// set alone.
combo_fade combo_fades[4];
bool posteffects_frames_fresh;

void posteffects_combo_fade_clear(int32_t slot)
{
    // Guards the array of four; other slots are ignored.
    if (slot < 0 || slot > 3)
        return;
    combo_fade &f = combo_fades[slot];
    // Zeroes the whole record, so that only the fields that start at another value need a line
    // below.
    memset(&f, 0, sizeof f);
    f.autochange_time = 1;
    f.autochange_index = -1;
    f.duration = 5;
}

void posteffects_menu_layout()
{
    for (int32_t i = 0; i < posteffect_stage_count && posteffect_stages[i].display_name; i++) {
        int32_t w = 0, h = 0;
        gui_text_measure(&w, &h, "%s", posteffect_stages[i].display_name);
        posteffect_set::pipeline_entry &p = posteffect_default_set.pipeline[i];
        // Steps of 5.515625 cut to whole numbers: stage 10 gets 55 and stage 63 gets 347. From
        // stage 64 on the value stays at 353, which is 64 steps.
        p.key = i < 64 ? (int32_t)(i * 5.515625) : 353;
        // Five columns, with stage 0 starting in column 2. Column 0 sits at the left edge, columns
        // 1 to 3 are centred on 74 * column + 30 and column 4 ends at 360. A name 27 wide gets 178
        // - 15 = 163 in column 2 and 330 in column 4.
        int32_t column = (i + 2) % 5;
        if (column == 0)
            p.a = 0;
        else if (column < 4)
            p.a = 74 * column + 30 - (w + 3) / 2;
        else
            p.a = 360 - (w + 3);
    }
}

// Expects a zeroed set: a field not named here keeps what it held. Positions are taken from the
// frame size at the time of the call.
static void posteffects_write_defaults(posteffect_set &s)
{
    int32_t x = x_res, y = y_res;
    s.allfx = 1;
    s.zoom = 1;
    s.zoom2x_pos_x = x / 2;
    s.zoom2x_pos_y = y / 2;
    s.zoom2x_mouse = 1;
    s.mosaic = 1;
    s.vectorize_level = 200;
    s.vectorize_type = 1;
    s.blur_size = 1;
    s.trashhold_level = 128;
    s.high_red = s.high_green = s.high_blue = 255;
    s.posterize_level = 64;
    s.lens_level = 64;
    s.lens_size = 440;
    s.twirl_level = 64;
    s.twirl_size = 440;
    s.red_level = s.green_level = s.blue_level = 255;
    s.emboss_level = 127;
    s.offset_antialias = 1;
    s.offset_level = 255;
    s.gausian_size = 32;
    s.countour_step = 64;
    s.gapper_xfd = 1;
    s.gapper_frames = 8;
    s.gapper_run = 8;
    s.gamma_level = 128;
    s.saturation_level = 64;
    s.crt_size = 1;
    s.rgb_split_level = 127;
    s.rgb_split_r_wrap = s.rgb_split_g_wrap = s.rgb_split_b_wrap = 1;
    s.grad_high_red = s.grad_high_green = s.grad_high_blue = 255;
    // The two points lie a quarter of the frame in from opposite corners: across a width of 640
    // they are at 160 and 480.
    s.grad_vect_pos1_x = x / 4;
    s.grad_vect_pos1_y = y / 4;
    s.grad_vect_pos2_x = x - x / 4;
    s.grad_vect_pos2_y = y - y / 4;
    s.grad_interval = 256;
    s.block_swap_size = 64;
    s.block_swap_rand_seed = 23;
    s.pop_r_type = 1;
    s.pop_g_type = 2;
    s.pop_b_type = 0;
    s.zoom_out_bgcol_type = 1;
    s.plane3d_angle_control = 2;
    s.kaleido_size = 256;
    s.plane3d_angle_x = s.plane3d_angle_y = s.plane3d_angle_z = 256;
    s.plane3d_scale = 64;
    s.stretch_level = 128;
    s.gpf_steps = 256;
    s.gpf_walk_steps = 25;
    s.gpf_alfa = 255;
    s.gpf_pixel_start_dist = 64;
    s.gpf_pixel_dist = 128;
    s.gpf_pixel_similiar = 32;
    s.gpf_angle_start_rand = 359;
    s.gpf_arc_length = 360;
    s.gpf_col_min = 32;
    s.gpf_line_wid = 1;
    s.gpf_seed = 291;
    s.jscode_mouse_x = x / 2;
    s.jscode_mouse_y = y / 2;
    s.mask_intensity = 255;
    // Stages start in table order, each at the place of its own id.
    for (int32_t i = 0; i < posteffect_stage_count; i++)
        s.order[i] = i;
    for (lfo_gen &g : s.gen)
        lfo_gen_reset(&g);
    posteffects_mark_rebuild(&s);
    s.grad_vect_map_type = 255;
    s.grad_vect_map_exp = -1;
}

// The mask choice a reset may carry over.
struct posteffects_mask_choice {
    int32_t mask1, mask2, xfade_level, intensity;
};

// Wraps an index into the loaded masks, negative ones too: with 5 masks, -1 gives 4 and 7 gives 2.
// With no masks it gives 0 and avoids a division by zero.
static int32_t posteffects_mask_index(int32_t index)
{
    int32_t n = posteffects_mask_count;
    return n > 0 ? ((index % n) + n) % n : 0;
}

void posteffects_reset(source_ctx *ctx)
{
    posteffect_set &d = posteffect_default_set;
    // The choice carried over is that of the set being reset (the caller
    // copies the default set into it next), else the default set's own.
    const posteffect_set &from = ctx->params ? *static_cast<const posteffect_set *>(ctx->params) : d;
    bool keep = ctx->keep_masks && posteffects_masks_loaded;
    // Copied before the memset, because from may be the default set itself and would be wiped with
    // it.
    posteffects_mask_choice kept{from.mask1, from.mask2, from.mask_xfade_level, from.mask_intensity};
    memset(&d, 0, sizeof d);
    posteffects_write_defaults(d);
    if (keep) {
        // The mask pass is switched on along with the kept choice, whatever the old set had.
        d.mask = 1;
        d.mask1 = posteffects_mask_index(kept.mask1);
        d.mask2 = posteffects_mask_index(kept.mask2);
        d.mask_xfade_level = kept.xfade_level;
        d.mask_intensity = kept.intensity;
    }
    // With the GUI hidden, the positions stay at the zeros the memset left.
    if (engine_settings.gui_visible)
        posteffects_menu_layout();
    int32_t slot = ctx->slot;
    if (slot <= 3) {
        posteffects_combo_fade_clear(slot);
        posteffects_noise_forget(slot);
        if (!posteffects_frames_fresh)
            for (int base : {pool_offset_map, pool_feedback, pool_merge, pool_noise})
                frame_clear(frame_pool[base + slot]);
    }
    source_answer(ctx, &posteffect_default_set, posteffect_set_size);
}
