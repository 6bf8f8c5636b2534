// Geneviz's Gray-Scott field: two chemicals U and V on a torus, one step
// per engine turn, seeded by plus stamps of V and read through the shade
// map.
//
// Every cell of a step reads only the old arrays and writes only the new
// ones, so rows may run in parallel and the cells of a row run in vector
// lanes; the wrap-around is kept to the first and last cell of a row, so
// the inner loop reads neighbours at fixed offsets. The result is the same,
// bit for bit, as a plain loop over the cells in any order.
//
// The source's 120 x 67 field steps in a few tens of microseconds on one
// core, less than waking a team costs (and far less than waiting for one on
// a machine whose other programs hold the processors): the rows share out
// over the team only from geneviz_parallel_cells on.
//
// Threads: the step runs on the engine thread (msg_tick, before the
// renders), the stamps and the shade map under geneviz_render_lock.
#include "sources/generative/geneviz.h"

#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cmath>

geneviz_rd_grid geneviz_grid;

namespace {

constexpr uint64_t geneviz_parallel_cells = 65536;

bool rd_parallel(const geneviz_rd_grid &g)
{
    return g.width * g.height >= geneviz_parallel_cells;
}

// 0.2 of the four sides plus 0.05 of the four corners, minus the centre.
inline double rd_laplacian(const double *up, const double *mid, const double *down, int64_t xl, int64_t x,
                           int64_t xr)
{
    return 0.2 * (mid[xl] + mid[xr] + up[x] + down[x]) + 0.05 * (up[xl] + up[xr] + down[xl] + down[xr]) - mid[x];
}

inline double rd_clamp(double value)
{
    return std::min(std::max(value, -1.0), 1.0);
}

// One row: the cell at x with its left and right neighbours at xl and xr
// (the wrap-around at the ends, x - 1 and x + 1 inside).
__attribute__((always_inline)) inline void rd_step_row(const geneviz_rd_grid &g, double dt, int64_t y)
{
    const int64_t W = (int64_t)g.width, H = (int64_t)g.height;
    const int64_t yu = y == 0 ? H - 1 : y - 1, yd = y + 1 == H ? 0 : y + 1;
    const double *__restrict uu = g.u + yu * W, *__restrict uc = g.u + y * W, *__restrict ud = g.u + yd * W;
    const double *__restrict vu = g.v + yu * W, *__restrict vc = g.v + y * W, *__restrict vd = g.v + yd * W;
    double *__restrict u_out = g.u_next + y * W, *__restrict v_out = g.v_next + y * W;
    const double du = g.diffusion_u, dv = g.diffusion_v, feed = g.feed, feed_kill = g.feed + g.kill;
    auto cell = [=](int64_t xl, int64_t x, int64_t xr) __attribute__((always_inline)) {
        const double U = uc[x], V = vc[x];
        const double lu = rd_laplacian(uu, uc, ud, xl, x, xr);
        const double lv = rd_laplacian(vu, vc, vd, xl, x, xr);
        const double uvv = U * V * V;
        u_out[x] = rd_clamp(U + dt * (du * lu - uvv + feed * (1.0 - U)));
        v_out[x] = rd_clamp(V + dt * (dv * lv + uvv - feed_kill * V));
    };
    if (W < 3) {
        for (int64_t x = 0; x < W; x++)
            cell((x + W - 1) % W, x, (x + 1) % W);
        return;
    }
    cell(W - 1, 0, 1);
#pragma omp simd
    for (int64_t x = 1; x < W - 1; x++)
        cell(x - 1, x, x + 1);
    cell(W - 2, W - 1, 0);
}

// The same row four doubles a lane. AVX2 brings no fused multiply-add, so
// every cell rounds as in the portable row.
__attribute__((target("avx2"))) void rd_step_row_avx2(const geneviz_rd_grid &g, double dt, int64_t y)
{
    rd_step_row(g, dt, y);
}

void rd_step_row_portable(const geneviz_rd_grid &g, double dt, int64_t y)
{
    rd_step_row(g, dt, y);
}

int64_t rd_wrap(int64_t value, int64_t size)
{
    const int64_t m = value % size;
    return m < 0 ? m + size : m;
}

}  // namespace

bool geneviz_alloc_grid(geneviz_rd_grid &grid, uint64_t width, uint64_t height, double feed, double kill,
                        double diffusion_u, double diffusion_v)
{
    geneviz_free_grid(grid);
    grid.width = width;
    grid.height = height;
    grid.feed = feed;
    grid.kill = kill;
    grid.diffusion_u = diffusion_u;
    grid.diffusion_v = diffusion_v;
    const size_t bytes = (size_t)(width * height) * sizeof(double);
    double **arrays[4] = {&grid.u, &grid.v, &grid.u_next, &grid.v_next};
    for (double **a : arrays)
        if (!(*a = static_cast<double *>(geneviz_alloc(bytes, false)))) {
            geneviz_free_grid(grid);
            return false;
        }
    std::fill_n(grid.u, width * height, 1.0);
    return true;
}

void geneviz_free_grid(geneviz_rd_grid &grid)
{
    const size_t bytes = (size_t)(grid.width * grid.height) * sizeof(double);
    for (double **a : {&grid.u, &grid.v, &grid.u_next, &grid.v_next}) {
        geneviz_release(*a, bytes, false);
        *a = nullptr;
    }
}

void geneviz_tick(geneviz_rd_grid &grid, double dt)
{
    if (!grid.u || !grid.v || !grid.u_next || !grid.v_next || grid.width == 0)
        return;
    void (*const row)(const geneviz_rd_grid &, double, int64_t) =
        gfx_isa() >= gfx_isa_avx2 ? rd_step_row_avx2 : rd_step_row_portable;
    rows_for(0, (int64_t)grid.height, [&](int64_t y) { row(grid, dt, y); }, rd_parallel(grid));
    std::swap(grid.u, grid.u_next);
    std::swap(grid.v, grid.v_next);
}

void geneviz_plus_stamp(geneviz_rd_grid &grid, int32_t x, int32_t y, double centre, double neighbour)
{
    if (!grid.v || grid.width == 0 || grid.height == 0)
        return;
    const int64_t W = (int64_t)grid.width, H = (int64_t)grid.height;
    auto at = [&](int64_t cx, int64_t cy) -> double & { return grid.v[rd_wrap(cy, H) * W + rd_wrap(cx, W)]; };
    at(x, y) = centre;
    at(x + 1, y) = neighbour;
    at(x - 1, y) = neighbour;
    at(x, y + 1) = neighbour;
    at(x, y - 1) = neighbour;
}

void geneviz_shade_rebuild(const geneviz_rd_grid &grid, uint8_t *shade)
{
    if (!shade || !grid.u || !grid.v)
        return;
    const int64_t W = (int64_t)grid.width;
    rows_for(0, (int64_t)grid.height, [&](int64_t y) {
        for (int64_t i = y * W; i < y * W + W; i++)
            shade[i] = (uint8_t)std::trunc((std::sin(20.0 * grid.u[i] + 10.0 * grid.v[i]) * 0.5 + 0.5) * 255.0);
    }, rd_parallel(grid));
}
