// Whole-frame copies, clears and fills: every pixel, on frames below and
// above the size whose rows go over the threads in blocks.
#include "core/frame_pool.h"

#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(frame_pool, fill_clear_and_copy_reach_every_pixel)
{
    // 40 x 7 stays on the calling thread; 700 x 401 (over a megabyte, a
    // short last block of rows) goes over the threads.
    for (auto [w, h] : {std::pair{40, 7}, std::pair{700, 401}}) {
        frame_size_guard size(w, h);
        const size_t n = (size_t)w * (size_t)h;
        std::vector<uint32_t> a(n, 0x11111111u), b(n);
        frame_fill(a.data(), 0x00ABCDEFu);
        EXPECT_EQ(a, std::vector<uint32_t>(n, 0x00ABCDEFu)) << w << "x" << h;
        for (size_t i = 0; i < n; i++)
            b[i] = (uint32_t)(i * 2654435761u);
        frame_copy(a.data(), b.data());
        EXPECT_EQ(a, b) << w << "x" << h;
        frame_clear(a.data());
        EXPECT_EQ(a, std::vector<uint32_t>(n, 0u)) << w << "x" << h;
    }
    frame_fill(nullptr, 1);
    frame_clear(nullptr);
}
