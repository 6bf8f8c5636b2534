// The picblock source: blocks cut, scaled and shaped from a picture and
// piled into a mosaic.
#include "cut_source_fixture.h"

#include "core/crand.h"
#include "sources/picture/picblock.h"
#include "support/picture_fixture.h"

namespace {

// The tests add pictures, collect them, set parameters by text lines and render at a given time.
// The block cut last stays in p().block, so its size and alpha can be checked apart from the frame
// it was drawn on.
class picblock_test : public cut_source_test {
protected:
    void SetUp() override
    {
        cut_source_test::SetUp();
        send(picblock_handler, msg_load);
        reset(picblock_handler);
        // Seeding the generator makes the random choices of a render the same on every run.
        csrand(1);
    }
    picblock_params &p() { return rec<picblock_params>(); }
    void lines(std::initializer_list<const char *> texts)
    {
        for (const char *t : texts)
            line(picblock_handler, t);
    }
    // The fourth bytes of the last block's pixels.
    std::vector<uint8_t> block_alpha()
    {
        std::vector<uint8_t> a;
        const uint8_t *px = p().block.pixels;
        for (int k = 0; k < p().block.width * p().block.height; k++)
            a.push_back(px[k * 4 + 3]);
        return a;
    }
    size_t count_pixels(uint32_t rgb)
    {
        // The top byte is masked off, so pixels count by colour whatever their fourth byte holds.
        return count_if([rgb](uint32_t v) { return (v & 0xFFFFFF) == rgb; });
    }
    // Pixels of a picture's colour: the scale's weights sum to 255/256, so
    // 255 comes out as 254.
    size_t count_if(const std::function<bool(uint32_t)> &test)
    {
        size_t n = 0;
        for (int k = 0; k < x_res * y_res; k++)
            n += test(frame_pixels()[k]);
        return n;
    }
    // The limit of 200 lets the scaled 254 pass, while the demand for no blue at all rejects any
    // mix with the other picture.
    static bool reddish(uint32_t v) { return (v >> 16 & 255) > 200 && (v & 255) == 0; }
    static bool bluish(uint32_t v) { return (v & 255) > 200 && (v >> 16 & 255) == 0; }
};

}  // namespace

TEST_F(picblock_test, fade_pic_with_step_1_draws_at_opacity_0)
{
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    // With keep_bg off the kept frame is not brought in, so the filled colour remains wherever no
    // block is visible.
    lines({"keep_bg,0", "fade_pic,1"});
    fill(mix_frame, 0x123456);
    for (int32_t t = 1; t < 6; t++)
        render(picblock_handler, t);
    // Five steps pass and every pixel still has the fill, so the blocks drawn had no effect.
    EXPECT_EQ(count_pixels(0x123456), (size_t)(64 * 48));
    line(picblock_handler, "fade_pic,0");
    render(picblock_handler, 7);
    EXPECT_LT(count_pixels(0x123456), (size_t)(64 * 48));
}

TEST_F(picblock_test, keep_and_clear_together_show_only_the_block_of_a_new_step)
{
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    lines({"clear_bg,1"});
    render(picblock_handler, 1);
    // White comes out of the scaler as (255 x 255) >> 8 = 254 in each channel, hence 0xFEFEFE.
    EXPECT_GT(count_pixels(0xFEFEFE), 0u);
    render(picblock_handler, 1);    // the same step: nothing new, all cleared
    EXPECT_EQ(count_pixels(0), (size_t)(64 * 48));
    // The cleared frame is also what was stored for the next render.
    EXPECT_EQ(memcmp(slot_work_a[0], mix_frame, frame_bytes()), 0);
}

TEST_F(picblock_test, keep_without_clear_starts_from_the_kept_frame)
{
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    lines({"clear_bg,0"});
    render(picblock_handler, 1);
    // The stored frame and the output get different colours, so the result tells which of them the
    // render started from.
    fill(slot_work_a[0], 0x123456);
    fill(mix_frame, 0x654321);
    render(picblock_handler, 1);    // the same step: nothing new over the kept frame
    EXPECT_EQ(count_pixels(0x123456), (size_t)(64 * 48));
}

TEST_F(picblock_test, a_picture_one_pixel_wide_keeps_the_old_colours)
{
    add_picture(64, 48, [](int, int) { return 0xFFFF0000u; }, "red");
    add_picture(1, 48, [](int, int) { return 0xFF0000FFu; }, "blue");
    // The pictures are numbered in the order they were added, so red is 0 and blue is 1.
    collect(picblock_handler, "picblock");
    lines({"keep_bg,0", "clear_bg,1"});
    render(picblock_handler, 1);
    EXPECT_GT(count_if(reddish), 0u);
    line(picblock_handler, "photo,blue");
    ASSERT_EQ(p().photo, 1);
    render(picblock_handler, 2);
    // A width of 1 leaves nothing to cut: the source width becomes 0 and the block is not
    // refilled. It is still drawn, with the red pixels of the step before.
    EXPECT_EQ(p().src_w, 0);
    EXPECT_EQ(p().src_x, 0);
    EXPECT_GT(count_if(reddish), 0u);
    EXPECT_EQ(count_if(bluish), 0u);
}

TEST_F(picblock_test, blocks_are_cut_to_800_and_empty_blocks_draw_nothing)
{
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    // With v3 and v4 at 0 the block size is just v1 by v2, so 5000 and 900 both show the limit.
    lines({"v1,5000", "v2,900", "v3,0", "v4,0"});
    render(picblock_handler, 1);
    EXPECT_EQ(p().block.width, 800);
    EXPECT_EQ(p().block.height, 800);
    // Zero divisors: no step length, no opacity period, no block.
    lines({"v1,0", "v2,0", "v9,0", "v11,0", "keep_bg,0"});
    fill(mix_frame, 0x123456);
    // -1 matches no step, so the next render counts as a new one and would cut a block if it
    // could.
    p().last_step = -1;
    render(picblock_handler, 2);
    EXPECT_EQ(count_pixels(0x123456), (size_t)(64 * 48));
}

TEST_F(picblock_test, a_scaled_block_is_exact_on_a_small_picture)
{
    const picture &pic = add_picture(8, 8, pattern);
    collect(picblock_handler, "picblock");
    lines({"keep_bg,0", "v1,5", "v2,3", "v3,0", "v4,0", "v5,0", "v6,0", "v12,0"});
    fill(mix_frame, 0);
    render(picblock_handler, 1);
    const int32_t W = 5, H = 3, sw = p().src_w, sh = p().src_h, sx = p().src_x, sy = p().src_y;
    ASSERT_EQ(sw, 5);
    ASSERT_EQ(sh, 3);
    // The block's place follows the place of the cut in the picture. For sx = 1 the column is 64 x
    // 1 / 3 - 5 / 4 = 21 - 1 = 20; for sx = 0 it is -1, just off the frame.
    const int32_t x0 = 64 * sx / (8 - sw) - W / 4, y0 = 48 * sy / (8 - sh) - H / 4;
    const uint32_t *src = reinterpret_cast<const uint32_t *>(pic.pixels);
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            // Positions are 16.16 fixed point. The step is (5 - 1) x 65536 / 5 = 52428, so i = 4
            // gives 209712, which is pixel 3 and fraction 3 of 16. Using width - 1 keeps the
            // right-hand neighbour, x + 1, inside the cut.
            const int fy = j * ((sh - 1) * 65536 / H), fx = i * ((sw - 1) * 65536 / W);
            const int x = sx + (fx >> 16), y = sy + (fy >> 16);
            // The top four bits of each fraction choose the weights, rows by y and columns by x,
            // in the order pixel, right, below, diagonal.
            const auto &w = gfx_bilinear2[(fy >> 12) & 15][(fx >> 12) & 15];
            uint32_t expect = 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                auto byte = [&](int xx, int yy) { return (int)(src[yy * 8 + xx] >> (8 * c) & 255); };
                const int v = (w[0] * byte(x, y) + w[1] * byte(x + 1, y) + w[2] * byte(x, y + 1) +
                               w[3] * byte(x + 1, y + 1)) >> 8;
                expect |= (uint32_t)v << (8 * c);
            }
            // A block may start left of or above the frame, and those pixels have no place to
            // compare.
            if (x0 + i >= 0 && y0 + j >= 0) {
                EXPECT_EQ(frame_pixels()[(y0 + j) * 64 + x0 + i], expect) << i << "," << j;
            }
        }
}

TEST_F(picblock_test, soft_edges_ramp_over_odd_and_even_sizes)
{
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    struct {
        const char *width;
        const char *dir;
        // The ramp rises over half the width in steps of 255 / half and is then mirrored. Width 6
        // has half 3: 0, 85, 170. Width 5 has half 2: 0, 127, mirrored to 127, 0, and the odd last
        // column gets 0.
        std::vector<uint8_t> ramp;
    } cases[] = {
        {"v1,6", "shad_dir,0", {0, 85, 170, 170, 85, 0}},
        {"v1,5", "shad_dir,0", {0, 127, 127, 0, 0}},
    };
    for (const auto &c : cases) {
        lines({"v3,0", "v2,2", "v4,0", "shad,1", c.width, c.dir});
        // Both cases render at time 1. Without this the second would count as the same step and
        // still show the first case's block.
        p().last_step = -1;
        render(picblock_handler, 1);
        const std::vector<uint8_t> alpha = block_alpha();
        const std::vector<uint8_t> row(alpha.begin(), alpha.begin() + p().block.width);
        EXPECT_EQ(row, c.ramp) << c.width;
    }
    // Down the rows: every pixel of a row has the row's entry.
    lines({"v1,3", "v2,4", "shad_dir,1"});
    p().last_step = -1;
    render(picblock_handler, 2);
    // Height 4 has half 2, so the rows get 0, 127, 127, 0, each repeated over the 3 columns.
    EXPECT_EQ(block_alpha(), (std::vector<uint8_t>{0, 0, 0, 127, 127, 127, 127, 127, 127, 0, 0, 0}));
}

TEST_F(picblock_test, round_blocks_take_the_mask_and_without_it_are_square)
{
    std::vector<uint8_t> mask(320 * 320);
    for (int k = 0; k < 320 * 320; k++)
        mask[(size_t)k] = (uint8_t)(k * 7 % 251);
    {
        // The pack exists only inside these braces. The render comes later, so the mask must have
        // been read completely during msg_load.
        pack_fixture pack({{"picblock\\round.tga", tga_file(3, 8, 320, 320, mask)}});
        send(picblock_handler, msg_load);
    }
    add_picture(64, 48, [](int, int) { return 0xFFFFFFFFu; });
    collect(picblock_handler, "picblock");
    line(picblock_handler, "round,1");
    render(picblock_handler, 1);
    ASSERT_EQ(p().block.width, 320);
    // At 320 x 320 the block has the mask's own size, so its alpha must equal the mask byte for
    // byte.
    EXPECT_EQ(block_alpha(), mask);

    {
        pack_fixture small({{"picblock\\round.tga", tga_file(3, 8, 8, 8, std::vector<uint8_t>(64, 9))}});
        log_capture log;
        send(picblock_handler, msg_load);
        EXPECT_TRUE(log.contains_text("round blocks are square"));
    }
    p().last_step = -1;
    render(picblock_handler, 2);
    // The refused 8 x 8 mask also leaves the earlier one out of use: the block is opaque all over.
    EXPECT_EQ(block_alpha(), std::vector<uint8_t>(320 * 320, 255));
}

TEST_F(picblock_test, photo_lines_and_keys)
{
    for (const char *n : {"a", "b", "c"})
        add_picture(4, 4, pattern, n);
    collect(picblock_handler, "picblock");
    struct {
        const char *text;
        int32_t photo;
    } cases[] = {{"photo,-9", -4}, {"photo,99", 2}, {"photo,b", 1}, {"photo,12abc", 1}};
    for (const auto &c : cases) {
        line(picblock_handler, c.text);
        EXPECT_EQ(p().photo, c.photo) << c.text;
    }
    p().photo = -4;
    key('Q');
    send(picblock_handler, msg_input);
    // Q steps down and W up, and both wrap round: below -4 comes the last picture, and after the
    // last picture comes -4.
    EXPECT_EQ(p().photo, 2);
    key('W');
    send(picblock_handler, msg_input);
    EXPECT_EQ(p().photo, -4);
    // The special values below 0 are saved as numbers, since they have no picture name to write.
    EXPECT_EQ(save(picblock_handler)[0], "photo,-4");
}
