// The scripted drawing source's registry handler.
#pragma once

#include <cstdint>

struct source_ctx;

void jscode_handler(uint8_t code, source_ctx *ctx);
