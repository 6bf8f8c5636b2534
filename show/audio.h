// Audio capture and the tempo estimate, as the engine core calls them.
//
// Threads: engine thread.
#pragma once

#include <cstdint>

// 1 while the audio capture is open.
extern uint8_t audio_capture_open_flag;
// The tempo the audio frame estimated, in beats per minute.
extern double audio_tempo_estimate;

// Processes every finished capture buffer.
void audio_frame();
