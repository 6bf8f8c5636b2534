// The real FFT of 1,024 single-precision points behind the audio spectrum:
// FFTW's plan made once, its result repacked into the engine's packed
// order (real part of bin 0; real and imaginary parts of bins 1 to 511;
// real part of bin 512), unscaled.
//
// Threads: plat_fft_init on one thread before any transform; transforms on
// one thread at a time (they share the plan's buffers).
#pragma once

#include <cstdint>

inline constexpr int32_t plat_fft_points = 1024;

// Makes the plan and its aligned buffers, once; false when FFTW could not
// plan. A second call returns the first call's answer.
bool plat_fft_init();
bool plat_fft_ready();
// X[k] = sum x[n] e^(-2 pi i k n / 1024) of `in`, packed into `out`.
// Writes nothing when the plan does not exist.
void plat_fft_forward_packed(const float *in, float *out);
