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
