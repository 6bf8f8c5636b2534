// The reaction-diffusion step of geneviz as it reads when written cell by
// cell: columns outermost, every neighbour found by modulo. The field
// test checks geneviz_tick against it bit for bit, the benchmark times
// both.
#pragma once

#include "sources/generative/geneviz.h"

#include <algorithm>
#include <utility>

inline void geneviz_reference_step(geneviz_rd_grid &g, double dt)
{
    const int64_t W = (int64_t)g.width, H = (int64_t)g.height;
    for (int64_t x = 0; x < W; x++)
        for (int64_t y = 0; y < H; y++) {
            const int64_t l = (x + W - 1) % W, r = (x + 1) % W, u = (y + H - 1) % H, d = (y + 1) % H;
            auto lap = [&](const double *a) {
                return 0.2 * (a[y * W + l] + a[y * W + r] + a[u * W + x] + a[d * W + x]) +
                       0.05 * (a[u * W + l] + a[u * W + r] + a[d * W + l] + a[d * W + r]) - a[y * W + x];
            };
            const double U = g.u[y * W + x], V = g.v[y * W + x];
            const double un = U + dt * (g.diffusion_u * lap(g.u) - U * V * V + g.feed * (1.0 - U));
            const double vn = V + dt * (g.diffusion_v * lap(g.v) + U * V * V - (g.feed + g.kill) * V);
            g.u_next[y * W + x] = std::min(std::max(un, -1.0), 1.0);
            g.v_next[y * W + x] = std::min(std::max(vn, -1.0), 1.0);
        }
    std::swap(g.u, g.u_next);
    std::swap(g.v, g.v_next);
}
