// MOSAIC, MOSAIC 8/16, BLOCK SWAP and RASTER.
#include "posteffects/stages/posteffects_blocks.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/crand.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The row length is the global x_res, so f must be a frame of the size currently set. Nothing here
// checks x or y.
uint32_t at(const std::vector<uint32_t> &f, int32_t x, int32_t y)
{
    return f[(size_t)y * x_res + x];
}

// Runs one stage on what the rig shows now and returns the frame after it. The rig keeps the
// result, so a second call works on the output of the first unless the test shows its input again.
std::vector<uint32_t> run(stage_rig &rig, posteffect_set &set, void (*stage)(source_ctx *))
{
    source_ctx c = rig.ctx(set);
    stage(&c);
    return rig.shown();
}

TEST(posteffects_mosaic, every_pixel_takes_the_first_pixel_of_its_block)
{
    // At 37 x 23, sizes 5, 6 and 4 leave a cut block at the right or bottom edge, and size 1 must
    // give the input back.
    const struct {
        int32_t w, h, size;
        uint8_t type;
    } cases[] = {{1920, 1080, 255, 0}, {37, 23, 5, 0}, {37, 23, 6, 1}, {37, 23, 4, 2}, {37, 23, 1, 0}};
    for (const auto &k : cases) {
        stage_rig rig(k.w, k.h, 1);
        const auto in = rig.shown();
        posteffect_set set{};
        set.mosaic = 1;
        set.mosaic_size = k.size;
        set.mosaic_type = k.type;
        const auto out = run(rig, set, posteffects_stage_mosaic);
        const int32_t n = k.size;
        for (int32_t y = 0; y < k.h; y++)
            for (int32_t x = 0; x < k.w; x++) {
                // Type 0 rounds both coordinates down to the block's start, type 1 only x, type 2
                // only y. With size 5 and type 0, pixel (36, 22) takes (35, 20).
                const int32_t sx = k.type == 2 ? x : x - x % n, sy = k.type == 1 ? y : y - y % n;
                ASSERT_EQ(at(out, x, y), at(in, sx, sy)) << k.w << " " << (int)k.type << " at " << x << "," << y;
            }
    }
}

TEST(posteffects_mosaic, size_255_on_full_hd_ends_in_a_135_by_60_block)
{
    stage_rig rig(1920, 1080, 1);
    const auto in = rig.shown();
    posteffect_set set{};
    set.mosaic = 1;
    set.mosaic_size = 255;
    const auto out = run(rig, set, posteffects_stage_mosaic);
    // 1920 = 7 x 255 + 135 and 1080 = 4 x 255 + 60, so the last block starts at (1785, 1020). One
    // pixel up and left of its column and above its row, (1784, 1019) belongs to the block at
    // (1530, 765).
    EXPECT_EQ(at(out, 1919, 1079), at(in, 1785, 1020));
    EXPECT_EQ(at(out, 1785, 1079), at(in, 1785, 1020));
    EXPECT_EQ(at(out, 1784, 1019), at(in, 1530, 765));
}

class posteffects_mosaic816 : public ::testing::Test {
protected:
    // The weights must be in place before any test body runs, as the reference below reads
    // posteffects_cell_weights directly.
    void SetUp() override { posteffects_build_cell_weights(); }
};

TEST_F(posteffects_mosaic816, sixteen_leaves_the_rows_under_the_last_whole_block)
{
    stage_rig rig(1920, 1080, 1);
    const auto in = rig.shown();
    for (uint8_t type : {3, 4, 5}) {
        rig.show(in);
        posteffect_set set{};
        set.mosaic816 = 1;
        set.mosaic816_type = type;
        const auto out = run(rig, set, posteffects_stage_mosaic_816);
        // 1080 = 67 x 16 + 8, so whole blocks end at row 1072 and the last 8 rows must hold the
        // input.
        const size_t tail = (size_t)1072 * 1920;
        EXPECT_TRUE(std::equal(out.begin() + tail, out.end(), in.begin() + tail)) << (int)type;
        // Without this a stage that drew nothing would pass the check on the tail.
        EXPECT_NE(out, in) << (int)type;
    }
}

TEST_F(posteffects_mosaic816, flat_blocks_take_their_top_left_pixel)
{
    stage_rig rig(40, 20, 1);
    const auto in = rig.shown();
    posteffect_set set{};
    set.mosaic816 = 1;
    set.mosaic816_type = 0;
    const auto out = run(rig, set, posteffects_stage_mosaic_816);
    // Five whole 8-pixel blocks fit across 40, but only two fit down 20, so rows 16 to 19 keep the
    // input.
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 40; x++)
            EXPECT_EQ(at(out, x, y), y < 16 ? at(in, x - x % 8, y - y % 8) : at(in, x, y)) << x << "," << y;
}

// Frames whose width is no multiple of 16 and whose height no multiple of
// 8: corner samples and partial blocks stay on the frame (AddressSanitizer
// watches the reads) and every pixel is either drawn or the input.
TEST_F(posteffects_mosaic816, partial_blocks_stay_on_the_frame)
{
    // The fourth byte differs from the colour bytes, so a stage that mixed it up with a colour
    // would show.
    const uint32_t grey = 0x40808080u;
    for (uint8_t type : {1, 2, 4, 5}) {
        stage_rig rig(36, 20, 1);
        rig.show(stage_rig::filled(grey));
        posteffect_set set{};
        set.mosaic816 = 1;
        set.mosaic816_type = type;
        const auto out = run(rig, set, posteffects_stage_mosaic_816);
        for (int32_t y = 0; y < 20; y++)
            for (int32_t x = 0; x < 36; x++) {
                // A flat frame stays flat but for the weights' rounding.
                const uint32_t p = at(out, x, y);
                EXPECT_EQ(p >> 24, grey >> 24);
                for (int sh = 0; sh < 24; sh += 8)
                    EXPECT_NEAR((int)(p >> sh & 255), 128, 2) << (int)type << " at " << x << "," << y;
            }
    }
}

// MOSAIC 8/16 as it is drawn, one byte and one pixel at a time: flat
// blocks take their top-left pixel (whole blocks only); the others are
// filled from four corner colours (the corner pixels, or the quarters'
// means) through the cell weights, byte by byte ((sum of byte x weight)
// >> 8), the fourth byte the input's.
std::vector<uint32_t> mosaic_816_reference(const std::vector<uint32_t> &in, int32_t w, int32_t h, int32_t type)
{
    // Starting from the input means pixels that no block covers need no handling of their own.
    std::vector<uint32_t> out = in;
    // Types 0 to 2 use 8-pixel blocks and 3 to 5 use 16-pixel ones; type % 3 picks flat, corner
    // pixels or quarter means. The weights are laid out 16 x 16, so an 8-pixel block reads every
    // second one each way, and q is the side of a quarter.
    const int32_t b = type < 3 ? 8 : 16, mode = type % 3, scale = b == 8 ? 2 : 1, q = b / 2;
    // Coordinates past the right or bottom edge take the last column or row, which gives cut
    // blocks their outer corners.
    auto px = [&](int32_t x, int32_t y) { return in[(size_t)std::min(y, h - 1) * w + std::min(x, w - 1)]; };
    if (mode == 0) {
        for (int32_t y = 0; y < h / b * b; y++)
            for (int32_t x = 0; x < w / b * b; x++)
                out[(size_t)y * w + x] = px(x - x % b, y - y % b);
        return out;
    }
    // Mean of the q x q square at (x0, y0), each colour byte truncated on its own. The fourth byte
    // stays 0, because the fill takes it from the input.
    auto mean = [&](int32_t x0, int32_t y0) {
        uint32_t m = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            uint32_t sum = 0;
            for (int32_t y = y0; y < y0 + q; y++)
                for (int32_t x = x0; x < x0 + q; x++)
                    sum += px(x, y) >> sh & 255;
            m |= sum / (uint32_t)(q * q) << sh;
        }
        return m;
    };
    const int32_t rows = b == 8 ? (h + b - 1) / b : h / b;
    for (int32_t by = 0; by < rows * b; by += b)
        for (int32_t bx = 0; bx < w; bx += b) {
            uint32_t c[4];
            if (mode == 1) {
                // The corners are the first pixels of this block and of its right, lower and
                // diagonal neighbours, so adjoining blocks share corner colours. The order must
                // match the first index of the weights.
                c[0] = px(bx, by), c[1] = px(bx + b, by), c[2] = px(bx, by + b), c[3] = px(bx + b, by + b);
            } else {
                c[0] = mean(bx, by), c[1] = mean(bx + q, by), c[2] = mean(bx, by + q), c[3] = mean(bx + q, by + q);
            }
            for (int32_t y = by; y < std::min(by + b, h); y++)
                for (int32_t x = bx; x < std::min(bx + b, w); x++) {
                    // Index of the pixel's weight, row x 16 + column. In an 8-pixel block, the
                    // pixel 3 across and 2 down gives 2 x 2 x 16 + 3 x 2 = 70.
                    const int32_t e = (y - by) * scale * 16 + (x - bx) * scale;
                    uint32_t p = in[(size_t)y * w + x] & 0xFF000000u;
                    for (int sh = 0; sh < 24; sh += 8) {
                        uint32_t sum = 0;
                        for (int k = 0; k < 4; k++)
                            sum += (c[k] >> sh & 255) * posteffects_cell_weights[k][e];
                        p |= (sum >> 8 & 255) << sh;
                    }
                    out[(size_t)y * w + x] = p;
                }
        }
    return out;
}

// Every type at every instruction set the processor has, against the
// reference: a frame of partial 8- and 16-pixel blocks across and down,
// random bytes (the fourth too), so the two bytes weighed in each half of
// a word meet their largest sums.
TEST_F(posteffects_mosaic816, every_type_matches_the_byte_rule_at_every_instruction_set)
{
    const int32_t w = 100, h = 44;
    isa_cap_guard guard;
    for (uint8_t type = 0; type < 6; type++)
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            stage_rig rig(w, h, 1);
            // The seed depends on the type alone, so each instruction set gets the same frame for
            // a given type.
            rig.show(stage_rig::random(77u + type));
            const auto in = rig.shown();
            posteffect_set set{};
            set.mosaic816 = 1;
            set.mosaic816_type = type;
            ASSERT_EQ(run(rig, set, posteffects_stage_mosaic_816), mosaic_816_reference(in, w, h, type))
                << "type " << (int)type << " isa " << isa;
        }
}

// set{} leaves block_swap_rand at 0, so no block may move, even though 100 x 70 is no whole number
// of 16-pixel squares.
TEST(posteffects_block_swap, amount_0_gives_the_input)
{
    for (uint8_t type : {0, 1, 2}) {
        stage_rig rig(100, 70, 1);
        const auto in = rig.shown();
        posteffect_set set{};
        set.block_swap = 1;
        set.block_swap_size = 16;
        set.block_swap_type = type;
        EXPECT_EQ(run(rig, set, posteffects_stage_block_swap), in) << (int)type;
    }
}

TEST(posteffects_block_swap, one_seed_gives_one_pattern)
{
    stage_rig rig(100, 70, 1);
    const auto in = rig.shown();
    posteffect_set set{};
    set.block_swap = 1;
    set.block_swap_size = 16;
    set.block_swap_rand = 200;
    set.block_swap_rand_seed = 7;
    const auto first = run(rig, set, posteffects_stage_block_swap);
    // The first run left its result in the rig, so the input has to go back before the seeds can
    // be compared.
    rig.show(in);
    EXPECT_EQ(run(rig, set, posteffects_stage_block_swap), first);
    EXPECT_NE(first, in);
    rig.show(in);
    set.block_swap_rand_seed = 8;
    EXPECT_NE(run(rig, set, posteffects_stage_block_swap), first);
}

TEST(posteffects_block_swap, the_generator_and_the_first_exchanges)
{
    // The first three draws from seed 23 are held to fixed values, so a change to the generator
    // shows here apart from any change to the exchanges.
    posteffects_mwc g = posteffects_mwc_start(23);
    EXPECT_EQ(posteffects_mwc_draw(g), 0xbb7d5130u);
    EXPECT_EQ(posteffects_mwc_draw(g), 0x25297f06u);
    EXPECT_EQ(posteffects_mwc_draw(g), 0xf5486c2cu);

    // 64 x 32 in 16-pixel squares: 4 x 2 blocks, amount 96 makes three
    // exchanges with jitter 8: (0,0) with (0,2); (0,3) and (0,0) stay.
    stage_rig rig(64, 32, 1);
    const auto in = rig.shown();
    std::vector<uint32_t> work(in.size()), entries(8);
    posteffects_block_swap_do(work.data(), in.data(), entries.data(), 0, 16, 96, 0, 23);
    // Each entry names the block shown at its place, row in the high half and column in the low:
    // 0x10002 is row 1, column 2. Only entries 0 and 2 have changed places.
    EXPECT_EQ(entries, (std::vector<uint32_t>{2, 1, 0, 3, 0x10000, 0x10001, 0x10002, 0x10003}));
    for (int32_t y = 0; y < 32; y++)
        for (int32_t x = 0; x < 64; x++) {
            // Column 2 starts at x = 32, so the two exchanged squares of the top row read 32
            // pixels to the right or left; all others read their own place.
            int32_t sx = x;
            if (y < 16 && x < 16)
                sx = x + 32;
            else if (y < 16 && x >= 32 && x < 48)
                sx = x - 32;
            ASSERT_EQ(at(work, x, y), at(in, sx, y)) << x << "," << y;
        }
}

// Types 0..4 exchange places in pairs, so twice gives the input back; the
// places past the last whole block keep the input.
TEST(posteffects_raster, pair_exchanges_applied_twice_restore_the_frame)
{
    for (uint8_t type : {0, 1, 2, 3, 4}) {
        stage_rig rig(37, 21, 1);
        const auto in = rig.shown();
        posteffect_set set{};
        set.raster = 1;
        set.raster_type = type;
        const auto once = run(rig, set, posteffects_stage_raster);
        // A stage that did nothing would also give the input back after two runs, so the first run
        // must change the frame.
        EXPECT_NE(once, in) << (int)type;
        // Column 36 and row 20 lie past the last whole block whether its side is 2, 4 or 8.
        EXPECT_EQ(at(once, 36, 5), at(in, 36, 5));
        EXPECT_EQ(at(once, 3, 20), at(in, 3, 20));
        // The rig still shows the first result here; showing the input again in between would
        // defeat the test.
        EXPECT_EQ(run(rig, set, posteffects_stage_raster), in) << (int)type;
    }
}

TEST(posteffects_raster, type_0_exchanges_top_left_and_bottom_right)
{
    stage_rig rig(4, 2, 1);
    rig.show({1, 2, 3, 4, 5, 6, 7, 8});
    posteffect_set set{};
    set.raster = 1;
    // The rows are 1 2 3 4 over 5 6 7 8. In the left 2 x 2 block 1 and 6 change places, in the
    // right one 3 and 8.
    EXPECT_EQ(run(rig, set, posteffects_stage_raster), (std::vector<uint32_t>{6, 2, 8, 4, 5, 1, 7, 3}));
}

TEST(posteffects_raster, random_types_permute_each_block_alike)
{
    for (uint8_t type : {6, 7}) {
        const int32_t b = type == 6 ? 4 : 8;
        stage_rig rig(16, 16, 1);
        std::vector<uint32_t> in(256);
        // Every pixel has its own value, so a pixel taken from the wrong place cannot match by
        // chance.
        for (uint32_t i = 0; i < 256; i++)
            in[i] = i;
        rig.show(in);
        posteffect_set set{};
        set.raster = 1;
        set.raster_type = type;
        // The same seed goes in right before the stage and again before the direct call, so both
        // draw the same permutation. Any other draw from the generator in between would part them.
        csrand(99);
        const auto out = run(rig, set, posteffects_stage_raster);
        csrand(99);
        uint8_t p[64];
        posteffects_raster_permutation(p, b * b);
        // No value may occur twice among the b x b entries, or some pixel of the block would be
        // lost.
        EXPECT_EQ(std::set<uint8_t>(p, p + b * b).size(), (size_t)(b * b));
        for (int32_t y = 0; y < 16; y++)
            for (int32_t x = 0; x < 16; x++) {
                // One permutation serves all blocks. Its entry is a place inside the block, row x
                // b + column: with b = 4, k = 6 means column 2, row 1.
                const int32_t k = p[(y % b) * b + x % b];
                EXPECT_EQ(at(out, x, y), at(in, x - x % b + k % b, y - y % b + k / b));
            }
    }
}

} // namespace
