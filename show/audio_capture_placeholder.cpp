// Stands in for the audio capture, spectrum and tempo until they are
// built: no spectrum to set up and no capture device opens.
#include "show/audio.h"

void audio_fft_init() {}
int audio_capture_open()
{
    return 0;
}
int audio_capture_open_device(int)
{
    return 0;
}

uint8_t audio_capture_open_flag;
alignas(16) float audio_wave[1024];
alignas(16) float audio_spectrum[1024];
double audio_tempo_estimate;
void audio_frame() {}
