// FFTW single precision.
//
// State: the plan and its two buffers, made once by plat_fft_init and kept
// to the end of the run; see the header for the threads.
#include "platform/plat_fft.h"

#include <fftw3.h>

#include <cstring>

static fftwf_plan plat_fft_plan;
static float *plat_fft_in;
static fftwf_complex *plat_fft_out;
static bool plat_fft_tried;

bool plat_fft_init()
{
    if (plat_fft_tried)
        return plat_fft_plan != nullptr;
    plat_fft_tried = true;
    plat_fft_in = fftwf_alloc_real(plat_fft_points);
    plat_fft_out = fftwf_alloc_complex(plat_fft_points / 2 + 1);
    if (!plat_fft_in || !plat_fft_out)
        return false;
    // Estimated rather than measured: the plan is the same on every run
    // and start-up does not spend time timing candidates for a transform
    // this small.
    plat_fft_plan = fftwf_plan_dft_r2c_1d(plat_fft_points, plat_fft_in, plat_fft_out, FFTW_ESTIMATE);
    return plat_fft_plan != nullptr;
}

bool plat_fft_ready()
{
    return plat_fft_plan != nullptr;
}

void plat_fft_forward_packed(const float *in, float *out)
{
    if (!plat_fft_plan)
        return;
    memcpy(plat_fft_in, in, sizeof(float) * plat_fft_points);
    fftwf_execute(plat_fft_plan);
    const int32_t half = plat_fft_points / 2;
    out[0] = plat_fft_out[0][0];
    for (int32_t k = 1; k < half; k++) {
        out[2 * k - 1] = plat_fft_out[k][0];
        out[2 * k] = plat_fft_out[k][1];
    }
    out[plat_fft_points - 1] = plat_fft_out[half][0];
}
