// The scripted drawing source: 26 slot scripts drawn into channel frames by
// eight drawing instances (an interpreter with the drawing natives, a pen,
// an opacity and a target frame each). Instances 0..3 serve the source in
// mixer channels 0..3; instances 4..7 serve the JSCODE posteffect stage of
// the posteffect sets of channels 0..3.
//
// Threads: jscode_load, jscode_reset, parameter lines, input and saves run
// on the engine thread outside the render hand-off. Instance n (0..3) is used
// by the thread rendering channel n, instance 4 + m by the thread running
// channel m's posteffect set; an instance's interpreter, pen, opacity, run
// text, buffers and span table are touched by that thread alone. The slot
// texts are shared: every read and write goes through one lock, and readers
// take a whole copy, so no reader sees a half-written text.
#pragma once

#include <cstdint>
#include <string>

class CScriptInterpreter;
struct source_ctx;
struct picture;

inline constexpr int jscode_slot_count = 26;
inline constexpr int jscode_slot_bytes = 2000;        // text and terminator
inline constexpr int jscode_slot_name_bytes = 512;
inline constexpr int jscode_run_text_bytes = 2400;
inline constexpr int jscode_instance_count = 8;
inline constexpr int jscode_channel_count = 4;
inline constexpr int jscode_buffer_len = 1024;
inline constexpr int jscode_mouse_samples_max = 999;

struct jscode_pen {
    int32_t x, y;
    uint8_t colour[3];      // red, green, blue
    uint8_t col1[3];
    uint8_t col2[3];
    double rotation;
    double rot_mid_x, rot_mid_y;
    int32_t source_used[4];
    int32_t fill_source;    // -1 pen colour, 0..3 map source
    int32_t font_index;
};

// The parameter block of a channel; colour triples are stored blue first.
struct jscode_params {
    int32_t slot, shown_slot;
    int32_t mouse_x, mouse_y;
    int32_t frames;
    uint8_t code_edit, overlay_through_fx, init, mouse_in;
    int32_t slider1, slider2, slider3;
    uint8_t button1, button2, button3;
    int32_t value1, value2;
    int32_t fft_mul, fft_blur, fft_start, fft_end;
    int32_t time_shift;
    uint8_t mouse_replay, replay_realtime, mouse_record;
    int32_t mouse_samples, replay_index;
    int32_t record_start, replay_start, replay_tail;
    int32_t col1[3], col2[3];
    int32_t editor_colour[3];
    int32_t editor_x, editor_y;
    char error_text[256];
};

struct jscode_mouse_sample {
    int32_t x, y, time;
};

// Target frames of instances 0..7 (entries 0..7) and their interpreters
// (entries 8..15). A frame stays pointed at after its run.
extern void *jscode_instances[16];
extern jscode_pen jscode_pens[jscode_instance_count];
extern int32_t jscode_alpha[jscode_instance_count];
// 0 until jscode_load has made all eight interpreters; the JSCODE stage does
// nothing before. Written once on the engine thread before any render.
extern int32_t jscode_ready;
// Smoothed spectrum and waveform of every instance: the render fills those
// of 0..3; 4..7 keep theirs at zero so the waveform natives read silence.
extern float jscode_smooth_spectrum[jscode_instance_count][jscode_buffer_len];
extern float jscode_smooth_wave[jscode_instance_count][jscode_buffer_len];
extern jscode_mouse_sample jscode_mouse_recording[jscode_channel_count][jscode_mouse_samples_max];
// The text each channel's instance runs every frame (at most 2,399 bytes).
extern std::string jscode_run_text[jscode_channel_count];
extern jscode_params jscode_default_params;

void jscode_handler(uint8_t code, source_ctx *ctx);

void jscode_load();
void jscode_reset(source_ctx *ctx);
void jscode_load_line(source_ctx *ctx);
void jscode_save(source_ctx *ctx);
void jscode_render(source_ctx *ctx);
void jscode_input(source_ctx *ctx);

// Slot texts: a copy of slot n's text (empty for a slot outside 0..25), its
// file name, and a write cut to 1,999 bytes.
std::string jscode_slot_text(int32_t slot);
std::string jscode_slot_name(int32_t slot);
void jscode_slot_set(int32_t slot, const std::string &text, const std::string &name = std::string());
// A write of the text alone (the file name stays), cut to 1,999 bytes.
void jscode_slot_set_text(int32_t slot, const std::string &text);
// The slot whose file name equals `name`, else -1.
int32_t jscode_slot_by_name(const std::string &name);

CScriptInterpreter *jscode_interpreter(int32_t instance);

// Pen and picture helpers shared by the natives and the stage.
int32_t jscode_pen_reset(int32_t instance);
void jscode_source_picture(int32_t index, picture *out);
void jscode_rotate_point(float *out_x, float *out_y, float x, float y, float centre_x, float centre_y,
                         float angle);
// Registers the 39 drawing natives on an interpreter, user data = instance.
void jscode_register_natives(CScriptInterpreter *interp, int32_t instance);

// What the JSCODE posteffect stage calls, on the thread rendering the set:
// with `init` set the pen of instance 4 + channel is reset, its opacity set
// to 255 and its colour to white; then slot `slot`'s text runs on the
// instance with `frame` as its target. A script error is logged once per
// channel and slot ("jscode fx error: %s") and the frame keeps what was
// drawn. Does nothing before jscode_load or for channels outside 0..3.
// With `error` given, the script's error text goes there instead ("" when
// the run was clean) and the caller reports it in its own words.
void jscode_run_stage(int32_t channel, int32_t slot, uint32_t *frame, bool init, const std::string &prefix,
                      std::string *error = nullptr);

// A slot's name for the log: its file name, else "slot <n>".
std::string jscode_slot_label(int32_t slot);

// Runs `text` on an instance and gives the error text ("" when none); the
// exception never leaves. Runs happen inside a turn, so each has a turn's
// budget: a text stopped by it (or by the quit request) logs one line naming
// it (name) and is not run again on that instance until the text changes.
std::string jscode_run_guarded(int32_t instance, const std::string &text, bool evaluate,
                               const std::string &name = "prologue");
// Copies at most 255 characters and the terminator.
void jscode_copy_message(char *dest, const std::string &text);
