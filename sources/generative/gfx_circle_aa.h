// The anti-aliased circle outline the generative sources draw with, and
// that picmaze marks close slides with.
//
// Threads: touches only the frame it is given; any renderer thread.
#pragma once

#include <cstdint>

// An outline of radius r around (cx, cy): for each i from 0 to
// trunc(r x 0.7071067810822859) + 1 the distance m = sqrt(r^2 - i^2) (the
// squares in single precision) splits into a whole part o and a fraction
// f; the pixel at o takes weight (1 - f) x alpha and the one at o + 1 takes
// f x alpha (each weight taken as a byte), at the eight symmetric places.
// Each written pixel's blue, green and red become ((c x w) >> 8) +
// ((d x (255 - w)) >> 8) of the colour byte c (rgb: red, green, blue) and
// the frame byte d; the fourth byte is left alone. Pixels outside the frame
// are skipped. Radius 0 is a dot, -1 and -2 a few points by the centre,
// below that nothing.
void gfx_circle_aa(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb, int32_t alpha);
