#include "sources/generative/gfx_circle_aa.h"

#include "core/core_state.h"

#include <algorithm>
#include <cmath>

int32_t gfx_clip_x0, gfx_clip_y0;

namespace {

struct circle_target {
    uint32_t *frame;
    int64_t x0, y0, w, h;
    uint8_t red, green, blue;
};

inline void circle_pixel(const circle_target &t, int64_t x, int64_t y, uint32_t w)
{
    if (x < t.x0 || y < t.y0 || x >= t.w || y >= t.h)
        return;
    uint8_t *d = reinterpret_cast<uint8_t *>(t.frame + y * t.w + x);
    const uint32_t k = 255 - w;
    d[0] = (uint8_t)(((t.blue * w) >> 8) + ((d[0] * k) >> 8));
    d[1] = (uint8_t)(((t.green * w) >> 8) + ((d[1] * k) >> 8));
    d[2] = (uint8_t)(((t.red * w) >> 8) + ((d[2] * k) >> 8));
}

// The sixteen pixels of one step, in the fixed order.
void circle_step(const circle_target &t, int64_t cx, int64_t cy, int64_t o, int64_t i, uint32_t wi, uint32_t wo)
{
    circle_pixel(t, cx + o, cy + i, wi), circle_pixel(t, cx + o + 1, cy + i, wo);
    circle_pixel(t, cx - o, cy + i, wi), circle_pixel(t, cx - o - 1, cy + i, wo);
    circle_pixel(t, cx - o, cy - i, wi), circle_pixel(t, cx - o - 1, cy - i, wo);
    circle_pixel(t, cx + o, cy - i, wi), circle_pixel(t, cx + o + 1, cy - i, wo);
    circle_pixel(t, cx + i, cy + o, wi), circle_pixel(t, cx + i, cy + o + 1, wo);
    circle_pixel(t, cx - i, cy + o, wi), circle_pixel(t, cx - i, cy + o + 1, wo);
    circle_pixel(t, cx - i, cy - o, wi), circle_pixel(t, cx - i, cy - o - 1, wo);
    circle_pixel(t, cx + i, cy - o, wi), circle_pixel(t, cx + i, cy - o - 1, wo);
}

// The steps i whose row cy +- i or column cx +- i lies inside the clip
// rectangle: at most four ranges. Every pixel of a step sits on one of
// those rows or columns, so the other steps draw nothing.
struct step_ranges {
    int64_t lo[4], hi[4];
    int count = 0;
    void add(int64_t a, int64_t b)
    {
        if (a <= b)
            lo[count] = a, hi[count] = b, count++;
    }
    // The first reachable step at or after i, or past the end.
    int64_t next(int64_t i, int64_t end) const
    {
        int64_t best = end + 1;
        for (int k = 0; k < count; k++)
            if (hi[k] >= i)
                best = std::min(best, std::max(lo[k], i));
        return best;
    }
};

step_ranges reachable(int64_t c, int64_t lo, int64_t hi, step_ranges r = {})
{
    // c + i in [lo, hi) and c - i in [lo, hi), for i >= 0.
    r.add(std::max<int64_t>(0, lo - c), hi - 1 - c);
    r.add(std::max<int64_t>(0, c - hi + 1), c - lo);
    return r;
}

}  // namespace

void gfx_circle_aa(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb, int32_t alpha)
{
    if (!frame || !rgb || x_res <= 0 || y_res <= 0)
        return;
    const float rf = (float)r;
    const int64_t n = (int64_t)((double)rf * 0.7071067810822859) + 1;
    if (n < 0)
        return;
    const circle_target t = {frame, std::max(0, gfx_clip_x0), std::max(0, gfx_clip_y0), x_res, y_res,
                             rgb[0], rgb[1], rgb[2]};
    const step_ranges ranges = reachable(cx, t.x0, t.w, reachable(cy, t.y0, t.h));
    const float r2 = rf * rf;
    for (int64_t i = ranges.next(0, n); i <= n; i = ranges.next(i + 1, n)) {
        const float i2 = (float)i * (float)i;
        const double d = (double)r2 - (double)i2;
        // No point of the circle at this distance (radius 0, -1 and the last
        // step of radius 1): the root would be NaN.
        if (d < 0)
            continue;
        const double m = std::sqrt(d);
        const int64_t o = (int64_t)m;
        const double f = m - (double)o;
        const uint32_t wi = (uint32_t)((int64_t)((1.0 - f) * alpha) & 255);
        const uint32_t wo = (uint32_t)((int64_t)(f * alpha) & 255);
        circle_step(t, cx, cy, o, i, wi, wo);
    }
}
