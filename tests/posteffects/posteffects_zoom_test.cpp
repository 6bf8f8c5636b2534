#include "posteffects/stages/posteffects_stages.h"

#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resize.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A frame whose pixels tell their own place: row << 12 | column.
std::vector<uint32_t> placed_frame()
{
    std::vector<uint32_t> f((size_t)x_res * y_res);
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++)
            f[(size_t)y * x_res + x] = (uint32_t)y << 12 | (uint32_t)x;
    return f;
}

posteffect_set zoom_set(int32_t size, uint8_t aa)
{
    posteffect_set s{};
    s.zoom = 1;
    s.zoom_size = size;
    s.zoom_aa = aa;
    s.zoom_cache = -1;
    return s;
}

TEST(posteffects_zoom, zoom_640_enlarges_the_centre_third)
{
    stage_rig rig(1920, 1080, 1);
    rig.give(&frame_pool[pool_zoom_map], (size_t)1920 * 1080 * 4);
    const auto placed = placed_frame();
    rig.show(placed);
    posteffect_set set = zoom_set(640, 0);
    const auto out = rig.run(set, posteffects_stage_zoom);
    EXPECT_EQ(set.zoom_cache, 640);
    // Nearest pixels of columns 640..1279 and rows 360..719, each about
    // three by three (the 16.16 steps fall a little short of a third), in
    // order.
    int32_t last_col = 0, last_row = 0;
    for (int32_t y = 0; y < 1080; y++)
        for (int32_t x = 0; x < 1920; x++) {
            const uint32_t p = out[(size_t)y * 1920 + x];
            const int32_t col = (int32_t)(p & 0xFFF), row = (int32_t)(p >> 12);
            ASSERT_LE(std::abs(col - (640 + x / 3)), 1) << x << "," << y;
            ASSERT_LE(std::abs(row - (360 + y / 3)), 1) << x << "," << y;
            ASSERT_GE(col, x ? last_col : 640) << x << "," << y;
            ASSERT_GE(row, last_row) << x << "," << y;
            last_col = col, last_row = row;
        }
    EXPECT_EQ(out[0], (360u << 12) | 640u);
    EXPECT_EQ(out.back(), (719u << 12) | 1279u);
    // Smooth: the 640 x 360 crop from (640, 360) resampled over the frame.
    const auto in = stage_rig::random(4);
    rig.show(in);
    set.zoom_aa = 1;
    const auto smooth = rig.run(set, posteffects_stage_zoom);
    std::vector<uint32_t> want((size_t)1920 * 1080);
    posteffects_resize_lanczos(&in[(size_t)360 * 1920 + 640], 640, 360, 1920 * 4, want.data(), 1920, 1080, 1920 * 4);
    EXPECT_EQ(smooth, want);
    EXPECT_EQ(set.zoom_cache, -1);
}

TEST(posteffects_zoom, zoom_table_follows_the_size_and_the_smooth_switch)
{
    stage_rig rig(64, 36, 1);
    rig.give(&frame_pool[pool_zoom_map], (size_t)64 * 36 * 4);
    const auto placed = placed_frame();
    posteffect_set set = zoom_set(16, 0);
    rig.show(placed);
    EXPECT_EQ(rig.run(set, posteffects_stage_zoom)[0], (9u << 12) | 16u);
    set.zoom_aa = 1;
    rig.show(placed);
    rig.run(set, posteffects_stage_zoom);
    // Off again: the table is built anew (here for a new size as well).
    set.zoom_aa = 0;
    set.zoom_size = 8;
    rig.show(placed);
    EXPECT_EQ(rig.run(set, posteffects_stage_zoom)[0], (4u << 12) | 8u);
    EXPECT_EQ(set.zoom_cache, 8);
    // A generator bringing the size to 0 leaves the frame.
    set.zoom_size = 0;
    rig.show(placed);
    EXPECT_EQ(rig.run(set, posteffects_stage_zoom), placed);
}

TEST(posteffects_zoom, zooms_on_frames_too_narrow_for_a_resize_keep_the_frame)
{
    // Under 10 pixels across the margin turns negative: no resize, and no
    // stale work frame swapped or pasted in.
    posteffect_set set = zoom_set(3, 1);
    EXPECT_TRUE(stage_leaves_frame(8, 6, set, posteffects_stage_zoom));
    posteffect_set out{};
    out.zoom_out = 1;
    out.zoom_out_size = 3;
    EXPECT_TRUE(stage_leaves_frame(8, 6, out, posteffects_stage_zoom_out));
}

posteffect_set zoom_out_set(int32_t size)
{
    posteffect_set s{};
    s.zoom_out = 1;
    s.zoom_out_size = size;
    s.high_red = 1, s.high_green = 2, s.high_blue = 3;
    s.low_red = 4, s.low_green = 5, s.low_blue = 6;
    s.grad_low_red = 7, s.grad_low_green = 8, s.grad_low_blue = 9;
    s.grad_high_red = 10, s.grad_high_green = 11, s.grad_high_blue = 12;
    return s;
}

TEST(posteffects_zoom, zoom_out_100_places_1720_by_968_at_100_56)
{
    stage_rig rig(1920, 1080, 1);
    const uint32_t colour = 0x00FF8040;
    rig.show(stage_rig::filled(colour));
    posteffect_set set = zoom_out_set(100);
    set.zoom_out_bgcol = 1;
    const auto out = rig.run(set, posteffects_stage_zoom_out);
    for (int32_t y = 0; y < 1080; y++)
        for (int32_t x = 0; x < 1920; x++) {
            const bool inside = x >= 100 && x < 1820 && y >= 56 && y < 1024;
            ASSERT_EQ(out[(size_t)y * 1920 + x], inside ? colour : 0x00010203u) << x << "," << y;
        }
}

// What ZOOM OUT must show: the small image of a 64 x 48 frame (size 16:
// 32 x 24) repeated from (px, py) across and/or down, over the background
// or the frame.
struct tile_case {
    const char *name;
    uint8_t tile, type, bgcol, bg_type;
    int32_t pos_x, pos_y;
};

TEST(posteffects_zoom, zoom_out_tiles_and_backgrounds)
{
    static const tile_case cases[] = {
        {"one copy, frame around", 0, 0, 0, 0, 0, 0},    {"one copy off the edge", 0, 0, 1, 1, 30, -20},
        {"grid", 1, 0, 0, 0, 5, -7},                     {"row", 1, 1, 1, 2, -9, 3},
        {"column", 1, 2, 1, 3, 11, 40},                  {"row above the frame", 1, 1, 1, 0, 0, -60},
        {"row below, no background", 1, 1, 0, 0, 0, 60}, {nullptr, 0, 0, 0, 0, 0, 0},
    };
    const uint32_t backgrounds[] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    for (const tile_case *c = cases; c->name; c++) {
        stage_rig rig(64, 48, 1);
        const auto in = stage_rig::random(11);
        rig.show(in);
        std::vector<uint32_t> small(32 * 24);
        posteffects_resize_lanczos(in.data(), 64, 48, 64 * 4, small.data(), 32, 24, 32 * 4);
        posteffect_set set = zoom_out_set(16);
        set.zoom_out_tile = c->tile;
        set.zoom_out_tile_type = c->type;
        set.zoom_out_bgcol = c->bgcol;
        set.zoom_out_bgcol_type = c->bg_type;
        set.zoom_out_pos_x = c->pos_x;
        set.zoom_out_pos_y = c->pos_y;
        const auto out = rig.run(set, posteffects_stage_zoom_out);
        const int32_t px = 16 + c->pos_x, py = 12 + c->pos_y;
        const bool across = c->tile && c->type != 2, down = c->tile && c->type != 1;
        for (int32_t y = 0; y < 48; y++)
            for (int32_t x = 0; x < 64; x++) {
                const int32_t sx = x - px, sy = y - py;
                const bool in_x = across || (sx >= 0 && sx < 32), in_y = down || (sy >= 0 && sy < 24);
                const uint32_t want = in_x && in_y ? small[(size_t)((sy % 24 + 24) % 24) * 32 + (sx % 32 + 32) % 32]
                                      : c->bgcol  ? backgrounds[c->bg_type]
                                                  : in[(size_t)y * 64 + x];
                ASSERT_EQ(out[(size_t)y * 64 + x], want) << c->name << " at " << x << "," << y;
            }
    }
}

// ZOOM's nearest pixel at every instruction set against the portable
// table walk: widths that are and are not whole vector steps, sizes from
// one pixel to the whole half width (every column the same), the last
// row's runs ending at the frame's last pixel.
TEST(posteffects_zoom, nearest_rows_match_the_table_walk_at_every_width)
{
    struct nearest_case {
        int32_t width, height;
    };
    static const nearest_case frames[] = {{7, 5}, {37, 11}, {131, 20}, {0, 0}};
    isa_cap_guard guard;
    for (const nearest_case *f = frames; f->width; f++) {
        stage_rig rig(f->width, f->height, 1);
        rig.give(&frame_pool[pool_zoom_map], (size_t)f->width * f->height * 4);
        const int32_t sizes[] = {1, f->width / 4, f->width / 2 - 1, 640};
        for (int32_t size : sizes) {
            if (size <= 0)
                continue;
            std::vector<uint32_t> portable;
            for (int32_t isa : isa_cap_guard::levels()) {
                guard.cap(isa);
                rig.show(stage_rig::random((uint32_t)(f->width * 13 + size)));
                posteffect_set set = zoom_set(size, 0);
                const auto out = rig.run(set, posteffects_stage_zoom);
                if (isa == gfx_isa_portable)
                    portable = out;
                else
                    ASSERT_EQ(out, portable) << "isa " << isa << " " << f->width << "x" << f->height << " size " << size;
            }
        }
    }
}

// The resize gives the portable build's pixels at every instruction set:
// source rows whose bytes run past the 64-, 32- and 16-byte steps with a
// tail, destination rows past the four- and two-pixel steps, scaled up,
// down and to the same size.
TEST(posteffects_zoom, the_resize_is_the_same_at_every_instruction_set)
{
    struct resize_case {
        int32_t sw, sh, dw, dh;
    };
    const resize_case cases[] = {{37, 11, 80, 23}, {53, 20, 29, 9}, {21, 6, 21, 6}, {3, 2, 40, 30}};
    isa_cap_guard guard;
    for (const resize_case &c : cases) {
        std::mt19937 random((uint32_t)(c.sw * 31 + c.dw));
        std::vector<uint32_t> src((size_t)c.sw * c.sh);
        for (uint32_t &p : src)
            p = random();
        std::vector<uint32_t> portable;
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            std::vector<uint32_t> out((size_t)c.dw * c.dh);
            ASSERT_TRUE(posteffects_resize_lanczos_checked(src.data(), c.sw, c.sh, c.sw * 4, out.data(), c.dw, c.dh,
                                                           c.dw * 4));
            if (isa == gfx_isa_portable)
                portable = out;
            else
                ASSERT_EQ(out, portable) << "isa " << isa << " " << c.sw << "x" << c.sh << " to " << c.dw << "x"
                                         << c.dh;
        }
    }
}

} // namespace
