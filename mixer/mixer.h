// The mixer's shared records and per-turn operations, as the other
// subsystems reach them: the channel table, the frame pool with its fixed
// slots, the parameter table and the turn's steps.
//
// Threads: frame_pool slots are filled during start-up on the engine thread
// and exchanged by the engine thread between render turns. A render worker
// touches only its own channel's row and frame slot inside
// mixer_render_channel. A source writes only its own row of
// mixer_input_used; the main loop reads the table between turns.
#pragma once

#include <cstdint>

// Frame and buffer pointers in fixed slots shared by the mixer, the
// posteffects and the sources: 0..5 scratch frames, 6 coltab, 8 to 11 the
// previous turn's frames of channels 2, 3, 1 and 0, 44 to 47 this turn's
// frames of channels 0 to 3, 62 and 123 to 125 the sampling grids, 121 the
// buffer mix_frame starts in.
inline constexpr int frame_pool_slots = 256;
extern void *frame_pool[frame_pool_slots];
extern void *out_frame;     // what the displays present
extern void *mix_frame;     // channel 0 renders here; the mix works in it
// Work buffers per mixer slot (channels 0..3, 4 the tool slot).
extern void *slot_work_a[5];
extern void *slot_work_b[5];

struct render_history_record {
    uint8_t enabled;
    uint8_t newest;
    uint8_t store_point;
    void *frames[8];
};
extern render_history_record render_history;

// [reading slot][channel]: 1 while the slot's source reads that channel's
// frame as its picture this turn.
extern uint8_t mixer_input_used[4][4];

// Rows 0..3 the channels, 4 the tool slot, 5 a spare row, 6 the scratch
// block of a channel swap.
inline constexpr int mixer_channel_rows = 7;

struct mixer_channel {
    const char *name;       // "down", "up", "right", "master", "tool", "tool2"
    int32_t source;         // registry row, -1 none
    uint8_t active;
    void *params;           // zero-filled block of params_size bytes
    int32_t params_size;    // source_block_max when the block was made
    uint8_t pe_status;      // the posteffect unit's answer for this channel
    uint8_t direct_out;     // "drs"
    uint8_t speed;          // "ts", percent
    uint8_t reset_result;
};
extern mixer_channel mixer_channels[mixer_channel_rows];

// The parameter table, ended by a row whose name is null.
struct mixer_param {
    const char *name;
    int32_t *value;
    int32_t last;           // last value recorded as a "mixer" event
    int32_t min, max;
    void (*format)(int32_t value, char *text);   // optional; text of at least 64 bytes
};
extern mixer_param mixer_params[];

void mixer_faders_init();
void mixer_init();
void mixer_reset();

// Once per turn before the channel tick: generators and held fader values.
void mixer_modulators_step();
// msg_tick to every active channel, the tool slot and the over-control row.
void mixer_channels_tick(int32_t frame_delta);
// Renders a channel into the frame `frame` points at (null: mix_frame).
void mixer_render_channel(int32_t channel, void **frame);
// The whole mix into out_frame; renders on demand every channel not yet
// rendered this turn.
void mixer_do(int32_t frame_delta);
// Exchanges each cross-fader's live value with its effective value.
void mixer_crossfaders_exchange();
// The live value of cross-fader 2 (0..255).
int32_t mixer_crossfade2_live();
// Clears the effect-row state (clock restart).
void mixer_effect_rows_clear();

void mixer_channel_deactivate(int32_t channel);
void mixer_channel_reset_params(int32_t channel);

// One fader's settings that the operator's keys change (faders 1, 2, 3 at
// index 0, 1, 2).
struct mixer_fader_keys {
    int32_t invert;
    int32_t rotate_dir;         // 1 or -1
    int32_t rotate_add;         // 0..255
    int32_t rotate;
    int32_t outline;
    int32_t outline_fade;
    int32_t outline_fade_dir;
    int32_t seq_play;
    int32_t map;
};

// The part of the mixer state the operator's keys write.
struct mixer_state_record {
    mixer_fader_keys fader[3];
    int32_t fader_map_3rd;
    int32_t blur_seq_play;
    int32_t time_distort_map;
    int32_t time_distort_type;  // 0..3
    int32_t key_level_clear;
    int32_t gray;
    int32_t display_switch;     // flipped by right Ctrl + L
    char blur_mode[32];
    char blur_sequence[8][32];
};
extern mixer_state_record mixer_state;

// A fader-mode table row: the key character that selects it, its name and
// option text (null: none). Ends with a row whose name is null.
struct mixer_fader_mode_row {
    char key;
    const char *name;
    const char *option;
};
extern const mixer_fader_mode_row mixer_fader_modes[];
struct mixer_blur_mode_row {
    char key;
    const char *name;
};
extern const mixer_blur_mode_row mixer_blur_modes[];
// The fader maps' key characters, one per loaded map.
extern int32_t mixer_fader_map_count;
extern char mixer_fader_map_keys[64];
// Source names of the keys f1..f10 and cf1..cf10 ("" when not configured).
extern char mixer_fkey_sources[10][64];
extern char mixer_ctrl_fkey_sources[10][64];

void mixer_copy_channel(uint8_t from, uint8_t to, uint8_t with_posteffects);
void mixer_swap_channels(uint8_t a, uint8_t b, uint8_t with_posteffects);
void mixer_set_fader1_mode(const char *name);
void mixer_set_fader2_mode(const char *name);
void mixer_set_fader3_mode(const char *name);
