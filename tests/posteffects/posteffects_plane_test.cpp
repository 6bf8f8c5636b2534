// 3D PLANE, STRETCH and KALEIDO, and the geometry stages of four sets
// rendered on threads.
#include "posteffects/stages/posteffects_stages.h"

#include "core/input_event.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stage_rig.h"

#include "support/teams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

uint32_t at(const std::vector<uint32_t> &f, int32_t x, int32_t y)
{
    return f[(size_t)y * x_res + x];
}

std::vector<uint32_t> run(stage_rig &rig, posteffect_set set, void (*stage)(source_ctx *), uint8_t slot = 0)
{
    source_ctx c = rig.ctx(set, slot);
    stage(&c);
    return rig.shown(slot);
}

posteffect_set plane_defaults()
{
    posteffect_set set{};
    set.plane3d = 1;
    set.plane3d_angle_x = set.plane3d_angle_y = set.plane3d_angle_z = 256;
    set.plane3d_scale = 64;
    set.plane3d_angle_control = 2;
    return set;
}

// A frame whose pixels name their own place (x in the low byte, y in the
// next): a drawn pixel then tells which texel it shows.
std::vector<uint32_t> places()
{
    std::vector<uint32_t> f((size_t)x_res * y_res);
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++)
            f[(size_t)y * x_res + x] = (uint32_t)x | (uint32_t)y << 8 | 0x01000000u;
    return f;
}

// True when pixel (x, y) shows a texel at most `tol` from (tx, ty). The
// rasterizer takes the texel below the interpolated place, and the plane's
// texture margin scales the picture by 0.995: a pixel or two of drift.
bool shows_near(const std::vector<uint32_t> &f, int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t tol)
{
    const uint32_t p = at(f, x, y);
    return p >> 24 == 1 && std::abs((int32_t)(p & 255) - tx) <= tol && std::abs((int32_t)(p >> 8 & 255) - ty) <= tol;
}

TEST(posteffects_plane3d, defaults_show_the_frame_but_its_outermost_pixels)
{
    stage_rig rig(96, 54, 1);
    rig.show(places());
    const auto out = run(rig, plane_defaults(), posteffects_stage_plane3d);
    for (int32_t y = 1; y < 53; y++)
        for (int32_t x = 1; x < 95; x++)
            ASSERT_TRUE(shows_near(out, x, y, x, y, 3)) << x << "," << y << ": " << std::hex << at(out, x, y);
}

TEST(posteffects_plane3d, edge_on_and_moved_planes)
{
    stage_rig rig(96, 54, 1);
    posteffect_set set = plane_defaults();
    set.plane3d_angle_x = 0;
    auto out = run(rig, set, posteffects_stage_plane3d);
    int32_t lit = 0;
    for (uint32_t p : out)
        lit += p != 0;
    EXPECT_LT(lit, 96 * 3);
    // A generator on the chosen angle acts for the frame only.
    rig.show(stage_rig::pattern(1));
    set = plane_defaults();
    set.plane3d_angle_gen = 1;
    set.gen[0].out_x = -256;
    set.plane3d_angle_control = 0;
    source_ctx c = rig.ctx(set);
    posteffects_stage_plane3d(&c);
    out = rig.shown();
    EXPECT_EQ(set.plane3d_angle_x, 256);
    lit = 0;
    for (uint32_t p : out)
        lit += p != 0;
    EXPECT_LT(lit, 96 * 3);
}

TEST(posteffects_stretch, level_0_squeezes_into_the_middle)
{
    stage_rig rig(320, 40, 1);
    rig.show(stage_rig::filled(0x10203040u));
    posteffect_set set{};
    set.stretch = 1;
    set.stretch_level = 0;
    const auto out = run(rig, set, posteffects_stage_stretch);
    for (int32_t y = 1; y < 39; y++)
        for (int32_t x = 0; x < 320; x++) {
            const bool inside = x >= 129 && x <= 320 - 130;
            const bool outside = x < 128 || x > 320 - 129;
            if (inside) {
                ASSERT_EQ(at(out, x, y), 0x10203040u) << x << "," << y;
            } else if (outside) {
                ASSERT_EQ(at(out, x, y), 0u) << x << "," << y;
            }
        }
}

TEST(posteffects_stretch, level_128_with_a_generator_draws_the_frame)
{
    stage_rig rig(64, 48, 1);
    rig.show(places());
    posteffect_set set{};
    set.stretch = 1;
    set.stretch_level = 128;
    set.stretch_level_gen = 1;
    const auto out = run(rig, set, posteffects_stage_stretch);
    for (int32_t y = 0; y < 46; y++)
        for (int32_t x = 0; x < 63; x++)
            ASSERT_TRUE(shows_near(out, x, y, x, y, 1)) << x << "," << y;
}

posteffect_set kaleido_set(uint8_t type, int32_t rot)
{
    posteffect_set set{};
    set.kaleido = 1;
    set.kaleido_type = type;
    set.kaleido_size = 48;
    set.kaleido_rot = rot;
    return set;
}

TEST(posteffects_kaleido, rot_32_turns_the_pattern_by_a_quarter)
{
    for (uint8_t type : {0, 1}) {
        stage_rig rig(128, 128, 1);
        rig.show(places());
        const auto straight = run(rig, kaleido_set(type, 0), posteffects_stage_kaleido);
        rig.show(places());
        const auto turned = run(rig, kaleido_set(type, 32), posteffects_stage_kaleido);
        // (x, y) goes to (64 - (y - 64), 64 + (x - 64)) and shows the same
        // texel there, but for the texel rounding of the turned triangles.
        // Pixels along the many tile edges may fall to the neighbouring
        // (mirrored) triangle; the diamond tiles overlap, where a texel or
        // two of rounding picks the other triangle over larger patches.
        int32_t near = 0, unturned = 0, total = 0;
        for (int32_t y = 8; y < 120; y++)
            for (int32_t x = 8; x < 120; x++) {
                const uint32_t p = at(straight, x, y);
                const int32_t tx = (int32_t)(p & 255), ty = (int32_t)(p >> 8 & 255);
                total++;
                near += shows_near(turned, 128 - y, x, tx, ty, 2);
                unturned += shows_near(turned, x, y, tx, ty, 2);
            }
        EXPECT_GT(near, total * (type == 0 ? 90 : 75) / 100) << (int)type;
        EXPECT_LT(unturned, total / 2) << (int)type;
        // The tiles cover the frame with texels of the small region around
        // its centre (size 48: 24 pixels each way).
        for (int32_t y = 0; y < 128; y++)
            for (int32_t x = 0; x < 128; x++)
                ASSERT_TRUE(shows_near(straight, x, y, 64, 64, 26)) << x << "," << y;
    }
}

// The tiles are drawn a band of rows per thread: any team leaves the frame
// one thread leaves, where the diamond tiles overlap too.
TEST(posteffects_kaleido, any_team_draws_the_same_tiles)
{
    for (uint8_t type : {0, 1})
        for (int32_t rot : {0, 8}) {
            const auto frames = frames_of_one_and_four([&] {
                stage_rig rig(200, 120, 1);
                rig.show(places());
                return run(rig, kaleido_set(type, rot), posteffects_stage_kaleido);
            });
            EXPECT_EQ(frames[0] == frames[1], true) << (int)type << " rot " << rot;
        }
}

// Turned tiles still cover a wide frame: the work frame, which becomes the
// drawing target, is filled with a value no texel holds, and none of it
// may be left.
TEST(posteffects_kaleido, turned_tiles_cover_every_pixel_of_a_wide_frame)
{
    const uint32_t sentinel = 0xdeadbeefu;
    for (const auto &[w, h] : {std::pair{64, 36}, std::pair{160, 90}})
        for (uint8_t type : {0, 1})
            for (int32_t rot : {0, 4, 8, 16, 32, -8, 48})
                for (int32_t size : {32, 48}) {
                    stage_rig rig(w, h, 1);
                    rig.show(places());
                    std::fill_n(static_cast<uint32_t *>(frame_pool[pool_scratch]), (size_t)w * h, sentinel);
                    posteffect_set set = kaleido_set(type, rot);
                    set.kaleido_size = size;
                    const auto out = run(rig, set, posteffects_stage_kaleido);
                    const auto left = std::count(out.begin(), out.end(), sentinel);
                    EXPECT_EQ(left, 0) << w << "x" << h << " type " << (int)type << " rot " << rot << " size "
                                       << size;
                }
}

// The tiles' bytes, pinned: each case's frame hashed, as the tiling drawn
// a row of tiles after another left it (the rows of tiles are now made in
// parallel, and their order and parities must come out the same). A
// change to the tiling itself changes these.
TEST(posteffects_kaleido, the_tiles_are_the_pinned_tiling)
{
    struct pin_case {
        uint8_t type;
        int32_t rot, size, pos_x, pos_y;
        uint64_t hash;
    };
    static const pin_case cases[] = {
        {0, 0, 32, 0, 0, 7140503950705290561ull},
        {0, 8, 48, 20, -12, 8826305293584061849ull},
        {0, -20, 40, -64, 30, 4656777371174990314ull},
        {1, 0, 32, 0, 0, 6904084464102170840ull},
        {1, 8, 48, 20, -12, 4555433790831464223ull},
        {1, -20, 40, -64, 30, 15597042939104643864ull},
    };
    for (const pin_case &c : cases) {
        stage_rig rig(160, 90, 1);
        rig.show(places());
        posteffect_set set = kaleido_set(c.type, c.rot);
        set.kaleido_size = c.size;
        set.kaleido_pos_x = c.pos_x;
        set.kaleido_pos_y = c.pos_y;
        const auto out = run(rig, set, posteffects_stage_kaleido);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : out)
            for (int b = 0; b < 4; b++)
                h = (h ^ (p >> (8 * b) & 255)) * 1099511628211ull;
        EXPECT_EQ(h, c.hash) << "type " << (int)c.type << " rot " << c.rot << " size " << c.size << " pos "
                             << c.pos_x << "," << c.pos_y;
    }
}

TEST(posteffects_kaleido, other_types_leave_the_swapped_in_frame)
{
    stage_rig rig(64, 48, 1);
    const auto work = stage_rig::read(frame_pool[pool_scratch]);
    EXPECT_EQ(run(rig, kaleido_set(2, 0), posteffects_stage_kaleido), work);
}

// The geometry stages of four sets, one per render slot, with the tables
// their slots own.
std::vector<std::vector<uint32_t>> render_four(bool threads)
{
    stage_rig rig(96, 64);
    posteffects_alloc_buffers();
    posteffects_build_cell_weights();
    std::vector<std::vector<int32_t>> lens(8, std::vector<int32_t>(96 * 96));
    void *saved[8];
    for (int i = 0; i < 8; i++) {
        saved[i] = frame_pool[pool_lens_tables + i];
        frame_pool[pool_lens_tables + i] = lens[i].data();
    }
    std::array<posteffect_set, 4> sets{};
    for (int k = 0; k < 4; k++) {
        posteffect_set &s = sets[k];
        s.lens_twirl = 1;
        s.twirl_mode = k & 1;
        s.lens_level = 200;
        s.twirl_level = 20;
        s.lens_size = s.twirl_size = 40 + 4 * k;
        s.lens_cache_level = s.twirl_cache_level = -1;
        s.sphere3d_size = 100 + k;
        s.vertical3d_size = 30;
        s.vertical3d_type = (uint8_t)k;
        s.plane3d_angle_x = 230;
        s.plane3d_angle_y = s.plane3d_angle_z = 250 + k;
        s.plane3d_scale = 60;
        s.kaleido_size = 40;
        s.kaleido_type = k & 1;
        s.mosaic816_type = (uint8_t)(k + 1);
        s.block_swap_size = 16;
        s.block_swap_rand = 100;
        s.block_swap_rand_seed = k;
        s.raster_type = (uint8_t)k;
    }
    void (*stages[])(source_ctx *) = {posteffects_stage_lens_twirl,  posteffects_stage_sphere3d,
                                      posteffects_stage_vertical3d,  posteffects_stage_plane3d,
                                      posteffects_stage_kaleido,     posteffects_stage_mosaic_816,
                                      posteffects_stage_block_swap,  posteffects_stage_raster};
    auto render = [&](int k) {
        input_event in{};
        in.x = 20 + 10 * k;
        in.y = 30;
        source_ctx c = rig.ctx(sets[k], (uint8_t)k);
        c.input = &in;
        for (auto stage : stages)
            stage(&c);
    };
    const auto shown = rig.rounds(3, threads, render);
    for (int i = 0; i < 8; i++)
        frame_pool[pool_lens_tables + i] = saved[i];
    posteffects_release();
    return shown;
}

TEST(posteffects_geometry_slots, four_sets_on_threads_match_one_after_another)
{
    const auto one_by_one = render_four(false);
    const auto together = render_four(true);
    ASSERT_EQ(one_by_one.size(), together.size());
    for (size_t i = 0; i < one_by_one.size(); i++)
        EXPECT_EQ(one_by_one[i], together[i]) << "frame " << i / 4 << " slot " << i % 4;
    EXPECT_NE(one_by_one[0], stage_rig::pattern(0));
}

} // namespace
