// The source protocol: every source and tool is one row of the registry
// table, whose handler answers the message codes below. The engine never
// calls a source in any other way. The rows themselves (which name every
// source's handler) belong to the engine's conductor, core/engine/.
//
// Threads: the registry's loading and unloading run on the engine thread
// while no render worker renders; they are the only writers of the rows and
// of source_block_max. During the main loop the engine thread and the render
// workers send messages at once, each with its own source_ctx.
#pragma once

#include <cstdint>

struct input_event;
struct picture;

enum source_msg : uint8_t {
    msg_load = 0,
    msg_reset = 1,
    msg_tick = 2,
    msg_input = 3,
    msg_render = 4,
    msg_save = 5,
    msg_load_line = 6,
    msg_deactivate = 7,
    msg_copy = 8,
    msg_free = 9,
    msg_swap = 10,
    msg_build_panels = 11,
    msg_overlay = 12,
    msg_loaded = 13,
    msg_add_picture = 14,
    msg_rotate = 15,
    msg_restore = 16,
    msg_set_provider = 17,
    msg_select = 18,
};
inline constexpr int source_msg_count = 19;

enum source_kind : uint8_t {
    source_kind_source = 1,
    source_kind_tool = 2,
    source_kind_slotted = 8,     // added to a tool whose load answer set tool_flag
};

using source_line_writer = void (*)(const char *line);

// One call's record. Senders build a fresh one (every field starts zeroed)
// and set what the message needs; the handler writes its answers into it.
struct source_ctx {
    uint8_t step = 0;                   // msg_tick: steps to advance
    input_event *input = nullptr;       // the call's own copy of the input record
    uint8_t shown = 0;                  // msg_render: channel holds the keyboard selection
    uint8_t slot = 0;                   // channel 0..3, 4 the tool slot
    uint8_t result = 0;                 // posteffect unit's answer
    uint8_t want_deactivate = 0;        // request: give up the channel
    uint8_t want_overcontrol = 0;       // request: channel to direct output
    uint8_t load_error = 0;             // msg_load answer: skip this row
    uint8_t reset_result = 0;           // msg_reset answer
    uint8_t tool_flag = 0;              // msg_load answer of a tool
    uint8_t from_slot = 0;              // msg_copy to the posteffect unit
    uint8_t panel_flag_a = 0;           // cleared by the render sender
    uint8_t panel_flag_b = 0;
    uint8_t reset_flag = 0;             // read by the posteffect reset
    uint8_t swap_a = 0, swap_b = 0;     // msg_swap: the two channels
    uint8_t rotate_all = 0;             // msg_rotate: channels 0..3, not 0..2
    uint8_t keep_masks = 0;
    int32_t speed = 0;                  // msg_render: speed percent
    int32_t next_set = -1;              // posteffect unit: chained set
    const char *name = nullptr;         // msg_load, msg_loaded, msg_add_picture
    source_line_writer line_writer = nullptr;   // msg_save
    const char *line = nullptr;         // msg_load_line
    void *provider = nullptr;           // msg_set_provider
    int32_t file_index = 0;             // msg_select
    int32_t default_size = 0;           // every answer: size of the default block
    void *panel_a = nullptr, *panel_b = nullptr;    // msg_build_panels answer
    void *default_block = nullptr;      // every answer: the static default block
    void *params = nullptr;             // the channel's parameter block
    void **frame = nullptr;             // msg_render, msg_overlay: frame to draw into
    uint8_t picture_taken = 0;          // msg_add_picture
    struct picture *picture = nullptr;  // msg_add_picture: the new picture
};

using source_handler = void (*)(uint8_t code, source_ctx *ctx);

struct source_entry {
    source_handler handler;     // null ends the table
    const char *name;           // lower case; forms "source_%s" / "tool_%s"
    const char *short_name;     // at most 7 characters
    uint8_t kind;               // source_kind
    uint8_t state;              // 0 not loaded, 1 loaded
    const char *tag;            // help tag
    void *panel_a, *panel_b;
    void *default_block;        // from the msg_load answer
    int32_t default_size;
};

// The table in use: the built-in rows (core/engine/source_registry.h)
// unless a test points it elsewhere.
extern source_entry *source_registry;
// Largest default size answered at load: the size of every channel block.
extern int32_t source_block_max;

// One message to one row; nothing when the row has no handler.
void source_send(int32_t row, uint8_t code, source_ctx &ctx);
// The over-control row's share of a turn and of every key: msg_tick with the
// step only, msg_input with the current input record; requests ignored.
void source_tick_overcontrol(uint8_t step);
void source_input_overcontrol(input_event *current);

// Every answer reports the handler's default block and its size.
inline void source_answer(source_ctx *ctx, void *block, int32_t size)
{
    ctx->default_block = block;
    ctx->default_size = size;
}

// A zeroed static block of `size` bytes as the answer: what a handler that
// is not built yet reports, so channel blocks still get their real size.
template <int32_t size>
void source_answer_blank(source_ctx *ctx)
{
    static uint8_t block[size];
    source_answer(ctx, block, size);
}
