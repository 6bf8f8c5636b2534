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
