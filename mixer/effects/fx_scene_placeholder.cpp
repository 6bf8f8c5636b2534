// Stands in for the scene fades and overlays until the mixer builds them:
// the rows exist with their names and take the commands' settings, and
// nothing is drawn.
#include "mixer/effects/fx_scene.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"

const fx_scene_fade_row fx_scene_fade_type[] = {
    {"cross", nullptr},      {"adds", nullptr},   {"blow", nullptr},      {"stripe_shift", nullptr},
    {"block_move", nullptr}, {"motion", nullptr}, {"adds_blur", nullptr}, {"banner", nullptr},
    {nullptr, nullptr},
};
fx_scene_fade_record fx_scene_fade_state;

fx_scene_overlay_row fx_scene_overlay_type[] = {
    {"fade", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"rgb_split", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_osci", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_hex", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_lines", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"flash", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"pic", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"pic2", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

void fx_scene_fade_setup() {}
void mixer_alloc_overlay_buffers() {}
void fx_scene_fade_snapshot() {}
void fx_overlay_snapshots() {}
void fx_scene_fade_step() {}
void fx_overlay_step() {}
