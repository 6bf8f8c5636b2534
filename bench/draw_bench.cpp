// Our drawing primitives on a 1920x1080 frame: anti-aliased lines and circles, flat and
// textured triangles, bitmap text. bench/compare_draw.sh sets them against
// cairo and Mesa llvmpipe drawing the same shapes (draw_ref_bench).
#include "core/core_state.h"
#include "core/rows.h"
#include "draw_workload.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_text.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/generative/gfx_circle_aa.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace draw_workload;

struct bench_frame {
    std::vector<uint32_t> pixels;
    bench_frame() : pixels((size_t)frame_w * frame_h)
    {
        x_res = frame_w;
        y_res = frame_h;
    }
};

void lines_aa(benchmark::State &state)
{
    bench_frame f;
    const auto segs = lines();
    const uint8_t colour[3] = {255, 200, 40};
    for (auto _ : state) {
        for (const segment &s : segs)
            gfx_line_aa(f.pixels.data(), s.a.x, s.a.y, s.b.x, s.b.y, colour, 255, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}
BENCHMARK(lines_aa);

// The outline every poemviz word ring and test card circle is drawn with.
void circles_aa(benchmark::State &state)
{
    bench_frame f;
    const auto shapes = circles();
    const uint8_t colour[3] = {255, 200, 40};
    for (auto _ : state) {
        for (const circle &c : shapes)
            gfx_circle_aa(f.pixels.data(), c.x, c.y, c.r, colour, 255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * circle_count);
}
BENCHMARK(circles_aa);

gfx_triangle make(const triangle &t, gfx_vertex *v)
{
    gfx_triangle tri{};
    for (int k = 0; k < 3; k++) {
        v[k] = {};
        v[k].sx = t.p[k].x;
        v[k].sy = t.p[k].y;
        v[k].depth = t.p[k].depth;
        v[k].u = t.p[k].u;
        v[k].v = t.p[k].v;
        tri.v[k] = &v[k];
    }
    return tri;
}

void triangles_fill(benchmark::State &state)
{
    bench_frame f;
    const auto tris = triangles(fill_count);
    const uint8_t colour[3] = {30, 120, 220};
    gfx_vertex v[3];
    for (auto _ : state) {
        for (const triangle &t : tris) {
            gfx_triangle tri = make(t, v);
            gfx_fill_triangle(f.pixels.data(), 0, &tri, colour);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * fill_count);
}
BENCHMARK(triangles_fill);

// The vectorize stage's load: a thousand triangles of a few pixels each,
// scattered over the frame, where the cost per triangle is the rows it
// covers rather than the frame's height.
void triangles_fill_small(benchmark::State &state)
{
    bench_frame f;
    constexpr int count = 1000;
    std::vector<gfx_vertex> v((size_t)count * 3);
    std::vector<gfx_triangle> tris((size_t)count);
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (int32_t)((seed >> 8) % n);
    };
    for (int i = 0; i < count; i++) {
        const int32_t x = next(frame_w - 8), y = next(frame_h - 8);
        for (int k = 0; k < 3; k++) {
            gfx_vertex &p = v[(size_t)i * 3 + (size_t)k];
            p = {};
            p.sx = x + next(8);
            p.sy = y + next(8);
            tris[(size_t)i].v[k] = &p;
        }
    }
    const uint8_t colour[3] = {200, 90, 10};
    for (auto _ : state) {
        for (const gfx_triangle &tri : tris)
            gfx_fill_triangle(f.pixels.data(), 0, &tri, colour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(triangles_fill_small)->Unit(benchmark::kMicrosecond);

// The 300 as the show's paints draw a batch of textured triangles (mk-3d's
// textured pass, KALEIDO's tiles) and as llvmpipe is handed them, in one
// go: in bands of rows over the row loops' threads, each band drawing
// every triangle in order over its own rows.
void triangles_textured(benchmark::State &state)
{
    bench_frame f;
    const auto tris = triangles(textured_count);
    const auto tex = texture();
    for (auto _ : state) {
        rows_for_bands(frame_h, [&](int32_t first, int32_t end) {
            gfx_vertex v[3];
            for (const triangle &t : tris) {
                gfx_triangle tri = make(t, v);
                if (gfx_triangle_meets_rows(tri, first, end))
                    gfx_textured_triangle_texels_rows(f.pixels.data(), 0, &tri, tex.data(), texture_side,
                                                      texture_side, first, end);
            }
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * textured_count);
}
BENCHMARK(triangles_textured)->UseRealTime();

// The same 300 one call at a time, as a script draws them: a triangle of
// these sizes (under 32,768 pixels) is drawn on the calling thread.
void triangles_textured_each(benchmark::State &state)
{
    bench_frame f;
    const auto tris = triangles(textured_count);
    const auto tex = texture();
    gfx_vertex v[3];
    for (auto _ : state) {
        for (const triangle &t : tris) {
            gfx_triangle tri = make(t, v);
            gfx_textured_triangle_texels(f.pixels.data(), 0, &tri, tex.data(), texture_side, texture_side);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * textured_count);
}
BENCHMARK(triangles_textured_each)->UseRealTime();

void text_bitmap(benchmark::State &state)
{
    bench_frame f;
    for (auto _ : state) {
        for (int row = 0; row < 60; row++)
            gfx_text_draw(f.pixels.data(), 10, 10 + 16 * row, gfx_font_tall, text, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(text_bitmap);

// TrueType text into a new picture each time, DejaVu Sans from the data
// folder of a temporary run folder.
void text_ttf(benchmark::State &state)
{
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "morphotrack-draw-bench";
    fs::create_directories(dir / "dat" / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "dat" / "fonts" / "default.ttf",
                  fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    gfx_ttf_init();
    picture pic{};
    for (auto _ : state) {
        gfx_ttf_text(text, 0, -1, "fonts\\default.ttf", text_size, 1.0f, 1.0f, &pic, 4, 4, 0);
        benchmark::DoNotOptimize(pic.pixels);
    }
    gfx_picture_release(&pic);
    gfx_ttf_shutdown();
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(text_ttf);

}    // namespace
