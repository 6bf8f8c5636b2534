// The fader modes: the rules by which a fader combines its two input
// frames. Each mode is one handler that answers four messages; the modes
// stand in one table looked up by exact name (or by hot key).
//
// Threads: every message comes from the engine thread (the render message
// from mixer_do, the others from the fader selection and the input
// routing). Pixel loops inside a mode run on OpenMP threads and write
// disjoint parts of the frame.
#pragma once

#include "core/core_state.h"
#include "core/rows.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The render message's inputs: at value 0 only the left hook is called,
// at 255 only the right one, and the answer is false (the hook left the
// result). Otherwise the left hook and then the right hook; true when
// both gave a frame and the two differ.
bool fader_fetch(int32_t value, uint32_t **left, const uint32_t **right);

// Message 1 of the modes without a text of their own writes the empty
// text; true for a render message.
bool fader_plain_message(uint8_t code, fader_ctx *ctx);
// The same, then fader_fetch: true for a render message that has both
// inputs to mix.
bool fader_plain_render(uint8_t code, fader_ctx *ctx, uint32_t **left, const uint32_t **right);

// The team size of the four-part pixel loops: 0 (the default) takes the
// calling thread's OpenMP team, all processors on the engine thread when
// the workers are done; a test or a benchmark may set a number. Written
// only on the engine thread between render messages.
extern int32_t fader_threads;

// body(begin, end) over the pixel indices 0..pixels - 1 in four
// consecutive parts in memory order; the last part takes whatever the
// division leaves, so no pixel is left out. Each part is cut into eight
// slices that the team takes as they come free: a thread the system holds
// back does not hold the frame up. Pixels are independent, so the result
// is the one a single loop gives.
inline constexpr int fader_part_slices = 8;
template <class F>
inline void fader_four_parts(int64_t pixels, F &&body)
{
    if (pixels <= 0)
        return;
    const int64_t part = pixels / 4;
    auto slice = [&](int64_t c) {
        const int k = (int)c / fader_part_slices, j = (int)c % fader_part_slices;
        const int64_t begin = part * k, size = (k == 3 ? pixels : begin + part) - begin;
        body(begin + size * j / fader_part_slices, begin + size * (j + 1) / fader_part_slices);
    };
    rows_for_dynamic(0, 4 * fader_part_slices, 1, slice, fader_threads != 1);
}

// The outline word of the calling fader: red << 16 | green << 8 | blue of
// its outline colour, 0 in the fourth byte.
uint32_t fader_outline_word();
// The calling fader's outline switch.
bool fader_outline_on();

// Where a mode that builds its result in a frame of its own hands it on:
// the output frame for the master fader run after the master effects (its
// left input is the output frame), the mix frame otherwise.
void **fader_result_frame(uint8_t kind);

// A hard cut with its outline: every pixel p for which passes(p) holds
// takes R[p]; with the calling fader's outline on, every interior pixel
// (x_res + 1 .. x_res * (y_res - 1) - 2) that does not pass itself but has
// a neighbour in memory order (p - 1, p + 1, p - x_res, p + x_res) that
// does becomes the outline word. Both read only R and write only pixel p,
// so doing the two per pixel gives what an outline pass over the whole
// frame followed by a cut pass gives.
template <class Pass>
inline void fader_cut_outlined(uint32_t *left, const uint32_t *right, Pass passes);

// A key for a mode (message 3): the key byte of a key-down event while the
// left Ctrl key is held, 0 for anything else.
uint8_t fader_ctrl_key(const fader_ctx *ctx);

// Whole pixels from right into left: rows first..end - 1, or columns
// first..end - 1 of rows top..bottom - 1; clipped to the frame.
void fader_copy_rows(uint32_t *left, const uint32_t *right, int64_t first, int64_t end);
void fader_copy_columns(uint32_t *left, const uint32_t *right, int64_t first, int64_t end, int64_t top,
                        int64_t bottom);

// Messages 1 and 3 of the luma-keyed modes: "luma" when selected; Ctrl+Z
// "luma", Ctrl+X "rgb", and with level_keys Ctrl+A..L fader 1's key level.
void fader_luma_message(uint8_t code, fader_ctx *ctx, bool level_keys);

// The per-kind tables of the map modes for a value and rotate position:
// map's on flags, and the blend weights of mapalfa (ring false) and
// mapalfarot (ring true). 256 entries, one per map value.
void fader_map_flags_build(uint8_t *flag, int32_t value, int32_t rot);
void fader_map_weights_build(uint8_t *weight, int32_t value, int32_t rot, bool ring);

// The blend of mapalfa and mapalfarot over pixels begin..end - 1 on the
// calling thread: every byte of left[p] becomes rule 1 of left[p] and
// right[p] with weight[map[p]]. The widest loop the processor runs; each
// gives the portable loop's bytes.
void fader_map_blend_span(uint32_t *left, const uint32_t *right, const uint8_t *map, const uint8_t *weight,
                          int64_t begin, int64_t end);

// Rule 2 of the blends on one pixel, with t the coltab rows: each colour
// byte becomes T[127 - k][l] + T[k][r] (without r: T[127 - k][l] alone);
// the fourth byte of l stays.
template <bool with_right = true>
inline uint32_t fader_table_blend(uint32_t l, uint32_t r, int32_t k, const uint8_t *t)
{
    const uint8_t *keep = t + (127 - k) * 256, *take = t + k * 256;
    uint32_t out = l & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t b = keep[l >> shift & 255];
        if constexpr (with_right)
            b += take[r >> shift & 255];
        out |= (b & 255) << shift;
    }
    return out;
}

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

// Pixels begin..end - 1 of fader_cut_outlined from the pixels' pass flags
// (one byte each, 0 or 1): pass[i] is pixel begin + i's, and with the
// outline on pass[-x_res] .. pass[end - begin + x_res - 1] are there too
// (0 for a pixel off the frame). The widest loop the processor runs; each
// gives the portable loop's pixels.
void fader_cut_span(uint32_t *left, const uint32_t *right, const uint8_t *pass, int64_t begin, int64_t end,
                    bool outline, uint32_t word);
// The pass flags of the map mode: f[p - lo] = (flag[map[p]] != 0) for p
// in lo..hi - 1. The widest loop the processor runs.
void fader_map_pass_flags(uint8_t *f, const uint8_t *map, const uint8_t *flag, int64_t lo, int64_t hi);

// The passes of a slice are worked out into bytes first (no branch a
// pixel, where a picture's edges made one unforeseeable), then the cut
// and its outline are drawn from them, whole vectors of pixels at a time.
// fill(f, lo, hi) sets f[p - lo] to pixel p's pass (0 or 1) for p in
// lo..hi - 1.
template <class Fill>
inline void fader_cut_outlined_filled(uint32_t *left, const uint32_t *right, Fill fill)
{
    const int64_t w = x_res, n = w * y_res;
    const bool outline = fader_outline_on();
    const uint32_t word = fader_outline_word();
    fader_four_parts(n, [&](int64_t begin, int64_t end) {
        if (begin >= end)
            return;
        // The slice's flags and, for the outline, a row's more each side.
        thread_local std::vector<uint8_t> flags;
        const int64_t from = outline ? begin - w : begin, to = outline ? end + w : end;
        if (flags.size() < (size_t)(to - from))
            flags.resize((size_t)(to - from));
        // f[i] is pixel from + i's.
        uint8_t *f = flags.data();
        const int64_t lo = std::max<int64_t>(from, 0), hi = std::min(to, n);
        std::fill(f, f + (lo - from), (uint8_t)0);
        fill(f + (lo - from), lo, hi);
        std::fill(f + (hi - from), f + (to - from), (uint8_t)0);
        fader_cut_span(left, right, f + (begin - from), begin, end, outline, word);
    });
}

template <class Pass>
inline void fader_cut_outlined(uint32_t *left, const uint32_t *right, Pass passes)
{
    fader_cut_outlined_filled(left, right, [&](uint8_t *f, int64_t lo, int64_t hi) {
        for (int64_t p = lo; p < hi; p++)
            f[p - lo] = passes(p) ? 1 : 0;
    });
}
