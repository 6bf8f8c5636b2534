// The generative, 3D and hosted sources' registry handlers.
#pragma once

#include "sources/generative/quenda.h"     // the effect that replaces the mix

#include <atomic>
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

// The key hand-off to the PC emulator: one key at a time. The engine's key
// handler (engine thread, the only giver) writes ch and scan and then
// `pending` last; the machine takes the key on whichever thread runs it
// and clears `pending`. While `pending` is 0 the engine owns ch and scan,
// while it is 1 or 2 the machine does.
struct msdos_keyboard_record {
    uint8_t ch;         // character
    uint8_t scan;       // scan code
    std::atomic<uint8_t> pending;  // 0 free, 1 a key waits, 2 the machine is taking it
    uint8_t alt;        // Alt state
    uint8_t capture;    // while set, the first key press of each turn goes to the emulator
};
extern msdos_keyboard_record msdos_keyboard;
// Engine thread: hands a key over; a key still waiting is replaced.
void msdos_key_give(uint8_t ch, uint8_t scan);
// The machine: takes the waiting key, if any, and frees the record.
bool msdos_key_take(uint8_t &ch, uint8_t &scan);
