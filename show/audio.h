// Audio capture and spectrum, as the other subsystems call them.
#pragma once

// Sets up the real FFT of 1,024 points behind the audio spectrum; the
// graphics library's start-up calls it last.
void audio_fft_init();
