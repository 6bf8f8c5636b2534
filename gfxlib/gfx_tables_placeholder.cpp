// Stands in for the graphics library's start-up tables until they are
// built: only the bilinear weights that the display outputs scale with.
#include "gfxlib/gfx_tables.h"

uint8_t gfx_bilinear[16][16][4];

void gfx_init_bilinear()
{
    for (int fy = 0; fy < 16; fy++)
        for (int fx = 0; fx < 16; fx++) {
            gfx_bilinear[fy][fx][0] = (uint8_t)(255 * (16 - fy) * (16 - fx) / 256);
            gfx_bilinear[fy][fx][1] = (uint8_t)(255 * (16 - fy) * fx / 256);
            gfx_bilinear[fy][fx][2] = (uint8_t)(255 * fy * (16 - fx) / 256);
            gfx_bilinear[fy][fx][3] = (uint8_t)(255 * fy * fx / 256);
        }
}
