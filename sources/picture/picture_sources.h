// The picture sources' registry handlers.
#pragma once

#include <cstdint>

struct source_ctx;

void black_handler(uint8_t code, source_ctx *ctx);
void aviplay_handler(uint8_t code, source_ctx *ctx);
void picblur_handler(uint8_t code, source_ctx *ctx);
void slider_handler(uint8_t code, source_ctx *ctx);
void shifter_handler(uint8_t code, source_ctx *ctx);
void noise_handler(uint8_t code, source_ctx *ctx);
void render_handler(uint8_t code, source_ctx *ctx);
void srcslot_handler(uint8_t code, source_ctx *ctx);
void painter_handler(uint8_t code, source_ctx *ctx);
void capture_handler(uint8_t code, source_ctx *ctx);
void genetron_handler(uint8_t code, source_ctx *ctx);
void picwave_handler(uint8_t code, source_ctx *ctx);
void picmaze_handler(uint8_t code, source_ctx *ctx);
void picblock_handler(uint8_t code, source_ctx *ctx);
void picliner_handler(uint8_t code, source_ctx *ctx);
void picplasma_handler(uint8_t code, source_ctx *ctx);
void rotozoom_handler(uint8_t code, source_ctx *ctx);
void alfapic_handler(uint8_t code, source_ctx *ctx);
void jpgplay_handler(uint8_t code, source_ctx *ctx);
void banner_handler(uint8_t code, source_ctx *ctx);
void picslicer_handler(uint8_t code, source_ctx *ctx);
void mkschm_handler(uint8_t code, source_ctx *ctx);
void typer_handler(uint8_t code, source_ctx *ctx);
void lumatron_handler(uint8_t code, source_ctx *ctx);
void mapping_handler(uint8_t code, source_ctx *ctx);

// Called by the geometric drawing for every drawn primitive it reports:
// kind 1 a filled triangle (three points), kind 4 a walked segment (x1, y1
// to x2, y2). rgb is red, green, blue.
using aviplay_recorder = void (*)(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                  int32_t y3, const uint8_t *rgb, int32_t alpha);

// The aviplay source's geometric drawing, which the posteffect stage
// GEOMETRIC calls too: random start pixels of `src`, a search outward from
// each for a pixel of similar colour, and lines, triangles, rectangles,
// circles or walks (shader 0..4) between the points found, in the start
// pixel's colour, drawn into `dst` (x_res x y_res frames; they may be one).
// Random numbers come from the calling thread's generator; seed_mode 1
// seeds it once with `seed`, 2 before every step with seed x step. `slot`
// is the caller's render slot (the triangle filler's tables); `recorder`
// may be null.
void aviplay_draw_geometric(uint32_t *dst, int32_t slot, const uint32_t *src, int32_t steps, int32_t walk_steps,
                            int32_t shader, int32_t alfa, int32_t fill, int32_t pixel_start_dist,
                            int32_t pixel_dist, int32_t angle_start, int32_t angle_start_rand, int32_t arc_length,
                            int32_t pixel_similiar, int32_t dist_inv, int32_t dist_fade, int32_t col_min,
                            int32_t line_wid, int32_t seed, int32_t seed_mode, aviplay_recorder recorder);
