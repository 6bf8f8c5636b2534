// The scene fades and the scene overlays: timed transitions and effects over
// the whole output frame. The show control's commands set the rows below;
// mixer_do runs the steps of mixer_effects.h; the renders are declared here
// so a test or a benchmark can call one on frames of its own.
//
// Threads: engine thread only (the record commands and mixer_do). The
// per-pixel renders split their rows over an OpenMP team; nothing else is
// parallel.
#pragma once

#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_picture.h"

#include <cstdint>

// ---- scene fades ----

// Renders into dst from the snapshot and the live frame (all x_res x y_res).
using fx_scene_fade_render_fn = void (*)(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                                         int32_t duration, int32_t param);

// One scene fade type; the table ends with a row whose name is null. The
// row number is the type number the timeline stores.
struct fx_scene_fade_row {
    const char *name;
    void (*init)(uint32_t *snap);                // null: nothing to prepare
    int32_t snapshot;                            // 1: takes the previous output
    fx_scene_fade_render_fn render;
    int32_t (*parse_param)(const char *text);   // null: the text is a number
};
extern const fx_scene_fade_row fx_scene_fade_type[];

struct fx_scene_fade_record {
    uint8_t state;          // 0 idle, 1 requested, 2 running, 3 requested by the launch-pad lights
    uint8_t type;           // row of fx_scene_fade_type
    int32_t param;
    int32_t duration;       // ms
    int32_t start;          // engine_clock_ms of the first frame
};
extern fx_scene_fade_record fx_scene_fade_state;

void fx_scene_fade_cross(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                         int32_t param);
void fx_scene_fade_adds(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                        int32_t param);
void fx_scene_fade_adds_blur(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                             int32_t duration, int32_t param);
void fx_scene_fade_blow_init(uint32_t *snap);
void fx_scene_fade_blow(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                        int32_t param);
void fx_scene_fade_stripe_shift_init(uint32_t *snap);
void fx_scene_fade_stripe_shift(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                                int32_t duration, int32_t param);
// 0 for "hor" and "0", 1 for anything else.
int32_t fx_scene_fade_stripe_shift_param(const char *text);
void fx_scene_fade_block_move_init(uint32_t *snap);
void fx_scene_fade_block_move(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                              int32_t duration, int32_t param);
void fx_scene_fade_motion_init(uint32_t *snap);
void fx_scene_fade_motion(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t duration,
                          int32_t param);
void fx_scene_fade_banner(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                          int32_t duration, int32_t param);

// w = elapsed x 255 / duration, formed in 64 bits (long fades overflow 32).
int32_t fx_scene_fade_weight(int32_t elapsed, int32_t duration);
// dst = snap moved towards live by w / 256 per byte (the cross rule).
void fx_scene_fade_cross_frames(uint32_t *dst, const uint32_t *snap, const uint32_t *live, int32_t w);
// A picture record around a frame's pixels, for the blits and textures.
picture fx_frame_picture(const uint32_t *frame);

// The resources of blow, motion and banner, built once by
// fx_scene_fade_setup at the mixer start-up.
inline constexpr int fx_blow_rows = 30, fx_blow_cols = 40;
inline constexpr int fx_blow_particle_count = 2 * fx_blow_rows * fx_blow_cols;   // 2,400
inline constexpr int fx_motion_frames_max = 70;

struct fx_blow_particle {
    float vx, vy;           // pixels per ms
    float cx, cy;           // centre of the particle's triangle
    float spin;             // radians per ms
};
extern gfx_vertex blow_vertices[(fx_blow_rows + 1) * (fx_blow_cols + 1)];
extern gfx_triangle blow_triangles[fx_blow_particle_count];
extern fx_blow_particle blow_particles[fx_blow_particle_count];
extern uint8_t block_offsets[fx_blow_rows * fx_blow_cols];
// Frames of the motion fade; an entry whose allocation failed stays null.
extern void *motion_frames[fx_motion_frames_max];
extern int32_t motion_times[fx_motion_frames_max];
extern int32_t motion_count;
extern int32_t motion_max;
extern gfx_vertex banner_vertices[16];
extern gfx_triangle banner_triangles[8];

// ---- scene overlays ----

using fx_scene_overlay_render_fn = void (*)(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);

// One overlay row with its run-time state; the table ends with a row whose
// name is null.
struct fx_scene_overlay_row {
    const char *name;
    void *reserved = nullptr;
    fx_scene_overlay_render_fn render = nullptr;
    int32_t (*parse_param)(const char *text) = nullptr;   // null: the text is a number
    uint8_t active = 0;
    uint8_t own_frame = 0;  // the row keeps a frame of its own (no row does)
    uint8_t shown = 0;
    void *frame = nullptr;  // the row's own frame, or null
    int32_t param = 0;
    int32_t restart_pending = 0;
    int32_t start = 0;      // show ms at which the envelope begins
    int32_t total = 0, attack = 0, hold = 0, release = 0;   // ms
    int32_t start_percent = 0, peak_percent = 0;
};
extern fx_scene_overlay_row fx_scene_overlay_type[];

// The row's level 0..2047 at show time `now`; -1 when the envelope has
// not begun or is over.
int32_t fx_overlay_level(const fx_scene_overlay_row &row, int32_t now);

void fx_scene_overlay_fade(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
void fx_scene_overlay_rgb_split(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
int32_t fx_scene_overlay_rgb_split_param(const char *text);
void fx_scene_overlay_fft_osci(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
int32_t fx_scene_overlay_fft_osci_param(const char *text);
void fx_scene_overlay_fft_hex(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
void fx_scene_overlay_fft_lines(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
int32_t fx_scene_overlay_fft_param(const char *text);
void fx_scene_overlay_flash(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
void fx_scene_overlay_pic(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
void fx_scene_overlay_pic2(uint32_t *frame, uint32_t *own, int32_t level, int32_t param);
int32_t fx_scene_overlay_pic_param(const char *text);
int32_t fx_scene_overlay_pic2_param(const char *text);
