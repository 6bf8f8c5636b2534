// Stands in for the parts of the mixer not built yet: the fader frames of
// the fader start-up, the parameter table, the fader-mode and blur tables
// and the fader selection (empty), the scene-fade and overlay start-up
// (nothing).
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_frames.h"

#include <cstring>

mixer_param mixer_params[] = {{nullptr, nullptr, 0, 0, 0, nullptr}};

void mixer_faders_init()
{
    size_t frame = (size_t)x_res * (size_t)(y_res + 1) * 4;
    for (int slot : {8, 9, 10, 11, 44, 45, 46, 47, 74})
        frame_pool_take(&frame_pool[slot], frame);
    frame_pool_take(&frame_pool[122], 262144);
}

void fx_scene_fade_setup() {}
void mixer_alloc_overlay_buffers() {}
void mixer_effect_rows_clear() {}

const mixer_fader_mode_row mixer_fader_modes[] = {{0, nullptr, nullptr}};
const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
int32_t mixer_fader_map_count;
char mixer_fader_map_keys[64];
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];

void mixer_set_fader1_mode(const char *) {}
void mixer_set_fader2_mode(const char *) {}
void mixer_set_fader3_mode(const char *) {}
