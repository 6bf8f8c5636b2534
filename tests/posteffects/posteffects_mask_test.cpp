/*
 * Checks how the mask pass darkens a frame. A test builds a stage rig, then a mask fixture of the
 * rig's size that publishes its pixels in the global mask table, and runs the pass on a context
 * made from a posteffect set. The shown frame is compared with a scalar formula for one byte. The
 * table is shared between tests, so the fixture clears it when it goes out of scope.
 */
#include "posteffects/posteffects.h"

#include "posteffects/posteffects_resources.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// n masks of the rig's size, mask i filled by fill(i, pixel index); the
// list is emptied afterwards.
struct mask_fixture {
    // Owns the bytes that the table's pictures point at. Growing the outer vector moves the inner
    // ones, which keep their buffers, so pointers taken for earlier masks stay valid.
    std::vector<std::vector<uint8_t>> pixels;
    mask_fixture(int32_t n, const std::function<uint8_t(int32_t, size_t)> &fill)
    {
        const size_t count = (size_t)x_res * y_res;
        for (int32_t m = 0; m < n; m++) {
            pixels.emplace_back(count);
            for (size_t i = 0; i < count; i++)
                pixels[m][i] = fill(m, i);
            posteffects_masks[m].pic = {1, x_res, y_res, pixels[m].data(), nullptr, nullptr, 0};
        }
        posteffects_mask_count = n;
    }
    ~mask_fixture()
    {
        for (auto &m : posteffects_masks)
            m.pic = {};
        posteffects_mask_count = 0;
    }
};

// A byte darkened at full intensity by a mask value v.
uint32_t darkened(uint32_t b, uint32_t v)
{
    // At v = 41, t is 173 and a byte of 200 becomes 200 * 83 >> 8 = 64; from 128 up, t is 0 and
    // the byte is unchanged.
    const uint32_t t = v < 128 ? 255 - 2 * v : 0;
    return (b * (256 - t)) >> 8;
}

struct mask_case {
    int32_t mask1, mask2, len1, gen_out, xfade;
    uint32_t mask_value;   // the mask value every pixel should see
};

TEST(posteffects_mask, choice_animation_and_cross_fade)
{
    const uint8_t values[3] = {10, 41, 70};
    const mask_case cases[] = {
        {4, 0, 0, 0, 0, 41},       // 4 mod 3: mask 1
        {0, 5, 0, 0, 255, 70},     // 5 mod 3: mask 2
        {0, 0, 4, -1, 0, 41},      // -1 wrapped into 0..4 is 4: mask 1
        {0, 0, 4, 7, 0, 70},       // 7 wrapped is 2: mask 2
        {0, 1, 0, 0, 128, 25},     // halfway 10..41, taken downward
    };
    for (const mask_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mask1 " << c.mask1 << " mask2 " << c.mask2 << " out " << c.gen_out);
        stage_rig rig(8, 4, 1);
        mask_fixture masks(3, [&](int32_t m, size_t) { return values[m]; });
        posteffect_set set{};
        set.mask = 1;
        set.mask1 = c.mask1, set.mask2 = c.mask2;
        set.mask1_len = c.len1;
        // Generator 2 is gen[1], the slot filled on the next line.
        set.mask1_len_gen = c.len1 ? 2 : 0;
        set.gen[1].out_x = c.gen_out;
        set.mask_xfade_level = c.xfade;
        set.mask_intensity = 255;
        rig.show(stage_rig::filled(0xC8C8C8C8));
        source_ctx ctx = rig.ctx(set);
        posteffects_mask_pass(&ctx);
        const uint32_t d = darkened(200, c.mask_value);
        EXPECT_EQ(rig.shown()[6], d | d << 8 | d << 16 | d << 24);
    }
}

TEST(posteffects_mask, dummy_ramp_rows_and_intensity)
{
    stage_rig rig(4, 512, 1);
    mask_fixture ramp(1, [](int32_t, size_t i) { return (uint8_t)((i / 4) & 255); });
    posteffect_set set{};
    set.mask = 1;
    set.mask_intensity = 255;
    rig.show(stage_rig::filled(0x64646464));
    source_ctx ctx = rig.ctx(set);
    posteffects_mask_pass(&ctx);
    const auto out = rig.shown();
    for (int row : {0, 256, 1, 100, 127, 128, 200, 255, 383, 511}) {
        const uint32_t d = darkened(100, (uint32_t)row & 255);
        EXPECT_EQ(out[(size_t)row * 4], d | d << 8 | d << 16 | d << 24) << "row " << row;
    }
    // Literal values pin the formula's ends without the helper: row 0 gives 100 * 1 >> 8 = 0, row
    // 128 gives 100 * 256 >> 8 = 100.
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[128 * 4], 0x64646464u);
    // Intensity 0 turns the whole frame black.
    rig.show(stage_rig::filled(0x64646464));
    // The context is reused, so the pass has to see this change through it.
    set.mask_intensity = 0;
    posteffects_mask_pass(&ctx);
    for (uint32_t p : rig.shown())
        ASSERT_EQ(p, 0u);
}

TEST(posteffects_mask, nothing_without_masks)
{
    stage_rig rig(8, 4, 1);
    posteffect_set set{};
    set.mask = 1;
    const auto in = rig.shown();
    source_ctx ctx = rig.ctx(set);
    posteffects_mask_pass(&ctx);
    EXPECT_EQ(rig.shown(), in);
}

} // namespace
