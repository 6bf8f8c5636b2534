// Stands in for the master effects until they are built: no blur (and no
// blur modes), no time distortion; the monoscope leaves the frame and
// colorize passes the mix to the output unchanged.
#include "mixer/effects/mixer_effects.h"

#include "core/core_state.h"
#include "mixer/mixer.h"

#include <cstring>

void mixer_monoscope() {}

bool mixer_blur_step(int32_t, const char *)
{
    return false;
}

void mixer_do_colorize()
{
    frame_copy(out_frame, mix_frame);
}

void time_distort_step() {}

const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
