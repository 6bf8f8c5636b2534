// Audio input: SDL2 audio capture at 44,100 Hz, mono, signed 16-bit, cut
// into blocks of 1,024 samples that the engine collects from four buffers.
//
// The hand-over: buffer i belongs to the capture side while its done flag
// is clear and to the engine while it is set. The capture side fills the
// buffers in turn (0, 1, 2, 3, 0 ...), sets a buffer's flag with release
// order when its block is complete and never touches it again until the
// engine has cleared the flag (release) after reading it; the engine reads
// the flag with acquire order. So no block is read while it is filled.
//
// Threads: open and close on the engine thread (or a test's thread);
// plat_audio_in_push on SDL's capture thread (or a test feeding blocks
// itself); plat_audio_in_done / _block / _release on the engine thread.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int32_t plat_audio_in_rate = 44100;
inline constexpr int32_t plat_audio_in_block = 1024;
inline constexpr int32_t plat_audio_in_buffers = 4;

// Why an open failed, numbered as the engine's failure table of the wave
// input numbers them.
enum plat_audio_in_result : int32_t {
    plat_audio_in_ok = 0,
    plat_audio_in_bad_device = 2,   // no device with that number
    plat_audio_in_allocated = 4,    // the device is taken
    plat_audio_in_no_driver = 6,    // no audio driver at all
    plat_audio_in_no_memory = 7,
    plat_audio_in_bad_format = 32,
    plat_audio_in_other = 1,        // SDL refused for another reason
};

// What the capture side does with a block when the next buffer is still
// the engine's. A live device cannot wait (the sound would back up in the
// driver), so the block is dropped; a file has no clock of its own, so its
// reader waits for the engine, however long, until the device closes, and
// nothing is lost.
enum plat_audio_in_pacing : int32_t {
    plat_audio_in_live = 0,
    plat_audio_in_paced = 1,
};

// Opens the capture: `device` below 0 is the system's default capture
// device, else the device with that 0-based number in SDL's list. The
// buffers start empty and free. SDL's disk driver (SDL_DISKAUDIOFILEIN)
// is read paced, any other driver live.
plat_audio_in_result plat_audio_in_open(int32_t device);
bool plat_audio_in_is_open();
// Stops the device and waits for its thread; the buffers keep their
// contents. The engine keeps its capture open for the whole run; tests
// and tools close it.
void plat_audio_in_close();

// Sets how full buffers are met (see plat_audio_in_pacing); a test feeding
// blocks itself uses it without a device.
void plat_audio_in_set_pacing(plat_audio_in_pacing pacing);
// Clears every buffer and flag and starts again at buffer 0. Only while no
// device is open.
void plat_audio_in_reset();

// Capture side: appends samples to the buffer being filled, completing
// blocks in turn.
void plat_audio_in_push(std::span<const int16_t> samples);
// Blocks dropped because the engine had not freed the next buffer.
uint64_t plat_audio_in_dropped();

// Engine side: buffer `index` holds a complete block.
bool plat_audio_in_done(int32_t index);
// The 1,024 samples of a done buffer.
const int16_t *plat_audio_in_block_data(int32_t index);
// Gives a done buffer back to the capture side.
void plat_audio_in_release(int32_t index);
