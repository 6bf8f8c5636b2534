// The OpenGL shader pass: a GLSL fragment program from the data pack runs
// over a finished frame on the graphics card and its output is mixed back
// into the frame with one of ten mixing modes. Wanted with the switch
// "glgpu"; the card work is in platform/plat_gl, the pixels here.
//
// Threads: engine thread only. The pass state is written by the "shader"
// command, the shaders tool and the reset key, all on the engine thread.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int gpu_shader_slots = 64;

// One loaded shader file.
struct shader_slot {
    uint8_t active;
    char key;                   // the list row's key letter
    std::string path;           // "morphotrack\shaders\<file>"
    std::string name;           // the file name as listed (compile messages)
    int32_t params[4];          // live parameters; selecting the shader loads them back
    int32_t default_params[4];  // the list's values, for the tool's reset
};
extern shader_slot shader_slots[gpu_shader_slots];

// Mix points: 0 the output, 1..3 after faders 1..3 (in mixer_do); 4..7 the
// frames of channels 0..3 (in the main loop).
struct gpu_shader_state_record {
    uint8_t gpu_on;             // the pass runs at its mix point only while set
    int32_t shader_count;
    int32_t shader_index;
    int32_t mix_level;          // 0..255
    uint8_t mix_point;          // 0..7: "output", "mix1".."mix3", "src1".."src4"
    uint8_t mix_fader;          // 0..9: the mode of complex_crossfade
    uint8_t mix_gen;
    uint8_t mix_dir;            // 0 up, 1 down
    int32_t mouse_x, mouse_y;   // the pointer handed to the shader, frame pixels
    int32_t mouse_offset_x, mouse_offset_y;     // added to input target 7's pointer when set
    int32_t param1, param2, param3, param4;     // -512..512
    uint8_t *capture_buffer;    // the shaders tool's image of a frame's bytes
    int32_t capture_request;
    int32_t capture_done;
};
extern gpu_shader_state_record gpu_shader_state;

// The mode words of mix_fader and mix_point, '|'-separated, in order.
extern const char *const gpu_mix_fader_names;
extern const char *const gpu_mix_point_names;

// Start-up and shut-down (engine thread start, Part of its order): the
// shader window with its context, programs and buffers; false when it
// cannot be set up (the engine then logs "> glshaders < error - disabled").
bool gpu_context_create(int32_t width, int32_t height);
// The four gl3d windows: kept inert, nothing ever draws into them.
void gpu_hidden_windows_create(int32_t width, int32_t height);
// Loads the shader files listed by the SHADERS table (engine_init).
void gpu_shader_files_load();
// Builds shader slot `slot`'s program again from a fragment text of
// `length` bytes, linked with the pass's own vertex program; the old one is
// deleted. Nothing without a context; a text that does not compile logs
// the compiler's message.
void output_gl_build_program(int32_t slot, const char *fragment, size_t length);
void gpu_context_release();
// True while a context and its objects are up.
bool gpu_ready();

// The channel whose frame the running pass takes (0..3, mix points 4..7),
// -1 none.
int32_t gpu_pass_input_channel();
// The mix point where mixer_do runs the pass (0..3), -1 none.
int32_t gpu_pass_mix_point();
// A caller's whole duty at its mix point: the parameters into the running
// slot, the mouse from input target 7 plus the shader's own offset
// (clamped to the frame), the pass, the swap and a 1 ms pause.
void gpu_pass_run(void *frame);
// The pass itself on a frame of x_res x y_res pixels, changed in place;
// `time` in milliseconds.
void output_gpu_pass(int32_t time, void *frame);
// Passes run since start-up (a statistic, and what tests count).
int32_t gpu_pass_count();
// Switches the running pass off (gpu_on cleared): the operator's reset,
// "insert".
void gpu_pass_off();

// The pixel part: mixes the second image into the first with `mode`
// (0..9), `level` (0..255, clamped) and `direction` (0 up, else down). The
// result ends in the first image, except in mode 7 (offset), which leaves
// it in the second. A mode outside 0..9 leaves both unchanged.
void complex_crossfade(uint8_t *first, uint8_t *second, int32_t level, int32_t mode, uint8_t direction);
// The luma key weights and shade rows by 6 x level + luma sum (0..2,295):
// built once at start-up (mixer_faders_init) and only read afterwards.
inline constexpr int gpu_luma_entries = 2304;
extern uint32_t lumakey_weight[gpu_luma_entries];
extern uint32_t lumashade_row[gpu_luma_entries];
void gpu_luma_tables_build();
