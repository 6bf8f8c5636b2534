// The scene fades and the scene overlays as the show control's commands
// set them; mixer_do runs them.
//
// Threads: engine thread only (the record commands and mixer_do).
#pragma once

#include <cstdint>

// One scene fade type; the table ends with a row whose name is null. The
// row number is the type number the timeline stores.
struct fx_scene_fade_row {
    const char *name;
    int32_t (*parse_param)(const char *text);   // null: the text is a number
};
extern const fx_scene_fade_row fx_scene_fade_type[];

struct fx_scene_fade_record {
    uint8_t state;          // 0 idle, 1 requested, 2 running
    uint8_t type;           // row of fx_scene_fade_type
    int32_t param;
    int32_t duration;       // ms
    int32_t start;
};
extern fx_scene_fade_record fx_scene_fade_state;

// One overlay row with its run-time state; the table ends with a row whose
// name is null.
struct fx_scene_overlay_row {
    const char *name;
    int32_t (*parse_param)(const char *text);   // null: the text is a number
    uint8_t active;
    uint8_t shown;
    int32_t param;
    int32_t restart_pending;
    int32_t start;          // show ms at which the envelope begins
    int32_t total, attack, hold, release;   // ms
    int32_t start_percent, peak_percent;
};
extern fx_scene_overlay_row fx_scene_overlay_type[];
