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

// The colors tool's five colours (red, green, blue each), edited by its
// pickers; the source panels' "col" buttons copy them.
extern int32_t panel_colours[5][3];

// The clipboard tool's choice of what its paste restores, and its stores.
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
struct clipboard_store_record {
    int32_t source;             // registry row, -1 none
    uint8_t *params;            // a channel block (source_block_max bytes), null when never stored
    uint8_t *posteffects;       // a posteffect set, null when never stored
};
extern clipboard_store_record clipboard_stores[clipboard_store_count];
// The stored mixer state (null when never stored), as many bytes as the
// mixer state.
extern void *clipboard_mixer_state;
