/*
 * Draws the overlay stage over synthetic frames and checks where a picture lands, which picture of
 * the list is shown and how the blend modes treat covered and uncovered pixels. A helper fills the
 * global picture cache and overlay list for the length of a test, then empties the cache and puts
 * the list and its count back. Results are read from the pixels: numbered pictures carry their own
 * coordinates as values, and grey pictures tell by their shade which list entry was chosen.
 */
#include "posteffects/stages/posteffects_stages.h"

#include "gfxlib/gfx_cache.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Pictures in the cache and the overlay list (position j holds cache row
// j), cleared and put back afterwards.
class overlay_pictures {
public:
    overlay_pictures() : count_(posteffects_overlay_count)
    {
        memcpy(list_, posteffects_overlay_list, sizeof list_);
        gfx_cache_clear();
        posteffects_overlay_count = 0;
    }
    ~overlay_pictures()
    {
        // Emptied before the pictures are released, so that no cache row outlives the picture it
        // was made from.
        gfx_cache_clear();
        for (auto &p : pictures_)
            gfx_picture_release(p.get());
        posteffects_overlay_count = count_;
        memcpy(posteffects_overlay_list, list_, sizeof list_);
    }
    // A 32-bit picture of one colour (blue, green, red, alpha bytes).
    picture *add32(int32_t w, int32_t h, uint32_t pixel, uint8_t alpha_flag = 2)
    {
        picture *p = make();
        gfx_picture_alloc32(p, w, h);
        p->alpha = alpha_flag;
        for (int32_t i = 0; i < w * h; i++)
            memcpy(p->pixels + 4 * i, &pixel, 4);
        return enlist(p);
    }
    // A 32-bit picture whose pixel (x, y) is x + 1000 * y (alpha byte 0).
    picture *add_numbered(int32_t w, int32_t h)
    {
        picture *p = make();
        gfx_picture_alloc32(p, w, h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                // A pixel in the frame tells where it came from: 2009 is column 9 of row 2. This
                // works for widths up to 1000.
                const uint32_t v = (uint32_t)(x + 1000 * y);
                memcpy(p->pixels + 4 * (y * w + x), &v, 4);
            }
        return enlist(p);
    }
    picture *add8(int32_t w, int32_t h, uint8_t grey)
    {
        picture *p = make();
        gfx_picture_alloc8(p, w, h);
        memset(p->pixels, grey, (size_t)w * h);
        return enlist(p);
    }

private:
    picture *make()
    {
        pictures_.push_back(std::make_unique<picture>());
        return pictures_.back().get();
    }
    picture *enlist(picture *p)
    {
        gfx_cache_add(p, "overlay", "<test>");
        // Position and cache row agree only because the constructor emptied both and each picture
        // is added to the two together.
        posteffects_overlay_list[posteffects_overlay_count] = posteffects_overlay_count;
        posteffects_overlay_count++;
        return p;
    }
    int32_t count_;
    int32_t list_[posteffects_overlay_max];
    std::vector<std::unique_ptr<picture>> pictures_;
};

posteffect_set overlay_set(uint8_t mode, int32_t level)
{
    // The tests below use mode 0 as cross, 4 as add and 10 as alfa.
    posteffect_set s{};
    s.overlay = 1;
    s.overlay_fader = mode;
    s.overlay_level = level;
    return s;
}

// The bounding box of the pixels that differ between two frames.
struct box {
    // Starts inside out, so the first differing pixel sets both corners. The corners are
    // inclusive, and equal frames leave x1 and y1 at -1.
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
box changed(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    box r;
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++)
            if (a[(size_t)y * x_res + x] != b[(size_t)y * x_res + x]) {
                r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
            }
    return r;
}

TEST(posteffects_overlay, centred_picture_in_a_full_frame)
{
    stage_rig rig(1920, 1080, 1);
    overlay_pictures pics;
    pics.add32(100, 50, 0xFF102030);
    posteffect_set s = overlay_set(10, 255);
    const auto before = rig.shown();
    source_ctx c = rig.ctx(s);
    posteffects_stage_overlay(&c);
    const auto after = rig.shown();
    const box b = changed(before, after);
    // (1920 - 100) / 2 = 910 and (1080 - 50) / 2 = 515; the inclusive far corner is 910 + 99 and
    // 515 + 49.
    EXPECT_EQ(b.x0, 910);
    EXPECT_EQ(b.y0, 515);
    EXPECT_EQ(b.x1, 1009);
    EXPECT_EQ(b.y1, 564);
    // Alpha 255 at level 255: the picture's colours, the fourth byte full.
    EXPECT_EQ(after[(size_t)515 * 1920 + 910], 0xFF102030u);
}

TEST(posteffects_overlay, wide_picture_is_clipped_on_both_sides)
{
    stage_rig rig(40, 20, 1);
    overlay_pictures pics;
    pics.add_numbered(60, 10);
    // "cross" down at 255 shows the work frame exactly.
    posteffect_set s = overlay_set(0, 255);
    s.overlay_level_dir = 1;
    source_ctx c = rig.ctx(s);
    posteffects_stage_overlay(&c);
    const auto shown = rig.shown();
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 40; x++) {
            // The picture starts at column (40 - 60) / 2 = -10, so frame column 0 shows picture
            // column 10, and at row (20 - 10) / 2 = 5. Rows outside it are 0 because the work
            // frame is black there.
            const uint32_t want = y >= 5 && y < 15 ? (uint32_t)(x + 10 + 1000 * (y - 5)) : 0u;
            ASSERT_EQ(shown[(size_t)y * 40 + x], want) << x << "," << y;
        }
}

TEST(posteffects_overlay, offset_and_negative_half_use_floor)
{
    stage_rig rig(8, 6, 1);
    overlay_pictures pics;
    pics.add_numbered(11, 3);    // (8 - 11) / 2 floors to -2
    posteffect_set s = overlay_set(0, 255);
    s.overlay_level_dir = 1;
    s.overlay_pos_y = -2;       // (6 - 3) / 2 = 1, moved to -1
    source_ctx c = rig.ctx(s);
    posteffects_stage_overlay(&c);
    const auto shown = rig.shown();
    EXPECT_EQ(shown[0], 2u + 1000u) << "picture (2, 1) lands on (0, 0)";
    // Frame column 7 shows picture column 9 and row 1 shows picture row 2, its last, so frame row
    // 2 is already empty. Truncating -3 / 2 to -1 would shift the columns by one.
    EXPECT_EQ(shown[8 * 1 + 7], 9u + 2000u);
    EXPECT_EQ(shown[8 * 2], 0u);
}

struct step_case {
    int32_t pic, len;
    uint8_t gen;
    int32_t out;
    int32_t shown;  // which picture of the list, by its grey
};

TEST(posteffects_overlay, animation_steps_and_the_list_end)
{
    // The expected entries follow from out_x wrapped over len + 1 positions and added to pic: with
    // len 3, 9 gives 9 mod 4 = 1 and -1 gives 3. A length or generator of 0 keeps pic itself.
    const step_case cases[] = {
        {0, 3, 1, -1, 3}, {0, 3, 1, 9, 1}, {0, 3, 1, 2, 2}, {0, 0, 1, 2, 0}, {1, 3, 0, 2, 1},
        {1, 3, 12, 2, 1},   // a pair selector names no generator
        {2, 999, 1, 998, 4},   // past the list: its last entry
        {600, 0, 0, 0, 4},
    };
    for (const step_case &k : cases) {
        SCOPED_TRACE(testing::Message() << "pic " << k.pic << " len " << k.len << " out " << k.out);
        stage_rig rig(8, 4, 1);
        overlay_pictures pics;
        for (int i = 0; i < 5; i++)
            pics.add8(8, 4, (uint8_t)(10 * i + 10));
        posteffect_set s = overlay_set(10, 255);
        s.overlay_pic = k.pic, s.overlay_pic_len = k.len, s.overlay_pic_len_gen = k.gen;
        if (k.gen >= 1 && k.gen <= 8)
            s.gen[k.gen - 1].out_x = k.out;
        source_ctx c = rig.ctx(s);
        posteffects_stage_overlay(&c);
        EXPECT_EQ(rig.shown()[0], (uint32_t)(10 * k.shown + 10) * 0x010101u);
    }
}

TEST(posteffects_overlay, level_zero_draws_nothing_in_every_mode)
{
    for (uint8_t mode = 0; mode <= 10; mode++)
        for (uint8_t dir : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << (int)mode << " dir " << (int)dir);
            overlay_pictures pics;
            pics.add32(3, 2, 0x80FFFFFF);
            posteffect_set s = overlay_set(mode, 0);
            s.overlay_level_dir = dir;
            EXPECT_TRUE(stage_leaves_frame(6, 4, s, posteffects_stage_overlay));
        }
}

TEST(posteffects_overlay, nothing_to_draw_without_pictures)
{
    overlay_pictures pics;
    EXPECT_TRUE(stage_leaves_frame(6, 4, overlay_set(10, 255), posteffects_stage_overlay));
    pics.add32(3, 2, 0xFFFFFFFF);
    gfx_cache_clear();  // the list still names a row, the cache has none
    EXPECT_TRUE(stage_leaves_frame(6, 4, overlay_set(0, 255), posteffects_stage_overlay));
}

TEST(posteffects_overlay, alfa_by_the_pictures_alpha)
{
    stage_rig rig(6, 4, 1);
    overlay_pictures pics;
    pics.add32(6, 4, 0x00FFFFFF);
    posteffect_set s = overlay_set(10, 255);
    s.overlay_level_dir = 1;    // no effect on "alfa"
    const auto before = rig.shown();
    source_ctx c = rig.ctx(s);
    posteffects_stage_overlay(&c);
    EXPECT_EQ(rig.shown(), before) << "alpha 0";

    // A second helper hides the first: its constructor empties the cache and the count, so its
    // grey picture takes position 0. It is destroyed first and puts back the first helper's list
    // before that one restores the original.
    overlay_pictures opaque;
    opaque.add8(6, 4, 77);
    posteffects_stage_overlay(&c);
    for (uint32_t p : rig.shown())
        ASSERT_EQ(p, 77u * 0x010101u) << "grey at level 255";
}

TEST(posteffects_overlay, add_leaves_the_uncovered_part)
{
    stage_rig rig(10, 6, 1);
    overlay_pictures pics;
    pics.add32(2, 2, 0x00000000);
    posteffect_set s = overlay_set(4, 100);
    const auto before = rig.shown();
    source_ctx c = rig.ctx(s);
    posteffects_stage_overlay(&c);
    EXPECT_EQ(rig.shown(), before) << "adding black changes nothing";
    // The context refers to s, so the change reaches the next call. Cross mixes in the whole work
    // frame, black around the picture too, whereas add leaves those pixels as they were.
    s.overlay_fader = 0;
    posteffects_stage_overlay(&c);
    EXPECT_NE(rig.shown(), before) << "a cross darkens the whole frame";
}

} // namespace
