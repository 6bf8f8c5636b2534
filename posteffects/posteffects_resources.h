// What the posteffect start-up loads for the stages: the font, offset-map,
// mask and overlay lists (their counts and the overlay list's picture
// cache rows), and the per-slot zoom maps.
//
// Threads: filled by the unit's start-up on the engine thread; read by
// the command lines (engine thread) and the stages.
#pragma once

#include <cstdint>

inline constexpr int32_t posteffects_overlay_max = 512;

extern int32_t posteffects_font_count;
extern int32_t posteffects_offset_count;
extern int32_t posteffects_mask_count;
extern int32_t posteffects_overlay_count;
// Picture cache rows (gfx_cache) of the overlay pictures.
extern int32_t posteffects_overlay_list[posteffects_overlay_max];

// Rebuilds the zoom map of a render slot for a zoom size; the column step.
int32_t posteffects_zoom_map(int32_t slot, int32_t size);
