// Stands in for the show control's audio code until it is built: there is
// no spectrum to set up yet.
#include "show/audio.h"

void audio_fft_init()
{
}
