// The engine core's calls into the graphics library, gathered in one place
// while the library is built on its own: each function here forwards to the
// library's own call once both are together (gfx_link_placeholder.cpp until
// then). Nothing else in core/ names the library directly.
#pragma once

#include <cstdint>

// The part of a picture record the settings start-up looks at.
struct gfx_link_picture {
    uint8_t kind = 0;           // 1 eight bits per pixel, 2 thirty-two
    int32_t width = 0, height = 0;
    uint8_t *pixels = nullptr;
};

// gfxlib_init: the start-up tables.
void gfx_link_init();
// gfx_ttf_init: the TrueType engine.
void gfx_link_ttf_init();
// gfx_init_row_offsets: the 3D system's row tables.
void gfx_link_init_row_offsets();
// gfx_picture_load_unscaled; false when nothing was loaded.
bool gfx_link_picture_load_unscaled(const char *name, gfx_link_picture &picture);
// Releases a picture's pixels with their accounting; the record is emptied.
void gfx_link_picture_free(gfx_link_picture &picture);
// "img cache: %s is unused" for every cache row never looked up.
void gfx_link_log_unused();
// Registers the engine's own random picture "<generated>" (owner
// "<engine>") when the cache is still empty.
void gfx_link_register_generated();
