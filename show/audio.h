// Sound slots, audio capture and spectrum, as the other subsystems call
// them.
//
// Sound slots: 68 playback slots (slot 0 the music, slot 7 the timeline
// music, 4..67 the launch-pad samples), each holding one decoded file with
// its own position, run state and volume, mixed by our own slot mixer
// into the sound output. Without a sound device the slots still open, run
// and seek, and nothing is heard.
//
// Threads: the slot operations run on the engine thread; the output
// device's thread reads the slots through audio_slots_mix under the slots'
// own lock.
#pragma once

#include <cstdint>
#include <span>

// Sets up the real FFT of 1,024 points behind the audio spectrum; the
// graphics library's start-up calls it last.
void audio_fft_init();

inline constexpr int32_t audio_sound_slot_count = 68;

// Clears the table and opens the output device, once; a missing device is
// logged and the slots play silent.
void audio_sound_slots_init();
// Closes every slot in order and the output device.
void audio_sound_slots_close_all();
// Decodes a file (data pack first, then "dat\") into the slot: 0 on
// success, 1 on any failure. Does not set the slot active.
int audio_sound_slot_open(int slot, const char *file);
// Stops and empties an active slot.
void audio_sound_slot_close(int slot);
// The table is initialised.
bool audio_sound_up();
bool audio_sound_slot_active(int slot);
void audio_sound_slot_set_active(int slot);
// Runs a slot from a position in seconds.
void audio_sound_slot_run(int slot, double seconds);
// Runs a slot from where it stands.
void audio_sound_slot_play(int slot);
void audio_sound_slot_seek(int slot, double seconds);
void audio_sound_slot_stop(int slot);
// The music on slot 0 stops.
void audio_music_stop();
// Volume in hundredths of a decibel: -10000 silent, 0 full. Ignored for a
// slot outside the table or not open.
void audio_sound_slot_volume(int slot, int32_t volume);
// The slot's position in stereo frames of the output rate.
int64_t audio_sound_slot_position(int slot);
// What the output device plays next: every running slot mixed into
// `out` (interleaved stereo), positions advanced.
void audio_slots_mix(std::span<int16_t> out);

// The latest capture buffer scaled to -1..1, and the absolute values of its
// packed real FFT divided by 256; 1,024 each, written once per turn by the
// frame tick and read by the renders; all zero while no capture is open.
extern float audio_wave[1024];
extern float audio_spectrum[1024];

// Zero on failure.
int audio_capture_open();
int audio_capture_open_device(int device);

// 1 while the audio capture is open.
extern uint8_t audio_capture_open_flag;
// The tempo the audio frame estimated, in beats per minute.
extern double audio_tempo_estimate;
// Processes every finished capture buffer.
void audio_frame();
