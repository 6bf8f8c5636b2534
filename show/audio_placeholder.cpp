// Stands in for the show control's audio code until it is built: no
// spectrum to set up, the sound system never comes up and no capture
// device opens.
#include "show/audio.h"

void audio_fft_init() {}
void audio_sound_slots_init() {}
void audio_sound_slots_close_all() {}
int audio_sound_slot_open(int, const char *)
{
    return 0;
}
void audio_sound_slot_close(int) {}
bool audio_sound_up()
{
    return false;
}
void audio_sound_slot_run(int, double) {}
void audio_sound_slot_volume(int, int32_t) {}
int audio_capture_open()
{
    return 0;
}
int audio_capture_open_device(int)
{
    return 0;
}

uint8_t audio_capture_open_flag;
double audio_tempo_estimate;
void audio_frame() {}
