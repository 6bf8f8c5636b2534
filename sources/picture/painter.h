// The painter's block, brush and stamps, for the tests; the engine reaches
// the painter only through its handler (the source row and the tool row).
//
// Threads: the brush and the stamp pictures are made on msg_load (engine
// thread). Each render slot (channels 0..3, the tool slot 4) has a stamp of
// its own, written only by that slot's render, so two slots painting at once
// never share one.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

struct painter_params {
    int32_t last_x, last_y;         // where the last stamp went
    int32_t brush_x, brush_y;       // the brush now
    int32_t blue, green, red;       // brush colour, 0..255 each
    int32_t brush_size;             // brush values that receive colour, 0..255
    int32_t brush_level;            // stamp level
    int32_t map_choice;             // the panel's map choice, -1 none
    uint8_t overlay;                // stamp through coltab as a 256 x 256 table
    uint8_t alpha_mode;             // 1: blended by the stamp's alpha, 0: added
    uint8_t clear_request;
    uint8_t keep;                   // keep the painting between renders
    uint8_t restore;                // the next render starts from the kept painting
    uint8_t reserved1[3];
    int32_t map_index;              // the fader map the panel works on
    uint8_t map_load, map_grab, map_request3, map_save, map_grab_live;
    uint8_t reserved2[7];
};
static_assert(sizeof(painter_params) == 64);

inline constexpr int32_t painter_brush_side = 512;
inline constexpr int32_t painter_slots = 5;

extern picture painter_brush;                   // 8-bit 512 x 512, or no pixels
extern picture painter_stamps[painter_slots];   // 32-bit 512 x 512 each

// The static default block: the panel edits it, and the paint reads its map
// index.
painter_params &painter_default_params();

// The brush table of one stamp: the top brush_size entries ramp up to the
// colour (alpha only in alpha mode), the rest are 0 (0x808080 with overlay).
void painter_brush_table(const painter_params &p, uint32_t tab[256]);
