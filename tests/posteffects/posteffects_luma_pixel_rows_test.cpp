#include "posteffects/stages/posteffects_luma_pixel_rows.h"

#include "posteffects/posteffects_gen.h"
#include "posteffects/stage_rig.h"
#include "posteffects/stages/posteffects_stages.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <random>

namespace {

// LUMA PIXEL's rule with plain divisions: the pixel (types 0, 1) or each
// colour byte (types 2, 3) from the top-left of its block; types 2 and 3
// keep the fourth byte of `old`.
uint32_t luma_pixel_model(const std::vector<uint32_t> &in, int32_t w, int32_t x, int32_t y, int32_t level,
                          uint8_t type, uint32_t old)
{
    const uint32_t p = in[(size_t)y * w + x];
    auto from = [&](int32_t n) { return in[(size_t)(y - y % n) * w + (x - x % n)]; };
    if (type < 2) {
        const int32_t s = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
        return from((type == 0 ? level * (767 - s) : level * s) / 767 + 1);
    }
    uint32_t o = old & 0xFF000000u;
    for (int c = 0; c < 3; c++) {
        const int32_t v = (int32_t)(p >> (8 * c) & 255);
        o |= from((type == 2 ? level * (255 - v) : level * v) / 255 + 1) & (255u << (8 * c));
    }
    return o;
}

// Pixels of every kind the rule meets, in runs of seven: black, white,
// bytes stepping through every value and random colours.
std::vector<uint32_t> luma_pixel_input(int32_t w, int32_t h)
{
    std::vector<uint32_t> px((size_t)w * h);
    std::mt19937 rng((uint32_t)(w * 131 + h));
    for (size_t i = 0; i < px.size(); i++) {
        const size_t kind = i / 7 % 4;
        px[i] = kind == 0 ? 0u : kind == 1 ? 0xFFFFFFFFu : kind == 2 ? (uint32_t)(i * 0x01030507u) : rng();
    }
    return px;
}

// Runs `check` with the clones fetching one by one and by gather; the
// choice is put back afterwards.
template <class F> void with_each_fetch(F check)
{
    const int saved = posteffects_luma_pixel_fetch.load();
    for (bool gather : {false, true}) {
        posteffects_luma_pixel_fetch = gather ? posteffects_luma_pixel_gathers : posteffects_luma_pixel_loads;
        check(gather);
    }
    posteffects_luma_pixel_fetch = saved;
}

} // namespace

// The stage at every instruction set the processor has, fetching by
// gather and one by one, gives the rule's pixels, over frames of one
// pixel, odd widths, widths past a vector step and past the stretch the
// places are worked out in, every type and the smallest, a middle and the
// largest size.
TEST(posteffects_luma_pixel_rows, every_clone_gives_the_rule)
{
    const int32_t sizes[][2] = {{1, 1}, {37, 3}, {15, 17}, {33, 2}, {600, 2}, {5, 90}};
    // Two threads: the rows still run in parallel, without a whole team
    // to wake for every one of the many small runs.
    const int team = omp_get_max_threads();
    omp_set_num_threads(2);
    isa_cap_guard guard;
    for (const auto &size : sizes) {
        const int32_t w = size[0], h = size[1];
        stage_rig rig(w, h, 1);
        const std::vector<uint32_t> in = luma_pixel_input(w, h);
        for (uint8_t type = 0; type < 4; type++)
            for (int32_t level : {1, 64, 255})
                for (int32_t isa : isa_cap_guard::levels())
                    with_each_fetch([&](bool gather) {
                        guard.cap(isa);
                        rig.show(in);
                        posteffect_set set{};
                        set.luma_pixel = 1, set.luma_pixel_type = type, set.luma_pixel_size = level;
                        source_ctx c = rig.ctx(set);
                        // The fourth byte types 2 and 3 leave is the work frame's.
                        uint32_t *work = posteffects_work_frame(&c);
                        for (size_t i = 0; i < in.size(); i++)
                            work[i] = (uint32_t)(i * 37 % 251) << 24 | 0x123456u;
                        posteffects_stage_luma_pixel(&c);
                        const std::vector<uint32_t> out = rig.shown();
                        for (int32_t y = 0; y < h; y++)
                            for (int32_t x = 0; x < w; x++) {
                                const size_t i = (size_t)y * w + x;
                                const uint32_t old = (uint32_t)(i * 37 % 251) << 24 | 0x123456u;
                                ASSERT_EQ(out[i], luma_pixel_model(in, w, x, y, level, type, old))
                                    << w << "x" << h << " type " << (int)type << " level " << level << " isa " << isa
                                    << " gather " << gather << " at " << x << "," << y;
                            }
                    });
    }
    omp_set_num_threads(team);
}

// Block corners far from the origin: the single-precision corners stay
// exact on a wide row and deep in a tall frame, on both sides of the
// bound where the AVX-512 loop's reciprocal estimate gives way to AVX2's
// Newton step (8128).
TEST(posteffects_luma_pixel_rows, corners_stay_exact_far_from_the_origin)
{
    const int32_t sizes[][2] = {{4100, 2}, {2, 4100}, {16, 4100}, {8127, 2}, {16, 8127}, {8200, 2}, {16, 8200}};
    isa_cap_guard guard;
    for (const auto &size : sizes) {
        const int32_t w = size[0], h = size[1];
        const std::vector<uint32_t> in = luma_pixel_input(w, h);
        std::vector<uint32_t> out((size_t)w);
        for (int32_t isa : isa_cap_guard::levels())
            with_each_fetch([&](bool gather) {
                guard.cap(isa);
                for (uint8_t type = 0; type < 4; type++)
                    for (int32_t y = h - 2; y < h; y++) {
                        std::fill(out.begin(), out.end(), 0xAB000000u);
                        posteffects_luma_pixel_row(in.data(), (size_t)w, y, out.data(), {255, type});
                        for (int32_t x = 0; x < w; x++)
                            ASSERT_EQ(out[(size_t)x], luma_pixel_model(in, w, x, y, 255, type, 0xAB000000u))
                                << w << "x" << h << " type " << (int)type << " isa " << isa << " gather " << gather
                                << " at " << x << "," << y;
                    }
            });
    }
}

// The first row a clone takes measures the two fetches and keeps one; the
// row it gives meanwhile is the rule's.
TEST(posteffects_luma_pixel_rows, the_first_row_measures_its_fetch)
{
    isa_cap_guard guard;
    if (isa_cap_guard::levels().back() < gfx_isa_avx2)
        GTEST_SKIP() << "no vector clone here";
    const int saved = posteffects_luma_pixel_fetch.load();
    posteffects_luma_pixel_fetch = posteffects_luma_pixel_unmeasured;
    const int32_t w = 40, h = 30;
    const std::vector<uint32_t> in = luma_pixel_input(w, h);
    std::vector<uint32_t> out((size_t)w);
    posteffects_luma_pixel_row(in.data(), (size_t)w, h - 1, out.data(), {64, 0});
    for (int32_t x = 0; x < w; x++)
        ASSERT_EQ(out[(size_t)x], luma_pixel_model(in, w, x, h - 1, 64, 0, 0)) << "at " << x;
    EXPECT_NE(posteffects_luma_pixel_fetch, posteffects_luma_pixel_unmeasured);
    posteffects_luma_pixel_fetch = saved;
}
