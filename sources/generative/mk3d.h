// mk-3d, the 3D model viewer source: its parameter block, the model list
// with its morph sequences, the texture table and the parameter lines.
//
// Threads: msg_load, msg_loaded, msg_reset, msg_load_line and
// msg_deactivate come on the engine thread; msg_render comes on the engine
// thread for channel 0 and on the render workers for channels 1 to 3 at
// once. Everything a render writes is held per channel (its block, its
// model copies, its kept frame, its row of mk3d_morph_store); the list,
// the textures and the sequence definitions are only read then. No lock.
#pragma once

#include "sources/generative/mk3d_model.h"

#include <cstdint>

struct picture;
struct source_ctx;

// One transform set of a model, in the order mk3d_morph_store keeps it.
struct mk3d_transform {
    int32_t scale, scale_time, scale_amp, hor_s, hor_e;
    int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
    int32_t rot_x, rot_xs, rot_xa, rot_xadd, rot_y, rot_ys, rot_ya, rot_yadd, rot_z, rot_zs, rot_za, rot_zadd;
};
static_assert(sizeof(mk3d_transform) == 26 * 4);

struct mk3d_params {
    int32_t model, model_txt, model_line, model_line_width, model_line_sel;
    uint8_t model_tmap, model_on, model_flat;
    int32_t model_flat_level;
    uint8_t model_dots;
    int32_t model_alfa, model_dots_alfa;
    mk3d_transform t1;
    int32_t pos_x_add, pos_y_add, pos_z_add;
    int32_t pos_x_add_start, pos_y_add_start, pos_z_add_start;
    int32_t model2, model2_txt, model2_line, model2_line_width, model2_line_sel;
    uint8_t model2_tmap, model2_on, model2_flat;
    int32_t model2_flat_level;
    uint8_t model2_dots;
    int32_t model2_alfa, model2_dots_alfa;
    mk3d_transform t2;
    int32_t render_effect, render2_effect, render_effect_level, render2_effect_level;
    uint8_t merge_on, merge_dir;
    int32_t merge_line, merge_line_width, merge_line_sel, merge_skip, merge_alfa;
    uint8_t merge_dots;
    int32_t merge_dots_alfa;
    uint8_t keep_bg, clear_bg;
    int32_t levels;
    uint8_t col[15];            // col1_r, col1_g, col1_b ... col5_b
    uint8_t overlay;
    uint8_t fft_distort;
    int32_t distort_level, distort_type, distort_style;
    uint8_t distort_component, distort_dir, obj_morph;
    int32_t obj_morph_type, obj_morph_level, obj_morph_speed, obj_morph_start;
    uint8_t fft2_distort;
    int32_t distort2_level, distort2_type, distort2_style;
    uint8_t distort2_component, distort2_dir, obj2_morph;
    int32_t obj2_morph_type, obj2_morph_level, obj2_morph_speed, obj2_morph_start;
    int32_t master_rot_x, master_rot_y, master_rot_z, master_pos_x, master_pos_y, master_pos_z;
    int32_t master_scale, master_morph_time, master_morph_start, master_hor_s;
    uint8_t master_on, master_obj1_on, master_obj2_on;
    uint8_t show_effect_obj1, show_effect_obj2;
    int32_t show_effect_obj1_time, show_effect_obj2_time;
    int32_t show_effect_obj1_start, show_effect_obj2_start;
    int32_t fft_bands, fft_amp, fft_threshold;
    uint8_t reserved[28];       // channel blocks keep the block's full size
};

inline constexpr int32_t mk3d_block_size = 560;
static_assert(sizeof(mk3d_params) == mk3d_block_size);

inline constexpr int mk3d_sequence_max = 20;
inline constexpr int mk3d_key_max = 20;

struct mk3d_sequence {
    int32_t start;                      // engine clock when it began, -1 not started
    int32_t count;                      // key frames
    int32_t durations[mk3d_key_max];    // ms
    int32_t entries[mk3d_key_max];      // list entry numbers
    int32_t loop;                       // 1 repeat, 0 play once
};

extern int32_t mk3d_model_count;
extern int32_t mk3d_entry_sequence[mk3d_entry_max];
extern mk3d_sequence mk3d_sequences[mk3d_sequence_max];
extern int32_t mk3d_sequence_count;

inline constexpr int mk3d_texture_max = 256;
extern picture *mk3d_textures[mk3d_texture_max];
extern int32_t mk3d_texture_count;

struct mk3d_dot_style_record {
    int32_t col, size;
    uint8_t size_wrap;
    int32_t sin, amp, mul, zsub, size_sin, size_amp, size_mul;
};
extern mk3d_dot_style_record mk3d_dot_style[3];
// Per channel: model 1's transform, then model 2's.
extern mk3d_transform mk3d_morph_store[mk3d_channel_count][2];

// The static default block, refilled by msg_reset.
extern mk3d_params mk3d_defaults;

void mk3d_handler(uint8_t code, source_ctx *ctx);

// Reads "3dview\list.txt" from the pack and every model it names, twelve
// copies each, and builds the morph sequences.
void mk3d_load_list();
// Reads a list from memory (the same rules; the models come from the pack
// or the data folder as their readers do).
void mk3d_read_list(const char *text, int32_t length);
// Forgets every entry and sequence and releases the store (tests).
void mk3d_clear_list();

// The parameter lines: one line into the context's block, and every saved
// line through the context's line writer.
void mk3d_load_line(source_ctx *ctx);
void mk3d_save(source_ctx *ctx);

// msg_input: a key (event 2) or the channel's first three MIDI encoders
// (event 4) applied to the context's channel block.
void mk3d_input(source_ctx *ctx);

// The two "BLACK" panels (one per GUI side, alike), bound to
// mk3d_defaults: mk3d_panel(0) and mk3d_panel(1) build them, with the
// selectors' maxima taken from the entry and texture counts.
struct gui_panel;
extern gui_panel mk3d_panels[2];
void mk3d_panel(int32_t index);
void mk3d_free_panels();
// The panels' buttons: the colors tool's five colours into col1_r ..
// col5_b, and no continuous turn for model 1 or model 2.
void mk3d_panel_take_colours();
void mk3d_panel_reset_rot1();
void mk3d_panel_reset_rot2();
