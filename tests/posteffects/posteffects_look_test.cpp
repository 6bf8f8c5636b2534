#include "posteffects/stages/posteffects_stages.h"

#include "posteffects/posteffects.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/stage_rig.h"
#include "posteffects/stage_run.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t red = 0xFF0000u, green = 0x00FF00u, blue = 0x0000FFu;

TEST(posteffects_crt, bottom_counted_rows_and_memory_order_diagonals)
{
    stage_rig rig(4, 10, 1);
    posteffect_set set{};
    set.crt = 1;
    set.crt_type = 1;
    set.crt_size = 3;
    const auto rows = stage_run(rig, set, posteffects_stage_crt, stage_rig::filled(0xFFFFFFFFu));
    // Row 0 red, rows 1-3 green, 4-6 blue, 7-9 red; the fourth byte is
    // masked away too.
    const uint32_t want[10] = {red, green, green, green, blue, blue, blue, red, red, red};
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(rows[(size_t)y * 4 + x], want[y]) << y;

    // Width 4 is not a multiple of 3: the stripes of type 0 run on across
    // the row ends, so each row starts one mask further on.
    stage_rig odd(4, 3, 1);
    set.crt_type = 0;
    set.crt_size = 1;
    const auto diag = stage_run(odd, set, posteffects_stage_crt, stage_rig::filled(0xFFFFFFFFu));
    const uint32_t masks[3] = {red, green, blue};
    for (size_t i = 0; i < diag.size(); i++)
        EXPECT_EQ(diag[i], masks[i % 3]) << i;
    EXPECT_EQ(diag[4], green);     // row 1 starts with green
    EXPECT_EQ(diag[8], blue);      // row 2 with blue

    set.crt_type = 2;
    set.crt_size = 2;
    const auto cols = stage_run(odd, set, posteffects_stage_crt, stage_rig::filled(0xFFFFFFFFu));
    EXPECT_EQ(cols[0], red);
    EXPECT_EQ(cols[1], red);
    EXPECT_EQ(cols[2], green);
    EXPECT_EQ(cols[4 + 3], green);
}

posteffect_set split_set()
{
    posteffect_set s{};
    s.rgb_split = 1;
    s.rgb_split_level = 127;
    s.rgb_split_r_wrap = s.rgb_split_g_wrap = s.rgb_split_b_wrap = 1;
    return s;
}

TEST(posteffects_rgb_split, zero_offsets_with_wraps_keep_the_colours)
{
    stage_rig rig(8, 6, 1);
    posteffect_set set = split_set();
    const auto in = stage_rig::pattern(3);
    const auto out = stage_run(rig, set, posteffects_stage_rgb_split, in);
    for (size_t i = 0; i < in.size(); i++)
        ASSERT_EQ(out[i] & 0xFFFFFFu, in[i] & 0xFFFFFFu) << i;
}

// One channel moved by (dx, dy) at level 127, wrapped or not: where each
// channel byte of the output comes from.
TEST(posteffects_rgb_split, wrapped_moves_up_unwrapped_moves_down)
{
    const int32_t w = 8, h = 6;
    stage_rig rig(w, h, 1);
    const auto in = stage_rig::pattern(5);
    auto byte = [&](const std::vector<uint32_t> &f, int x, int y, int c) { return f[(size_t)y * w + x] >> (8 * c) & 255; };
    struct move_case {
        const char *name;
        int32_t ox, oy;
        bool wrap;
    };
    const move_case cases[] = {
        {"wrapped down offset", 0, 2, true},
        {"wrapped right and up", 3, -1, true},
        {"unwrapped down", 0, 2, false},
        {"unwrapped left and up", -3, -1, false},
        {"wrapped far beyond the frame", 9999, -9999, true},
        {"unwrapped far beyond the frame", 9999, 0, false},
    };
    for (const move_case &mc : cases) {
        posteffect_set set = split_set();
        set.rgb_split_gx = mc.ox;
        set.rgb_split_gy = mc.oy;
        set.rgb_split_g_wrap = mc.wrap;
        const auto out = stage_run(rig, set, posteffects_stage_rgb_split, in);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Red and blue stay where they were.
                ASSERT_EQ(byte(out, x, y, 0), byte(in, x, y, 0)) << mc.name;
                ASSERT_EQ(byte(out, x, y, 2), byte(in, x, y, 2)) << mc.name;
                uint32_t want;
                if (mc.wrap) {
                    const int sx = ((x - mc.ox) % w + w) % w, sy = ((y + mc.oy) % h + h) % h;
                    want = byte(in, sx, sy, 1);
                } else {
                    const int sx = x - mc.ox, sy = y - mc.oy;
                    want = sx >= 0 && sx < w && sy >= 0 && sy < h ? byte(in, sx, sy, 1) : 0;
                }
                ASSERT_EQ(byte(out, x, y, 1), want) << mc.name << " at " << x << "," << y;
                if (!mc.wrap) {
                    ASSERT_EQ(byte(out, x, y, 3), 0u) << mc.name;
                }
            }
    }
}

TEST(posteffects_rgb_split, level_scales_and_rotates_the_offsets)
{
    stage_rig rig(8, 6, 1);
    posteffect_set set = split_set();
    set.rgb_split_rx = 127, set.rgb_split_gy = 254, set.rgb_split_bx = -127;
    int32_t off[3][2];
    set.rgb_split_level = 64;
    posteffects_split_offsets(&set, 0, off);
    EXPECT_EQ(off[0][0], 64);      // type "int": scaled by 64 / 127
    EXPECT_EQ(off[1][1], 128);
    set.rgb_split_level_type = 1;  // "rot": D = 192, one whole step on
    posteffects_split_offsets(&set, 0, off);
    // Red halfway from green's offset to blue's, at full scale.
    EXPECT_EQ(off[0][0], (0 + (-127 - 0) * 64 / 127));
    EXPECT_EQ(off[0][1], 254 + (0 - 254) * 64 / 127);
    set.rgb_split_level = 0;
    posteffects_split_offsets(&set, 0, off);
    EXPECT_EQ(off[0][0], 127);     // level 0 keeps the offsets
    EXPECT_EQ(off[2][0], -127);
}

TEST(posteffects_copper, left_shade_blackens_the_edge_and_types_smear)
{
    stage_rig rig(300, 4, 1);
    std::vector<uint32_t> in((size_t)300 * 4);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = 0x80FFFFFFu - (uint32_t)(i % 300);
    posteffect_set set{};
    set.copper = 1;
    set.copper_level = 128;
    set.copper_shade = 1;
    auto out = stage_run(rig, set, posteffects_stage_copper, in);
    const int n = 128 * 299 / 255;
    for (int y = 0; y < 4; y++) {
        EXPECT_EQ(out[(size_t)y * 300], 0u);
        const uint32_t p = in[(size_t)y * 300 + n];
        const uint32_t s = ((n - 1) * (65280 / n)) >> 8;
        EXPECT_EQ(out[(size_t)y * 300 + n - 1] & 255, (p & 255) * s >> 8);
        EXPECT_EQ(out[(size_t)y * 300 + n], p);   // the sampled column stays
    }
    // Without shade every column left of n takes the sampled pixel.
    set.copper_shade = 0;
    out = stage_run(rig, set, posteffects_stage_copper, in);
    for (int x = 0; x < n; x++)
        ASSERT_EQ(out[(size_t)x], in[(size_t)n]);
    // "bottom" copies row y_res - n - 1 downward.
    set.copper_type = 3;
    set.copper_level = 255;
    out = stage_run(rig, set, posteffects_stage_copper, in);
    for (int x = 0; x < 300; x++)
        ASSERT_EQ(out[(size_t)3 * 300 + x], in[(size_t)x]);
}

TEST(posteffects_copper, tiny_frames_and_low_levels_draw_nothing)
{
    for (uint8_t type = 0; type < 7; type++) {
        posteffect_set set{};
        set.copper = 1;
        set.copper_level = 1;
        set.copper_shade = 1;
        set.copper_type = type;
        EXPECT_TRUE(stage_leaves_frame(8, 6, set, posteffects_stage_copper)) << (int)type;
    }
}

TEST(posteffects_geometric, clear_draws_into_a_cleared_work_frame)
{
    // The painter is not there yet and draws nothing: with clear the frame
    // comes out black, without it unchanged.
    stage_rig rig(8, 6, 1);
    posteffect_set set{};
    set.gpf_on = 1;
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_geometric, stage_rig::pattern(2)), stage_rig::pattern(2));
    set.gpf_clear = 1;
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_geometric, stage_rig::pattern(2)), stage_rig::filled(0));
}

} // namespace
