// What every picture source shares: the frame a render draws into, frame
// clears and copies, the key and encoder conventions of msg_input, the
// parameter lines and the collection of the picture cache's pictures.
//
// Threads: the frame and input helpers touch only what the call hands
// them, so they serve renders on every thread. picture_source_collect runs
// on the engine thread (msg_loaded, msg_add_picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;
struct picture;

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

// A parameter line's keyword and value (trimmed, lower-cased).
struct picture_source_line {
    std::string name;
    std::string value;
};
picture_source_line picture_source_split(const source_ctx *ctx);
// The value as a decimal integer (0 without digits), clamped to lo..hi.
int32_t picture_source_int(const std::string &value, int32_t lo, int32_t hi);
// One formatted line to the msg_save writer.
void picture_source_write(const source_ctx *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Appends, in cache order, the 32-bit pictures of the cache whose owner is
// not `own_name` and that `accept` takes (null: every one), up to `limit`
// entries in all. Answers how many were added.
int picture_source_collect(std::vector<picture *> &table, size_t limit, const char *own_name,
                           bool (*accept)(const picture &));
