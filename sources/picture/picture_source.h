// What every picture source shares: the frame a render draws into, frame
// clears and copies, the key and encoder conventions of msg_input, the
// parameter lines and the collection of the picture cache's pictures.
//
// Threads: every helper here touches only what the call hands it, so they
// serve renders on every thread. The collection of cache pictures is in
// picture_source_pictures.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct input_event;
struct source_ctx;

// The frame of a render message: the pointer ctx->frame points at, or
// mix_frame when that pointer is null.
uint32_t *picture_source_frame(const source_ctx *ctx);
// x_res by y_res pixels set to 0, or copied from `from` (0 when it is null).
void picture_source_clear(uint32_t *frame);
void picture_source_copy(uint32_t *frame, const void *from);

// A keyboard command: the key-down's virtual-key code while no Ctrl key is
// held; 0 for any other event.
uint8_t picture_source_key(const source_ctx *ctx);
// Encoder n (0..7) of the channel's bank: true with its step when a MIDI
// controller event changed it. The tool slot has no bank.
bool picture_source_encoder(const source_ctx *ctx, int n, int32_t &step);

// The value of the MIDI row of that name ("midi_touchpad_x") when the row
// is mapped and its controller changed in this event.
bool picture_source_touchpad(const input_event &ev, const char *name, int32_t &value);

// The blank-separated words of a list line, lower-cased.
std::vector<std::string> picture_source_words(const std::string &line);

// A parameter line's keyword and value (trimmed, lower-cased).
struct picture_source_line {
    std::string name;
    std::string value;
};
picture_source_line picture_source_split(const source_ctx *ctx);
// The value as a decimal integer (0 without digits), clamped to lo..hi.
int32_t picture_source_int(const std::string &value, int32_t lo, int32_t hi);
// The value as a decimal number: optional blanks and sign, digits with an
// optional fraction, an optional exponent, read up to the first character
// that does not fit; 0 when nothing fits. No hexadecimal, "inf" or "nan":
// parameter lines carry plain decimals. Values beyond the float range are
// held at its ends, so a line never stores an infinity.
float picture_source_float(const std::string &value);

// Periodic motion: h + h * sin(6.283185306 * (t' mod period) / period),
// truncated toward zero, with h = peak_to_peak / 2 (truncating) and
// t' = t - item * delay; the remainder is that of truncating division and
// is taken to single precision before the double-precision product. A
// period of 0 (or less) holds the motion at h instead of dividing by zero.
int32_t picture_source_wave(int64_t t, int32_t period, int32_t peak_to_peak, int32_t item = 0,
                            int32_t delay = 0);
// One formatted line to the msg_save writer.
void picture_source_write(const source_ctx *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));

