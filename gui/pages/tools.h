// The registry's tools.
#pragma once

#include <cstdint>

struct source_ctx;

void shaders_handler(uint8_t code, source_ctx *ctx);
void colors_handler(uint8_t code, source_ctx *ctx);
void launchpad_handler(uint8_t code, source_ctx *ctx);
void gifmaker_handler(uint8_t code, source_ctx *ctx);
void browser_handler(uint8_t code, source_ctx *ctx);
void clipboard_handler(uint8_t code, source_ctx *ctx);
void generators_handler(uint8_t code, source_ctx *ctx);
