/*
 * Holds the picture allocator to its byte accounting: whatever a record gains or loses must show
 * up in alloc_mem_total. Each test compares against a total taken at its start, so bytes still
 * counted from elsewhere do not disturb it.
 */
#include "gfxlib/gfx_picture.h"

#include "core/log.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

TEST(gfx_picture, reallocation_releases_the_old_bytes_first)
{
    const int64_t start = alloc_mem_total;
    picture p{};
    gfx_picture_alloc8(&p, 100, 50);
    EXPECT_EQ(alloc_mem_total - start, 5000);
    EXPECT_EQ(p.kind, gfx_kind_8bit);
    // No release comes first, so the call itself must give back the 5000 bytes; otherwise the
    // difference would be 5400, not 10 * 10 * 4 = 400.
    gfx_picture_alloc32(&p, 10, 10);
    EXPECT_EQ(alloc_mem_total - start, 400);
    EXPECT_EQ(p.kind, gfx_kind_32bit);
    EXPECT_EQ(p.width, 10);
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(p.pixels[i], 0) << "cleared buffer";
    gfx_picture_release(&p);
    EXPECT_EQ(alloc_mem_total, start);
    EXPECT_EQ(p.pixels, nullptr);
}

TEST(gfx_picture, zero_size_gets_the_kind_and_no_bytes)
{
    const int64_t start = alloc_mem_total;
    picture p{};
    gfx_picture_alloc32(&p, 0, 7);
    EXPECT_EQ(p.kind, gfx_kind_32bit);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 7);
    EXPECT_EQ(alloc_mem_total, start);
    gfx_picture_release(&p);
    EXPECT_EQ(alloc_mem_total, start);
}

// A failed allocation must not leave a size behind that a later release
// would subtract although it was never added.
TEST(gfx_picture, failed_allocation_leaves_an_empty_record)
{
    log_capture log;
    const int64_t start = alloc_mem_total;
    picture p{};
    gfx_picture_alloc8(&p, 16, 16);
    // One negative width, and one size of 2^20 * 2^20 * 4 = 2^42 bytes, which does not fit in 32
    // bits. The first pass also has to drop the 256 bytes of the 16x16 picture.
    for (auto [w, h] : {std::pair{-4, 10}, {1 << 20, 1 << 20}}) {
        // Cleared in each pass, so the 1 checked below comes from this allocation.
        alloc_mem_error = 0;
        gfx_picture_alloc32(&p, w, h);
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_EQ(p.kind, gfx_kind_none);
        EXPECT_EQ(p.width, 0);
        EXPECT_EQ(p.height, 0);
        EXPECT_EQ(alloc_mem_error, 1);
        EXPECT_TRUE(log.contains_text("ALLOC_MEM ERROR [size:"));
        EXPECT_EQ(alloc_mem_total, start);
    }
    gfx_picture_release(&p);
    EXPECT_EQ(alloc_mem_total, start);
    alloc_mem_error = 0;
}
