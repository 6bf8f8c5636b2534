// The steps of the frame mix that live in their own files, shared by the
// mixer's own files and its tests.
//
// Threads: engine thread, inside mixer_do.
#pragma once

#include "mixer/mixer.h"

#include <cstddef>
#include <cstdint>

// The bytes of one frame (x_res by y_res pixels).

// What a frame mixes with: each fader's mode name and parameter text (the
// fader's own, or its sequence entry) and the master blur mode.
struct mixer_frame_choice {
    const char *mode[3];
    const char *param[3];
    const char *blur_mode;
};
// Picks this frame's modes and steps the sequences.
void mixer_choose_modes(mixer_frame_choice &choice);
// One frame of a fader's map rotation.
void mixer_fader_rotate_step(mixer_fader_state &f, int32_t ms);

// Stores `frame` in the render history when the history is in use and its
// store point is `point`.
void mixer_history_store(uint8_t point, const void *frame);
// The end of the frame for the history: its use count becomes "previous".
void mixer_history_turn_end();
// The effect rows: the mix copied back onto itself shifted and with rows
// skipped.
void mixer_effect_rows(int32_t ms);
// Output shift, output shader, master levels and scanline blanking on
// out_frame.
void mixer_output_stage();
