// The generative, 3D and hosted sources' registry handlers.
#pragma once

#include <cstdint>

struct source_ctx;

void mk3d_handler(uint8_t code, source_ctx *ctx);
void poemviz_handler(uint8_t code, source_ctx *ctx);
void mtadist_handler(uint8_t code, source_ctx *ctx);
void copper_handler(uint8_t code, source_ctx *ctx);
void curves_handler(uint8_t code, source_ctx *ctx);
void izocube_handler(uint8_t code, source_ctx *ctx);
void db19_handler(uint8_t code, source_ctx *ctx);
void geneviz_handler(uint8_t code, source_ctx *ctx);
void vecwrl_handler(uint8_t code, source_ctx *ctx);
void msdos_handler(uint8_t code, source_ctx *ctx);
void swfplay_handler(uint8_t code, source_ctx *ctx);
