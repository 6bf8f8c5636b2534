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

// The aviplay source's geometric painter, which GEOMETRIC also calls:
// random strokes whose points are sampled from `source` and whose colours
// come from it, drawn into `target` (the two may be one frame). seed_mode
// 1 seeds the calling thread's generator with `seed` once per call, 2
// reseeds it during the call. `extra` is the source's own data, null from
// the stage.
void aviplay_draw_geometric(uint32_t *target, int32_t slot, const uint32_t *source, int32_t steps,
                            int32_t walk_steps, int32_t shader, int32_t alfa, int32_t fill,
                            int32_t pixel_start_dist, int32_t pixel_dist, int32_t angle_start,
                            int32_t angle_start_rand, int32_t arc_length, int32_t pixel_similiar,
                            int32_t dist_inv, int32_t dist_fade, int32_t col_min, int32_t line_wid,
                            int32_t seed, int32_t seed_mode, void *extra);
