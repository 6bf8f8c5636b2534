// The mixer, as the engine core calls it: the channel table, the parameter
// table, the mixer state the operator's keys write, and the per-frame mix.
//
// Threads: engine thread (the render workers touch only their own rows).
#pragma once

#include <cstdint>

inline constexpr int mixer_channel_rows = 7;   // 0..3 channels, 4 tool, 5 spare, 6 swap scratch

struct mixer_channel {
    char name[8];               // "down", "up", "right", "master", "tool", "tool2"
    int32_t source;             // registry index, -1 none
    uint8_t active;
    uint8_t *params;            // source_block_max bytes
    uint8_t pfx_status;         // the posteffect unit's last result
    uint8_t drs;                // direct output
    uint8_t ts;                 // speed percent
    uint8_t reset_result;
};
extern mixer_channel mixer_channels[mixer_channel_rows];

struct mixer_param {
    const char *name;
    int32_t *value;
    int32_t last;               // last value recorded as a "mixer" event
    int32_t min, max;
    void (*format)(int32_t value, char *text);   // text of at least 64 bytes
};
// Rows up to the one whose name is null.
extern mixer_param mixer_params[];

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

void mixer_do(int32_t frame_delta);
void mixer_reset();
void mixer_copy_channel(uint8_t from, uint8_t to, uint8_t with_posteffects);
void mixer_swap_channels(uint8_t a, uint8_t b, uint8_t with_posteffects);
void mixer_channel_deactivate(int32_t channel);
void mixer_channel_reset_params(int32_t channel);
void mixer_set_fader1_mode(const char *name);
void mixer_set_fader2_mode(const char *name);
void mixer_set_fader3_mode(const char *name);
