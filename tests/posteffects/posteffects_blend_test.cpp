#include "posteffects/posteffects_blend.h"

#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t grey(uint32_t v)
{
    return v | v << 8 | v << 16 | v << 24;
}

// The channel frame filled with a, the stage frame (the feedback store of
// slot 0 as the place) with b; one blend; the channel's first byte after.
struct blend_case {
    uint8_t mode, dir;
    int32_t level;
    uint32_t a, b;
    uint32_t expect;
};

// The byte cross-fade at every instruction set against its rule, on runs
// with tails past the vector steps, apart and in place (t the same bytes).
TEST(posteffects_blend, lerp_bytes_follows_the_rule_at_every_length)
{
    std::vector<uint8_t> v(301), t(301);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (uint8_t)(i * 37), t[i] = (uint8_t)(255 - i * 11);
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (size_t n : {0, 1, 15, 31, 63, 64, 65, 301})
            for (int32_t w : {0, 1, 128, 255, 256}) {
                guard.cap(isa);
                std::vector<uint8_t> out = v, same = v;
                posteffects_lerp_bytes(out.data(), t.data(), n, w);
                posteffects_lerp_bytes(same.data(), same.data(), n, w);
                for (size_t i = 0; i < v.size(); i++) {
                    const uint8_t want = i < n ? (uint8_t)((v[i] * (256 - w) + t[i] * w) >> 8) : v[i];
                    ASSERT_EQ(out[i], want) << "isa " << isa << " n " << n << " w " << w << " byte " << i;
                    ASSERT_EQ(same[i], v[i]) << "isa " << isa << " n " << n << " w " << w << " in place";
                }
            }
}

// Every mode, both directions and levels on both sides of each mode's
// middle, at every instruction set: the bytes of the portable build, on
// rows whose bytes run past the wider builds' vector steps with a tail.
TEST(posteffects_blend, every_mode_gives_the_portable_bytes_at_every_instruction_set)
{
    isa_cap_guard guard;
    for (int32_t width : {37, 67, 130}) {
        stage_rig rig(width, 3, 1);
        const std::vector<uint32_t> a = stage_rig::pattern(3);
        std::vector<uint32_t> b = stage_rig::pattern(11);
        // Every brightness sum and every byte value somewhere in B.
        for (size_t i = 0; i < b.size() && i < 256; i++)
            b[i] = (uint32_t)(i * 0x010101u) ^ (uint32_t)(i * 7) << 24;
        for (uint8_t mode = 0; mode < 10; mode++)
            for (uint8_t dir : {0, 1})
                for (int32_t level : {1, 77, 126, 127, 128, 200, 255}) {
                    std::vector<uint32_t> want;
                    for (int32_t isa : isa_cap_guard::levels()) {
                        guard.cap(isa);
                        rig.show(a);
                        frame_copy(frame_pool[pool_feedback], b.data());
                        posteffect_set set{};
                        int32_t l = level;
                        source_ctx ctx = rig.ctx(set);
                        posteffects_blend(&ctx, &frame_pool[pool_feedback], l, 0, dir, 40, mode);
                        std::vector<uint32_t> shown = rig.shown();
                        const std::vector<uint32_t> store = stage_rig::read(frame_pool[pool_feedback]);
                        shown.insert(shown.end(), store.begin(), store.end());
                        if (isa == gfx_isa_portable)
                            want = shown;
                        else
                            ASSERT_EQ(shown, want) << "mode " << (int)mode << " dir " << (int)dir << " level "
                                                   << level << " isa " << isa << " width " << width;
                    }
                }
    }
}

TEST(posteffects_blend, mode_table)
{
    const blend_case cases[] = {
        {0, 0, 255, 0, 255, 254},      // cross up at 255 never reaches b
        {0, 1, 255, 0, 255, 255},      // down at 255: the stage frame exactly
        {0, 0, 128, 100, 200, 150},
        {4, 0, 126, 200, 200, 115},    // 200 + 196 = 396 folds back to 115
        {4, 0, 127, 100, 50, 150},     // 100 * 128 / 128 + 50
        {4, 0, 200, 255, 255, 511 - (109 + 255)},
        {5, 0, 100, 200, 200, 255},
        {5, 0, 200, 100, 200, 242},    // 200 + floor(100 * 55 / 128)
        {6, 0, 126, 10, 20, 8},        // d = -9 is written as 8
        {6, 0, 126, 30, 20, 11},
        {6, 0, 200, 100, 50, 7},       // floor(100 * 55 / 128) - 50 = -8, written as 7
        {3, 0, 64, 200, 100, 139},     // toward the product 78
        {3, 0, 192, 200, 100, 89},     // from the product toward b
        {8, 0, 255, 10, 20, 20},       // lumacut: sum 60 > 0
        {8, 1, 255, 10, 20, 20},       // down at 255: nothing cut, the stage frame shows
        {8, 0, 1, 10, 20, 10},         // sum 60 > 762 fails
        {9, 0, 21, 10, 20, 20},        // lumacutinv: 60 < 63
        {9, 0, 20, 10, 20, 10},        // 60 < 60 fails
        {0, 0, 0, 10, 20, 10},         // level 0: nothing
        {10, 0, 200, 10, 20, 10},      // past the modes: nothing
    };
    for (const blend_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " dir " << (int)c.dir << " level " << c.level
                                        << " a " << c.a << " b " << c.b);
        stage_rig rig(8, 4, 1);
        rig.show(stage_rig::filled(grey(c.a)));
        frame_copy(frame_pool[pool_feedback], stage_rig::filled(grey(c.b)).data());
        posteffect_set set{};
        int32_t level = c.level;
        source_ctx ctx = rig.ctx(set);
        posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, c.dir, 0, c.mode);
        EXPECT_EQ(rig.shown()[5], grey(c.expect));
    }
}

TEST(posteffects_blend, level_zero_and_direction_down_pointers)
{
    stage_rig rig(8, 4, 1);
    posteffect_set set{};
    void *channel = rig.frame_ptr[0], *stage = frame_pool[pool_feedback];
    const auto a = rig.shown();
    int32_t level = 0;
    source_ctx ctx = rig.ctx(set);
    for (uint8_t mode = 0; mode < 10; mode++)
        posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 1, 64, mode);
    EXPECT_EQ(rig.frame_ptr[0], channel);
    EXPECT_EQ(frame_pool[pool_feedback], stage);
    EXPECT_EQ(rig.shown(), a);
    level = 100;
    posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 1, 0, 0);
    EXPECT_EQ(rig.frame_ptr[0], stage);
    EXPECT_EQ(frame_pool[pool_feedback], channel);
    EXPECT_EQ(stage_rig::read(channel), a);   // the store holds the channel as it came in
}

TEST(posteffects_blend, offset_displaces_then_fades)
{
    stage_rig rig(8, 8, 1);
    posteffect_set set{};
    const auto a = rig.shown();
    const uint32_t b = 0x00080808;   // dx = dy = (8 + 8) * 128 >> 9 = 4 at level 127
    frame_copy(frame_pool[pool_feedback], stage_rig::filled(b).data());
    void *spare = stage_frames[0], *channel = rig.frame_ptr[0];
    int32_t level = 127;
    source_ctx ctx = rig.ctx(set);
    posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 0, 0, 7);
    EXPECT_EQ(rig.frame_ptr[0], spare);
    EXPECT_EQ(stage_frames[0], channel);
    const auto out = rig.shown();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(out[y * 8 + x], a[std::min(y + 4, 7) * 8 + std::min(x + 4, 7)]);
    // Level 255: no displacement, then 254/256 of the way to B.
    rig.show(a);
    level = 255;
    posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 0, 0, 7);
    const auto faded = rig.shown();
    for (int sh = 0; sh < 32; sh += 8) {
        int32_t v = a[9] >> sh & 255, t = b >> sh & 255, d = (t - v) * 254;
        int32_t e = v + (d >= 0 ? d / 256 : -((-d + 255) / 256));
        EXPECT_EQ((int32_t)(faded[9] >> sh & 255), e) << sh;
    }
}

TEST(posteffects_blend, key_ramps_and_lumashade_down_uses_the_level)
{
    uint8_t k255[posteffects_key_entries], k127[posteffects_key_entries];
    posteffects_key_ramps_build(127, k255, k127);
    EXPECT_EQ(k255[383], 0);
    EXPECT_EQ(k255[384], 127);
    EXPECT_EQ(k255[385], 255);
    EXPECT_EQ(k127[384], 63);
    posteffects_key_ramps_build(0, k255, k127);
    EXPECT_EQ(k255[255], 0);
    EXPECT_EQ(k255[384], 127);
    EXPECT_EQ(k127[511], 126);
    EXPECT_EQ(k127[512], 127);
    posteffects_key_ramps_build(400, k255, k127);   // clamped to 127
    EXPECT_EQ(k255[384], 127);
    posteffects_key_ramps_build(-5, k255, k127);    // clamped to 0
    EXPECT_EQ(k255[256], 0);
    EXPECT_EQ(k255[257], 0);
    EXPECT_EQ(k255[258], 1);

    // lumashade: B bright (sum 765 -> e = 255 + 2W); at W = 255, e = 765:
    // k = 127, A becomes T[0][a] = 0 in its colour bytes. Down keeps W = L.
    for (uint8_t dir : {0, 1}) {
        stage_rig rig(8, 4, 1);
        posteffect_set set{};
        const uint32_t a = 0x80646464, b = 0x00FFFFFF;
        rig.show(stage_rig::filled(dir ? b : a));
        frame_copy(frame_pool[pool_feedback], stage_rig::filled(dir ? a : b).data());
        int32_t level = 255;
        source_ctx ctx = rig.ctx(set);
        posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, dir, 127, 2);
        EXPECT_EQ(rig.shown()[0], 0x80000000u) << (int)dir;
    }
}

TEST(posteffects_blend, lumakey_weights_by_brightness)
{
    stage_rig rig(8, 4, 1);
    posteffect_set set{};
    std::vector<uint32_t> b = stage_rig::filled(0);
    b[1] = 0x00FFFFFF;   // e = 255 + 2W = 509 at W = 127: ramp key 0 -> 253
    rig.show(stage_rig::filled(0x00404040));
    frame_copy(frame_pool[pool_feedback], b.data());
    int32_t level = 127;
    source_ctx ctx = rig.ctx(set);
    posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 0, 0, 1);
    const auto out = rig.shown();
    EXPECT_EQ(out[0], 0x00404040u);   // e = 254: below the ramp
    const uint32_t w = 255 * (509 - 256) / 256;
    const uint32_t v = (0x40 * (256 - w) + 255 * w) >> 8;
    EXPECT_EQ(out[1], v | v << 8 | v << 16);
}

TEST(posteffects_blend, banded_modes_cover_heights_not_divisible_by_four)
{
    stage_rig rig(4, 7, 1);
    posteffect_set set{};
    rig.show(stage_rig::filled(0));
    frame_copy(frame_pool[pool_feedback], stage_rig::filled(0x00101010).data());
    int32_t level = 255;
    source_ctx ctx = rig.ctx(set);
    posteffects_blend(&ctx, &frame_pool[pool_feedback], level, 0, 0, 0, 8);
    for (uint32_t p : rig.shown())
        EXPECT_EQ(p, 0x00101010u);
}

} // namespace
