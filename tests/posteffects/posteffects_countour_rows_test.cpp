#include "posteffects/stages/posteffects_countour_rows.h"

#include "posteffects/countour_reference.h"
#include "posteffects/stage_rig.h"
#include "posteffects/stages/posteffects_stages.h"
#include "support/frame_size.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>

namespace {

// Random bytes, a third of them 0 or 255: sums and bytes at both ends of
// their range, beside thresholds and far from them.
std::vector<uint32_t> edge_frame(int32_t w, int32_t h, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> px((size_t)w * h);
    for (auto &p : px) {
        p = 0;
        for (int b = 0; b < 4; b++) {
            const uint32_t pick = rng() % 6, v = pick == 0 ? 0u : pick == 1 ? 255u : rng() & 255;
            p |= v << (8 * b);
        }
    }
    return px;
}

// Hundreds of small frames: one thread each, so a busy machine's slow
// wake-ups of the team do not stretch the tests (the stage's own tests run
// the team).
struct one_thread {
    const int team = omp_get_max_threads();
    one_thread() { omp_set_num_threads(1); }
    ~one_thread() { omp_set_num_threads(team); }
};

struct countour_case {
    int32_t w, h;
    std::vector<int32_t> steps;
};

TEST(posteffects_countour_rows, every_build_writes_the_reference_lines_into_every_pixel)
{
    // Widths below, at and past a vector's pixels and the loops' strip
    // (2048 pixels), heights past a block of rows (16); step 1 and 2 take the per-colour rule's exact path
    // and its smallest multiplier.
    const countour_case cases[] = {
        {3, 3, {1, 2, 3, 16, 255}},   {4, 3, {1, 16, 85}},     {5, 4, {2, 17, 200}},
        {17, 5, {1, 3, 16, 64, 255}}, {31, 6, {16, 17, 85}},   {33, 7, {2, 64, 254}},
        {65, 3, {1, 16, 255}},        {2051, 3, {85}},         {19, 40, {16, 255}},
    };
    isa_cap_guard guard;
    one_thread alone;
    for (const countour_case &c : cases) {
        frame_size_guard size(c.w, c.h);
        const auto in = edge_frame(c.w, c.h, (uint32_t)(c.w * 31 + c.h));
        for (int32_t q : c.steps) {
            const auto luma = countour_reference(in, q, 0), rgb = countour_reference(in, q, 3);
            for (int32_t level : isa_cap_guard::levels()) {
                guard.cap(level);
                // A work frame full of a value no line has: every pixel
                // must be written.
                std::vector<uint32_t> work(in.size(), 0xDEADBEEFu);
                posteffects_countour_luma(in.data(), work.data(), c.w, c.h, q);
                EXPECT_EQ(work, luma) << c.w << "x" << c.h << " luma step " << q << " level " << level;
                std::fill(work.begin(), work.end(), 0xDEADBEEFu);
                posteffects_countour_rgb(in.data(), work.data(), c.w, c.h, q);
                EXPECT_EQ(work, rgb) << c.w << "x" << c.h << " rgb step " << q << " level " << level;
                // The lines added and taken off in the same pass.
                for (int32_t mode : {1, 2}) {
                    std::fill(work.begin(), work.end(), 0xDEADBEEFu);
                    posteffects_countour_rgb(in.data(), work.data(), c.w, c.h, q, mode);
                    EXPECT_EQ(work, countour_reference(in, q, 3 + mode))
                        << c.w << "x" << c.h << " rgb step " << q << " mode " << mode << " level " << level;
                }
            }
        }
    }
}

TEST(posteffects_countour_rows, every_build_gives_the_same_lines_wherever_the_frames_start)
{
    // The wide loops step from the frame's first whole cache line: a frame
    // starting at each of a line's sixteen pixels, and a work frame
    // starting elsewhere in its line. Widths a multiple of a line and not,
    // past a step of 64 pixels.
    isa_cap_guard guard;
    one_thread alone;
    for (const int32_t w : {16, 37, 144, 150}) {
        const int32_t h = 5;
        frame_size_guard size(w, h);
        const auto in = edge_frame(w, h, (uint32_t)w);
        const auto luma = countour_reference(in, 16, 0), rgb = countour_reference(in, 16, 3);
        std::vector<uint32_t> frame_store(in.size() + 16), work_store(in.size() + 16);
        for (size_t shift = 0; shift < 16; shift++) {
            uint32_t *frame = frame_store.data() + shift, *work = work_store.data() + (shift * 7 + 3) % 16;
            std::copy(in.begin(), in.end(), frame);
            for (int32_t level : isa_cap_guard::levels()) {
                guard.cap(level);
                std::fill(work_store.begin(), work_store.end(), 0xDEADBEEFu);
                posteffects_countour_luma(frame, work, w, h, 16);
                EXPECT_TRUE(std::equal(luma.begin(), luma.end(), work))
                    << w << " luma shift " << shift << " level " << level;
                std::fill(work_store.begin(), work_store.end(), 0xDEADBEEFu);
                posteffects_countour_rgb(frame, work, w, h, 16);
                EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), work))
                    << w << " rgb shift " << shift << " level " << level;
            }
        }
    }
}

// Whether values lo <= hi lie on both sides of a threshold step k
// (k >= 1) not above `last`: the least such threshold at or above lo is
// below hi.
bool straddles(uint32_t lo, uint32_t hi, uint32_t step, uint32_t last)
{
    const uint32_t first = step * ((std::max(lo, 1u) + step - 1) / step);
    return first <= last && first < hi;
}

// The lines' pixels by the least threshold at or above the neighbours'
// minimum (one test a pixel, where the book tries every threshold).
std::vector<uint32_t> lines_by_least_threshold(const std::vector<uint32_t> &in, int32_t w, int32_t h, uint32_t q,
                                               bool rgb)
{
    std::vector<uint32_t> out(in.size(), 0u);
    for (size_t p = (size_t)w + 1; p + w + 2 <= in.size(); p++)
        for (int b = 0; b < (rgb ? 3 : 1); b++) {
            auto value = [&](size_t at) {
                const uint32_t v = in[at];
                return rgb ? v >> (8 * b) & 255 : (v & 255) + (v >> 8 & 255) + (v >> 16 & 255);
            };
            std::vector<uint32_t> near = {value(p + 1), value(p - w), value(p + w)};
            if (rgb)
                near.push_back(value(p - 1));
            const auto [lo, hi] = std::minmax_element(near.begin(), near.end());
            if (straddles(*lo, *hi, rgb ? q : 3 * q, rgb ? 255 : 767))
                out[p] |= rgb ? in[p] & 255u << (8 * b) : in[p];
        }
    return out;
}

TEST(posteffects_countour_rows, every_build_meets_every_sum_and_byte_at_every_step)
{
    // Pixel p sums to p mod 766 (blue filled first) and its bytes run
    // through 0..255 in a shuffled order: every value lies beside values
    // at, just below and just above each step's thresholds.
    const int32_t w = 24, h = 34;
    std::vector<uint32_t> sums(w * h), bytes(w * h);
    for (size_t p = 0; p < sums.size(); p++) {
        const uint32_t v = (uint32_t)((p * 337) % 766), b = std::min(v, 255u), g = std::min(v - b, 255u);
        sums[p] = (v - b - g) << 16 | g << 8 | b;
        for (uint32_t i = 0; i < 4; i++)
            bytes[p] |= (uint32_t)((p * 37 + i * 101) & 255) << (8 * i);
    }
    isa_cap_guard guard;
    const auto levels = isa_cap_guard::levels();
    std::vector<uint32_t> work(sums.size());
    one_thread alone;
    for (int32_t q = 1; q <= 255; q++) {
        const auto luma = lines_by_least_threshold(sums, w, h, q, false);
        const auto rgb = lines_by_least_threshold(bytes, w, h, q, true);
        for (int32_t level : levels) {
            guard.cap(level);
            posteffects_countour_luma(sums.data(), work.data(), w, h, q);
            EXPECT_EQ(work, luma) << "luma step " << q << " level " << level;
            posteffects_countour_rgb(bytes.data(), work.data(), w, h, q);
            EXPECT_EQ(work, rgb) << "rgb step " << q << " level " << level;
            // The in-place way reaches the bands from another side.
            work = bytes;
            if (posteffects_countour_rgb_in_place(work.data(), w, h, q, 0))
                EXPECT_EQ(work, rgb) << "rgb in place step " << q << " level " << level;
        }
    }
}

TEST(posteffects_countour_rows, every_build_writes_each_mode_over_the_frame_itself)
{
    // In place, each block of rows takes the bands of its edge rows from
    // before any block wrote: heights of one block and of several (a block
    // is 16 to 64 rows), blocks of one row's remainder, widths below and
    // past a vector step, frames starting off a cache line (the steps
    // themselves, 1 and 2 among them, are the tests' above). One thread
    // runs the blocks in order, so a block that read its edge rows after
    // the block above wrote them would meet the written rows every time.
    struct in_place_case {
        int32_t w, h;
        size_t shift;
    };
    const in_place_case cases[] = {{3, 3, 0}, {4, 5, 1}, {17, 17, 0}, {65, 33, 3}, {150, 130, 0},
                                   {150, 129, 5}, {1000, 70, 0}, {33, 18, 15}};
    isa_cap_guard guard;
    one_thread alone;
    for (const in_place_case &c : cases) {
        frame_size_guard size(c.w, c.h);
        const auto in = edge_frame(c.w, c.h, (uint32_t)(c.w * 7 + c.h));
        std::vector<uint32_t> store(in.size() + 16);
        uint32_t *frame = store.data() + c.shift;
        for (int32_t q : {16, 85, 255})
            for (int32_t mode = 0; mode < 3; mode++) {
                const auto luma = countour_reference(in, q, mode), rgb = countour_reference(in, q, 3 + mode);
                for (int32_t level : isa_cap_guard::levels()) {
                    guard.cap(level);
                    std::copy(in.begin(), in.end(), frame);
                    ASSERT_TRUE(posteffects_countour_luma_in_place(frame, c.w, c.h, q, mode));
                    EXPECT_TRUE(std::equal(luma.begin(), luma.end(), frame))
                        << c.w << "x" << c.h << " step " << q << " mode " << mode << " level " << level;
                    // Per colour, where the build works in place (the
                    // AVX-512 build keeps the work frame).
                    std::copy(in.begin(), in.end(), frame);
                    if (posteffects_countour_rgb_in_place(frame, c.w, c.h, q, mode))
                        EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), frame))
                            << c.w << "x" << c.h << " rgb step " << q << " mode " << mode << " level " << level;
                    else
                        EXPECT_TRUE(std::equal(in.begin(), in.end(), frame)) << "refused, yet written";
                }
            }
    }
}

TEST(posteffects_countour_rows, the_in_place_lines_refuse_a_frame_wider_than_their_rows)
{
    // The caller then takes the work frame's way; the frame is untouched.
    frame_size_guard size(4097, 3);
    std::vector<uint32_t> frame = edge_frame(4097, 3, 5);
    const auto before = frame;
    EXPECT_FALSE(posteffects_countour_luma_in_place(frame.data(), 4097, 3, 16, 0));
    EXPECT_FALSE(posteffects_countour_rgb_in_place(frame.data(), 4097, 3, 16, 0));
    EXPECT_EQ(frame, before);
    frame_size_guard small(2, 2);
    EXPECT_FALSE(posteffects_countour_luma_in_place(frame.data(), 2, 2, 16, 0));
    EXPECT_FALSE(posteffects_countour_rgb_in_place(frame.data(), 2, 2, 16, 0));
}

TEST(posteffects_countour_rows, frames_below_3_x_3_stay_as_they_are)
{
    isa_cap_guard guard;
    for (int32_t level : isa_cap_guard::levels()) {
        guard.cap(level);
        for (uint8_t type : {0, 3}) {
            stage_rig rig(1, 1, 1);
            rig.show({0x00FF80FFu});
            posteffect_set set{};
            set.countour = 1;
            set.countour_type = type;
            set.countour_step = 16;
            EXPECT_EQ(rig.run(set, posteffects_stage_countour), std::vector<uint32_t>{0x00FF80FFu});
        }
    }
}

} // namespace
