// The mapping source: up to 32 textured triangles in perspective over a
// cleared frame, each textured with one picture of the cache. The operator
// edits triangle 0, which every tick copies over the chosen triangle.
#include "sources/picture/mapping.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

collected_pictures mapping_pictures{{}, 256, nullptr};

mapping_params mapping_default_block;

static void mapping_defaults()
{
    mapping_params &p = mapping_default_block;
    memset(&p, 0, sizeof p);
    static const float corners[3][5] = {{-50, 0, 1, 0, 0}, {50, 0, 1, 1, 0}, {0, 50, 1, 0.5f, 1}};
    for (int t = 1; t <= mapping_triangle_max; t++)
        for (int k = 0; k < 3; k++) {
            mapping_vertex &v = p.triangles[t].v[k];
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.z = corners[k][2];
            v.u = corners[k][3];
            v.v = corners[k][4];
        }
    p.edit_target = 1;
    p.count = 1;
    p.triangles[0] = p.triangles[1];
}

// Looks at the first 256 cache rows, whoever registered them.
static void mapping_collect()
{
    mapping_pictures.pictures.clear();
    const int32_t rows = std::min<int32_t>(gfx_cache_count, 256);
    for (int32_t i = 0; i < rows; i++) {
        picture *pic = gfx_cache[i] ? gfx_cache[i]->pic : nullptr;
        if (pic && pic->kind == gfx_kind_32bit && pic->pixels)
            mapping_pictures.pictures.push_back(pic);
    }
}

// A far-off vertex (tiny z or huge x) would overflow the integer screen
// position; the rasterizer clips anything this far out anyway.
static constexpr double mapping_screen_limit = 1.0e8;

void mapping_project(mapping_vertex &v)
{
    const double z = v.z == 0.0f ? 0.0001f : v.z;
    double sx = (double)v.x * 256.0 / z + (double)(x_res >> 1);
    double sy = (double)v.y * 256.0 / z + (double)(y_res >> 1);
    sx = std::isnan(sx) ? 0.0 : std::clamp(sx, -mapping_screen_limit, mapping_screen_limit);
    sy = std::isnan(sy) ? 0.0 : std::clamp(sy, -mapping_screen_limit, mapping_screen_limit);
    v.screen_xi = (int32_t)sx;
    v.screen_yi = (int32_t)sy;
    v.screen_x = (float)v.screen_xi;
    v.screen_y = (float)v.screen_yi;
    v.depth = v.z;
}

static void mapping_tick(source_ctx *ctx)
{
    mapping_params &p = *static_cast<mapping_params *>(ctx->params);
    if (p.edit_target >= 1 && p.edit_target <= mapping_triangle_max)
        p.triangles[p.edit_target] = p.triangles[0];
}

static void mapping_paint(source_ctx *ctx)
{
    mapping_params &p = *static_cast<mapping_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    frame_clear(frame);
    const int32_t count = std::clamp(p.count, 0, mapping_triangle_max);
    for (int32_t t = 1; t <= count; t++) {
        mapping_triangle &tri = p.triangles[t];
        gfx_vertex corners[3]{};
        for (int k = 0; k < 3; k++) {
            mapping_vertex &v = tri.v[k];
            mapping_project(v);
            corners[k].sx = v.screen_xi;
            corners[k].sy = v.screen_yi;
            // The texturing divides by the depth: a vertex on the eye's
            // plane is textured as the projection took it.
            corners[k].depth = v.z == 0.0f ? 0.0001f : v.z;
            corners[k].u = v.u;
            corners[k].v = v.v;
        }
        // A triangle whose texture names no collected picture stays
        // undrawn: the table cannot be read past its end.
        if (tri.texture < 0 || tri.texture >= mapping_pictures.count())
            continue;
        gfx_triangle g{};
        g.v[0] = &corners[0];
        g.v[1] = &corners[1];
        g.v[2] = &corners[2];
        g.texture = mapping_pictures.pictures[(size_t)tri.texture];
        gfx_textured_triangle(frame, ctx->slot, &g);
    }
}

void mapping_handler(uint8_t code, source_ctx *ctx)
{
    switch (ctx->params || code == msg_reset || code == msg_loaded || code == msg_build_panels ||
                    code == msg_free
                ? code : 0xFF) {
    case msg_reset: mapping_defaults(); break;
    case msg_tick: mapping_tick(ctx); break;
    case msg_render: mapping_paint(ctx); break;
    case msg_load_line: (void)picture_source_split(ctx); break;   // no keyword exists
    case msg_loaded: mapping_collect(); break;
    case msg_free: source_panel_release(mapping_panels[0]); break;
    case msg_build_panels:
        mapping_panel();
        ctx->panel_a = &mapping_panels[0];
        break;
    default: break;
    }
    source_answer(ctx, &mapping_default_block, sizeof mapping_default_block);
}
