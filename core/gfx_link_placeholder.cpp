// Stands in for the graphics library until it is joined to the core: no
// tables, no pictures, an empty cache.
#include "core/gfx_link.h"

void gfx_link_init() {}
void gfx_link_ttf_init() {}
void gfx_link_init_row_offsets() {}

bool gfx_link_picture_load_unscaled(const char *, gfx_link_picture &picture)
{
    picture = gfx_link_picture{};
    return false;
}

void gfx_link_picture_free(gfx_link_picture &picture)
{
    picture = gfx_link_picture{};
}

void gfx_link_log_unused() {}
void gfx_link_register_generated() {}
