// The frame pool: frame, buffer and hook pointers in fixed slots that the
// mixer, the posteffects, the sources and the graphics start-up share, and
// the whole-frame copy and clear every one of them uses.
//
// Threads: slots are filled during start-up on the engine thread and
// exchanged by the engine thread between render turns; a render worker
// touches only its own channel's slots while it renders. No lock is taken:
// the hand-over of the render workers orders every access.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int frame_pool_slots = 256;
extern void *frame_pool[frame_pool_slots];
// The second work frame of render slots 0..4 (4 x x_res x (larger side + 1)
// bytes each): the stages that need two frames of their own and the
// stage blend's displacement write here. Exchanged like the pool's slots;
// a render touches only its own slot's entry.
extern void *stage_frames[5];

// Slot numbers by name. A "first" slot is followed by the slots of render
// slots 1..3 (or 1..4 for the scratch frames).
enum frame_pool_slot : int {
    pool_scratch = 0,           // 0..4 scratch frame of render slots 0..4 (mixer_do uses 0 too)
    pool_spare = 5,
    pool_coltab = 6,            // the blend table's pointer
    pool_prev_channel2 = 8,     // 8..11 last turn's frames of channels 2, 3, 1, 0
    pool_prev_channel3 = 9,
    pool_prev_channel1 = 10,
    pool_prev_channel0 = 11,
    pool_time_distort = 40,     // 17 frames back to back
    pool_time_distort_map = 41, // one byte per pixel
    pool_master_blur = 43,      // the master blur's accumulation
    pool_channel0 = 44,         // 44..47 this turn's frames of channels 0..3
    pool_channel1 = 45,
    pool_channel2 = 46,
    pool_channel3 = 47,
    pool_overlay_pic = 48,      // overlay pictures "pic" and "pic2"
    pool_overlay_pic2 = 49,
    pool_fader_left = 50,       // the fader input hooks
    pool_fader_right = 51,
    pool_vectorize = 55,        // 55..59 vectorize work buffers
    pool_preview_grid = 62,     // the 80 x 60 preview grid
    pool_output_code_pic = 63,  // 63..68 picture record of the output code
    pool_tool_frame = 74,
    pool_fade_result = 81,      // scene fade: result, snapshot, work frame
    pool_fade_snapshot = 82,
    pool_fade_work = 83,
    pool_monoscope_pic = 84,    // 84..89 picture record read by the monoscope
    pool_motion_mask = 90,      // 90..95 the motion-blur mask picture
    pool_dotcol = 108,          // 108..113 the dot colour picture
    pool_registry_buffer = 120, // freed when the sources unload
    pool_mix_start = 121,       // the buffer mix_frame starts in
    pool_work = 122,            // a cleared 262,144-byte work buffer
    pool_grid_down = 123,       // the 36 x 27 grids: top-down, bottom-up, zero
    pool_grid_up = 124,
    pool_grid_zero = 125,
    pool_colour_picker = 131,
    pool_rendered_set = 144,    // 144..147 the posteffect set being rendered
    pool_zoom_map = 184,        // 184.. per render slot 0..3 posteffect stores
    pool_emboss_map = 188,
    pool_offset_map = 192,
    pool_feedback = 196,
    pool_merge = 200,
    pool_noise = 204,
    pool_grad_vect_map = 208,
    pool_noise_work = 212,
    pool_snapshot = 214,
    pool_lens_tables = 218,     // 218..225
    pool_lens_unused = 232,     // 232, 233
    pool_emboss_light = 238,    // 238..243 picture record, 240 its pixels
    pool_difference = 244,
    pool_polar = 245,           // 245..248 polar, 249..252 sphere, 253 and 254 rays
    pool_sphere = 249,
    pool_rays = 253,
};

// The slot that holds channel k's last frame (the one the sources read).
inline constexpr int pool_prev_channel[4] = {pool_prev_channel0, pool_prev_channel1, pool_prev_channel2,
                                             pool_prev_channel3};

// The channel frames of this turn and who reads them. channel_rendered[k]:
// channel k has this turn's frame (cleared at every turn's start, set by
// the render stage and the on-demand renders). A channel 1-3 rendered
// ahead of the frame tick into its slot is marked channel_rendered_ahead:
// by the render workers, or, in a turn without them, because another
// channel's source or the GPU pass reads it. The mixer's hooks hand that
// frame on instead of rendering the channel.
// mixer_input_used[r][k]: the source of channel r reads channel k's frame.
inline constexpr uint8_t channel_rendered_ahead = 2;
extern uint8_t channel_rendered[4];
extern uint8_t mixer_input_used[4][4];
// The render workers running (0, 1 or 3), as the conductor started them.
// A turn with workers may still render its channels as mode 0 does
// (core/engine/render_workers.h).
int render_workers_count();
void render_workers_count_set(int count);

// A zeroed buffer of `bytes` counted in alloc_mem_total into *where,
// released with the frame pool whatever slot it ends up in.
void frame_pool_take(void **where, size_t bytes);
// Releases the block *where points at when frame_pool_take made it, and
// nulls the pointer; anything else is left alone. A start-up that runs
// again gives back its old buffers this way.
void frame_pool_drop(void **where);
// Sets `pointer` to null when it holds a buffer frame_pool_take made: the
// mixer exchanges these pointers freely, so the release goes by address.
void frame_pool_forget(void *&pointer);
// Frees every buffer frame_pool_take made (end of the engine thread, after
// every holder forgot them).
void frame_pool_free_blocks();

// Bytes of one frame of x_res x y_res four-byte pixels.
size_t frame_bytes();
// Bytes of a whole-frame buffer that the rotating and zooming stages may
// read past: x_res wide, one row more than the larger side tall.
size_t frame_square_bytes();
// Copies a whole frame; nothing when either is null or both are one.
void frame_copy(void *to, const void *from);
// Clears a whole frame to zero; nothing for null.
void frame_clear(void *frame);
// Sets every pixel of a whole frame to `pixel`; nothing for null.
void frame_fill(void *frame, uint32_t pixel);
