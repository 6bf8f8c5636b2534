/*
 * Keeps heap-allocated rows in a flat array that fills from the front and is emptied only as a
 * whole. Adding a row charges its size to alloc_mem_total, and clearing takes the same amount
 * back. Lookups scan linearly and leave the mark that the unused log reads.
 */
#include "gfxlib/gfx_cache.h"

#include "core/config.h"
#include "core/log.h"
#include "gfxlib/gfx_thumb.h"

#include <cstring>
#include <new>

// Threads: engine thread only (see gfx_cache.h).
gfx_cache_entry *gfx_cache[gfx_cache_max];
int32_t gfx_cache_count;

// A row counts its record and its two texts with their terminators.
static int64_t row_bytes(const gfx_cache_entry &e)
{
    // Name "logo" with owner "browser" adds 5 + 8 bytes to the record; the texts must not change
    // after registration, or clearing would subtract a different amount.
    return (int64_t)sizeof(gfx_cache_entry) + (int64_t)e.name.size() + 1 + (int64_t)e.owner.size() + 1;
}

void gfx_cache_add(picture *pic, const char *name, const char *owner)
{
    if (gfx_cache_count >= gfx_cache_max)
        return;
    gfx_cache_entry *e = new (std::nothrow) gfx_cache_entry{};
    if (!e) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)sizeof(gfx_cache_entry));
        return;
    }
    e->pic = pic;
    e->name = name ? name : "";
    e->owner = owner ? owner : "";
    alloc_mem_total += row_bytes(*e);
    if (pic)
        gfx_preview_32x24(pic, &e->preview);
    gfx_cache[gfx_cache_count++] = e;
}

picture *gfx_cache_find(const char *name)
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < gfx_cache_count; i++) {
        gfx_cache_entry *e = gfx_cache[i];
        // Duplicates are accepted on adding, but a later one is never reached here, so it stays
        // unmarked and is logged as unused.
        if (e->name == name) {
            e->used = 1;
            return e->pic;
        }
    }
    return nullptr;
}

void gfx_cache_log_unused()
{
    if (!config_has("log_unused"))
        return;
    for (int32_t i = 0; i < gfx_cache_count; i++)
        if (!gfx_cache[i]->used)
            engine_log("img cache: %s is unused", gfx_cache[i]->name.c_str());
}

void gfx_cache_clear()
{
    for (int32_t i = 0; i < gfx_cache_count; i++) {
        gfx_cache_entry *e = gfx_cache[i];
        gfx_picture_release(&e->preview);
        // Must precede the delete, since the size is read from the row's own strings.
        alloc_mem_total -= row_bytes(*e);
        delete e;
        gfx_cache[i] = nullptr;
    }
    gfx_cache_count = 0;
}
