// The fader modes: the rules by which a fader combines its two input
// frames. Each mode is one handler that answers four messages; the modes
// stand in one table looked up by exact name (or by hot key).
//
// Threads: every message comes from the engine thread (the render message
// from mixer_do, the others from the fader selection and the input
// routing). Pixel loops inside a mode run on OpenMP threads and write
// disjoint parts of the frame.
#pragma once

#include <cstdint>

struct input_event;

enum fader_msg : uint8_t {
    fader_msg_render = 0,       // fetch the inputs, write the result
    fader_msg_selected = 1,     // write the mode's default parameter text
    fader_msg_deselected = 2,
    fader_msg_input = 3,        // a key for the mode; may rewrite param
};

// Built afresh by the caller for every message.
struct fader_ctx {
    int32_t value = 0;          // render: 0 the left input only .. 255 the right only
    char param[30] = {};        // the fader's parameter text; messages 1 and 3 may rewrite it
    uint8_t kind = 0;           // render: 1 faders 1 and 2, 2 the master fader
    input_event *input = nullptr;   // message 3: the current input record
};

using fader_handler = void (*)(uint8_t code, fader_ctx *ctx);

struct fader_mode {
    fader_handler handler;      // null ends the table
    const char *name;           // lower case; "" in the end row
    int32_t key;                // the hot key: an upper-case letter or digit
};

inline constexpr int fader_mode_count = 27;
// The table in use: the built-in rows unless a test points it elsewhere.
extern const fader_mode *fader_modes;
const fader_mode *fader_modes_builtin();
// The first row of that name or key, null when none.
const fader_mode *fader_mode_find(const char *name);
const fader_mode *fader_mode_find_key(int32_t key);

// The input hooks of the fader being run (frame_pool slots 50 and 51).
void *fader_left_input();
void *fader_right_input();

// The byte blend out = L + floor((R - L) * a / 256) in 16-bit lanes over
// every byte of `pixels` pixels, written into left; four parallel parts.
void fader_blend_bytes(uint32_t *left, const uint32_t *right, int64_t pixels, int32_t a);

// The frame sizes the pixel kernels handle: an even width (pairs of
// pixels) and a pixel count that is a multiple of 8 (four parts of pairs).
bool fader_frame_size_ok(int32_t width, int32_t height);

// The 27 modes, in table order.
void fader_cross(uint8_t code, fader_ctx *ctx);
void fader_strobo(uint8_t code, fader_ctx *ctx);
void fader_stripe(uint8_t code, fader_ctx *ctx);
void fader_fatstripe(uint8_t code, fader_ctx *ctx);
void fader_shift1(uint8_t code, fader_ctx *ctx);
void fader_shift2(uint8_t code, fader_ctx *ctx);
void fader_map_do(uint8_t code, fader_ctx *ctx);
void fader_lumakey(uint8_t code, fader_ctx *ctx);
void fader_lumashade(uint8_t code, fader_ctx *ctx);
void fader_1hstripe(uint8_t code, fader_ctx *ctx);
void fader_1vstripe(uint8_t code, fader_ctx *ctx);
void fader_map_alfa(uint8_t code, fader_ctx *ctx);
void fader_map_alfarot(uint8_t code, fader_ctx *ctx);
void fader_movebox(uint8_t code, fader_ctx *ctx);
void fader_hstripes(uint8_t code, fader_ctx *ctx);
void fader_vstripes(uint8_t code, fader_ctx *ctx);
void fader_flash(uint8_t code, fader_ctx *ctx);
void fader_lumacut(uint8_t code, fader_ctx *ctx);
void fader_lumacutinv(uint8_t code, fader_ctx *ctx);
void fader_keyindark(uint8_t code, fader_ctx *ctx);
void fader_keyinlite(uint8_t code, fader_ctx *ctx);
void fader_add(uint8_t code, fader_ctx *ctx);
void fader_addsatur(uint8_t code, fader_ctx *ctx);
void fader_dif(uint8_t code, fader_ctx *ctx);
void fader_offset(uint8_t code, fader_ctx *ctx);
void fader_colorize(uint8_t code, fader_ctx *ctx);
void fader_alfa(uint8_t code, fader_ctx *ctx);
