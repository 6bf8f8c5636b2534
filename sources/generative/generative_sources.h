// The generative, 3D and hosted sources' registry handlers.
#pragma once

#include "sources/generative/quenda.h"     // the effect that replaces the mix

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

// The key hand-off to the PC emulator: one key at a time.
struct msdos_keyboard_record {
    uint8_t ch;         // character
    uint8_t scan;       // scan code
    uint8_t pending;    // 1: a key waits; the emulator clears it when it takes it
    uint8_t alt;        // Alt state
    uint8_t capture;    // while set, the first key press of each turn goes to the emulator
};
extern msdos_keyboard_record msdos_keyboard;
