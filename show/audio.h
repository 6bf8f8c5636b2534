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

#include <atomic>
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
// Starts decoding a file that a slot will open later on a loading job of
// its own (the start-up's music, beside the other loads); the open of the
// same name takes its samples, waiting for the rest of the decoding. A
// quit stops the decoding between blocks.
void audio_sound_decode_ahead(const char *file);
// Whether that decoding of `file` has ended, so that its open would not
// wait (false when none was started for that name).
bool audio_sound_decode_ahead_ready(const char *file);
// Waits for that decoding and forgets it (the shut-down; tests).
void audio_sound_decode_ahead_drop();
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

// Audio capture, spectrum and tempo: live sound in 1,024-sample blocks
// (44,100 Hz, mono, 16-bit) from four capture buffers. Every block the
// frame step finds complete becomes audio_wave and audio_spectrum and, with
// tempo detection on, feeds the tempo detector.
//
// Threads: the engine thread opens the capture and runs the frame step,
// after the render workers have finished; the renders of later turns read
// audio_wave and audio_spectrum. The capture device's thread only fills
// the buffers (platform/plat_audio_in.h tells how they are handed over).

inline constexpr int32_t audio_block_samples = 1024;

// Opens the capture on the system's default device: 1 on success, 0 on
// failure (logged with the reason).
int audio_capture_open();
// The same on the device with that 0-based number; below 0 the default.
int audio_capture_open_device(int device);
// Stops the capture (the engine keeps it open; tests and tools close it).
void audio_capture_close();

// 1 while the audio capture is open.
extern uint8_t audio_capture_open_flag;
// The latest processed block scaled by 2^-15.
alignas(16) extern float audio_wave[audio_block_samples];
// The unscaled real FFT of audio_wave in packed order (bin 0's real part,
// then real and imaginary parts of bins 1 to 511, then bin 512's real
// part), every value replaced by its absolute value / 256.
alignas(16) extern float audio_spectrum[audio_block_samples];
// The tempo the audio frame estimated, in beats per minute; 0 until the
// first estimate.
extern double audio_tempo_estimate;
// Blocks fed since the last estimate; -1 while tempo detection is off.
extern int32_t audio_tempo_counter;
// Blocks processed since the capture opened; other threads may read it as
// a statistic.
extern std::atomic<uint64_t> audio_capture_blocks;

// The audio step: processes every finished capture buffer, visiting the
// buffers in index order 0..3, and feeds the tempo detector while `detect`
// (the engine core's tempo detection switch, key D) is set.
void audio_frame_detect(uint8_t detect);
