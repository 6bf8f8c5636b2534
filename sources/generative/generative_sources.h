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

// The maker-named 3D effect: while quenda_on is set (record command
// "quenda") it replaces the whole mix. quenda_tick advances it by ctx's
// step, quenda_paint draws it into *ctx->frame from its state block
// (passed as ctx's params).
extern uint8_t quenda_on;
extern uint8_t quenda_state[124];
void quenda_tick(source_ctx *ctx);
void quenda_paint(source_ctx *ctx);
// Puts the effect back to its start (identity matrices, camera at
// z = -200).
void quenda_reset();

// The key hand-off to the PC emulator: one key at a time.
struct msdos_keyboard_record {
    uint8_t ch;         // character
    uint8_t scan;       // scan code
    uint8_t pending;    // 1: a key waits; the emulator clears it when it takes it
    uint8_t alt;        // Alt state
    uint8_t capture;    // while set, the first key press of each turn goes to the emulator
};
extern msdos_keyboard_record msdos_keyboard;
