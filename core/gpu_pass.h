// The OpenGL shader pass as the engine thread calls it.
#pragma once

#include <cstdint>

// The shader context for a frame size; false when it cannot be set up.
bool gpu_context_create(int32_t width, int32_t height);
void gpu_hidden_windows_create(int32_t width, int32_t height);
// Loads the shader files listed by the SHADERS table.
void gpu_shader_files_load();
// The channel whose frame the running pass takes (0..3), -1 none.
int32_t gpu_pass_input_channel();
// The mix point where mixer_do runs the pass (0 the output, 1..3 after
// faders 1..3), -1 none.
int32_t gpu_pass_mix_point();
// Runs the pass on a channel frame (input pointer, parameters, swap, 1 ms).
void gpu_pass_run(void *frame);
void gpu_context_release();
// Switches the running pass off (gpu_on cleared): the operator's reset.
void gpu_pass_off();
