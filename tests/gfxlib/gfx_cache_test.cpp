/*
 * Checks how the picture cache stores rows, finds them by name, marks them used, logs the unused
 * ones and makes previews. The tests add pictures that the fixture keeps and then read the global
 * gfx_cache rows directly. After each test the cache is emptied, and the allocation total must be
 * back where it began.
 */
#include "gfxlib/gfx_cache.h"

#include "core/config.h"
#include "core/log.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class gfx_cache_test : public ::testing::Test {
protected:
    void SetUp() override { start = alloc_mem_total; }
    void TearDown() override
    {
        // The rows go before the pictures they were made from, and the total is compared only once
        // both are released.
        gfx_cache_clear();
        for (picture &p : pics)
            gfx_picture_release(&p);
        config_clear();
        EXPECT_EQ(alloc_mem_total, start);
    }
    // The pointer leads into a vector, so a test that holds several must reserve room first, or a
    // later push_back may move them.
    picture *grey(int w, int h)
    {
        pics.push_back({});
        gfx_picture_alloc8(&pics.back(), w, h);
        return &pics.back();
    }
    std::vector<picture> pics = std::vector<picture>();
    int64_t start = 0;
};

}  // namespace

TEST_F(gfx_cache_test, finds_by_exact_name_and_marks_only_the_first_row)
{
    pics.reserve(3);
    picture *a = grey(4, 4), *b = grey(4, 4), *c = grey(4, 4);
    gfx_cache_add(a, "logo.tga", "picblur");
    gfx_cache_add(b, "twin", "picblur");
    gfx_cache_add(c, "twin", "browser");
    EXPECT_EQ(gfx_cache_find("LOGO.TGA"), nullptr) << "names are case-sensitive";
    // The failed lookup above must not count as a use.
    EXPECT_EQ(gfx_cache[0]->used, 0);
    EXPECT_EQ(gfx_cache_find("logo.tga"), a);
    EXPECT_EQ(gfx_cache[0]->used, 1);
    EXPECT_EQ(gfx_cache_find("twin"), b);
    EXPECT_EQ(gfx_cache[1]->used, 1);
    EXPECT_EQ(gfx_cache[2]->used, 0);
    EXPECT_EQ(gfx_cache[2]->owner, "browser");
    EXPECT_EQ(gfx_cache_find("none"), nullptr);

    config_add_line("log_unused");
    log_capture log;
    gfx_cache_log_unused();
    // The second twin was never reached by name, so it alone is listed.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"img cache: twin is unused"});
}

TEST_F(gfx_cache_test, unused_rows_are_listed_only_with_the_switch)
{
    // The row is unused, so the silence comes from the missing log_unused line.
    gfx_cache_add(grey(2, 2), "quiet", "noise");
    log_capture log;
    gfx_cache_log_unused();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(gfx_cache_test, keeps_the_first_1024_rows)
{
    picture *p = grey(40, 30);
    // One row more than fits; the last, p1024, must be dropped without pushing out an earlier one.
    for (int i = 0; i < gfx_cache_max + 1; i++)
        gfx_cache_add(p, ("p" + std::to_string(i)).c_str(), "test");
    EXPECT_EQ(gfx_cache_count, gfx_cache_max);
    EXPECT_NE(gfx_cache_find("p1023"), nullptr);
    EXPECT_EQ(gfx_cache_find("p1024"), nullptr);
}

TEST_F(gfx_cache_test, every_row_has_a_preview_of_the_pictures_kind)
{
    pics.reserve(3);
    picture *g = grey(64, 48);
    picture *c = &pics.emplace_back();
    gfx_picture_alloc32(c, 64, 48);
    // Without pixels of its own, it must still get a 32 x 24 preview with a buffer.
    picture empty{};
    gfx_cache_add(g, "g", "test");
    gfx_cache_add(c, "c", "test");
    gfx_cache_add(&empty, "e", "test");
    EXPECT_EQ(gfx_cache[0]->preview.kind, gfx_kind_8bit);
    EXPECT_EQ(gfx_cache[1]->preview.kind, gfx_kind_32bit);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(gfx_cache[i]->preview.width, 32);
        EXPECT_EQ(gfx_cache[i]->preview.height, 24);
        EXPECT_NE(gfx_cache[i]->preview.pixels, nullptr);
    }
}
