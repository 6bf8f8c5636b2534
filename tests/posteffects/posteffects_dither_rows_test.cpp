#include "posteffects/stages/posteffects_dither_rows.h"

#include "posteffects/stage_run.h"
#include "posteffects/stages/posteffects_stages.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One row of DITHER by the book: the threshold of column x is t[x mod n].
std::vector<uint32_t> dither_reference(const std::vector<uint32_t> &row, const uint8_t *t, int32_t n, bool rgb,
                                       uint32_t high, uint32_t low)
{
    std::vector<uint32_t> out(row.size());
    for (size_t x = 0; x < row.size(); x++) {
        const uint32_t p = row[x], th = t[x % n];
        if (!rgb) {
            out[x] = th < ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3 ? high : low;
            continue;
        }
        uint32_t v = p & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8)
            v |= (th < (p >> sh & 255) ? high : low) & (255u << sh);
        out[x] = v;
    }
    return out;
}

TEST(posteffects_dither_rows, every_build_gives_the_reference_bytes)
{
    // Thresholds and bytes at 0 and 255 among random ones; sums at the
    // thresholds' edges come from the grey pixels (sum 3 t, 3 t + 2 and
    // 3 t + 3 sit on both sides of t < sum / 3). Widths of one pixel, below,
    // at and past a block of sixteen.
    std::mt19937 rng(7);
    auto edge_byte = [&] {
        const uint32_t pick = rng() % 6;
        return pick == 0 ? 0u : pick == 1 ? 255u : rng() & 255;
    };
    isa_cap_guard guard;
    const auto levels = isa_cap_guard::levels();
    for (int32_t n : {4, 8, 16})
        for (size_t w : {1, 3, 15, 16, 17, 33, 64, 101}) {
            uint8_t t[16];
            for (auto &v : t)
                v = (uint8_t)edge_byte();
            std::vector<uint32_t> row(w);
            for (size_t x = 0; x < w; x++) {
                const uint32_t th = t[x % n];
                switch (x % 4) {
                case 0: row[x] = th * 0x010101u | edge_byte() << 24; break;
                case 1: row[x] = std::min(th + 1, 255u) * 0x010100u | th | edge_byte() << 24; break;
                case 2: row[x] = std::min(th + 1, 255u) * 0x010101u; break;
                default: row[x] = edge_byte() | edge_byte() << 8 | edge_byte() << 16 | edge_byte() << 24; break;
                }
            }
            const uint32_t high = edge_byte() | edge_byte() << 8 | edge_byte() << 16, low = rng() & 0xFFFFFF;
            for (bool rgb : {false, true}) {
                const auto expected = dither_reference(row, t, n, rgb, high, low);
                for (int32_t level : levels) {
                    guard.cap(level);
                    auto got = row;
                    (rgb ? posteffects_dither_row_rgb : posteffects_dither_row_luma)(got.data(), w, t, n, high, low);
                    EXPECT_EQ(got, expected) << "n " << n << " width " << w << " rgb " << rgb << " level " << level;
                }
            }
        }
}

TEST(posteffects_dither_rows, a_one_pixel_frame_takes_the_matrix_corner)
{
    // Level 0 keeps the Bayer matrix: the single pixel meets threshold 0.
    isa_cap_guard guard;
    for (int32_t level : isa_cap_guard::levels()) {
        guard.cap(level);
        stage_rig rig(1, 1, 1);
        posteffect_set set{};
        set.dither = 1;
        set.high_red = set.high_green = set.high_blue = 255;
        EXPECT_EQ(stage_run(rig, set, posteffects_stage_dither, {0x00000303u}), std::vector<uint32_t>{0xFFFFFFu});
        EXPECT_EQ(stage_run(rig, set, posteffects_stage_dither, {0x7F000000u}), std::vector<uint32_t>{0u});
        set.dither_mix = 1;
        EXPECT_EQ(stage_run(rig, set, posteffects_stage_dither, {0x7F000100u}), std::vector<uint32_t>{0x7F00FF00u});
    }
}

} // namespace
