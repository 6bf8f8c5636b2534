// Stands in for the parts of the mixer not built yet: the blur table
// (empty) and the scene-fade and overlay start-up (nothing).
#include "mixer/mixer.h"

void fx_scene_fade_setup() {}
void mixer_alloc_overlay_buffers() {}
void mixer_effect_rows_clear() {}

const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];
