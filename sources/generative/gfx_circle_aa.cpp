#include "sources/generative/gfx_circle_aa.h"

#include "core/core_state.h"

#include <cmath>

namespace {

void circle_pixel(uint32_t *frame, int64_t x, int64_t y, const uint8_t *rgb, uint8_t w)
{
    if (x < 0 || y < 0 || x >= x_res || y >= y_res)
        return;
    uint8_t *d = reinterpret_cast<uint8_t *>(frame + y * x_res + x);
    for (int c = 0; c < 3; c++)
        d[c] = (uint8_t)(((rgb[2 - c] * w) >> 8) + ((d[c] * (255 - w)) >> 8));
}

// The eight places of one distance `o` along one axis and `i` along the
// other.
void circle_octants(uint32_t *frame, int64_t cx, int64_t cy, int64_t o, int64_t i, const uint8_t *rgb, uint8_t w)
{
    const int64_t places[8][2] = {{o, i}, {-o, i}, {o, -i}, {-o, -i}, {i, o}, {-i, o}, {i, -o}, {-i, -o}};
    for (const auto &pl : places)
        circle_pixel(frame, cx + pl[0], cy + pl[1], rgb, w);
}

}  // namespace

void gfx_circle_aa(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb, int32_t alpha)
{
    if (!frame || !rgb || x_res <= 0 || y_res <= 0)
        return;
    const float e = (float)r;
    const int64_t n = (int64_t)((double)e * 0.7071067810822859) + 1;
    if (n < 0)
        return;
    const float e2 = e * e;
    for (int64_t i = 0; i <= n; i++) {
        const float i2 = (float)i * (float)i;
        // Past the radius there is no point on the circle (a radius of 0 or
        // below reaches here): nothing to draw for this i.
        if (i2 > e2)
            continue;
        const double m = std::sqrt((double)e2 - (double)i2);
        const int64_t o = (int64_t)m;
        const double f = m - (double)o;
        const uint8_t w1 = (uint8_t)((int64_t)((1.0 - f) * alpha) & 255);
        const uint8_t w2 = (uint8_t)((int64_t)(f * alpha) & 255);
        circle_octants(frame, cx, cy, o, i, rgb, w1);
        circle_octants(frame, cx, cy, o + 1, i, rgb, w2);
    }
}
