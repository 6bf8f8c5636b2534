// The mixer's shared records and per-turn operations, as the other
// subsystems reach them: the channel table, the mixer state, the frame pool
// with its fixed slots, the render history, the parameter table and the
// turn's steps.
//
// Threads: everything here belongs to the engine thread, with these
// exceptions. frame_pool slots are filled during start-up and exchanged by
// the engine thread between render turns. A render worker touches only its
// own channel's row, its frame slot (45..47) and its row of
// mixer_input_used inside mixer_render_channel. No lock is taken: the
// hand-over of the render workers orders every access.
#pragma once

#include "core/frame_pool.h"
#include "mixer/lfo_gen.h"

#include <cstdint>
#include <span>

struct source_ctx;

// The frame pool and its named slots live with the engine's services.
extern void *out_frame;     // what the displays present
extern void *mix_frame;     // channel 0 renders here; the mix works in it
// Work buffers per mixer slot (channels 0..3, 4 the tool slot): a source
// may keep its own last output in slot_work_a and use slot_work_b as
// scratch during one message.
extern void *slot_work_a[5];
extern void *slot_work_b[5];

// The last eight output frames, for the render source. While use_count is
// not 0 the mix stores one frame per turn at the store point (0 after the
// faders, 1 the finished output); on a turn where use_count changed it
// fills all eight with that frame.
struct render_history_record {
    uint8_t use_count;      // render sources in use (their resets minus deactivations)
    uint8_t newest;         // 0..7, the entry written last
    uint8_t store_point;
    void *frames[8];
};
extern render_history_record render_history;

// mixer_input_used is kept with the frame pool (core/frame_pool.h).

// Rows 0..3 the channels, 4 the tool row, 5 a spare tool row that only the
// channel operations reach, 6 spare parameter space.
inline constexpr int mixer_channel_rows = 7;
inline constexpr int mixer_tool_row = 4;

struct mixer_channel {
    const char *name;           // "down", "up", "right", "master", "tool", "tool2"
    const char *short_name;     // "s1", "s2", "s3", "mst", "tl", "tl"
    int32_t source;             // registry row, -1 none
    char pending_source[36];    // picked by keyboard browsing, not switched to yet
    uint8_t active;             // 1 while the row runs a source
    void *params;               // zero-filled block of params_size bytes
    int32_t params_size;        // source_block_max when the block was made
    uint8_t pe_status;          // the posteffect unit's answer for this channel
    uint8_t direct_out;         // "drs": straight to the output
    uint8_t speed;              // "ts": percent applied to the tick steps
    uint8_t fine_speed;         // the source's msg_reset answer: steps in 20 ms units
};
extern mixer_channel mixer_channels[mixer_channel_rows];

// One fader's settings (fader 1, 2 and the master fader at index 0, 1, 2;
// the parameter rows name them with the prefixes fader_, fader2_, fader3_).
struct mixer_fader_state {
    int32_t map;
    char mode_name[30];
    char param[30];
    int32_t mix;
    int32_t invert;
    int32_t outline;
    int32_t outline_fade;
    int32_t outline_fade_dir;
    int32_t rotate;
    int32_t rotate_dir;         // 1 or -1
    float rotate_posf;          // 0..255
    int32_t rotate_pos;
    int32_t rotate_gen;
    int32_t rotate_add;
    char seq[8][30];            // the last eight mode names
    char seq_param[8][30];
    int32_t seq_index;          // next entry written, 0..7
    int32_t seq_play;
    float seq_pos;
    int32_t seq_delay;
    int32_t key_level;
    int32_t outline_r, outline_g, outline_b;
    uint8_t outline_color[3];   // red, green, blue, computed every frame
};

// Every mixer parameter, generator and fader setting. mixer_reset sets it
// to its defaults.
struct mixer_state_record {
    // Fader values 0..255 (0 the left input only). During the frame tick
    // cross_fade holds the operator's values and cross_fade_eff the values
    // the fader generators moved (see mixer_crossfaders_exchange).
    int32_t cross_fade[3];
    int32_t cross_fade_eff[3];
    int32_t tick_steps;         // milliseconds since the previous turn
    int32_t fader_map_3rd;
    int32_t blur, blur_gen;
    int32_t time_distort, time_distort_gen, time_distort_map, time_distort_type;
    int32_t contrast, contrast_gen;
    int32_t brightness, brightness_gen;
    int32_t colorize, colorize_gen, colorize_color, colorize_color_gen;
    int32_t key_down, key_up, key_color;
    mixer_fader_state fader[3];
    char blur_mode_name[30];
    char blur_seq[8][30];
    int32_t blur_seq_index;
    int32_t blur_seq_play;
    float blur_seq_pos;
    lfo_gen fader_gen[3];       // cross_fade_gen, cross_fade2_gen, cross_fade3_gen
    lfo_gen mouse_gen;          // offsets every mouse position handed out
    lfo_gen gen;                // the global generator of the settings' _gen switches
    uint8_t output_scanline_blank;
    int32_t scanline_top_hei, scanline_bottom_hei;
    int32_t key_level_clear;
    int32_t gray;
    int32_t display_switch;     // flipped by right Ctrl + L
    int32_t effect_row_start, effect_row_start_add, effect_row_start_add_rand;
    int32_t effect_row_pos, effect_row_pos_add, effect_row_pos_add_rand;
    int32_t effect_row_size, effect_row_size_rand;
    int32_t master_levels;
    int32_t gen_level;          // scale of the generator outputs, 127 = 1
    int32_t midi_note;
};
extern mixer_state_record mixer_state;

// 0..255 the index, 256..511 255: a sum of two bytes clamped by lookup.
extern uint8_t mixer_clamp_table[512];
// Entries 3k, 3k + 1, 3k + 2 are k until colorize rebuilds them.
extern uint8_t mixer_gray_table[768];
// Colorize's blue, green and red tables, rebuilt by every colorize run.
extern uint8_t colorize_tables[3][256];
// The motion-blur mask, scaled to the frame (no pixels when the file is
// missing).
struct picture;
extern picture mixer_motion_mask;
inline constexpr const char mixer_motion_mask_name[] = "morphotrack\\motionblur\\mask.tga";

// The parameter table, ended by a row whose name is null: every mixer
// setting that "mixer" lines, MIDI, keys and the GUI change, with its range.
struct mixer_param {
    const char *name;
    int32_t *value;
    int32_t last;           // last value applied or recorded as a "mixer" event
    int32_t min, max;
    // Optional: the value text of a "mixer" line as a number.
    int32_t (*parse)(const char *text, int32_t min, int32_t max);
    // Optional: the value as the recorded event's text.
    void (*format)(int32_t value, std::span<char> text);
};
extern mixer_param mixer_params[];
// The first row of that name, null when none.
mixer_param *mixer_param_find(const char *name);
// Applies a "mixer" (or "value") line: the row's name and its value text,
// both trimmed and lower-cased. An unknown name does nothing. The value
// applied is also the last one, so it is not recorded again.
void mixer_param_apply(const char *name, const char *text);
// Hands `add_event` one "mixer" event (done) at `time` for every row whose
// value changed since it was last applied or recorded.
void mixer_params_record(int32_t time,
                         void (*add_event)(int32_t time, const char *command, const char *text, uint8_t done));
// Takes every row's current value as logged: the start values are no
// changes.
void mixer_params_mark_logged();
// The callbacks of the map and rotate-position rows.
int32_t mixer_param_parse_fadermap(const char *text, int32_t min, int32_t max);
void mixer_param_format_fadermap(int32_t value, std::span<char> text);
int32_t mixer_param_parse_fader_rotate_pos(const char *text, int32_t min, int32_t max);
int32_t mixer_param_parse_fader2_rotate_pos(const char *text, int32_t min, int32_t max);
int32_t mixer_param_parse_fader3_rotate_pos(const char *text, int32_t min, int32_t max);

// Start-up, in this order: fader frames and maps, the mixer's buffers and
// tables, then the defaults.
void mixer_faders_init();
void mixer_init();
void mixer_reset();
// Start-up steps of the scene fades and the overlays (mixer_init runs
// them).
void fx_scene_fade_setup();
void mixer_alloc_overlay_buffers();

// Once per turn before the channel tick: stores frame_delta as tick_steps,
// steps the five generators and moves the fader values.
void mixer_modulators_step();
// msg_tick to every channel's source, the tool row, the over-control row
// and the posteffect sets.
void mixer_channels_tick(int32_t frame_delta);
// The launcher playlist's auto-change for `ms` milliseconds (part of the
// channel tick).
void mixer_playlist_step(int32_t ms);
// Renders channel 0..4 into the frame `frame` points at (null: mix_frame):
// the source, the channel's posteffect set, the source's overlay. A
// channel above 4 only clears the frame.
void mixer_render_channel(int32_t channel, void **frame);
// Seconds channel 0..3's renders have taken (mixer_render_channel and the
// bare master's source), added up until the caller sets them back to 0:
// the render workers time a turn's channels with it. Written by the
// thread rendering the channel.
extern double mixer_render_seconds[4];
// The whole mix into out_frame; renders on demand every channel not yet
// rendered this turn.
void mixer_do(int32_t frame_delta);
// Exchanges each fader's operator value with its effective value.
void mixer_crossfaders_exchange();
// Fader 2's value before the exchange (0..255).
int32_t mixer_crossfade2_live();
// Clears the effect-row state (clock restart).
void mixer_effect_rows_clear();

// The fader input hooks: a fader mode asks for its two input frames
// through them. They render a channel still missing this turn and take
// the short cut when the fader stands at 255.
using mixer_input_hook = void *(*)();
void *mixer_input_src1();   // fader 1 left: channel 0
void *mixer_input_src2();   // fader 1 right: channel 1
void *mixer_input_src3();   // fader 2 right: channel 2
void *mixer_input_src4();   // master fader right: channel 3
void *mixer_input_mix1();   // fader 2 left: fader 1's result
void *mixer_input_mix();    // master fader left
void *mixer_input_out();    // master fader left with master_last

// One message to a channel's source under the request rule: the requests
// are cleared before the call; afterwards want_deactivate deactivates the
// channel first, then want_overcontrol sets its direct-output byte.
// Nothing is sent when the channel has no source.
void source_send_channel(int32_t channel, uint8_t code, source_ctx &ctx);

// The channel operations. Rows above 5 are ignored.
void mixer_channel_deactivate(int32_t channel);
void mixer_channel_reset_params(int32_t channel);
void mixer_copy_channel(uint8_t from, uint8_t to, uint8_t with_fx);
void mixer_swap_channels(uint8_t a, uint8_t b, uint8_t with_fx);
// Moves the sources, blocks and settings of rows 0..count - 1 (3 or 4) one
// row on, the last to row 0; the names stay with their rows.
void mixer_rotate_rows(int32_t count);

// The state-name entry's text (at most 64 characters) and its key callback.
extern char state_name_entry[65];
void state_name_entry_key(uint8_t key);

// The master blur modes: the routine that blurs mix_frame at a strength
// of 1..127, the mode's name and its hot key (the low byte the virtual-key
// code, the second byte the row number). Ends with a row whose apply is
// null. (The fader modes are in mixer/fader_modes.h.)
struct mixer_blur_mode_row {
    void (*apply)(int32_t strength);
    const char *name;
    int32_t key;
};
extern const mixer_blur_mode_row mixer_blur_modes[];
// The fader maps are in mixer/fader_maps.h.
// Source names of the keys f1..f10 and cf1..cf10 ("" when not configured).
extern char mixer_fkey_sources[10][64];
extern char mixer_ctrl_fkey_sources[10][64];

void mixer_set_fader1_mode(const char *name);
void mixer_set_fader2_mode(const char *name);
void mixer_set_fader3_mode(const char *name);
