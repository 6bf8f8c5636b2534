// What the posteffect start-up loads for the stages: the fonts of FONT, the
// offset maps of OFFSET, the masks of the mask pass, the overlay list of
// OVERLAY and the emboss light of EMBOSS. Each list holds at most 32
// records; a longer list file stops at 32.
//
// Threads: filled by posteffects_init on the engine thread before any set
// exists; afterwards read-only, by the command and save lines (engine
// thread) and by the stages on every render thread at once.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t posteffects_overlay_max = 512;
inline constexpr int32_t posteffects_list_max = 32;

// A FONT stage glyph set: the whole file, glyph size and a map from a
// brightness step (0..255) to the glyph whose brightness is nearest.
struct posteffects_font {
    std::vector<uint8_t> glyphs;    // the file's bytes, glyph after glyph
    std::string name;               // the file name up to its first '.', at most 8 characters
    uint8_t brightness[256];        // glyph index per brightness step
    int32_t width, height;          // 8x8, 16x16 or 8x16
    int32_t glyph_count;
};

// An OFFSET map: the horizontal and vertical maps scaled to the frame, a
// 32 x 24 thumbnail and the byte offset of each pixel's source at full
// strength (x_res * y_res entries, counted in alloc_mem_total).
struct posteffects_offset {
    picture h, v;
    picture thumbnail;
    int32_t *full_table;
    size_t full_bytes;
};

// A mask of the mask pass: 8-bit, the frame's size, with its thumbnail and
// the data name it was loaded from ("<none>" while the row is unused).
struct posteffects_mask {
    picture pic;
    picture thumbnail;
    std::string name;
};

extern posteffects_font posteffects_fonts[posteffects_list_max];
extern posteffects_offset posteffects_offsets[posteffects_list_max];
extern posteffects_mask posteffects_masks[posteffects_list_max];
extern int32_t posteffects_font_count;
extern int32_t posteffects_offset_count;
extern int32_t posteffects_mask_count;
extern int32_t posteffects_overlay_count;
// Picture cache rows (gfx_cache) of the overlay pictures: what the cache
// held when the unit started.
extern int32_t posteffects_overlay_list[posteffects_overlay_max];
// "morphotrack\posteffects\emboss_light.tga", unscaled; frame_pool slot
// pool_emboss_light points at this record.
extern picture posteffects_emboss_light;
extern const char posteffects_emboss_light_name[];
// The offset maps and masks the unit's start-up will load, in its order,
// each scaled to the frame, added to names (for decoding them ahead).
void posteffects_ahead_names(std::vector<std::string> &names);

// The source byte offset of every pixel for offset maps hm (across) and
// vm (down) at level 0..255 (255 the maps' full displacement, 0 the
// identity); antialias averages 17 map bytes away from the 2-pixel border.
void posteffects_offset_build(int32_t *table, const uint8_t *hm, const uint8_t *vm, int32_t level,
                              bool antialias);

// Rebuilds the zoom map of a render slot for a zoom size; the column step.
int32_t posteffects_zoom_map(int32_t slot, int32_t size);

// The lists' loaders, in the start-up's order (each empties its list
// first). Masks are loaded only with the switch posteffects_masks_on.
void posteffects_load_fonts();
void posteffects_load_offsets();
void posteffects_build_overlay_list();
void posteffects_load_masks();
// Releases every list record (tests, and a second start-up).
void posteffects_free_lists();

// A glyph set's brightness map from its file bytes; false when the size
// text is none of "8x8", "16x16", "8x16" or the file holds no glyph.
bool posteffects_font_build(posteffects_font &font, const std::vector<uint8_t> &bytes,
                            const std::string &size_text);
