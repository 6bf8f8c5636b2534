// The registry's tools: rows of the tool kind that live in the tool slot
// (row 4 of the channel table). Each answers every message with its
// default block; their panels are built by gui/pages/tool_panels.h.
//
// Threads: the engine thread (loading, the tool slot's messages, the
// frame tick's paste) and the thread that owns the screen (the panels and
// their callbacks), which is the engine thread on the full-screen road.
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

// The shaders tool: the list's name callback (32 characters; blanks for
// an index that names no loaded shader), which also makes the shader it
// names the current one; the "reload" and "r" buttons.
const char *shaders_panel_shader_name(int32_t n);
void shaders_panel_reload();
void shaders_panel_reset_params();
// The list's selection (the shader the panel shows).
extern int32_t shaders_list_selection;

// The colors tool's five colours (red, green, blue each), edited by its
// pickers; the source panels' "col" buttons copy them.
extern int32_t panel_colours[5][3];
// Its three line widths (1..255).
extern int32_t colors_line_width[3];

// The clipboard tool's block: which copied channel each channel takes
// back, which copied posteffect set, and what a paste restores.
struct clipboard_params {
    uint8_t unused;
    uint8_t source_map[4];      // channel j takes copied channel source_map[j]
    uint8_t posteffect_map[4];
    uint8_t mixer;              // restore the mixer state
    uint8_t source_flag[4];     // restore channel j's source and block
    uint8_t posteffect_flag[4]; // restore channel j's posteffect set
};
static_assert(sizeof(clipboard_params) == 18);
extern clipboard_params clipboard_param_block;
// msg_reset: flags cleared, both mappings 0, 1, 2, 3.
void clipboard_reset();
// The "copy" (0) and "paste" (1) buttons. The paste raises
// clipboard_restore_request; the frame tick restores.
void clipboard_panel_update(int32_t index);

// The generators panel's title: the posteffect set page being edited.
const char *generators_panel_title();

// What the clipboard's paste restores, as the frame tick reads it.
inline constexpr int clipboard_store_count = 8;
struct clipboard_channel_pick {
    uint8_t channel;            // restore the channel's source and block
    int32_t channel_store;
    uint8_t posteffects;        // restore the channel's posteffect set
    int32_t posteffect_store;
};
struct clipboard_block_record {
    uint8_t mixer_state;        // restore the mixer state
    clipboard_channel_pick channels[4];
};
extern clipboard_block_record clipboard_block;
// The copies: store j holds channel j.
struct clipboard_store_record {
    int32_t source;             // registry row, -1 none
    uint8_t *params;            // a channel block (source_block_max bytes), null when never stored
    uint8_t *posteffects;       // a posteffect set, null when never stored
};
extern clipboard_store_record clipboard_stores[clipboard_store_count];
// The stored mixer state (null when never stored), as many bytes as the
// mixer state.
extern void *clipboard_mixer_state;
