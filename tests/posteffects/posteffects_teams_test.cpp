// The full-frame stages split rows (or column blocks) among an OpenMP
// team, or among a part of one when a threaded render mode runs them as a
// share: whatever its size, the frame must come out as one thread makes it.
#include "posteffects/stages/posteffects_stages.h"

#include "core/rows.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stage_rig.h"
#include "support/rows_part.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <random>
#include <string>

namespace {

// One row of the test table. The name only labels a failure, the stage is called as it stands, and
// setup writes just the fields that differ from the prepared set.
struct team_case {
    const char *name;
    void (*stage)(source_ctx *);
    std::function<void(posteffect_set &)> setup;
    // Neither size is a multiple of four, and three threads cannot share 50 rows evenly, so uneven
    // blocks and leftover pixels are part of each default run.
    int32_t width = 66, height = 50;
};

// The threads a run's loops go to: an OpenMP team of `threads`, or a part of
// that many led by the calling thread inside one parallel region, as the
// threaded render modes run a share.
struct team_shape {
    // With part set, this is the size of the surrounding team and the stage runs as one share
    // inside it; without it, the stage opens its own team of this size.
    int32_t threads;
    bool part;
};

// One run over a random frame in slot 0, with the slot's zoom, light and
// lens maps in place.
std::vector<uint32_t> run_with_team(const team_case &c, team_shape shape)
{
    // The rig comes first because the maps, the input frame and the context below are all handed
    // over through it. It has a single slot, slot 0.
    stage_rig rig(c.width, c.height, 1);
    const size_t frame_bytes = (size_t)c.width * c.height * 4;
    rig.give(&frame_pool[pool_zoom_map], frame_bytes);
    rig.give(&frame_pool[pool_emboss_map], 512 * 512);
    // These two tables are sized by the square of the width, not by the frame: 66 * 66 * 4 =
    // 17,424 bytes at the default size.
    for (int table : {0, 4})
        rig.give(&frame_pool[pool_lens_tables + table], (size_t)c.width * c.width * 4);
    // The generator is created anew with a fixed seed on each call, so runs of one size start from
    // identical pixels and their results can be compared.
    std::mt19937 rng(17);
    std::vector<uint32_t> in((size_t)c.width * c.height);
    for (auto &p : in)
        p = rng();
    rig.show(in);
    posteffect_set set{};
    // The set starts zeroed, and zero is a possible setting: emboss_y, for one, stays 0 in the
    // emboss cases. A cache key of -1 matches no such value, so a run does not mistake an unfilled
    // map for a finished one.
    set.zoom_cache = set.emboss_cache_level = set.emboss_cache_x = set.emboss_cache_y = -1;
    set.lens_cache_level = set.twirl_cache_level = -1;
    // Runs after the cache keys are in place, so that a case has the last word on any field.
    c.setup(set);
    // This setting outlives the call and is not undone here; the test puts the old count back
    // after its last case.
    omp_set_num_threads(shape.threads);
    source_ctx ctx = rig.ctx(set);
    if (shape.part)
        rows_in_part(shape.threads, [&] { c.stage(&ctx); });
    else
        c.stage(&ctx);
    return rig.shown();
}

// 3D SPHERE with the polar and ray tables built for the frame just before,
// on the same threads; the tables are dropped afterwards.
void sphere_with_tables(source_ctx *ctx)
{
    // Called after run_with_team has set the thread count, and before the stage that uses the
    // tables.
    posteffects_alloc_buffers();
    posteffects_stage_sphere3d(ctx);
    // The two casts give the list one element type: an enumerator plus a number is already an int,
    // and a braced list in a range loop cannot mix types.
    for (int slot : {(int)pool_polar, pool_polar + 1, pool_polar + 2, pool_polar + 3, (int)pool_rays, pool_rays + 1})
        frame_pool_drop(&frame_pool[slot]);
    // The sphere's own four entries go as well, so that nothing of this run's size or team is left
    // for the next one.
    for (int s = 0; s < 4; s++)
        frame_pool_drop(&frame_pool[pool_sphere + s]);
}

// Each case is run five times, once on a single thread and once per shape, and the frames are
// compared pixel by pixel. The reference comes from the same code, so this proves independence
// from the team, not that the picture is right.
TEST(posteffects_teams, stages_give_the_same_frame_with_any_team)
{
    // A stage is listed again where another type or size is to be covered too. Cases with two
    // trailing numbers replace the default frame by one of 260 x 258. Setups join their
    // assignments with commas to stay single statements.
    const team_case cases[] = {
        {"gray", posteffects_stage_gray, [](posteffect_set &s) { s.gray = 1; }},
        {"hue", posteffects_stage_hue, [](posteffect_set &s) { s.hue_level = 200; }},
        {"saturation", posteffects_stage_saturation, [](posteffect_set &s) { s.saturation_level = 100; }},
        {"gamma", posteffects_stage_gamma, [](posteffect_set &s) { s.gamma_level = 40; }},
        {"posterize", posteffects_stage_posterize, [](posteffect_set &s) { s.posterize_level = 40; }},
        {"blur 6", posteffects_stage_blur, [](posteffect_set &s) { s.blur_size = 6; }},
        {"gausian both", posteffects_stage_gausian, [](posteffect_set &s) { s.gausian_size = 9, s.gausian_type = 2; }},
        {"luma blur", posteffects_stage_luma_blur, [](posteffect_set &s) { s.luma_blur_size = 90, s.luma_blur_type = 1; }},
        {"emboss blur", posteffects_stage_emboss_blur, [](posteffect_set &s) { s.emboss_blur_size = 70; }},
        {"emboss", posteffects_stage_emboss, [](posteffect_set &s) { s.emboss_level = 100, s.emboss_x = 4; }},
        {"countour luma", posteffects_stage_countour, [](posteffect_set &s) { s.countour_step = 30, s.countour_type = 1; }},
        {"countour rgb", posteffects_stage_countour, [](posteffect_set &s) { s.countour_step = 40, s.countour_type = 5; }},
        {"sharpen", posteffects_stage_sharpen, [](posteffect_set &s) { s.sharpen = 1; }},
        {"median across", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 6; }},
        {"median down", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 5, s.median_type = 1; }},
        {"zoom", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 9; }},
        {"zoom smooth", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 9, s.zoom_aa = 1; }},
        {"zoom out grid", posteffects_stage_zoom_out,
         [](posteffect_set &s) { s.zoom_out_size = 10, s.zoom_out_tile = 1, s.zoom_out_pos_x = 3; }},
        {"emboss added", posteffects_stage_emboss, [](posteffect_set &s) { s.emboss_level = 90, s.emboss_type = 1; }},
        {"median long", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 12; }},
        {"rotate 90 smooth", posteffects_stage_rotate_90, [](posteffect_set &s) { s.rotate_90 = s.rotate_90_smooth = 1; }},
        {"rotate 90 ccw", posteffects_stage_rotate_90, [](posteffect_set &s) { s.rotate_90 = s.rotate_90_ccw = 1; }},
        {"zoom2x", posteffects_stage_zoom2x,
         [](posteffect_set &s) { s.zoom2x = s.zoom2x_dir = 1, s.zoom2x_pos_x = 20, s.zoom2x_pos_y = 30; }},
        {"flip down faded", posteffects_stage_flip,
         [](posteffect_set &s) { s.flip_ver = 1, s.flag_xfade_mode[1] = 1, s.flag_xfade_level = 100; }},
        {"mirror down", posteffects_stage_mirror, [](posteffect_set &s) { s.mirror_ver = 1; }},
        {"mirror smooth", posteffects_stage_mirror_smooth,
         [](posteffect_set &s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }, 260, 258},
        {"tile", posteffects_stage_tile, [](posteffect_set &s) { s.tile_size = 40; }, 260, 258},
        {"mosaic", posteffects_stage_mosaic, [](posteffect_set &s) { s.mosaic_size = 5; }},
        {"mosaic type 2", posteffects_stage_mosaic, [](posteffect_set &s) { s.mosaic_size = 7, s.mosaic_type = 2; }},
        {"mosaic 8 flat", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 0; }},
        {"mosaic 8 corners", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 1; }},
        {"mosaic 16 means", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 5; }},
        {"block swap", posteffects_stage_block_swap,
         [](posteffect_set &s) { s.block_swap_size = 16, s.block_swap_rand = 200, s.block_swap_rand_seed = 7; }},
        {"raster", posteffects_stage_raster, [](posteffect_set &s) { s.raster_type = 3; }},
        {"vertical 3d columns", posteffects_stage_vertical3d, [](posteffect_set &s) { s.vertical3d_size = 200; }},
        {"vertical 3d colours", posteffects_stage_vertical3d,
         [](posteffect_set &s) { s.vertical3d_size = 200, s.vertical3d_type = 1; }},
        {"vertical 3d colours, short", posteffects_stage_vertical3d,
         [](posteffect_set &s) { s.vertical3d_size = 40, s.vertical3d_type = 1; }},
        {"vertical 3d wires", posteffects_stage_vertical3d,
         [](posteffect_set &s) { s.vertical3d_size = 200, s.vertical3d_type = 3; }},
        {"vertical 3d fading", posteffects_stage_vertical3d,
         [](posteffect_set &s) { s.vertical3d_size = 200, s.vertical3d_type = 4; }},
        {"copper rows", posteffects_stage_copper,
         [](posteffect_set &s) { s.copper_level = 255, s.copper_type = 4, s.copper_shade = 1; }},
        {"pixelate interpol", posteffects_stage_pixelate_interpol, [](posteffect_set &s) { s.pixelate_interpol_size = 30; }},
        {"lens", posteffects_stage_lens_twirl, [](posteffect_set &s) { s.lens_level = 200, s.lens_size = 40; }},
        {"lens, table in parallel", posteffects_stage_lens_twirl,
         [](posteffect_set &s) { s.lens_level = 200, s.lens_size = 200; }, 260, 258},
        {"twirl", posteffects_stage_lens_twirl,
         [](posteffect_set &s) { s.twirl_mode = 1, s.twirl_level = 30, s.twirl_size = 200; }, 260, 258},
        {"sphere", sphere_with_tables, [](posteffect_set &s) { s.sphere3d_size = 200; }},
    };
    // Done once for the whole table; run_with_team does not prepare these weights.
    posteffects_build_cell_weights();
    // The part of one thread covers the shared path without any real parallelism, so a failure
    // there points at how the share is set up and not at a race.
    const team_shape shapes[] = {{2, false}, {3, false}, {1, true}, {3, true}};
    // Read before the first run changes it. Other tests in the same process would otherwise
    // inherit the last shape's count.
    const int32_t before = omp_get_max_threads();
    for (const auto &c : cases) {
        // The reference is made per case, as the setup and the frame size differ between cases.
        const auto one = run_with_team(c, {1, false});
        for (const team_shape &shape : shapes)
            EXPECT_EQ(run_with_team(c, shape), one)
                << c.name << " with " << shape.threads << (shape.part ? " threads in a part" : " threads");
    }
    omp_set_num_threads(before);
}

} // namespace
