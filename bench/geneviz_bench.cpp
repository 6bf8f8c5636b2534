// Geneviz's reaction-diffusion step (geneviz_tick) against the loop as it
// reads when written cell by cell (columns outermost, every neighbour by
// modulo), and against the machine's limits measured in the same run: a
// streaming pass over the same four arrays (257 KB) and a loop of
// independent multiply-adds doing the step's arithmetic without its loads.
//
// BM_geneviz_ratios times the four side by side and reports
// tick / reference (target: at most 0.5), tick / stream and tick / fma.
#include "bench/geneviz_reference.h"
#include "core/crand.h"
#include "sources/generative/geneviz.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int W = geneviz_grid_w, H = geneviz_grid_h, cells = W * H;

struct field {
    std::vector<double> a[4];
    geneviz_rd_grid grid{};
    field()
    {
        for (auto &v : a)
            v.assign(cells, 0.0);
        std::fill(a[0].begin(), a[0].end(), 1.0);
        grid = {W, H, 0.055, 0.062, 0.99, 0.51, a[0].data(), a[1].data(), a[2].data(), a[3].data()};
        csrand(11);
        for (int i = 0; i < 60; i++)
            geneviz_plus_stamp(grid, crand() % W, crand() % H, i % 3 ? 1.0 : -1.0, 0.77);
        // A few hundred steps so the field is busy, as in a show.
        for (int i = 0; i < 300; i++)
            geneviz_tick(grid, 0.9);
    }
};

// Reads two arrays and writes two, as the step does, with no neighbours.
void stream_pass(geneviz_rd_grid &g)
{
    double *__restrict un = g.u_next, *__restrict vn = g.v_next;
    const double *__restrict u = g.u, *__restrict v = g.v;
#pragma omp simd
    for (int i = 0; i < cells; i++) {
        un[i] = u[i] * 0.999 + v[i] * 0.001;
        vn[i] = v[i] * 0.999 + u[i] * 0.001;
    }
    std::swap(g.u, g.u_next);
    std::swap(g.v, g.v_next);
}

// The step's arithmetic per cell (about 40 operations) in registers.
double fma_pass()
{
    double acc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < cells * 40 / 16; i++)
#pragma omp simd
        for (int k = 0; k < 8; k++)
            acc[k] = acc[k] * 0.999999 + 1e-7;
    double sum = 0;
    for (double a : acc)
        sum += a;
    return sum;
}

// One step a turn of the field, by the engine or by the plain loop.
template <void (*step)(geneviz_rd_grid &, double)> void BM_geneviz_step(benchmark::State &state)
{
    field f;
    for (auto _ : state) {
        step(f.grid, 0.9);
        benchmark::DoNotOptimize(f.grid.u);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_geneviz_step<geneviz_tick>)->Name("BM_geneviz_tick");
BENCHMARK(BM_geneviz_step<geneviz_reference_step>)->Name("BM_geneviz_reference");

void BM_geneviz_ratios(benchmark::State &state)
{
    field a, b, c;
    using clock = std::chrono::steady_clock;
    double t[4] = {};
    auto timed = [](double &sum, auto &&body) {
        const auto start = clock::now();
        for (int i = 0; i < 20; i++)
            body();
        sum += std::chrono::duration<double>(clock::now() - start).count();
    };
    for (auto _ : state) {
        timed(t[0], [&] { geneviz_tick(a.grid, 0.9); });
        timed(t[1], [&] { geneviz_reference_step(b.grid, 0.9); });
        timed(t[2], [&] { stream_pass(c.grid); });
        timed(t[3], [&] { benchmark::DoNotOptimize(fma_pass()); });
    }
    state.counters["tick/reference"] = t[0] / t[1];
    state.counters["tick/stream"] = t[0] / t[2];
    state.counters["tick/fma"] = t[0] / t[3];
}
BENCHMARK(BM_geneviz_ratios)->Iterations(200);

}  // namespace
