// What the screen-look, pattern, noise and script stages share with their
// tests and benchmarks: RGB SPLIT's offsets, DITHER's matrices, NOISE's
// geometry and JSCODE's prologue and its way into the scripted drawing
// source.
//
// Threads: the thread rendering the set. posteffects_jscode_runner is
// written only before any render (tests put a fake there).
#pragma once

#include <cstdint>
#include <string>

struct posteffect_set;

// RGB SPLIT's effective offsets this frame: [red, green, blue][x, y] after
// the level's rotation, the position generators and the scaling.
void posteffects_split_offsets(const posteffect_set *set, int32_t slot, int32_t out[3][2]);

// DITHER's constant matrices (thresholds 0..255, row after row).
extern const uint8_t posteffects_dither_bayer4[16];
extern const uint8_t posteffects_dither_cluster4[16];
extern const uint8_t posteffects_dither_dot8[64];
extern const uint8_t posteffects_dither_dot16[256];
// Fills `out` with the matrix of `type` (0..4; 4 draws a new random
// permutation from the thread's generator) flattened toward 128 by level
// 0..128; returns its side (4, 8 or 16), 0 for an unknown type.
int32_t posteffects_dither_matrix(int32_t type, int32_t level, uint8_t out[256]);

// NOISE's geometry on an x by y frame for grain g (0..640): the noise area
// (columns from `area_col`, `area_w` wide, `area_h` rows from `area_row`)
// and the rectangle scaled up to the frame (`rect_*`). On frames narrower
// than 1,280 pixels the rectangle is wider than the area: `fill_*` is the
// part of the scratch frame that gets noise, which covers both.
struct posteffects_noise_geometry {
    int32_t area_col, area_row, area_w, area_h;
    int32_t rect_col, rect_row, rect_w, rect_h;
    int32_t fill_col, fill_row, fill_w, fill_h;
};
posteffects_noise_geometry posteffects_noise_geometry_of(int32_t x, int32_t y, int32_t grain);
// Whether the noise fill covers the whole rectangle that is scaled, so
// that the scale reads nothing but fresh noise.
bool posteffects_noise_rect_filled(const posteffects_noise_geometry &g);

// The text JSCODE evaluates before the slot script: the frame size, the
// time since the slot was chosen (clock in ms), init and the set's sliders,
// buttons, values and pointer.
std::string posteffects_jscode_prologue(const posteffect_set *set, int32_t clock_ms);
// How the stage reaches the scripted drawing source: runs slot `slot` on
// the drawing instance of `channel` over `frame` after the prologue, and
// hands back the script's error text ("" when none). jscode_run_stage
// unless a test put a fake here; `ready` says whether the source is loaded.
struct posteffects_jscode_host {
    bool (*ready)();
    std::string (*run)(int32_t channel, int32_t slot, uint32_t *frame, bool init, const std::string &prologue);
};
extern posteffects_jscode_host posteffects_jscode_runner;
