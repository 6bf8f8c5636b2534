// The pictures of a picture source: collection, picture lines by number or
// cache name, and the keys that step a choice.
#include "picture_source_fixture.h"

#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source_pictures.h"
#include "support/test_fixtures.h"

namespace {

// Three pictures of other modules collected, one of the source's own and
// one 8-bit picture in the cache but not collected.
class picture_source_pictures_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        gfx_cache_clear();
        for (picture &p : owned)
            gfx_picture_alloc32(&p, 4, 4);
        // All five were allocated with 32 bits; the last is released before it is allocated again
        // with 8, or its first buffer would leak.
        gfx_picture_release(&owned[4]);
        gfx_picture_alloc8(&owned[4], 4, 4);
        // These become cache rows 0 to 4. Collecting for picplasma leaves out row 1, its own, and
        // row 4, with 8 bits, so table indexes 0, 1, 2 are a, b, c on cache rows 0, 2, 3.
        const char *names[5][2] = {
            {"a", "picblur"}, {"mine", "picplasma"}, {"b", "noise"}, {"c", "browser"}, {"grey", "picblur"}};
        for (int i = 0; i < 5; i++)
            gfx_cache_add(&owned[i], names[i][0], names[i][1]);
        picture_source_collect(table, "picplasma");
    }
    void TearDown() override
    {
        // The cache holds pointers into `owned`, so it is emptied before the pictures are
        // released.
        gfx_cache_clear();
        for (picture &p : owned)
            gfx_picture_release(&p);
        picture_source_fixture::TearDown();
    }
    // Takes a cache row, not a table index: b is choice 1 but row 2.
    bool used(int row) const { return gfx_cache[row]->used != 0; }

    picture owned[5]{};
    collected_pictures table;
};

}  // namespace

TEST_F(picture_source_pictures_test, lines_name_a_picture_by_number_or_cache_name)
{
    ASSERT_EQ(table.count(), 3);
    // Numbers are clamped to the range from `lowest` to count - 1: 7 becomes 2 and -9 becomes -4.
    // An empty value counts as 0. Other text is a name, matched with its case, so A and 2x are not
    // found; a failed name is logged and leaves the choice at `start`.
    struct {
        const char *value;
        int32_t lowest, start, expected;
        bool logged;
    } cases[] = {
        {"1", -4, 0, 1, false},   {"7", -4, 0, 2, false},       {"-9", -4, 0, -4, false},
        {"-2", -4, 0, -2, false}, {"", -4, 2, 0, false},        {"-3", 0, 2, 0, false},
        {"b", -4, 0, 1, false},   {"c", -4, 0, 2, false},       {"mine", -4, 2, 2, true},
        {"grey", -4, 0, 0, true}, {"nowhere", -4, 1, 1, true},  {"A", -4, 1, 1, true},
        {"2x", -4, 1, 1, true},
    };
    for (const auto &c : cases) {
        log_capture log;
        int32_t choice = c.start;
        picture_source_pick(table, c.value, c.lowest, "Picplasma: image %s not found", choice);
        EXPECT_EQ(choice, c.expected) << '"' << c.value << '"';
        EXPECT_EQ(log.contains(std::string("Picplasma: image ") + c.value + " not found"), c.logged)
            << '"' << c.value << '"';
    }
    // A name marks its cache row used, collected or not.
    EXPECT_TRUE(used(2));
    EXPECT_TRUE(used(1));
    EXPECT_TRUE(used(4));
}

TEST_F(picture_source_pictures_test, a_name_tells_a_picture_not_collected_from_one_not_cached)
{
    int32_t index = -7;
    EXPECT_EQ(picture_source_find_name(table, "c", index), picture_source_name::found);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(picture_source_find_name(table, "mine", index), picture_source_name::not_collected);
    EXPECT_EQ(picture_source_find_name(table, "none", index), picture_source_name::not_found);
    // A failed search does not write the index: the 2 set by c outlives both failures.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(picture_source_index_of(table, &owned[1]), -1);
    EXPECT_EQ(picture_source_index_of(table, nullptr), -1);
}

TEST_F(picture_source_pictures_test, without_collected_pictures_choices_name_only_channel_frames)
{
    // With count 0 the highest choice is -1, so 5 is clamped to -1 and steps go round within -4 to
    // -1.
    collected_pictures none;
    int32_t choice = 0;
    picture_source_pick(none, "5", -4, "Picplasma: image %s not found", choice);
    EXPECT_EQ(choice, -1);
    EXPECT_EQ(picture_source_step(-1, 1, 0), -4);
    EXPECT_EQ(picture_source_step(-4, -1, 0), -1);
}

TEST_F(picture_source_pictures_test, added_pictures_pass_the_same_filter_and_come_last)
{
    picture wide{}, narrow{}, grey{};
    gfx_picture_alloc32(&wide, 64, 4);
    gfx_picture_alloc32(&narrow, 8, 4);
    gfx_picture_alloc8(&grey, 64, 4);
    // The filter is set after SetUp has collected, so the three pictures 4 pixels wide stay in the
    // table. Below, narrow fails on width, grey is wide enough but has 8 bits, and wide is refused
    // while picture_taken is 1.
    table.accept = [](const picture &p) { return p.width >= 32; };
    struct {
        picture *pic;
        uint8_t taken;
        bool added;
    } cases[] = {{&narrow, 0, false}, {&grey, 0, false}, {&wide, 1, false}, {nullptr, 0, false}, {&wide, 0, true}};
    for (const auto &c : cases) {
        source_ctx ctx;
        ctx.picture = c.pic;
        ctx.picture_taken = c.taken;
        EXPECT_EQ(picture_source_add_picture(table, &ctx), c.added);
    }
    ASSERT_EQ(table.count(), 4);
    EXPECT_EQ(table.pictures[3], &wide);
    // The table already holds four pictures, so a limit of 4 leaves no room.
    table.limit = 4;
    source_ctx full;
    full.picture = &wide;
    EXPECT_FALSE(picture_source_add_picture(table, &full));
    for (picture *p : {&wide, &narrow, &grey})
        gfx_picture_release(p);
}

TEST_F(picture_source_pictures_test, steps_wrap_through_the_channel_frames)
{
    // Choices run from -4 to count - 1, and a step past one end lands on the other: 2 + 1 gives
    // -4, -4 - 1 gives 2. This is no modulo: 50 + 1 gives -4 too, however far past the end it is.
    struct {
        int32_t choice, step, count, expected;
    } cases[] = {
        {-4, -1, 3, 2}, {2, 1, 3, -4}, {0, 1, 3, 1}, {-1, 1, 3, 0}, {0, -1, 3, -1}, {50, 1, 3, -4}, {-4, -1, 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(picture_source_step(c.choice, c.step, c.count), c.expected) << c.choice << " + " << c.step;
}

TEST_F(picture_source_pictures_test, the_two_picture_keys_step_first_second_or_both)
{
    // Q and W step the first choice down and up, A and S the second. Ctrl or another key returns
    // false and leaves both as they were.
    struct {
        uint8_t key;
        bool ctrl;
        int32_t first, second;
        bool taken;
    } cases[] = {
        {'Q', false, 0, 1, true},   {'W', false, 2, 1, true},   {'A', false, 1, 0, true},
        {'S', false, 1, 2, true},   {'Z', false, 0, 0, true},   {'X', false, 2, 2, true},
        {'Q', true, 1, 1, false},   {'E', false, 1, 1, false},
    };
    for (const auto &c : cases) {
        int32_t first = 1, second = 1;
        key(c.key, c.ctrl);
        source_ctx ctx;
        ctx.input = &input;
        EXPECT_EQ(picture_source_step_keys(&ctx, table.count(), first, second), c.taken) << c.key;
        EXPECT_EQ(first, c.first) << c.key;
        EXPECT_EQ(second, c.second) << c.key;
    }
    // The wrap holds for the keys too: 'W' on the last picture gives -4.
    int32_t first = 2, second = 0;
    // X steps the first choice, 2 + 1 wrapping to -4, and gives the second the same value; stepped
    // by itself, the second would go from 0 to 1.
    key('X');
    source_ctx ctx;
    ctx.input = &input;
    picture_source_step_keys(&ctx, table.count(), first, second);
    EXPECT_EQ(first, -4);
    EXPECT_EQ(second, -4);
}
