// Stands in for the master effects until they are built: no fades, no
// overlays, no blur, no time distortion; the monoscope leaves the frame
// and colorize passes the mix to the output unchanged.
#include "mixer/mixer_effects.h"

#include "core/core_state.h"
#include "mixer/mixer.h"

#include <cstring>

void fx_scene_fade_snapshot() {}
void fx_overlay_snapshots() {}
void mixer_monoscope() {}

bool mixer_blur_step(int32_t, const char *)
{
    return false;
}

void mixer_do_colorize()
{
    if (out_frame && mix_frame && out_frame != mix_frame)
        memcpy(out_frame, mix_frame, (size_t)x_res * (size_t)y_res * 4);
}

void time_distort_step() {}
void fx_scene_fade_step() {}
void fx_overlay_step() {}
