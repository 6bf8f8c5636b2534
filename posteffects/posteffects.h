// The posteffect unit as the engine core and the mixer call it. It answers
// the registry's messages with the same record: params is a posteffect set,
// slot the render slot (channel 0..3), result its answer.
//
// Threads: every message but msg_render comes from the engine thread.
// msg_render runs on the engine thread for channel 0 and the master pass
// and on the render workers for channels 1..3; a set is never rendered by
// two threads at once (a chained set may be asked for by another channel's
// render, so each slot's render holds that slot's lock). posteffect_sets,
// the default set and the stores are otherwise engine-thread state.
#pragma once

#include "mixer/lfo_gen.h"
#include "posteffects/posteffects_fuse.h"

#include <array>
#include <cstdint>

struct source_ctx;

inline constexpr int posteffect_stage_count = 65;

// The parameter block of one posteffect chain: a plain record copied whole
// (sets, the default set, combo copies, fade copies). Fields that a command
// line sets carry that keyword's name; "pick" fields index the keyword's
// word list. Names that begin with a digit in the keywords ("3dsphere",
// "3dplane") put the "3d" last here.
struct posteffect_set {
    // Set header: the set runs at all; chain the set of channel plusfx_pos
    // (0..3) after this one.
    uint8_t allfx, plusfx, plusfx_pos;
    // NEGA and STROBO.
    // STROBO's count and phase run up to 2 * strobo_delay + 2 (512): whole
    // numbers, not bytes.
    uint8_t nega, strobo;
    int32_t strobo_count;
    int32_t strobo_delay;
    uint8_t strobo_xfd, strobo_dir;
    int32_t strobo_phase;
    // Remap flags.
    uint8_t flip_hor, flip_ver, mirror_hor, mirror_ver, mirror_hor_cross, mirror_ver_cross;
    // ZOOM, ZOOM2X.
    uint8_t zoom;
    int32_t zoom_size;
    uint8_t zoom_size_gen;
    int32_t zoom_cache;
    uint8_t zoom_aa;
    uint8_t zoom2x;
    int32_t zoom2x_pos_x, zoom2x_pos_y;
    uint8_t zoom2x_mouse, zoom2x_dir, zoom2x_step;
    // MOSAIC, MOSAIC 8/16, VECTORIZE, BLUR.
    uint8_t mosaic, mosaic_type;
    int32_t mosaic_size;
    uint8_t mosaic_size_gen, mosaic816, mosaic816_type;
    uint8_t vectorize;
    int32_t vectorize_level;
    uint8_t vectorize_level_gen, vectorize_type;
    uint8_t blur;
    int32_t blur_size;
    // SCREENSHOT.
    uint8_t screenshot_take, screenshot_hold;
    // SHIFT.
    int32_t pos_x, pos_y;
    uint8_t pos_gen;
    int32_t shift_x, shift_y, shift_delay;
    // GRAY and THRESHOLD, with the threshold's high and low colours.
    uint8_t gray, trashhold, trashhold_mix;
    int32_t trashhold_level;
    uint8_t trashhold_level_gen;
    int32_t high_red, low_red, high_green, low_green, high_blue, low_blue;
    // POSTERIZE, DITHER.
    uint8_t posterize;
    int32_t posterize_level;
    uint8_t posterize_level_gen;
    uint8_t dither, dither_type, dither_mix;
    int32_t dither_level;
    uint8_t dither_level_gen;
    // FADER SNAP.
    uint8_t fader_snap_take;
    int32_t fader_snap_map;
    uint8_t fader_snap_live;
    // LENS/TWIRL; the cache fields are the level and size of the slot's
    // table last built.
    uint8_t lens_twirl, twirl_mode;
    int32_t lens_level, lens_cache_level, lens_size, lens_cache_size;
    int32_t twirl_level, twirl_cache_level, twirl_size, twirl_cache_size;
    // FONT.
    uint8_t font, font_face, font_mix;
    // LEVELS, HUE.
    int32_t red_level;
    uint8_t red_level_gen;
    int32_t green_level;
    uint8_t green_level_gen;
    int32_t blue_level;
    uint8_t blue_level_gen;
    uint8_t hue;
    int32_t hue_level;
    uint8_t hue_level_gen;
    // VERTICAL 3D, 3D SPHERE.
    uint8_t vertical3d, vertical3d_size_gen, vertical3d_type;
    int32_t vertical3d_size;
    uint8_t sphere3d, sphere3d_size_gen, sphere3d_type;
    int32_t sphere3d_size;
    // EMBOSS.
    uint8_t emboss, emboss_type;
    int32_t emboss_level, emboss_cache_level;
    int32_t emboss_x, emboss_y, emboss_cache_x, emboss_cache_y;
    // DIFFERENCE, LUMA PIXEL, LUMA BLUR, EMBOSS BLUR, PIX. INTERPOL.
    uint8_t difference, difference_type;
    uint8_t luma_pixel, luma_pixel_type;
    int32_t luma_pixel_size;
    uint8_t luma_pixel_size_gen;
    uint8_t luma_blur, luma_blur_type;
    int32_t luma_blur_size;
    uint8_t luma_blur_size_gen;
    uint8_t emboss_blur;
    int32_t emboss_blur_size;
    uint8_t emboss_blur_size_gen;
    uint8_t pixelate_interpol;
    int32_t pixelate_interpol_size;
    uint8_t pixelate_interpol_size_gen;
    // OFFSET; the slot's table was built for the cached level, map and
    // antialias switch.
    uint8_t offset, offset_antialias, offset_cache_antialias;
    int32_t offset_level, offset_cache_level;
    uint8_t offset_level_gen;
    int32_t offset_map, offset_cache_map;
    // GAUSIAN, MODULO, COUNTOUR.
    uint8_t gausian;
    int32_t gausian_size;
    uint8_t gausian_type, gausian_size_gen;
    uint8_t modulo, modulo_type;
    uint8_t countour;
    int32_t countour_step;
    uint8_t countour_step_gen, countour_type;
    // FEEDBACK.
    uint8_t feedback;
    int32_t feedback_level;
    uint8_t feedback_level_gen, feedback_level_dir;
    int32_t feedback_level_key;
    uint8_t feedback_fader;
    // GAPPER.
    uint8_t gapper, gapper_xfd;
    int32_t gapper_frames, gapper_run;
    uint8_t gapper_count, gapper_started;
    // GAMMA.
    uint8_t gamma;
    int32_t gamma_level;
    uint8_t gamma_level_gen;
    // MERGE.
    uint8_t merge;
    int32_t merge_level;
    uint8_t merge_level_gen, merge_level_dir;
    int32_t merge_level_key;
    uint8_t merge_fader, merge_swap;
    // SATURATION, MEDIAN, SHARPEN, CRT, PIXEL SORT.
    uint8_t saturation;
    int32_t saturation_level;
    uint8_t saturation_level_gen;
    uint8_t median, median_type;
    int32_t median_level;
    uint8_t median_level_gen;
    uint8_t sharpen;
    uint8_t crt, crt_type;
    int32_t crt_size;
    uint8_t pixel_sort, pixel_sort_type;
    // RGB SPLIT.
    uint8_t rgb_split;
    int32_t rgb_split_level;
    uint8_t rgb_split_level_gen, rgb_split_level_type;
    int32_t rgb_split_rx, rgb_split_ry, rgb_split_gx, rgb_split_gy, rgb_split_bx, rgb_split_by;
    uint8_t rgb_split_r_gen, rgb_split_g_gen, rgb_split_b_gen;
    uint8_t rgb_split_r_wrap, rgb_split_g_wrap, rgb_split_b_wrap;
    // Gradient colours, GRAD MAP.
    int32_t grad_high_red, grad_low_red, grad_high_green, grad_low_green, grad_high_blue, grad_low_blue;
    uint8_t grad_map, grad_map_inv;
    int32_t grad_map_level;
    uint8_t grad_map_level_gen, grad_map_level_dir;
    int32_t grad_map_level_key;
    uint8_t grad_map_fader;
    int32_t grad_map_pic;
    // VECT GRAD.
    uint8_t grad_vect, grad_vect_type, grad_vect_map_type;
    int32_t grad_vect_exp, grad_vect_map_exp;
    int32_t grad_vect_pos1_x, grad_vect_pos1_y, grad_vect_pos2_x, grad_vect_pos2_y;
    int32_t grad_vect_map_pos1_x, grad_vect_map_pos1_y, grad_vect_map_pos2_x, grad_vect_map_pos2_y;
    uint8_t grad_vect_pos1_gen, grad_vect_pos2_gen, grad_vect_fader;
    int32_t grad_vect_level;
    uint8_t grad_vect_level_gen, grad_vect_level_dir;
    int32_t grad_vect_level_key;
    // Gradient interval.
    int32_t grad_interval;
    uint8_t grad_interval_gen, grad_interval_type;
    int32_t grad_interval_pos;
    uint8_t grad_interval_pos_gen;
    // OVERLAY.
    uint8_t overlay;
    int32_t overlay_pic, overlay_pic_len;
    uint8_t overlay_pic_len_gen;
    int32_t overlay_level;
    uint8_t overlay_level_gen, overlay_level_dir;
    int32_t overlay_level_key;
    uint8_t overlay_fader;
    int32_t overlay_pos_x, overlay_pos_y;
    uint8_t overlay_pos_gen;
    // BLOCK SWAP.
    uint8_t block_swap;
    int32_t block_swap_size;
    uint8_t block_swap_type, block_swap_size_gen;
    int32_t block_swap_rand;
    uint8_t block_swap_rand_type, block_swap_rand_gen;
    int32_t block_swap_rand_seed;
    // PUSH and POP.
    uint8_t push, pop_r, pop_g, pop_b, pop_r_type, pop_g_type, pop_b_type;
    int32_t pop_shift;
    // ZOOM OUT.
    uint8_t zoom_out;
    int32_t zoom_out_size;
    uint8_t zoom_out_size_gen;
    int32_t zoom_out_pos_x, zoom_out_pos_y;
    uint8_t zoom_out_pos_gen, zoom_out_bgcol, zoom_out_bgcol_type, zoom_out_tile, zoom_out_tile_type;
    // NOISE.
    uint8_t noise;
    int32_t noise_delay, noise_count;
    uint8_t noise_type;
    int32_t noise_level;
    uint8_t noise_level_gen, noise_level_dir;
    int32_t noise_level_key;
    uint8_t noise_fader;
    int32_t noise_grain;
    uint8_t noise_grain_gen;
    // Set cross-fade state; flag_xfade_mode follows the remap flags' order.
    int32_t flag_xfade_level;
    uint8_t threshold_xfade_mode, dither_xfade_mode, difference_xfade_mode;
    uint8_t flag_xfade_mode[6];
    // 3D PLANE control, HISTO DIST, TILE, KALEIDO.
    uint8_t plane3d_angle_control;
    uint8_t histodistort;
    int32_t histodistort_level;
    uint8_t histodistort_level_gen;
    uint8_t tile;
    int32_t tile_size;
    uint8_t tile_size_gen;
    uint8_t kaleido;
    int32_t kaleido_size;
    uint8_t kaleido_size_gen;
    int32_t kaleido_rot, kaleido_pos_x, kaleido_pos_y;
    uint8_t kaleido_type;
    // Anaglyph: parsed, toggled, saved and cross-faded; no stage reads it.
    uint8_t anaglyph;
    int32_t anaglyph_level;
    uint8_t anaglyph_level_gen, anaglyph_type;
    // 3D PLANE, RASTER, STRETCH, COPPER.
    uint8_t plane3d, plane3d_angle_gen;
    int32_t plane3d_angle_x, plane3d_angle_y, plane3d_angle_z, plane3d_scale, plane3d_pos_x, plane3d_pos_y;
    uint8_t raster, raster_type;
    uint8_t stretch;
    int32_t stretch_level;
    uint8_t stretch_level_gen, stretch_type;
    uint8_t copper;
    int32_t copper_level;
    uint8_t copper_level_gen, copper_type, copper_shade;
    // ROTATE 90.
    uint8_t rotate_90, rotate_90_ccw, rotate_90_smooth;
    // GEOMETRIC.
    uint8_t gpf_on, gpf_fill, gpf_shader, gpf_clear, gpf_dist_inv;
    int32_t gpf_steps, gpf_walk_steps, gpf_alfa, gpf_pixel_start_dist, gpf_pixel_dist;
    int32_t gpf_pixel_similiar, gpf_angle_start, gpf_angle_start_rand, gpf_arc_length;
    int32_t gpf_dist_fade, gpf_col_min, gpf_line_wid, gpf_seed;
    uint8_t gpf_seed_mode;
    // JSCODE.
    uint8_t jscode;
    int32_t jscode_slot, jscode_reload, jscode_stamp;
    int32_t jscode_slider1, jscode_slider2, jscode_slider3;
    uint8_t jscode_button1, jscode_button2, jscode_button3;
    int32_t jscode_value1, jscode_value2, jscode_mouse_x, jscode_mouse_y;
    // Mask pass.
    uint8_t mask;
    int32_t mask1, mask1_len;
    uint8_t mask1_len_gen;
    int32_t mask2, mask2_len;
    uint8_t mask2_len_gen;
    int32_t mask_xfade_level;
    uint8_t mask_xfade_gen;
    int32_t mask_intensity;
    uint8_t mask_intensity_gen;
    // Generators 1..8 of the set.
    lfo_gen gen[8];
    // The run order: a permutation of the stage ids, sorted by key at
    // every render.
    int32_t order[posteffect_stage_count];
    // Per stage id: its sort key (and row on the operator page) and its
    // column on the page; the render ignores `a`.
    struct pipeline_entry {
        int32_t a, key;
    } pipeline[posteffect_stage_count];
};

inline constexpr int32_t posteffect_set_size = (int32_t)sizeof(posteffect_set);

// Combo autochange and the set cross-fade of one render slot.
inline constexpr int32_t combo_slot_count = 450;
struct combo_fade {
    uint8_t marked[combo_slot_count];      // marked on the combo page
    uint8_t selected[combo_slot_count];    // takes part in autochange
    uint8_t autochange;
    int32_t autochange_mode;    // 0 upward, 1 downward, 2 pingpong, 3 rand
    int32_t autochange_time;    // step time 1..255
    int32_t autochange_index;   // last step, -1 after a reset
    uint8_t xfade_on;           // applying a combo starts a fade
    uint8_t active;             // a fade is running
    int32_t combo;              // the target combo slot
    int32_t duration;           // the fade lasts 10 * duration tick steps
    int32_t elapsed;
    int32_t position;           // 0..255
    uint8_t position_driven, position_shown;
    uint8_t page;               // combo page shown for the slot
    posteffect_set from;        // the live set when the fade started
    int32_t autochange_clock;
    int32_t to_pos_x, to_pos_y; // SHIFT position the fade ends on
};
// Per render slot 0..3; engine-thread state (the tick, the combo commands,
// the resets).
extern combo_fade combo_fades[4];
// Clears the slot's record: autochange time 1, index -1, fade duration 5.
void posteffects_combo_fade_clear(int32_t slot);

// The four channels' sets (allocated by the engine's start-up); render
// slot k uses the set of channel k.
extern uint8_t *posteffect_sets[4];
// The working set that the posteffect pages' widgets point at; null until
// the unit has started.
extern uint8_t *posteffect_work_set;
// Refilled by every reset and reported in every answer.
extern posteffect_set posteffect_default_set;
// Set when the switch posteffects_gens_all is configured: the generator
// selector offers every code.
extern int32_t posteffects_gens_all;

// The set of render slot 0..3, null when it has none.
posteffect_set *posteffects_set_of(int32_t slot);

// One stage of the table: its id is its row, the table order is the
// default run order.
struct posteffect_stage {
    const char *display_name;   // null ends the table
    const char *id_name;        // the "pipeline" keyword
    void (*apply)(source_ctx *ctx);
    bool (*enabled)(posteffect_set *set);
    // The row form of apply (see posteffects_fuse.h), null for a stage
    // without one: the chain then fuses the stage with its neighbours.
    posteffect_prepare_fn prepare = nullptr;
};
// The table in use: the built-in rows unless a test points it elsewhere.
extern posteffect_stage *posteffect_stages;
posteffect_stage *posteffect_stages_builtin();
// The row id of a stage keyword, -1 when none.
int32_t posteffects_stage_find(const char *id_name);

// The per-slot stores that follow a channel when channels are copied,
// swapped or rotated: the two gapper frames of each render slot (the rest
// live in frame_pool).
extern std::array<void *, 2> posteffect_gapper_stores[4];

// The unit's start-up (msg_load): every buffer, table and list the stages
// read (see posteffects_tables.h and posteffects_resources.h).
void posteffects_init();
void posteffects_handler(uint8_t code, source_ctx *ctx);
// Refills the default set (keeping the mask choice when ctx->keep_masks
// asks and masks are loaded), clears the slot's stores and combo_fade
// record; answers the default set as the default block.
void posteffects_reset(source_ctx *ctx);
// Set by the engine's start-up while its resets run right after
// posteffects_init: the stores are then as the pool made them, all zero,
// and the resets leave them alone. Engine thread.
extern bool posteffects_frames_fresh;
// Releases the VECTORIZE buffers (msg_free and the engine's shut-down);
// every other buffer lives until the program ends.
void posteffects_free();

// The set's stages in order over *ctx->frame (msg_render).
void posteffects_render(source_ctx *ctx);
// The running combo fade, or the shift scroll, the combo autochange and
// the generators of the set in ctx->params (msg_tick).
void posteffects_tick(source_ctx *ctx);
// pos + speed * m * n / 256 (the division truncating) wrapped into
// 0..size-1; 0 for a size of 0.
int32_t posteffects_scroll(int32_t pos, int32_t speed, int64_t m, int64_t n, int32_t size);
// Writes -1 to the six rebuild markers, so ZOOM, EMBOSS and OFFSET build
// their tables again, and 255 to VECT GRAD's map shape (its map too).
void posteffects_mark_rebuild(posteffect_set *set);
void posteffects_copy_stores(source_ctx *ctx);
void posteffects_swap_stores(source_ctx *ctx);
void posteffects_rotate_stores(source_ctx *ctx);

// Writes the operator page's stage positions into the default set's
// pipeline (keys in table order).
void posteffects_menu_layout();

// The set in ctx->params as posteffect lines through ctx->line_writer,
// starting with "init" (msg_save); reading them back rebuilds the set.
void posteffects_save(source_ctx *ctx);
void posteffects_load_line(source_ctx *ctx);
// Set once the start-up has loaded masks (with the switch
// posteffects_masks_on): only then does a set's mask pass run.
extern bool posteffects_masks_loaded;
// The live controls of the set in ctx->params (msg_input): the right Ctrl
// keys, the space bar and the MIDI encoders of ctx->slot.
void posteffects_input(source_ctx *ctx);
// After the stages: darkens *ctx->frame through the set's masks; nothing
// while no mask is loaded.
void posteffects_mask_pass(source_ctx *ctx);
