#include "gfxlib/gfx_resample.h"

#include <algorithm>
#include <vector>

void gfx_resample_bilinear(const gfx_resample_job &job)
{
    if (!job.src || !job.dst || job.src_width <= 0 || job.src_height <= 0 ||
        job.dst_width <= 0 || job.dst_height <= 0)
        return;
    const int64_t dx = std::max<int64_t>(job.dx, 0), dy = std::max<int64_t>(job.dy, 0);
    const int bpp = job.bpp;
    const int64_t src_row = (int64_t)job.src_width * bpp;
    const int32_t last_x = job.src_width - 1, last_y = job.src_height - 1;

    // Columns repeat on every row: their offsets and fractions once.
    std::vector<int64_t> x0(job.dst_width), x1(job.dst_width);
    std::vector<uint8_t> fx(job.dst_width);
    for (int32_t i = 0; i < job.dst_width; i++) {
        int64_t f = i * dx;
        int32_t sx = (int32_t)std::min<int64_t>(f >> 16, last_x);
        x0[i] = (int64_t)sx * bpp;
        x1[i] = (int64_t)std::min(sx + 1, last_x) * bpp;
        fx[i] = (uint8_t)((f >> 12) & 15);
    }

    uint8_t *out = job.dst;
    for (int32_t j = 0; j < job.dst_height; j++) {
        int64_t f = j * dy;
        int32_t sy = (int32_t)std::min<int64_t>(f >> 16, last_y);
        const uint8_t *r0 = job.src + sy * src_row;
        const uint8_t *r1 = job.src + std::min(sy + 1, last_y) * src_row;
        const auto &wrow = (*job.weights)[(f >> 12) & 15];
        if (bpp == 1) {
            for (int32_t i = 0; i < job.dst_width; i++, out++) {
                const uint8_t *w = wrow[fx[i]].data();
                *out = (uint8_t)((r0[x0[i]] * w[0] + r0[x1[i]] * w[1] +
                                  r1[x0[i]] * w[2] + r1[x1[i]] * w[3]) >> 8);
            }
        } else {
            for (int32_t i = 0; i < job.dst_width; i++, out += 4) {
                const uint8_t *w = wrow[fx[i]].data();
                const uint8_t *a = r0 + x0[i], *b = r0 + x1[i];
                const uint8_t *c = r1 + x0[i], *d = r1 + x1[i];
                for (int k = 0; k < 3; k++)
                    out[k] = (uint8_t)((a[k] * w[0] + b[k] * w[1] + c[k] * w[2] + d[k] * w[3]) >> 8);
                out[3] = job.fourth;
            }
        }
    }
}
