// Stands in for the audio capture until the show control is built: it is
// never open.
#include "show/audio.h"

uint8_t audio_capture_open_flag;
double audio_tempo_estimate;

void audio_frame()
{
}
