// Sound slots, audio capture and spectrum, as the other subsystems call them.
#pragma once

#include <cstdint>

// Sets up the real FFT of 1,024 points behind the audio spectrum; the
// graphics library's start-up calls it last.
void audio_fft_init();

void audio_sound_slots_init();
void audio_sound_slots_close_all();
// Non-zero on success.
int audio_sound_slot_open(int slot, const char *file);
void audio_sound_slot_close(int slot);
// The sound system is up.
bool audio_sound_up();
// Runs a slot from a position in seconds.
void audio_sound_slot_run(int slot, double seconds);
// Volume in hundredths of a decibel: -10000 silent, 0 full.
void audio_sound_slot_volume(int slot, int32_t volume);
// Zero on failure.
int audio_capture_open();
int audio_capture_open_device(int device);

// 1 while the audio capture is open.
extern uint8_t audio_capture_open_flag;
// The tempo the audio frame estimated, in beats per minute.
extern double audio_tempo_estimate;
// Processes every finished capture buffer.
void audio_frame();
