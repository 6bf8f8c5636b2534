// Sound output and sound file decoding: SDL2 audio output at 44,100 Hz in
// 16-bit stereo, and files decoded whole by libsndfile (WAV, OGG, FLAC,
// MP3).
//
// Threads: the device calls its mix function on SDL's audio thread; open
// and close run on the engine thread.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t plat_sound_rate = 44100;

// Fills `frames` stereo frames (interleaved left, right) of `out`.
using plat_sound_mix_fn = void (*)(int16_t *out, int32_t frames);

// Opens the default output device and starts it; false when there is no
// device (the caller plays silent).
bool plat_sound_device_open(plat_sound_mix_fn mix);
void plat_sound_device_close();
bool plat_sound_device_is_open();

// Decodes a whole sound file from a readable descriptor into interleaved
// stereo at plat_sound_rate; false when libsndfile cannot read it, or when
// keep_going (asked between blocks) answers false.
bool plat_sound_decode(int fd, std::vector<int16_t> &out, bool (*keep_going)() = nullptr);
