/*
 * Checks the stages that move pixels or show stored ones: flip, mirror, quarter turn, zoom, tile,
 * smooth mirror, shift, offset maps and gapper. A test saves the rig's frame with shown(), runs a
 * stage on a context tied to its posteffect_set, and compares the new frame with the saved one. A
 * stage works on the frame being shown, so a test calls show() again when the next run must start
 * from the original. The context sees later changes to the set, and stages write state back into
 * it, such as the zoom step, wrapped positions and the keys of the offset table.
 */
#include "posteffects/stages/posteffects_stages.h"

#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include "posteffects/posteffects_fuse.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>

namespace {

// Uses the global x_res as the row length, so a saved frame must be indexed while the frame size
// is still the one it was taken at.
uint32_t at(const std::vector<uint32_t> &f, int32_t x, int32_t y)
{
    return f[(size_t)y * x_res + x];
}

// One byte blend toward t at weight w: v + floor((t - v) * w / 256).
uint32_t lerp_pixel(uint32_t v, uint32_t t, int32_t w)
{
    // The branch for negative d makes the division round down, as C++ division rounds toward zero.
    // From 100 toward 99 at weight 128, d is -128 and the result is 100 - 383 / 256 = 99, where
    // plain division would leave 100.
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int32_t a = v >> sh & 255, b = t >> sh & 255;
        int32_t d = (b - a) * w;
        out |= (uint32_t)(a + (d >= 0 ? d / 256 : -((-d + 255) / 256))) << sh;
    }
    return out;
}

TEST(posteffects_remap, flip_both_turns_by_half_and_keeps_odd_middle)
{
    stage_rig rig(5, 3);
    posteffect_set set{};
    const auto in = rig.shown();
    set.flip_hor = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_flip(&c);
    auto out = rig.shown();
    for (int y = 0; y < 3; y++) {
        // Five columns leave column 2 without a partner, so it keeps its place while 0 and 1 trade
        // with 4 and 3.
        EXPECT_EQ(at(out, 2, y), at(in, 2, y));
        EXPECT_EQ(at(out, 0, y), at(in, 4, y));
        EXPECT_EQ(at(out, 1, y), at(in, 3, y));
    }
    // Without this the second run would flip the already flipped frame. The context is not
    // rebuilt: it sees flip_ver through the set.
    rig.show(in);
    set.flip_ver = 1;
    posteffects_stage_flip(&c);
    out = rig.shown();
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(at(out, x, y), at(in, 4 - x, 2 - y));
}

TEST(posteffects_remap, mirror_copies_left_and_top_halves)
{
    stage_rig rig(6, 4);
    posteffect_set set{};
    const auto in = rig.shown();
    set.mirror_hor = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_mirror(&c);
    auto out = rig.shown();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 3; x++) {
            EXPECT_EQ(at(out, x, y), at(in, x, y));
            EXPECT_EQ(at(out, 5 - x, y), at(in, x, y));
        }
    rig.show(in);
    set.mirror_hor = 0;
    set.mirror_ver = 1;
    posteffects_stage_mirror(&c);
    out = rig.shown();
    for (int x = 0; x < 6; x++) {
        // Down works the same way with the top half: row 3 repeats row 0, and rows 1 and 2 both
        // show row 1.
        EXPECT_EQ(at(out, x, 3), at(in, x, 0));
        EXPECT_EQ(at(out, x, 2), at(in, x, 1));
        EXPECT_EQ(at(out, x, 1), at(in, x, 1));
    }
}

// The down flags also have a row form, in mirrored pairs (row y with row
// h-1-y, the middle row of an odd height alone): over teams that split the
// pairs unevenly, it must leave the bytes the whole-frame flip and mirror
// leave.
TEST(posteffects_remap, down_flags_in_mirrored_pairs_match_the_whole_frame)
{
    // One flag setting with the two routes that must agree: prepare gives the row form, whole is
    // the stage function for the full frame.
    struct flags_case {
        const char *name;
        void (*on)(posteffect_set &s);
        posteffect_prepared (*prepare)(source_ctx *, posteffect_row_job *);
        void (*whole)(source_ctx *);
    };
    const flags_case cases[] = {
        {"flip down", [](posteffect_set &s) { s.flip_ver = 1; }, posteffects_flip_prepare, posteffects_stage_flip},
        {"flip both", [](posteffect_set &s) { s.flip_hor = s.flip_ver = 1; }, posteffects_flip_prepare,
         posteffects_stage_flip},
        {"mirror down", [](posteffect_set &s) { s.mirror_ver = 1; }, posteffects_mirror_prepare,
         posteffects_stage_mirror},
        {"mirror both", [](posteffect_set &s) { s.mirror_hor = s.mirror_ver = 1; }, posteffects_mirror_prepare,
         posteffects_stage_mirror},
    };
    // 3 x 1 is a middle row with no pair, and 4 x 2 is a single pair, fewer than the three threads
    // set below.
    const int32_t sizes[][2] = {{5, 3}, {6, 4}, {37, 23}, {3, 1}, {4, 2}, {7, 18}};
    // The thread count is process-wide, so it is saved here and restored at the end. The checks in
    // the loop are EXPECTs: an ASSERT would return early and leave three threads set for later
    // tests.
    const int team = omp_get_max_threads();
    omp_set_num_threads(3);
    for (const flags_case &f : cases)
        for (const auto &size : sizes) {
            SCOPED_TRACE(testing::Message() << f.name << " " << size[0] << "x" << size[1]);
            stage_rig rig(size[0], size[1]);
            posteffect_set set{};
            f.on(set);
            const auto in = rig.shown();
            source_ctx c = rig.ctx(set);
            // The stage's own result is the reference; the frame is then put back so that the row
            // form starts from the same pixels.
            f.whole(&c);
            const auto whole = rig.shown();
            rig.show(in);
            posteffects_rows_apply(&c, f.prepare, f.whole);
            EXPECT_EQ(rig.shown(), whole);
        }
    omp_set_num_threads(team);
}

TEST(posteffects_remap, flag_cross_fade_modes_and_levels)
{
    struct fade_case {
        uint8_t mode;
        int32_t level;
        int32_t weight;     // toward the unremapped copy; -1 the remapped image exactly
    };
    // Mode 1 uses the level as the weight and mode 2 uses 255 - level, so the two run in opposite
    // directions. Weight 255 is still short of a full swap: from 0 toward 200 it gives 200 * 255 /
    // 256 = 199.
    const fade_case cases[] = {{1, 0, -1}, {1, 255, 255}, {2, 0, 255}, {2, 255, -1}, {1, 128, 128}};
    for (const fade_case &f : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)f.mode << " level " << f.level);
        stage_rig rig(4, 2);
        posteffect_set set{};
        const auto in = rig.shown();
        set.flip_hor = 1;
        // Entry 0 is the cross-fade mode the flip stage reads; the level is a single value beside
        // the modes.
        set.flag_xfade_mode[0] = f.mode;
        set.flag_xfade_level = f.level;
        source_ctx c = rig.ctx(set);
        posteffects_stage_flip(&c);
        const auto out = rig.shown();
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++) {
                // The blend starts from the flipped pixel and moves toward the unflipped one at
                // the same place.
                uint32_t flipped = at(in, 3 - x, y);
                EXPECT_EQ(at(out, x, y), f.weight < 0 ? flipped : lerp_pixel(flipped, at(in, x, y), f.weight));
            }
    }
}

// The turned square is as wide as the frame is high and sits in the middle: (1920 - 1080) / 2 =
// 420, so it covers columns 420 to 1499.
TEST(posteffects_remap, rotate_90_full_hd_square_from_column_420)
{
    stage_rig rig(1920, 1080, 1);
    posteffect_set set{};
    set.rotate_90 = 1;
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_rotate_90(&c);
    const auto out = rig.shown();
    for (int y : {0, 1, 539, 1079}) {
        // 419 and 1500 are the columns just outside the square, which must be black.
        for (int x : {0, 419, 1500, 1919})
            EXPECT_EQ(at(out, x, y), 0u);
        for (int u : {0, 1, 700, 1079})
            EXPECT_EQ(at(out, 420 + u, y), at(in, 420 + y, 1079 - u));
    }
    set.rotate_90_ccw = 1;
    rig.show(in);
    posteffects_stage_rotate_90(&c);
    const auto ccw = rig.shown();
    for (int y : {0, 539, 1079})
        for (int u : {0, 700, 1079})
            EXPECT_EQ(at(ccw, 420 + u, y), at(in, 420 + 1079 - y, u));
}

TEST(posteffects_remap, rotate_90_smooth_stays_inside_and_tall_frames_stay)
{
    {
        stage_rig rig(96, 64);
        posteffect_set set{};
        set.rotate_90 = set.rotate_90_smooth = 1;
        source_ctx c = rig.ctx(set);
        posteffects_stage_rotate_90(&c);
        const auto out = rig.shown();
        for (int y = 0; y < 64; y++) {
            // The square covers columns 16 to 79, from (96 - 64) / 2. Smoothing must not bleed
            // into the column on either side.
            EXPECT_EQ(at(out, 15, y), 0u);
            EXPECT_EQ(at(out, 80, y), 0u);
        }
    }
    posteffect_set set{};
    set.rotate_90 = 1;
    // A frame higher than wide, here 8 x 12, is left as it was.
    EXPECT_TRUE(stage_leaves_frame(8, 12, set, posteffects_stage_rotate_90));
}

TEST(posteffects_remap, zoom2x_blocks_at_step_8_and_takes_8_frames_back)
{
    stage_rig rig(8, 6);
    posteffect_set set{};
    set.zoom2x = set.zoom2x_dir = 1;
    set.zoom2x_pos_x = 5;
    set.zoom2x_pos_y = 3;
    // The stage's table entry is needed for its enabled test, which depends on the running step as
    // well as on the switch.
    const posteffect_stage &row = posteffect_stages_builtin()[posteffects_stage_find("zoom2x")];
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    // Each run moves the step up by one, so eight runs reach the full zoom. The frame is shown
    // afresh each time, so that the zooms do not pile up.
    for (int k = 0; k < 8; k++) {
        rig.show(in);
        posteffects_stage_zoom2x(&c);
    }
    EXPECT_EQ(set.zoom2x_step, 8);
    auto out = rig.shown();
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(at(out, x, y), at(in, 2 + x / 2, 1 + y / 2));
    set.zoom2x = set.zoom2x_dir = 0;
    for (int k = 0; k < 8; k++) {
        // Though switched off, the stage must stay enabled while the step is above 0, or the zoom
        // would jump back instead of running out over eight frames.
        EXPECT_TRUE(row.enabled(&set)) << k;
        rig.show(in);
        posteffects_stage_zoom2x(&c);
    }
    EXPECT_EQ(set.zoom2x_step, 0);
    EXPECT_FALSE(row.enabled(&set));
    // The run that brings the step to 0 already shows the plain frame.
    EXPECT_EQ(rig.shown(), in);
}

TEST(posteffects_remap, tile_size_1_changes_only_the_outermost_pixels)
{
    stage_rig rig(256, 256);
    posteffect_set set{};
    const posteffect_stage &row = posteffect_stages_builtin()[posteffects_stage_find("tile")];
    set.tile = 1;
    // The switch alone is not enough: with a size of 0 the stage stays disabled.
    EXPECT_FALSE(row.enabled(&set));
    set.tile_size = 1;
    EXPECT_TRUE(row.enabled(&set));
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_tile(&c);
    const auto out = rig.shown();
    for (int y = 1; y < 255; y++)
        for (int x = 1; x < 255; x++)
            ASSERT_EQ(at(out, x, y), at(in, x, y));
    // R = L * 255/256, then L = R' * 255/256, per colour byte.
    const uint32_t l = at(in, 0, 10), r = at(in, 255, 10);
    // The fourth byte of each edge pixel is its own, not its neighbour's.
    uint32_t r2 = r & 0xFF000000u, l2 = l & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        // The right edge is made first and the left edge from that new value, so the loss adds up:
        // a left byte of 200 gives 199 on the right and then 198 on the left.
        uint32_t nr = ((l >> sh & 255) * 16711680ull) >> 24;
        r2 |= nr << sh;
        l2 |= (uint32_t)((nr * 16711680ull) >> 24) << sh;
    }
    EXPECT_EQ(at(out, 255, 10), r2);
    EXPECT_EQ(at(out, 0, 10), l2);
    // A 64 x 64 frame is left alone even though the set enables the stage.
    EXPECT_TRUE(stage_leaves_frame(64, 64, set, posteffects_stage_tile));
}

TEST(posteffects_remap, mirror_smooth_mirrors_inside_the_row_and_needs_256)
{
    stage_rig rig(256, 256);
    posteffect_set set{};
    set.mirror_hor_cross = 1;
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_mirror_smooth(&c);
    const auto out = rig.shown();
    // Steps of 51 visit six rows, among them the first and the last, 255.
    for (int y = 0; y < 256; y += 51) {
        EXPECT_EQ(at(out, 0, y), at(in, 0, y));
        // The last column takes the colour of the first but keeps its own fourth byte.
        EXPECT_EQ(at(out, 255, y) & 0xFFFFFF, at(in, 0, y) & 0xFFFFFF);
        EXPECT_EQ(at(out, 255, y) >> 24, at(in, 255, y) >> 24);
    }
    // With both directions on, one side short of 256 stops both: at 128 x 256 the frame is high
    // enough for the vertical mirror and still comes out unchanged.
    set.mirror_ver_cross = 1;
    EXPECT_TRUE(stage_leaves_frame(128, 256, set, posteffects_stage_mirror_smooth));
    EXPECT_TRUE(stage_leaves_frame(256, 200, set, posteffects_stage_mirror_smooth));
}

TEST(posteffects_remap, shift_wraps_positions)
{
    stage_rig rig(8, 4);
    posteffect_set set{};
    // A shift by the full width is no shift: the stage writes the position back as 0 and leaves
    // the pixels in place.
    set.pos_x = 8;
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_shift(&c);
    EXPECT_EQ(set.pos_x, 0);
    EXPECT_EQ(rig.shown(), in);
    set.pos_y = 1;
    posteffects_stage_shift(&c);
    auto out = rig.shown();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(at(out, x, y), at(in, x, (y + 1) % 4));
    rig.show(in);
    set.pos_x = -3;
    set.pos_y = 0;
    posteffects_stage_shift(&c);
    // Negative positions wrap into 0 to 7, so -3 is stored as 5. A positive pos_x moves the
    // picture right, and five to the right in eight columns is the same as reading from x + 3.
    EXPECT_EQ(set.pos_x, 5);
    out = rig.shown();
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(at(out, x, 2), at(in, (x + 3) % 8, 2));
}

TEST(posteffects_remap, offset_full_level_ignores_antialias_and_slot_table)
{
    stage_rig rig(16, 12);
    offset_map_fixture maps;
    posteffect_set set{};
    set.offset = 1;
    set.offset_level = 255;
    // -1 matches no level and no map, so the slot's table counts as not built yet.
    set.offset_cache_level = set.offset_cache_map = -1;
    const auto in = rig.shown();
    std::vector<uint32_t> expect(in.size());
    for (size_t i = 0; i < in.size(); i++)
        expect[i] = in[maps.full[i] / 4];
    for (uint8_t aa : {0, 1}) {
        rig.show(in);
        set.offset_antialias = aa;
        source_ctx c = rig.ctx(set);
        posteffects_stage_offset(&c);
        EXPECT_EQ(rig.shown(), expect);
        // Still -1: at level 255 the stage reads the full map and leaves the slot's table unbuilt.
        EXPECT_EQ(set.offset_cache_level, -1);
    }
    // Below full level the slot's table is built for level and map; level
    // 0 through a table is the identity.
    rig.show(in);
    set.offset_level = 100;
    set.offset_antialias = 0;
    source_ctx c = rig.ctx(set);
    posteffects_stage_offset(&c);
    EXPECT_EQ(set.offset_cache_level, 100);
    EXPECT_EQ(set.offset_cache_map, 0);
    const auto *table = static_cast<const int32_t *>(frame_pool[pool_offset_map]);
    const int32_t x = 5, y = 7, i = y * 16 + x;
    // The map bytes 0 to 255 are scaled to a target column 0 to 15 and a target row 0 to 11.
    const int32_t mx = 15 * maps.h[i] / 255, my = 11 * maps.v[i] / 255;
    // An entry goes 100/255 of the way from the pixel to its target, each axis rounded toward
    // zero, and is stored as a byte offset. For a target of column 15 in the same row, x becomes 5
    // + 1000 / 255 = 8 and the entry is (7 * 16 + 8) * 4 = 480.
    EXPECT_EQ(table[i], ((y + 100 * (my - y) / 255) * 16 + x + 100 * (mx - x) / 255) * 4);
}

// The slot's table follows the antialias switch at a level that stays put:
// each switch of it rebuilds the table, and a run that changes nothing
// keeps it.
TEST(posteffects_remap, offset_table_follows_the_antialias_switch)
{
    stage_rig rig(16, 12);
    offset_map_fixture maps;
    const size_t n = (size_t)16 * 12;
    std::vector<int32_t> plain(n), smooth(n);
    posteffects_offset_build(plain.data(), maps.h.data(), maps.v.data(), 100, false);
    posteffects_offset_build(smooth.data(), maps.h.data(), maps.v.data(), 100, true);
    // If the two tables were equal, the comparisons below could not tell whether a switch had
    // rebuilt anything.
    ASSERT_NE(plain, smooth);
    posteffect_set set{};
    set.offset = 1;
    set.offset_level = 100;
    set.offset_cache_level = set.offset_cache_map = -1;
    // Fetched once before the runs, so the rebuilds are expected in this same buffer.
    const auto *table = static_cast<const int32_t *>(frame_pool[pool_offset_map]);
    // The order covers the first build, a switch each way and a repeat of 1 that changes nothing.
    for (uint8_t aa : {0, 1, 1, 0, 1}) {
        set.offset_antialias = aa;
        source_ctx c = rig.ctx(set);
        posteffects_stage_offset(&c);
        EXPECT_EQ(std::vector<int32_t>(table, table + n), aa ? smooth : plain) << "antialias " << (int)aa;
    }
}

// Every pixel from its table entry at every instruction set, on rows that
// are and are not whole vector steps (1, 8, 13 and 21 pixels).
TEST(posteffects_remap, offset_full_level_at_every_width)
{
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (int32_t width : {1, 8, 13, 21}) {
            guard.cap(isa);
            stage_rig rig(width, 5, 1);
            offset_map_fixture maps;
            posteffect_set set{};
            set.offset = 1;
            set.offset_level = 255;
            const auto in = stage_rig::random((uint32_t)width);
            rig.show(in);
            source_ctx c = rig.ctx(set);
            posteffects_stage_offset(&c);
            const auto out = rig.shown();
            for (size_t i = 0; i < in.size(); i++)
                ASSERT_EQ(out[i], in[maps.full[i] / 4]) << "isa " << isa << " width " << width << " pixel " << i;
        }
}

TEST(posteffects_remap, offset_without_maps_or_past_them_does_nothing)
{
    stage_rig rig(16, 12);
    posteffect_set set{};
    set.offset = 1;
    set.offset_level = 255;
    const auto in = rig.shown();
    source_ctx c = rig.ctx(set);
    // No map is loaded yet, so even full level leaves the frame alone.
    posteffects_stage_offset(&c);
    EXPECT_EQ(rig.shown(), in);
    offset_map_fixture maps;
    // The fixture loads map 0 only, so 1 is the first index past the end and -1 lies before the
    // start.
    for (int32_t m : {-1, 1, 40}) {
        set.offset_map = m;
        posteffects_stage_offset(&c);
        EXPECT_EQ(rig.shown(), in);
    }
}

// A set with GAPPER on over `frames` frames, averaging or not.
posteffect_set gapper_set(bool average, int32_t frames)
{
    posteffect_set set{};
    set.gapper = 1;
    set.gapper_xfd = average ? 1 : 0;
    set.gapper_frames = set.gapper_run = frames;
    return set;
}

// Two frames make a half cycle and four a whole one. Until the first cycle is over the live frame
// shows; after that each half shows the first frame of the half before it.
TEST(posteffects_remap, gapper_two_frames_without_average)
{
    stage_rig rig(4, 2);
    posteffect_set set = gapper_set(false, 2);
    source_ctx c = rig.ctx(set);
    // Frame k fills every pixel with k; what shows after the stage.
    const int expect[] = {0, 1, 2, 3, 2, 2, 4, 4, 6, 6, 8, 8};
    for (int k = 0; k < 12; k++) {
        rig.show(stage_rig::filled((uint32_t)k));
        posteffects_stage_gapper(&c);
        EXPECT_EQ(rig.shown()[3], (uint32_t)expect[k]) << "frame " << k;
    }
}

TEST(posteffects_remap, gapper_average_of_the_half_cycle)
{
    stage_rig rig(4, 2);
    posteffect_set set = gapper_set(true, 2);
    source_ctx c = rig.ctx(set);
    // The first half would average to 75 and the live frames at the end are 0, so a result of 15
    // can only come from the second half, 10 and 20.
    const uint32_t in[] = {100, 50, 10, 20, 0, 0};
    for (uint32_t v : in) {
        rig.show(stage_rig::filled(v));
        posteffects_stage_gapper(&c);
    }
    // Frame 4 shows the average of frames 2 and 3 (w = 64: v/2 each);
    // frame 5 too.
    EXPECT_EQ(rig.shown()[0] & 255, 15u);
}

// Every byte of the averaged store, on a row that is not a whole number
// of sixteen-byte steps: the sum of v * w / 128 over the half cycle.
TEST(posteffects_remap, gapper_average_on_every_byte)
{
    stage_rig rig(7, 3);
    posteffect_set set = gapper_set(true, 3);
    source_ctx c = rig.ctx(set);
    std::vector<uint32_t> want((size_t)7 * 3, 0);
    for (int f = 0; f < 7; f++) {
        const std::vector<uint32_t> in = stage_rig::pattern(f + 1);
        // Frames 3 to 5 fill the second half cycle, and frame 6, the last one run, shows it.
        if (f >= 3 && f < 6)
            for (size_t i = 0; i < want.size(); i++)
                for (int b = 0; b < 4; b++)
                    want[i] += ((in[i] >> (8 * b) & 255) * (128 / 3) >> 7) << (8 * b);
        rig.show(in);
        posteffects_stage_gapper(&c);
    }
    EXPECT_EQ(rig.shown(), want);
}

// The averaging store against its byte rule at every instruction set, on
// rows of whole vector steps and rows with tails: the first frame of a
// half cycle starts the store at v * w / 128 whatever it held; a later
// one adds that, saturated at 255 (a count changed mid-cycle can take the
// sum past 255); once started, the frame shows the other store.
TEST(posteffects_remap, gapper_average_follows_the_byte_rule_at_every_width)
{
    struct average_case {
        int32_t width, frames, count;
    };
    // Count is the position in the cycle when the frame arrives. {7, 3, 0} and {16, 1, 0} start a
    // half cycle and the others continue one; with 1 frame the weight is 128 and the store takes
    // the pixel unchanged.
    const average_case cases[] = {{7, 3, 0}, {7, 3, 1}, {1, 2, 1}, {16, 1, 0}, {16, 4, 3}, {33, 2, 1}, {37, 64, 5}};
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (const average_case &c : cases) {
            guard.cap(isa);
            stage_rig rig(c.width, 3, 1);
            posteffect_set set = gapper_set(true, c.frames);
            set.gapper_count = (uint8_t)c.count;
            // Marks the first cycle as over, so that the stage shows a store instead of the live
            // frame.
            set.gapper_started = 1;
            const auto in = stage_rig::random((uint32_t)c.width), old = stage_rig::random(99), other = stage_rig::pattern(5);
            const size_t bytes = in.size() * 4;
            // Picks the store being filled. The counts above are all below their frame count, so
            // it is 0 here and store 1 is the one shown.
            const int32_t half = c.count / c.frames;
            // Old content goes in on purpose: the first frame of a half must overwrite it and a
            // later one must add to it.
            memcpy(posteffect_gapper_stores[0][half], old.data(), bytes);
            memcpy(posteffect_gapper_stores[0][1 - half], other.data(), bytes);
            rig.show(in);
            source_ctx ctx = rig.ctx(set);
            posteffects_stage_gapper(&ctx);
            const auto *store = static_cast<const uint8_t *>(posteffect_gapper_stores[0][half]);
            const auto *from = reinterpret_cast<const uint8_t *>(in.data());
            const auto *was = reinterpret_cast<const uint8_t *>(old.data());
            const uint32_t w = 128 / (uint32_t)c.frames;
            for (size_t i = 0; i < bytes; i++) {
                // Past the first frame an old byte of 200 plus 255 * 64 / 128 = 127 would be 327,
                // so the store must hold 255 and not the wrapped value.
                const uint32_t start = c.count % c.frames == 0 ? 0u : was[i];
                ASSERT_EQ(store[i], std::min(255u, start + (from[i] * w >> 7)))
                    << "isa " << isa << " width " << c.width << " count " << c.count << " byte " << i;
            }
            EXPECT_EQ(rig.shown(), other) << "isa " << isa << " width " << c.width;
        }
}

} // namespace
