// The picture cache: the engine-wide registry of named pictures, in
// registration order. It holds pointers to pictures their owners keep and
// never copies, frees or replaces one; every row carries its own 32 x 24
// preview. Sources that collect pictures walk gfx_cache[0 .. count - 1] and
// choose rows by owner.
//
// Threads: registration and lookups run on the engine thread (start-up,
// message handlers, the posteffect commands); there is no lock.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <string>

inline constexpr int gfx_cache_max = 1024;

struct gfx_cache_entry {
    picture *pic;           // owned by whoever registered it
    picture preview;        // 32 x 24, owned by the row
    uint8_t used;           // set once gfx_cache_find returned this row
    std::string name;
    std::string owner;      // a source's registry name, "capture", "browser" or "<engine>"
};

extern gfx_cache_entry *gfx_cache[gfx_cache_max];
extern int32_t gfx_cache_count;

// Appends a row; a full registry ignores further pictures silently.
void gfx_cache_add(picture *pic, const char *name, const char *owner);
// The picture of the first row named exactly `name` (case-sensitive), which
// is marked used; null when none.
picture *gfx_cache_find(const char *name);
// With the switch log_unused set: "img cache: %s is unused" for every row
// never looked up, in registration order (the engine's shut-down).
void gfx_cache_log_unused();
// Releases every row with its preview (tests); the pictures stay with their
// owners.
void gfx_cache_clear();
