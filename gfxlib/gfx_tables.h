// The start-up tables of the graphics library: the blend table coltab, the
// bilinear weights, the dot sprites, the miniature sampling grids, the
// factorials and the frame row offsets.
//
// Threads: gfxlib_init and gfx_init_row_offsets run on the engine thread
// during start-up, before any renderer or worker exists; afterwards every
// table is read-only and read from any thread without locks.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int coltab_rows = 384;
inline constexpr int coltab_bytes = coltab_rows * 256;
inline constexpr int coltab_file_bytes = 256 * 256;     // rows 0..255 come from the data file
inline constexpr const char *coltab_file_name = "morphotrack\\coltab.dat";
inline constexpr const char *dotcol_file_name = "morphotrack\\dotcol.tga";

// coltab[k * 256 + v], written T[k][v]. Rows 0..127 scale v by k/127 (row
// 127 is the identity, row 0 zero); rows 128..255 go on scaling above 1
// and saturate at 255 (the brightening rows that faders, fades and the
// light paths read); rows 256..383 are rows 127..0 again. A blend at weight
// k is T[k][s] + T[127 - k][d] without saturation: the rows keep the sum at
// or below 255.
extern uint8_t *coltab;

// The rule of the data file "morphotrack\coltab.dat" (k 0..255), which
// tools/ writes and which stands in for rows a short file leaves out:
// min(255, (v * k + 63) / 127).
uint8_t gfx_coltab_value(int k, int v);

// Rows 0..127 of that rule, 256 bytes each (built on first use), against
// which a table's rows are checked before a kernel works a row out instead
// of reading it.
const uint8_t *gfx_coltab_rule_rows();

// The factor c with which one rounding multiply of the high halves
// (vpmulhrsw: (v c + 2^14) >> 15) gives rule row k's byte for v, k 0..127:
// c = 2^15 k / 127 rounded. Row k is v k / 127 rounded to the nearest,
// which lies at least 0.5 / 127 from a half, and v c / 2^15 is within
// 255 * 0.5 / 2^15 of v k / 127, less than that margin, so it rounds the
// same way; for k = 127, c = 2^15 - 1 is within 255 / 2^15 of v itself.
inline int16_t gfx_coltab_rule_factor(int k)
{
    return (int16_t)std::min(32767, (k * 65536 + 127) / 254);
}

// [fy][fx] = top-left, top-right, bottom-left, bottom-right weights of the
// 2 x 2 neighbourhood for the top four bits of the fractions. Valid from
// program start; gfx_init_bilinear and gfx_init_bilinear2 refill them.
using gfx_weight_table = std::array<std::array<std::array<uint8_t, 4>, 16>, 16>;
extern gfx_weight_table gfx_bilinear;
extern gfx_weight_table gfx_bilinear2;

inline constexpr int gfx_dot_colours = 32;
inline constexpr int gfx_dot_sizes = 40;
extern picture gfx_dotcol;
// [colour][size]: kind 2, side 3 * size + 8, colour in blue, green, red and
// a disc's coverage in the fourth byte.
extern picture gfx_dot_sprites[gfx_dot_colours][gfx_dot_sizes];

// 36 x 27 sampling grids of pixel offsets (row-major, 972 entries each),
// made only when the GUI is visible: a frame top-down, a frame bottom-up,
// all zero, and an 80 x 60 preview picture.
inline constexpr int gfx_grid_entries = 36 * 27;
extern int32_t *gfx_grid_frame_down;
extern int32_t *gfx_grid_frame_up;
extern int32_t *gfx_grid_zero;
extern int32_t *gfx_grid_36x27;

extern double gfx_factorials[33];

// Entry y is y * x_res, the index of the first pixel of frame row y; at
// least 2,048 entries and at least y_res.
extern std::vector<int32_t> gfx_row_offsets;

// What the graphics start-up calls above itself: the engine fills the table
// before the start-up runs (the audio FFT set-up comes last, after the
// tables). A null entry is skipped.
struct gfxlib_call_table {
    void (*fft_init)();
    // The show's date-and-time stamp (DDMMYY-hhmmss) that names the GIF
    // snapshots.
    std::string (*datetime_stamp)();
};
extern gfxlib_call_table gfxlib_calls;

// Builds every table but the row offsets; the caller passes its gui_visible
// setting (the grids are made only for a visible GUI). Calls the FFT
// set-up of gfxlib_calls last.
void gfxlib_init(bool gui_visible);
// Releases what gfxlib_init made (tests, and the end of the process).
void gfxlib_free();

void gfx_init_bilinear();
void gfx_init_bilinear2();
void gfx_init_factorials();
void gfx_init_dot_sprites();
void gfx_init_row_offsets();
